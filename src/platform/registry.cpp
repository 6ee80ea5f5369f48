/*
 * Answers read-only registry calls from a text file in the machine folder. The first lookup
 * decodes and parses the whole file into a table of keys and their values, which stays in memory
 * until resetRegistry. Opening a key checks it against the table and hands out a number that
 * stands for its path; value lookups turn that number back into the path and search again. One
 * mutex guards the table, the open keys and the handle counter, and the helpers that use them
 * expect the caller to hold it.
 */
#include "platform/registry.hpp"

#include "platform/machine.hpp"
#include "platform/unicode.hpp"

#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

namespace kiv::platform {

namespace {

struct RegistryValue {
    DWORD type = REG_NONE;
    std::string text;
};

// Keys by their lower-case path ("hkey_local_machine\software\..."), values by their
// lower-case name ("" for the default value).
using ValueTable = std::map<std::string, RegistryValue>;
using KeyTable = std::map<std::string, ValueTable>;

constexpr std::string_view localMachineName = "hkey_local_machine";
// Any write access: KEY_SET_VALUE, KEY_CREATE_SUB_KEY, KEY_CREATE_LINK, DELETE, WRITE_DAC, WRITE_OWNER.
constexpr REGSAM writeAccess = 0x0002 | 0x0004 | 0x0020 | 0x10000 | 0x40000 | 0x80000;

std::mutex registryMutex;
// Empty until the file was read; a table without keys means it was read and gave none.
std::optional<KeyTable> keys;
std::map<std::uintptr_t, std::string> openKeys;
// Starts at 1, so that no open key gets the null handle, and is not set back by resetRegistry, so
// a handle from before does not come to mean another key.
std::uintptr_t nextKeyHandle = 1;

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string keyPath(std::string_view text) {
    while (!text.empty() && text.front() == '\\')
        text.remove_prefix(1);
    // Outer backslashes go, so "\Software\" and "software" name the same key.
    while (!text.empty() && text.back() == '\\')
        text.remove_suffix(1);
    return lowerAscii(text);
}

// The text of a .reg string starting at the opening quote `text[0]`; `rest` gets what
// follows the closing quote. nullopt when the closing quote is missing.
std::optional<std::string> readQuoted(std::string_view text, std::string_view& rest) {
    std::string value;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            rest = text.substr(i + 1);
            return value;
        }
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) ++i;
        value += text[i];
    }
    return std::nullopt;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// One `name=value` line of a key; true when the value continues on the next line.
bool readValueLine(std::string_view line, ValueTable& values) {
    std::string name;
    std::string_view rest;
    // The line must not be empty; parseRegistry skips blank lines before calling. Each of the
    // three name forms leaves the rest so that, once trimmed, it must start with '='.
    if (line.front() == '"') {
        const std::optional<std::string> quoted = readQuoted(line, rest);
        if (!quoted) return false;
        name = *quoted;
    } else if (line.front() == '@') {
        // The name stays empty, which is how the default value is stored.
        rest = line.substr(1);
    } else {
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return false;
        name = std::string(trim(line.substr(0, equals)));
        rest = line.substr(equals);
    }
    rest = trim(rest);
    if (rest.empty() || rest.front() != '=') return false;
    const std::string_view data = trim(rest.substr(1));
    const std::string lowerName = lowerAscii(name);
    if (data == "-") {
        // A lone minus removes a value set earlier in the file.
        values.erase(lowerName);
    } else if (!data.empty() && data.front() == '"') {
        std::string_view after;
        const std::optional<std::string> text = readQuoted(data, after);
        // Text after the closing quote makes the line invalid, and an earlier value of that name
        // stays.
        if (text && trim(after).empty()) values[lowerName] = RegistryValue{REG_SZ, *text};
    } else if (startsWith(lowerAscii(data), "dword:")) {
        // The number is not kept. The type alone lets RegGetValue tell a value of another type
        // from a missing one.
        values[lowerName] = RegistryValue{REG_DWORD, {}};
    } else if (startsWith(lowerAscii(data), "hex:") || startsWith(lowerAscii(data), "hex(")) {
        values[lowerName] = RegistryValue{REG_BINARY, {}};
        // A backslash at the end means more bytes follow on the next line, which must not be read
        // as a value of its own.
        return data.back() == '\\';
    } else {
        values[lowerName] = RegistryValue{REG_SZ, std::string(data)};
    }
    return false;
}

KeyTable parseRegistry(std::string_view content) {
    KeyTable table;
    // Points into the map, whose elements stay in place when others are added. It is null before
    // the first header and after one that is not accepted, and value lines are then skipped.
    ValueTable* current = nullptr;
    bool continued = false;
    std::istringstream lines{std::string(content)};
    for (std::string raw; std::getline(lines, raw);) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::string_view line = trim(raw);
        if (continued) {
            // Continuation lines are dropped unread; the first one without a backslash at its end
            // is the last.
            continued = !line.empty() && line.back() == '\\';
            continue;
        }
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // Takes "[key]" but not "[]" or the deletion form "[-key]". A key that appears twice
            // keeps one table, and the later value of a name wins.
            const bool header = line.back() == ']' && line.size() > 2 && line[1] != '-';
            current = header ? &table[keyPath(line.substr(1, line.size() - 2))] : nullptr;
            continue;
        }
        if (current != nullptr) continued = readValueLine(line, *current);
    }
    return table;
}

// The file's text as UTF-8; nullopt when it is not valid in its encoding.
std::optional<std::string> decodeRegistryFile(const std::string& bytes) {
    try {
        if (startsWith(bytes, "\xFF\xFE")) {
            // UTF-16 units take two bytes each, so an odd length means a damaged file.
            if (bytes.size() % 2 != 0) return std::nullopt;
            std::u16string units;
            units.reserve(bytes.size() / 2);
            // Starts after the two-byte mark, low byte first: E9 00 gives 0x00E9. The casts to
            // unsigned char keep a byte above 7F from spreading its sign into the high bits.
            for (std::size_t i = 2; i < bytes.size(); i += 2)
                units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                               (static_cast<unsigned char>(bytes[i + 1]) << 8));
            return utf16ToUtf8(units);
        }
        const std::string text = startsWith(bytes, "\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
        utf8ToUtf16(text); // rejects a file that is not UTF-8
        return text;
    } catch (const Utf8ConversionException&) {
        return std::nullopt;
    }
}

KeyTable& loadedKeys() {
    if (!keys) {
        std::ifstream file(machineRoot() / "registry.ini", std::ios::binary);
        std::ostringstream bytes;
        if (file) bytes << file.rdbuf();
        const std::optional<std::string> text = decodeRegistryFile(bytes.str());
        // A missing file gives empty text and so an empty table, as does a file that cannot be
        // decoded. Either result is kept, so the file is not tried again at each lookup.
        keys = text ? parseRegistry(*text) : KeyTable{};
    }
    return *keys;
}

// The path of a root key or an open key; nullopt for anything else.
std::optional<std::string> pathOf(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE) return std::string(localMachineName);
    const auto open = openKeys.find(reinterpret_cast<std::uintptr_t>(key));
    if (open == openKeys.end()) return std::nullopt;
    return open->second;
}

std::string joinKey(const std::string& base, std::string_view subKey) {
    const std::string sub = keyPath(subKey);
    // An empty sub-key means the base key itself.
    return sub.empty() ? base : base + '\\' + sub;
}

// A key exists when it was written or something below it was, as in the registry.
bool keyExists(const KeyTable& table, const std::string& path) {
    if (path == localMachineName || table.contains(path)) return true;
    // Keys are sorted, so if one lies below the path, the first at or after "path\" does. The
    // backslash keeps "software\ab" from counting as below "software\a".
    const auto below = table.lower_bound(path + '\\');
    return below != table.end() && startsWith(below->first, path + '\\');
}

} // namespace

LSTATUS RegOpenKeyEx(HKEY key, std::string_view subKey, DWORD /*options*/, REGSAM desired, HKEY* result) {
    if (result == nullptr) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    // Checked before the key is looked up, so asking for write access is denied even for a key
    // that does not exist.
    if ((desired & writeAccess) != 0) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
    std::lock_guard lock(registryMutex);
    const std::optional<std::string> base = pathOf(key);
    if (!base) return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
    const std::string path = joinKey(*base, subKey);
    if (!keyExists(loadedKeys(), path)) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
    const std::uintptr_t handle = nextKeyHandle++;
    // Each open gets a handle of its own, also for a key already open, and each has to be closed.
    openKeys.emplace(handle, path);
    *result = reinterpret_cast<HKEY>(handle);
    return static_cast<LSTATUS>(ERROR_SUCCESS);
}

LSTATUS RegGetValue(HKEY key, std::string_view subKey, std::string_view valueName, DWORD flags, DWORD* type,
                    std::string* text) {
    // Cleared first, so a failed call leaves no old type or text with the caller.
    if (type != nullptr) *type = REG_NONE;
    if (text != nullptr) text->clear();
    std::lock_guard lock(registryMutex);
    const std::optional<std::string> base = pathOf(key);
    if (!base) return static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
    const KeyTable& table = loadedKeys();
    const auto found = table.find(joinKey(*base, subKey));
    // A key that exists only through the keys below it can be opened, but it has no table of its
    // own and ends here.
    if (found == table.end()) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
    const auto value = found->second.find(lowerAscii(valueName));
    if (value == found->second.end()) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
    // Only strings are given out, and only when the caller's flags allow them.
    if (value->second.type != REG_SZ || (flags & RRF_RT_REG_SZ) == 0)
        return static_cast<LSTATUS>(ERROR_UNSUPPORTED_TYPE);
    if (type != nullptr) *type = REG_SZ;
    if (text != nullptr) *text = value->second.text;
    return static_cast<LSTATUS>(ERROR_SUCCESS);
}

LSTATUS RegCloseKey(HKEY key) {
    // The root key is not in the table of open keys; closing it succeeds and changes nothing.
    if (key == HKEY_LOCAL_MACHINE) return static_cast<LSTATUS>(ERROR_SUCCESS);
    std::lock_guard lock(registryMutex);
    // Closing the same handle twice fails the second time, as the first call removed it.
    return openKeys.erase(reinterpret_cast<std::uintptr_t>(key)) != 0
               ? static_cast<LSTATUS>(ERROR_SUCCESS)
               : static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
}

void resetRegistry() {
    std::lock_guard lock(registryMutex);
    // The next lookup reads the file again, from the machine folder chosen by then. setMachineRoot
    // does not call this itself. Keys still open become invalid handles.
    keys.reset();
    openKeys.clear();
}

} // namespace kiv::platform

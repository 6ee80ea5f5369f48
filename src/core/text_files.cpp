#include "core/text_files.hpp"

#include "core/log.hpp"
#include "platform/files.hpp"
#include "platform/unicode.hpp"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <optional>

#include <fmt/format.h>

namespace kiv {

namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

std::atomic<void (*)(std::string_view, bool)> conversionNotice{nullptr};

// Shows why a UTF-16 file could not be read, and logs it.
void reportConversionFailure(const std::string& text) {
    if (const auto notice = conversionNotice.load()) {
        notice(text, true);
    } else {
        gf_log(text);
    }
}

void dropCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

template <typename Lines>
void readLinesInto(std::istream& in, Lines& lines) {
    std::string line;
    while (std::getline(in, line)) {
        dropCarriageReturn(line);
        lines.push_back(std::move(line));
        line.clear();
    }
    in.clear();
}

// The code units of a UTF-16 file. The decoder starts big endian, takes a leading FE FF or
// FF FE as the byte-order mark (switching to little endian on FF FE) and drops it.
// `oddByte` tells that a last, incomplete code unit was left over.
std::u16string decodeUnits(std::string_view bytes, bool& oddByte) {
    bool littleEndian = false;
    std::size_t pos = 0;
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) {
            littleEndian = true;
            pos = 2;
        } else if (b0 == 0xFE && b1 == 0xFF) {
            pos = 2;
        }
    }
    const std::size_t count = (bytes.size() - pos) / 2;
    oddByte = (bytes.size() - pos) % 2 != 0;
    std::u16string units(count, u'\0');
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data() + pos);
    const unsigned high = littleEndian ? 1 : 0;
    const unsigned low = 1 - high;
    for (std::size_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>((data[2 * i + high] << 8) | data[2 * i + low]);
    return units;
}

// Reads a UTF-16 file; false, with the reason on the status line, when it cannot be
// opened or decoded.
bool readUtf16File(std::string_view path, std::vector<std::string>& lines) {
    try {
        const std::optional<std::string> bytes = platform::readFile(path);
        if (!bytes) return false;
        bool oddByte = false;
        const std::u16string units = decodeUnits(*bytes, oddByte);
        std::u16string_view text = units;
        if (oddByte) {
            // The last line ends in half a code unit: read the lines before it, then fail.
            const std::size_t lastBreak = text.rfind(u'\n');
            text = lastBreak == std::u16string_view::npos ? std::u16string_view() : text.substr(0, lastBreak + 1);
        }
        lf_readWideLinesAsUtf8(text, lines);
        if (oddByte)
            throw platform::Utf8ConversionException(platform::noUnicodeTranslation,
                                                    "Invalid UTF-16 sequence found in input string.");
        return true;
    } catch (const platform::Utf8ConversionException& e) {
        reportConversionFailure(fmt::format("conversion from error from utf16 to utf8, code: {}", e.errorNumber()));
    } catch (const std::runtime_error& e) {
        reportConversionFailure(fmt::format("conversion from error from utf16 to utf8: {}", e.what()));
    }
    return false;
}

// Reads an 8-bit text file; with `dropMark` the UTF-8 byte-order mark of the first line goes.
bool readNarrowFile(std::string_view path, std::vector<std::string>& lines, bool dropMark) {
    std::ifstream in = platform::openInputStream(path);
    if (!in.is_open()) return false;
    const std::size_t first = lines.size();
    gf_readStreamLines(in, lines);
    if (dropMark && lines.size() > first && lines[first].starts_with(utf8Mark)) lines[first].erase(0, utf8Mark.size());
    return true;
}

// Appends the text as Windows text mode writes it: every '\n' becomes CR LF.
void appendWindowsText(std::string_view text, std::string& out) {
    std::size_t start = 0;
    for (std::size_t newline = text.find('\n'); newline != std::string_view::npos;
         newline = text.find('\n', start)) {
        out.append(text.substr(start, newline - start));
        out += "\r\n";
        start = newline + 1;
    }
    out.append(text.substr(start));
}

} // namespace

TextEncoding gf_detectTextEncoding(std::string_view path) {
    std::string head;
    if (const int error = platform::readFileHead(path, 2, head); error != 0) {
        gf_log(fmt::format("cannot open file {} for character encoding, err: {}", path, error));
        return TextEncoding::cannotOpen;
    }
    if (head == "\xFF\xFE") return TextEncoding::utf16LittleEndian;
    if (head == "\xFE\xFF") return TextEncoding::utf16BigEndian;
    if (head == "\xEF\xBB") return TextEncoding::utf8WithMark;
    return TextEncoding::plain;
}

void gf_setTextConversionNotice(void (*notice)(std::string_view text, bool log)) { conversionNotice = notice; }

bool gf_readTextFileByEncoding(TextEncoding encoding, std::string_view path, std::vector<std::string>& lines) {
    switch (encoding) {
    case TextEncoding::utf16LittleEndian:
    case TextEncoding::utf16BigEndian:
        return readUtf16File(path, lines);
    case TextEncoding::utf8WithMark:
        return readNarrowFile(path, lines, true);
    default:
        return readNarrowFile(path, lines, false);
    }
}

bool gf_readExtTextFileToStringVector(std::string_view path, std::vector<std::string>& lines) {
    try {
        const TextEncoding encoding = gf_detectTextEncoding(path);
        if (encoding == TextEncoding::cannotOpen) return false;
        return gf_readTextFileByEncoding(encoding, path, lines);
    } catch (const std::exception& e) {
        // The reading stopped half way: the lines read so far stay, but the file was not read.
        gf_log(fmt::format("gf_readExtTextFileToStringVector {}", e.what()));
        return false;
    }
}

void lf_readWideLinesAsUtf8(std::u16string_view text, std::vector<std::string>& lines) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string_view::npos) end = text.size();
        std::string line;
        platform::appendUtf16AsUtf8(text.substr(start, end - start), line);
        dropCarriageReturn(line);
        lines.push_back(std::move(line));
        start = end + 1;
    }
}

void gf_readStreamLines(std::istream& in, std::vector<std::string>& lines) { readLinesInto(in, lines); }

void gf_readAllLines(std::istream& in, std::list<std::string>& lines) { readLinesInto(in, lines); }

std::vector<std::string>* TextFileLines::gf_readTextFileLines(std::size_t expectedLines) {
    lines.clear();
    std::ifstream in = platform::openInputStream(path);
    if (!in.is_open()) return nullptr;
    lines.reserve(expectedLines);
    gf_readStreamLines(in, lines);
    in.close();
    return lines.empty() ? nullptr : &lines;
}

std::string gf_windowsText(std::string_view text) {
    std::string content;
    // Sized once: the unzipped data base runs to tens of megabytes.
    content.reserve(text.size() + static_cast<std::size_t>(std::ranges::count(text, '\n')) + 2);
    appendWindowsText(text, content);
    return content;
}

bool gf_writeTextFile(std::string_view text, std::string_view path, bool lineEnd) {
    std::string content = gf_windowsText(text);
    if (lineEnd) content += "\r\n";
    return platform::writeFileReplacing(path, content);
}

bool gf_writeLinesToFile(const std::vector<std::string>& lines, std::string_view path) {
    std::size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    std::string content;
    content.reserve(size);
    for (const std::string& line : lines) {
        appendWindowsText(line, content);
        content += "\r\n";
    }
    return platform::writeFileReplacing(path, content);
}

} // namespace kiv

/*
 * Splits and joins Windows path texts by looking at their characters alone, without touching the
 * disk. The helpers share one search for the last separator and one measure of the root, which
 * parentPath must not cut into.
 */
#include "platform/path.hpp"

namespace kiv::platform {

bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

namespace {

std::size_t lastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

// Length of the root: "C:" or "C:\" (drive) or "\" (current drive).
std::size_t rootLength(std::string_view path) {
    std::size_t n = 0;
    // "C:\x" has a root of 3 characters, "C:x" of 2, "\x" of 1 and "x" of 0.
    if (path.size() >= 2 && path[1] == ':') n = 2;
    if (path.size() > n && isPathSeparator(path[n])) ++n;
    return n;
}

} // namespace

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (joined.empty()) return std::string(name);
    // "C:" gets no separator, since "C:x" is relative to the drive's current folder and "C:\x" is
    // not.
    if (!isPathSeparator(joined.back()) && !(joined.size() == 2 && joined[1] == ':')) joined += pathSeparator;
    joined += name;
    return joined;
}

std::string parentPath(std::string_view path) {
    const std::size_t sep = lastSeparator(path);
    if (sep == std::string_view::npos) return {};
    const std::size_t root = rootLength(path);
    // The last separator belongs to the root, so the root is kept whole: "C:\x" gives "C:\".
    // Otherwise a run of separators before the name is dropped too.
    if (sep < root) return std::string(path.substr(0, root));
    std::size_t end = sep;
    while (end > root && isPathSeparator(path[end - 1])) --end;
    return std::string(path.substr(0, end));
}

std::string fileName(std::string_view path) {
    const std::size_t sep = lastSeparator(path);
    // A path that ends in a separator gives an empty name.
    if (sep != std::string_view::npos) return std::string(path.substr(sep + 1));
    if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(2));
    return std::string(path);
}

std::string fileStem(std::string_view path) {
    const std::string name = fileName(path);
    if (name == "." || name == "..") return name;
    const std::size_t dot = name.find_last_of('.');
    // The stem and the extension split at the same dot under the same conditions, so joined they
    // give the file name again.
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

std::string fileExtension(std::string_view path) {
    const std::string name = fileName(path);
    if (name == "." || name == "..") return {};
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) return {};
    return name.substr(dot);
}

bool isAbsolutePath(std::string_view path) {
    if (path.size() >= 3 && path[1] == ':' && isPathSeparator(path[2])) return true;
    return path.size() >= 2 && isPathSeparator(path[0]) && isPathSeparator(path[1]);
}

} // namespace kiv::platform

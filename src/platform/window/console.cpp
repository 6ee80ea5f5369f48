/*
 * Flattens a text to one line and writes it to standard error; blank text prints nothing.
 */
#include "platform/window/console.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace kiv::platform {

void showOnConsole(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    for (const char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    if (line.empty()) return;
    line += '\n';
    // Shared by all callers, so lines from different threads do not mix.
    static std::mutex consoleMutex;
    const std::lock_guard lock(consoleMutex);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace kiv::platform

#pragma once
// The headless window shows nothing on a screen. What a person would read off its status
// line is written to standard error instead, one line per text, so that a start in a
// terminal shows what the window would show (an error, a count-down, the closing).

#include <string_view>

namespace kiv::platform {

// Writes the text as one line to standard error: line ends inside become blanks.
void showOnConsole(std::string_view text);

} // namespace kiv::platform

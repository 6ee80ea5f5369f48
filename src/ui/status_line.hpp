#pragma once
// The status line of the main window: one line of information for the user.

#include <string_view>

namespace kiv {

// Shows the text on the status line; with `log` a non-empty text is also written to the log.
void gf_showStatus(std::string_view text, bool log);

} // namespace kiv

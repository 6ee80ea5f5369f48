#pragma once
// The status line, the bottom band of the main window: one information text, which
// clears itself 25 second ticks after it was shown, and one error text, which stays until
// it is emptied and hides the information text meanwhile. Any thread. Each new text is
// also written to standard error (the headless window shows nothing on a screen).

#include <string_view>

namespace kiv {

// Shows an information text (nothing while an error is shown); with `log` a non-empty
// text is also written to the log.
void gf_showStatus(std::string_view text, bool log);
// Shows an error text and logs "Error {}".
void gf_showError(std::string_view text);
// Clears the information text; an error text stays.
void gf_clearStatus();
// Empties the error text and clears the status line.
void gf_clearError();
// The per-second tick of the status timer.
void gf_statusSecondTick();

inline constexpr int statusClearTicks = 25;

} // namespace kiv

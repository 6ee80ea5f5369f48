#pragma once
// Clicks on the check boxes and buttons of the main window, and the enabled state of
// the parking and time-shift controls.

#include "platform/window/window.hpp"

#include <atomic>
#include <cstdint>

namespace kiv {

// Requests to the main loop, which clears each when it has acted.
extern std::atomic<bool> rereadRequested;
extern std::atomic<bool> flushStaticRequested;
extern std::atomic<bool> reevaluateRequested;
// The new RT_PARKTRAFFIC_ONLY value, for the next parking adjustment.
extern std::atomic<bool> ptOnlyChanged;
// A new livery scan was asked for: the restart empties the livery tables so that the next
// start-up scans and builds them anew.
extern std::atomic<bool> liveryTablesResetRequested;

// Handles a click; true when the id is one of the check boxes or buttons.
bool lf_HandleWMCOMMAND(platform::HWND hwnd, std::uint16_t controlId);

void lf_announceParkingResponse();
void lf_enableTimeShiftControls(bool enable);

// Puts the main window above all others or back among them, without moving it.
void gf_applyTopmost(bool topmost);

} // namespace kiv

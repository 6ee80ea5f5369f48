#pragma once
// The main window's procedure: it opens the window at its stored position, creates the
// controls, paints, hands clicks to the commands, and carries the program's own messages
// (WM_APP+1 starts the start-up worker, WM_APP+2 closes the window at the final exit).

#include "platform/window/window.hpp"

#include <cstdint>
#include <string>

namespace kiv {

bool initInstance(platform::HINSTANCE instance, const std::string& className);
platform::LRESULT lf_mainWndProc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                                 platform::LPARAM lParam);
void lf_createControls(platform::HWND hwnd, const platform::CREATESTRUCT* creation);
void lf_keepWindowPosition(std::int32_t oldX, std::int32_t oldY);

// What WM_APP+1 runs: the life cycle's start of the start-up worker.
void gf_setStartUpWorkerStarter(void (*start)());

} // namespace kiv

#pragma once
// The process entry: one instance only, the log, the main window, the data folder, the
// start of the worker and the message loop on this, the GUI, thread.

#include "platform/window/win_types.hpp"

namespace kiv {

inline constexpr const char* singleInstanceMutexName = "Local\\$Skyvane_P3D$";

// -1 when another instance runs, 0 when the window could not be made, 1 when the log or
// the data folder failed, else the value of WM_QUIT.
int wWinMain(platform::HINSTANCE instance);
int lf_runApplication(platform::HINSTANCE instance);
// The main window's class: its procedure, black background, the product tag as its name.
void lf_registerMainWindowClass(platform::HINSTANCE instance);

} // namespace kiv

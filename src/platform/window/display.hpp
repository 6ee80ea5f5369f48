#pragma once
// Showing the program's main window. With a screen (DISPLAY set) the window appears as a
// real window through GTK: it shows what the window and its controls painted, and the
// mouse and keyboard reach the program as the Win32 messages a Windows window gets
// (WM_COMMAND for a click on a check box or button, WM_KEYDOWN and WM_CHAR for typing into
// the edit box that has the focus, WM_CLOSE for the close box). Without a screen nothing
// is shown. Either way, when SKYVANE_WINDOW_SNAPSHOT names a PNG file, the whole window,
// controls included, is drawn into it after every repaint.

#include "platform/window/win_types.hpp"

namespace kiv::platform {

// Starts showing the window; on the window's own thread, after it was created. Its
// message loop (GetMessage) then runs the display.
void startDisplay(HWND mainWindow);

} // namespace kiv::platform

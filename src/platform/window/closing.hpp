#pragma once
// Ending the program on Linux. SIGINT, SIGTERM and SIGHUP (its terminal closed) are the
// Linux way to press the main window's close button: a signal thread takes them with
// sigwait (never in a handler) and posts WM_CLOSE to the main window, whose procedure turns it into an exit request. While
// no main window exists (before it is made, or when it is gone) there is nothing to ask,
// and the process ends at once with exit code 0, as the program ends normally.

#include "platform/window/win_types.hpp"

#include <functional>

namespace kiv::platform {

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread, and so in every thread it starts
// afterwards, and starts the signal thread. Call it first in main, before any other
// thread exists (a thread started earlier would still take the signals' default action).
// `mainWindow` gives the main window's handle, or nullptr while there is none; it is
// called on the signal thread. Only the first call does anything.
void startCloseSignalThread(std::function<HWND()> mainWindow);

// Ends the process with the exit code at once: standard streams are flushed, static
// destructors are not run (std::quick_exit), so detached threads that still run never
// meet destroyed objects.
[[noreturn]] void endProcess(int exitCode);

} // namespace kiv::platform

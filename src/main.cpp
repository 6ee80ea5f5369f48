// Skyvane: live air traffic for Prepar3D v5/v6.

#include "core/entry.hpp"
#include "platform/window/closing.hpp"
#include "platform/window/window.hpp"
#include "ui/main_window.hpp"

int main() {
    // SIGINT and SIGTERM close the main window, as its close button does.
    kiv::platform::startCloseSignalThread([] { return kiv::mainWindow.windowHandle.load(); });
    const int exitCode = kiv::wWinMain(kiv::platform::GetModuleHandle(nullptr));
    kiv::platform::endProcess(exitCode);
}

// Skyvane: live air traffic for Prepar3D v5/v6.

#include "app/entry.hpp"
#include "platform/machine.hpp"
#include "platform/window/closing.hpp"
#include "platform/window/window.hpp"
#include "shared/main_window.hpp"

#include <cstdio>

int main() {
    // A machine folder that cannot be used would put the machine's files elsewhere unseen.
    if (const std::string problem = kiv::platform::machineFolderProblem(); !problem.empty()) {
        std::fprintf(stderr, "Skyvane: %s\n", problem.c_str());
        return 1;
    }
    // SIGINT, SIGTERM and SIGHUP close the main window, as its close button does.
    kiv::platform::startCloseSignalThread([] { return kiv::mainWindow.windowHandle.load(); });
    const int exitCode = kiv::wWinMain(kiv::platform::GetModuleHandle(nullptr));
    kiv::platform::endProcess(exitCode);
}

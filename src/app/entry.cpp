#include "app/entry.hpp"

#include "app/final_exit.hpp"
#include "app/startup.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/text_files.hpp"
#include "core/time_of_week.hpp"
#include "core/version.hpp"
#include "platform/files.hpp"
#include "platform/single_instance.hpp"
#include "platform/window/display.hpp"
#include "platform/window/window.hpp"
#include "shared/exit_request.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "ui/window_procedure.hpp"

namespace kiv {

namespace p = platform;

namespace {

// The exit code when the log or the data folder cannot be had: no window shows it.
constexpr int startFailedExitCode = 1;

// The lower layers reach the life cycle and the subsystems above them only through these
// hooks. They are set when the program is loaded, before any thread runs.
[[maybe_unused]] const bool hooksSet = [] {
    gf_setExitProcedure(FinalExit);
    gf_setStartUpWorkerStarter(gf_startStartUpWorker);
    gf_setDataClock(gf_trafficDataSeconds);
    gf_setTextConversionNotice(gf_showStatus);
    return true;
}();

} // namespace

void lf_registerMainWindowClass(p::HINSTANCE instance) {
    p::WNDCLASSEX windowClass;
    windowClass.style = p::CS_HREDRAW | p::CS_VREDRAW;
    windowClass.lpfnWndProc = lf_mainWndProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<p::HBRUSH>(p::GetStockObject(p::BLACK_BRUSH));
    windowClass.lpszClassName = productTag;
    p::RegisterClassEx(&windowClass);
}

int lf_runApplication(p::HINSTANCE instance) {
    const std::string title = productTag;
    lf_registerMainWindowClass(instance);
    if (!initInstance(instance, title)) {
        gf_log("initInstance failed");
        return 0;
    }
    p::startDisplay(mainWindow.windowHandle.load());
    if (!p::exists(gf_dataFolder())) p::createDirectory(gf_dataFolder());
    if (const p::HWND window = mainWindow.windowHandle.load()) p::PostMessage(window, WM_APP_START_WORKER, 0, 0);
    p::MSG message;
    while (p::GetMessage(&message, nullptr, 0, 0) > 0) {
        p::TranslateMessage(&message);
        p::DispatchMessage(&message);
    }
    return static_cast<int>(message.wParam);
}

int wWinMain(p::HINSTANCE instance) {
    if (!p::acquireNamedMutex(singleInstanceMutexName)) return -1;
    try {
        gf_openLogFile();
        return lf_runApplication(instance);
    } catch (...) {
        return startFailedExitCode;
    }
}

} // namespace kiv

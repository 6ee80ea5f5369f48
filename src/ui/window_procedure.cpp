/*
 * Opens the main window at its stored position, answers its messages and writes the position back
 * at the end. initInstance needs mainWindow.ready first; lf_mainWndProc then gets what Windows
 * sends. A click on the close button only requests the exit: the window stays until
 * WM_APP_FINAL_EXIT comes back, which saves the position, closes the log and ends the message
 * loop.
 */
#include "ui/window_procedure.hpp"

#include "core/log.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/program_folders.hpp"
#include "core/time_of_week.hpp"
#include "core/version.hpp"
#include "core/xml_helpers.hpp"
#include "platform/clock.hpp"
#include "shared/exit_request.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"
#include "ui/commands.hpp"
#include "ui/painting.hpp"

#include <atomic>

#include <fmt/format.h>

namespace kiv {

namespace p = platform;

namespace {

// Null until gf_setStartUpWorkerStarter is called; WM_APP_START_WORKER does nothing as long as it
// is null.
std::atomic<void (*)()> startUpWorkerStarter{nullptr};

// The stored position at the edge of its range is a minimised window's far-off
// position: the window would reopen out of sight.
bool atRangeEdge(const IntParameter& p) { return p.current == p.minimum || p.current == p.maximum; }

// The old coordinates are read before they are overwritten, because lf_keepWindowPosition puts
// them back when the new ones lie at the edge of the range. The time goes to the log before the
// log closes.
void saveWindowPositionAndClose(p::HWND hwnd) {
    p::RECT rect{};
    p::GetWindowRect(hwnd, &rect);
    const std::int32_t oldX = mainWindow.MAIN_WINDOW_X.current;
    const std::int32_t oldY = mainWindow.MAIN_WINDOW_Y.current;
    mainWindow.MAIN_WINDOW_X.setValueClamped(rect.left);
    gf_saveIntParameter(mainWindow.MAIN_WINDOW_X);
    mainWindow.MAIN_WINDOW_Y.setValueClamped(rect.top);
    gf_saveIntParameter(mainWindow.MAIN_WINDOW_Y);
    lf_keepWindowPosition(oldX, oldY);
    gf_log(gf_utcTimeText(p::utcSeconds()));
    gf_closeLogFile();
    p::PostQuitMessage(gf_processExitStatus(exitCode.load()));
}

} // namespace

bool initInstance(p::HINSTANCE instance, const std::string& className) {
    // Checks ready before each sleep and gives up after 18 sleeps of 50 ms, about 0.9 seconds.
    for (int test = 0; !mainWindow.ready; ++test) {
        if (test == 18) return false;
        p::clock().sleepFor(std::chrono::milliseconds(50));
    }
    pugi::xml_document document;
    // When the file cannot be loaded, the window opens at the values the two parameters hold
    // already.
    if (gf_loadXml(document, gf_parametersFilePath())) {
        for (IntParameter* position : {&mainWindow.MAIN_WINDOW_X, &mainWindow.MAIN_WINDOW_Y}) {
            position->readFromXml(document, false);
            if (atRangeEdge(*position)) {
                position->setValueClamped(position->defaultValue);
                gf_saveIntParameter(*position);
            }
        }
    }
    const p::HWND window = p::CreateWindowEx(p::WS_EX_LEFT, className.c_str(), className.c_str(),
                                             p::WS_CAPTION | p::WS_SYSMENU, mainWindow.MAIN_WINDOW_X.current,
                                             mainWindow.MAIN_WINDOW_Y.current, mainWindowWidth, mainWindowHeight,
                                             nullptr, nullptr, instance, nullptr);
    // WM_CREATE is handled while CreateWindowEx still runs, so lf_createControls works before this
    // assignment; it must use the hwnd it is given.
    mainWindow.windowHandle = window;
    if (window == nullptr) return false;
    p::ShowWindow(window, p::SW_SHOW);
    return p::UpdateWindow(window) != 0;
}

// Each coordinate is judged alone: with x at its minimum and y inside the range, only x goes back
// to its old value.
void lf_keepWindowPosition(std::int32_t oldX, std::int32_t oldY) {
    const auto keep = [](IntParameter& position, std::int32_t old) {
        if (!atRangeEdge(position)) return;
        position.setValueClamped(old);
        gf_saveIntParameter(position);
    };
    keep(mainWindow.MAIN_WINDOW_X, oldX);
    keep(mainWindow.MAIN_WINDOW_Y, oldY);
}

p::LRESULT lf_mainWndProc(p::HWND hwnd, p::UINT message, p::WPARAM wParam, p::LPARAM lParam) {
    dialogParent = hwnd;
    switch (message) {
    case p::WM_CREATE:
        lf_createControls(hwnd, reinterpret_cast<const p::CREATESTRUCT*>(lParam));
        p::InvalidateRect(hwnd, &controlsBand, true);
        return 0;
    case p::WM_PAINT: {
        p::PAINTSTRUCT paint;
        // BeginPaint also marks the area as painted; without it Windows would send WM_PAINT again
        // and again.
        const p::HDC dc = p::BeginPaint(hwnd, &paint);
        lf_paintMainWindow(dc);
        p::EndPaint(hwnd, &paint);
        return 0;
    }
    case p::WM_CLOSE:
        gf_showStatus(fmt::format("Close window button clicked, closing {} ...", productTag), false);
        // Returning 0 keeps the message from DefWindowProc, which would destroy the window before
        // the position is saved.
        gf_requestExit(ExitCode::userClosedSim, 0);
        return 0;
    case p::WM_COMMAND:
        if (lf_HandleWMCOMMAND(hwnd, p::LOWORD(wParam))) return 0;
        return p::DefWindowProc(hwnd, message, wParam, lParam);
    case p::WM_CTLCOLOREDIT:
    case p::WM_CTLCOLORSTATIC: {
        const auto dc = reinterpret_cast<p::HDC>(wParam);
        p::SetBkMode(dc, p::OPAQUE);
        p::SetBkColor(dc, colourLightBlue);
        return reinterpret_cast<p::LRESULT>(p::GetStockObject(p::DC_BRUSH));
    }
    case WM_APP_START_WORKER:
        if (const auto start = startUpWorkerStarter.load()) start();
        return 0;
    case WM_APP_FINAL_EXIT:
        saveWindowPositionAndClose(hwnd);
        return 0;
    case p::WM_DESTROY:
        p::PostQuitMessage(0);
        return 0;
    default:
        return p::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void gf_setStartUpWorkerStarter(void (*start)()) { startUpWorkerStarter = start; }

} // namespace kiv

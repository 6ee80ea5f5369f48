#pragma once
// The main window's shared record. The main window is one top-level window that is both
// the status panel, painted by hand in five bands, and the control panel with its check
// boxes, edit boxes and buttons. Other threads write the fields of the MainWindow record
// and then ask for a redraw of the band that shows them; the window paints on the GUI
// thread (its procedure is in ui/window_procedure).

#include "core/parameters/parameter.hpp"
#include "platform/window/gdi.hpp"
#include "platform/window/window.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace kiv {

// Colours (0x00BBGGRR).
inline constexpr platform::COLORREF colourRed = 0x0000FF;
inline constexpr platform::COLORREF colourLightBlue = 0xFFCC99;
inline constexpr platform::COLORREF colourBlack = 0x000000;
inline constexpr platform::COLORREF colourLime = 0x32CD32;
inline constexpr platform::COLORREF colourYellow = 0x00FFFF;
inline constexpr platform::COLORREF colourWhite = 0xFFFFFF;
inline constexpr platform::COLORREF colourGrey = 0xA0A0A0;

// The bands of the client area.
inline constexpr platform::RECT topBand{0, 0, 880, 28};
inline constexpr platform::RECT infoBand{0, 28, 880, 112};
inline constexpr platform::RECT controlsBand{0, 112, 880, 392};
inline constexpr platform::RECT statisticsBand{0, 392, 880, 448};
inline constexpr platform::RECT statusBand{0, 448, 880, 476};

inline constexpr int mainWindowWidth = 880;
inline constexpr int mainWindowHeight = 516;

// The program posts these to its own main window.
inline constexpr platform::UINT WM_APP_START_WORKER = platform::WM_APP + 1;
inline constexpr platform::UINT WM_APP_FINAL_EXIT = platform::WM_APP + 2;

struct SeparatorLine {
    platform::POINT from, to;
};

class MainWindow {
public:
    MainWindow();
    virtual ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Back to the values of a fresh start (a restart's reset of the run-time state).
    void resetDisplayValues();

    IntParameter MAIN_WINDOW_X{"MAIN_WINDOW_X", 400, -30000, 30000};
    IntParameter MAIN_WINDOW_Y{"MAIN_WINDOW_Y", 20, -30000, 30000};

    platform::HBRUSH redBrush, lightBlueBrush, blackBrush, limeBrush, yellowBrush;
    platform::HPEN blackPen, whitePen;
    const std::array<SeparatorLine, 7> separatorLines{{{{0, 140}, {880, 140}},
                                                       {{0, 168}, {642, 168}},
                                                       {{0, 196}, {642, 196}},
                                                       {{0, 224}, {880, 224}},
                                                       {{0, 252}, {642, 252}},
                                                       {{0, 280}, {642, 280}},
                                                       {{0, 308}, {880, 308}}}};

    // The status line; infoText, errorText and infoSetAt are guarded by statusMutex.
    std::mutex statusMutex;
    std::string infoText;
    std::string errorText;
    int infoSetAt = 0;
    std::atomic<int> statusTicks{0};

    platform::HDC paintDc = nullptr;  // valid only during a paint
    std::atomic<platform::HWND> windowHandle{nullptr};

    // The other texts, guarded by textMutex (writers and the painter take it).
    std::mutex textMutex;
    std::string userTitle, apfAirportName, apfPublisher, qfText, simName, rtAccountText, userStand;

    std::atomic<float> avgFitStatic{-1.0f}, avgFitLive{-1.0f};
    std::atomic<std::uint64_t> liveCount{0}, simaddonCount{0}, thirdpartyCount{0}, liveryCount{0},
        parkedLiveCount{0}, parkedStaticCount{0}, standCount{0};
    const int statsTop = 399;
    std::atomic<int> maxParkPercent{0}, qnh{0}, maxParkCount{0}, minutesToRenewal{0};
    std::atomic<unsigned> updateCount{0};
    std::atomic<bool> handmadeMark{false}, rtNotStarted{true}, rtAuthenticated{false}, apfLoaded{false},
        simConnected{false}, simRunningShown{false}, userAcKnown{true}, addonScanComplete{true},
        searchMarker{false}, reservedStandFound{false}, timeShiftEnabled{true};
    std::atomic<int> trafficLight{3}, weatherLight{3};  // 1 green, 2 yellow, 3 not shown

    std::atomic<bool> ready{false};  // set last by the constructor
};

extern MainWindow mainWindow;

// The window the window procedure served last; the control functions reach the controls
// through it by control id. Cleared at a restart, set again at the next message.
extern std::atomic<platform::HWND> dialogParent;

// Asks for a repaint of a band (InvalidateRect with erasing); any thread.
void gf_requestRedraw(const platform::RECT& band);

} // namespace kiv

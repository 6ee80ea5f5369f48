/*
 * Holds the single window record that other threads write and the GUI thread paints, and puts its
 * displayed values back for a restart. A redraw request only marks a band as invalid, so the
 * painting itself happens later.
 */
#include "shared/main_window.hpp"

namespace kiv {

namespace p = platform;

MainWindow mainWindow;
std::atomic<p::HWND> dialogParent{nullptr};


MainWindow::MainWindow()
    : redBrush(p::CreateSolidBrush(colourRed)), lightBlueBrush(p::CreateSolidBrush(colourLightBlue)),
      blackBrush(p::CreateSolidBrush(colourBlack)), limeBrush(p::CreateSolidBrush(colourLime)),
      yellowBrush(p::CreateSolidBrush(colourYellow)), blackPen(p::CreatePen(p::PS_SOLID, 1, colourBlack)),
      whitePen(p::CreatePen(p::PS_SOLID, 1, colourWhite)) {
    ready = true;
}

MainWindow::~MainWindow() {
    windowHandle = nullptr;
    paintDc = nullptr;
}

// The values not named here, such as liveryCount, addonScanComplete and minutesToRenewal, survive
// a restart.
void MainWindow::resetDisplayValues() {
    {
        std::lock_guard lock(statusMutex);
        infoText.clear();
        errorText.clear();
        infoSetAt = 0;
    }
    // Goes back to zero together with infoSetAt: a text stamped 100 against a restarted count
    // would stay until tick 125 instead of 25 ticks.
    statusTicks = 0;
    {
        std::lock_guard lock(textMutex);
        for (std::string* text : {&userTitle, &apfAirportName, &apfPublisher, &qfText, &simName, &rtAccountText,
                                  &userStand})
            text->clear();
    }
    rtNotStarted = true;
    userAcKnown = true;
    timeShiftEnabled = true;
    for (std::atomic<bool>* flag : {&rtAuthenticated, &apfLoaded, &simConnected, &simRunningShown, &handmadeMark,
                                    &searchMarker})
        *flag = false;
    avgFitStatic = -1.0f;
    avgFitLive = -1.0f;
    qnh = 0;
    maxParkCount = 0;
    for (std::atomic<std::uint64_t>* count : {&liveCount, &parkedLiveCount, &parkedStaticCount, &standCount})
        *count = 0;
    updateCount = 0;
    trafficLight = 3;
    weatherLight = 3;
}

void gf_requestRedraw(const p::RECT& band) {
    // With no window handle the request is dropped.
    if (const p::HWND window = mainWindow.windowHandle.load()) p::InvalidateRect(window, &band, true);
}

} // namespace kiv

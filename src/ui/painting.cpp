/*
 * Paints the status panel from the values in mainWindow and the parameters. lf_paintMainWindow
 * keeps the device context in mainWindow.paintDc, fills the bands, draws the lines and then calls
 * the text painters; the helpers draw through paintDc, so they work only between its setting at
 * the start and its clearing at the end. Texts guarded by a mutex are copied under it and drawn
 * after its release. Counts and lights are read one by one without that lock, so one painting can
 * mix values from different moments. Colour carries state, as lime for a known livery count and
 * red for one still at zero.
 */
#include "ui/painting.hpp"

#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/scenery/airport_table.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/strings.hpp"
#include "core/version.hpp"
#include "platform/unicode.hpp"
#include "ui/commands.hpp"
#include "shared/main_window.hpp"

#include <string>

#include <fmt/format.h>

namespace kiv {

namespace p = platform;

namespace {

p::COLORREF blackOrGrey(bool black) { return black ? colourBlack : colourGrey; }

// Draws with the pen that is selected at the moment, so the caller picks it first. LineTo leaves
// out the end point: a vertical line to y = 112 stops at 111.
void drawLine(p::POINT from, p::POINT to) {
    p::MoveToEx(mainWindow.paintDc, from.x, from.y, nullptr);
    p::LineTo(mainWindow.paintDc, to.x, to.y);
}

// Lime, yellow and red have their own brush here; a different colour gets the black one.
void fillBox(const p::RECT& box, p::COLORREF colour) {
    const p::HBRUSH brush = colour == colourLime     ? mainWindow.limeBrush
                            : colour == colourYellow ? mainWindow.yellowBrush
                            : colour == colourRed    ? mainWindow.redBrush
                                                     : mainWindow.blackBrush;
    p::FillRect(mainWindow.paintDc, &box, brush);
}

// The texts are copied under the status mutex and drawn after it, so that a text that
// cannot be drawn is logged without holding the lock that every other thread takes.
void paintStatusBand() {
    bool error = false;
    std::string text;
    {
        std::lock_guard lock(mainWindow.statusMutex);
        // An error text takes the place of the information text until it is empty again; both are
        // read under one lock, so colour and text belong together.
        error = !mainWindow.errorText.empty();
        text = error ? mainWindow.errorText : mainWindow.infoText;
    }
    p::FillRect(mainWindow.paintDc, &statusBand, error ? mainWindow.redBrush : mainWindow.limeBrush);
    // The band holds one line, which a line break ends; drawn, the break would be a box.
    const std::string_view line = std::string_view(text).substr(0, text.find_first_of("\r\n"));
    if (!line.empty()) lf_paintText(3, 455, line, colourYellow);
}

struct SimTexts {
    std::string simName, userStand, userTitle, rtAccountText;
};

SimTexts copySimTexts() {
    std::lock_guard lock(mainWindow.textMutex);
    return {mainWindow.simName, mainWindow.userStand, mainWindow.userTitle, mainWindow.rtAccountText};
}

void paintCounts() {
    // Each count is read once, so the test for zero and the printed number agree even if it
    // changes meanwhile.
    const std::uint64_t liveries = mainWindow.liveryCount;
    if (liveries == 0) {
        lf_paintText(5, 91, "# liveries: ...", colourRed);
    } else {
        lf_paintText(5, 91, fmt::format("# liveries: {}", liveries), colourLime);
    }
    const std::uint64_t simaddon = mainWindow.simaddonCount;
    if (simaddon == 0) {
        lf_paintText(141, 91, "# simaddon: ...", colourYellow);
    } else {
        // A count above zero is not yet final, so it stays yellow until addonScanComplete is set.
        lf_paintText(141, 91, fmt::format("# {}: {}", "simaddon", simaddon),
                     mainWindow.addonScanComplete ? colourLime : colourYellow);
    }
    const std::uint64_t thirdparty = mainWindow.thirdpartyCount;
    if (thirdparty == 0) {
        lf_paintText(278, 91, "# thirdp: ...", colourYellow);
    } else {
        lf_paintText(278, 91, fmt::format("# thirdp: {}", thirdparty), colourLime);
    }
}

void paintRtStatus(const SimTexts& texts) {
    const bool authenticated = mainWindow.rtAuthenticated;
    // Black while RealTraffic is not started, which also hides the black "RT" drawn on it.
    fillBox({425, 30, 453, 112}, mainWindow.rtNotStarted ? colourBlack : authenticated ? colourLime : colourRed);
    lf_paintText(430, 63, "RT", colourBlack);
    if (authenticated) {
        lf_paintText(458, 35, texts.rtAccountText, colourLime);
        const int weather = mainWindow.weatherLight;
        // 3 hides the caption, 1 shows it in lime and another value in yellow.
        if (weather != 3) lf_paintText(458, 63, "Weather", weather == 1 ? colourLime : colourYellow);
        const int traffic = mainWindow.trafficLight;
        if (traffic != 3) lf_paintText(458, 91, "Traffic", traffic == 1 ? colourLime : colourYellow);
    }
    p::SelectObject(mainWindow.paintDc, mainWindow.blackPen);
    // Drawn after both fills: the RT box starts at x = 425 and would cover this line between the
    // Sim and RT boxes.
    drawLine({425, 29}, {425, 112});
}

// The qnh and live count beside the lights, while RealTraffic has accepted the login.
void paintWeatherAndLive() {
    if (!mainWindow.rtAuthenticated) return;
    const int weather = mainWindow.weatherLight;
    if (weather == 1 || weather == 2) {
        const int qnh = mainWindow.qnh;
        // A qnh of 0 or less gives an empty text; the width of 4 pads three-digit values, as in
        // "qnh:  998".
        lf_paintText(642, 63, qnh > 0 ? fmt::format("qnh: {:4}", qnh) : std::string(), colourLime);
    }
    const int traffic = mainWindow.trafficLight;
    if (traffic == 1 || traffic == 2)
        lf_paintText(642, 91, fmt::format("live: {:3}", mainWindow.liveCount.load()), colourLime);
}

std::string parkAirportName(const std::string& icao) {
    const std::optional<AirportInfo> airport = gf_findAirport(icao);
    if (airport) return airport->displayName();
    // An airport that the table doesn't hold gets an entry with just its code, so that displayName
    // serves both cases.
    AirportInfo unlisted;
    unlisted.code = icao;
    return unlisted.displayName();
}

void paintStatisticsLine1(int y, const ParkAirportSnapshot& park) {
    std::string name, publisher, qf;
    {
        // The lock covers only the copying, and the texts that belong together are taken in one
        // go.
        std::lock_guard lock(mainWindow.textMutex);
        name = mainWindow.apfAirportName;
        publisher = mainWindow.apfPublisher;
        qf = mainWindow.qfText;
    }
    lf_paintText(85, y,
                 fmt::format(" {}, {}{}, wk={}", name, publisher, mainWindow.handmadeMark ? " (h)" : "",
                             static_cast<std::uint32_t>(rtTrafficWeek.load())),
                 colourLime);
    lf_paintText(370, y, mainWindow.searchMarker ? "*S*" : "", colourLime);
    if (!RT_PARKTRAFFIC_ONLY.current) lf_paintText(430, y, fmt::format("qf: {}", qf), colourLime);
    if (!park.reservedStand.empty())
        lf_paintText(571, y, fmt::format("reserved stand: {}", park.reservedStand),
                     mainWindow.reservedStandFound ? colourLime : colourRed);
    lf_paintText(748, y, fmt::format("# updates: {:4}", mainWindow.updateCount.load()), colourLime);
}

void paintStatisticsLine2(int y) {
    lf_paintText(5, y, fmt::format("# stands: {:3}", mainWindow.standCount.load()), colourLime);
    lf_paintText(111, y, fmt::format("parked live: {:3}", mainWindow.parkedLiveCount.load()), colourLime);
    const float fitLive = mainWindow.avgFitLive;
    if (fitLive > 0) lf_paintText(249, y, fmt::format("average fit: {}", gf_formatNumber(fitLive)), colourLime);
    const int maxPark = mainWindow.maxParkCount;
    if (maxPark > 0) {
        lf_paintText(430, y, fmt::format("parked static: {:3}", mainWindow.parkedStaticCount.load()), colourLime);
        const float fitStatic = mainWindow.avgFitStatic;
        if (!WEEK.current && fitStatic > 0)
            lf_paintText(571, y, fmt::format("average fit: {}", gf_formatNumber(fitStatic)), colourLime);
    }
    if (RT_PARKTRAFFIC_ONLY.current) return;
    // With maxPark 40 and maxParkPercent 50 this gives "max park:  40 (=50 %)"; a maxPark of 0
    // gets a text of its own.
    lf_paintText(708, y,
                 maxPark == 0 ? std::string("no max park live")
                              : fmt::format("max park: {:3} (={} %)", maxPark, mainWindow.maxParkPercent.load()),
                 colourLime);
}

} // namespace

void lf_paintText(int x, int y, std::string_view text, p::COLORREF colour) {
    p::SetTextColor(mainWindow.paintDc, colour);
    try {
        // The result is not used; the call only tests the text, so that a bad one throws here,
        // inside the try, and the rest of the window is still painted.
        p::utf8ToUtf16(text);
    } catch (const p::Utf8ConversionException& e) {
        gf_log(fmt::format("{} conversion exception {}, error code: {}", text, e.what(), e.errorNumber()));
        return;
    }
    p::TextOut(mainWindow.paintDc, x, y, text);
}

void lf_paintTextEnabled(int x, int y, std::string_view text, bool enabled) {
    lf_paintText(x, y, text, blackOrGrey(enabled));
}

void lf_paintSimAndRtStatus() {
    // One copy serves the Sim part and the RT part, so textMutex is taken once for both.
    const SimTexts texts = copySimTexts();
    const bool connected = mainWindow.simConnected;
    // Lime needs the connection, simRunningShown and a user title together; a connected simulator
    // with an empty title stays yellow, and red means no connection.
    const p::COLORREF simColour = connected && mainWindow.simRunningShown && !texts.userTitle.empty() ? colourLime
                                  : connected                                                        ? colourYellow
                                                                                                     : colourRed;
    fillBox({397, 30, 425, 112}, simColour);
    lf_paintText(398, 63, "Sim", colourBlack);
    if (connected) {
        lf_paintText(5, 35, texts.userStand.empty() ? texts.simName : texts.simName + ", user stand " + texts.userStand,
                     simColour);
        lf_paintText(5, 63, texts.userTitle, mainWindow.userAcKnown ? simColour : colourYellow);
    }
    paintCounts();
    paintRtStatus(texts);
}

void lf_paintParkingStatistics() {
    const ParkAirportSnapshot park = gf_parkAirportSnapshot();
    if (park.icao.empty()) return;
    const int line1 = mainWindow.statsTop;
    const bool loaded = mainWindow.apfLoaded;
    lf_paintText(5, line1, parkAirportName(park.icao), loaded ? colourLime : colourYellow);
    // Until apfLoaded is set the name stands alone, in yellow, without figures.
    if (!loaded) return;
    paintStatisticsLine1(line1, park);
    paintStatisticsLine2(line1 + 28);
}

void lf_paintMainWindow(p::HDC dc) {
    mainWindow.paintDc = dc;
    // The bands come first because each fill wipes out what was drawn in it before.
    p::FillRect(dc, &topBand, mainWindow.blackBrush);
    p::FillRect(dc, &infoBand, mainWindow.blackBrush);
    p::FillRect(dc, &controlsBand, mainWindow.lightBlueBrush);
    p::FillRect(dc, &statisticsBand, mainWindow.blackBrush);
    p::FillRect(dc, &statusBand, mainWindow.limeBrush);

    p::SelectObject(dc, mainWindow.whitePen);
    for (const int y : {28, 113, 392}) drawLine({0, y}, {880, y});
    // Without the transparent mode each text would be painted on a box in the background colour,
    // over the bands.
    p::SetBkMode(dc, p::TRANSPARENT);

    lf_paintText(3, 7, fmt::format("Version {}", programVersion.toString()), colourLime);
    lf_paintText(390, 7, productTag, colourLime);
    lf_paintText(632, 7, copyright.defaultValue, colourLime);

    p::SelectObject(dc, mainWindow.blackPen);
    for (const SeparatorLine& line : mainWindow.separatorLines) drawLine(line.from, line.to);
    drawLine({642, 140}, {642, 308});

    lf_paintSimAndRtStatus();
    paintWeatherAndLive();
    lf_paintCaptions();
    lf_paintParkingStatistics();
    paintStatusBand();
    mainWindow.paintDc = nullptr;
}

} // namespace kiv

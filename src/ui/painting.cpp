#include "ui/painting.hpp"

#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/version.hpp"
#include "platform/unicode.hpp"
#include "ui/main_window.hpp"

#include <string>

#include <fmt/format.h>

namespace kiv {

namespace p = platform;

namespace {

// The window draws UTF-16 text: a text without a UTF-16 form is logged and not drawn.
void paintText(int x, int y, std::string_view text, p::COLORREF colour) {
    p::SetTextColor(mainWindow.paintDc, colour);
    try {
        p::utf8ToUtf16(text);
    } catch (const p::Utf8ConversionException& e) {
        gf_log(fmt::format("{} conversion exception {}, error code: {}", text, e.what(), e.errorNumber()));
        return;
    }
    p::TextOut(mainWindow.paintDc, x, y, text);
}

void drawLine(p::POINT from, p::POINT to) {
    p::MoveToEx(mainWindow.paintDc, from.x, from.y, nullptr);
    p::LineTo(mainWindow.paintDc, to.x, to.y);
}

// The texts are copied under the status mutex and drawn after it, so that a text that
// cannot be drawn is logged without holding the lock that every other thread takes.
void paintStatusBand() {
    bool error = false;
    std::string text;
    {
        std::lock_guard lock(mainWindow.statusMutex);
        error = !mainWindow.errorText.empty();
        text = error ? mainWindow.errorText : mainWindow.infoText;
    }
    p::FillRect(mainWindow.paintDc, &statusBand, error ? mainWindow.redBrush : mainWindow.limeBrush);
    if (!text.empty()) paintText(3, 455, text, colourYellow);
}

} // namespace

void lf_paintMainWindow(p::HDC dc) {
    mainWindow.paintDc = dc;
    p::FillRect(dc, &topBand, mainWindow.blackBrush);
    p::FillRect(dc, &infoBand, mainWindow.blackBrush);
    p::FillRect(dc, &controlsBand, mainWindow.lightBlueBrush);
    p::FillRect(dc, &statisticsBand, mainWindow.blackBrush);
    p::FillRect(dc, &statusBand, mainWindow.limeBrush);

    p::SelectObject(dc, mainWindow.whitePen);
    for (const int y : {28, 113, 392}) drawLine({0, y}, {880, y});
    p::SetBkMode(dc, p::TRANSPARENT);

    paintText(3, 7, fmt::format("Version {}", programVersion.toString()), colourLime);
    paintText(390, 7, productTag, colourLime);
    paintText(632, 7, copyright.defaultValue, colourLime);

    p::SelectObject(dc, mainWindow.blackPen);
    for (const SeparatorLine& line : mainWindow.separatorLines) drawLine(line.from, line.to);
    drawLine({642, 140}, {642, 308});

    paintStatusBand();
    mainWindow.paintDc = nullptr;
}

} // namespace kiv

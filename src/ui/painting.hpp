#pragma once
// Painting of the main window's status panel, on the GUI thread during WM_PAINT.

#include "platform/window/gdi.hpp"

#include <string>
#include <string_view>

namespace kiv {

void lf_paintMainWindow(platform::HDC dc);
// The simulator and RealTraffic indicators with their texts, and the counts of the info band.
void lf_paintSimAndRtStatus();
// The captions of the controls band, coloured by the values they describe.
void lf_paintCaptions();
// The two lines of the park airport's statistics.
void lf_paintParkingStatistics();
// "{n} airport(s) in TBLO folder": the airport files the last add-on scan copied for
// offline learning.
std::string lf_formatAirportCount();

// Draws UTF-8 text at (x, y) in the colour; a text without a UTF-16 form is logged and
// not drawn.
void lf_paintText(int x, int y, std::string_view text, platform::COLORREF colour);
// Black when enabled, grey when not.
void lf_paintTextEnabled(int x, int y, std::string_view text, bool enabled);

} // namespace kiv

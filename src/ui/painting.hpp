#pragma once
// Painting of the main window's status panel, on the GUI thread during WM_PAINT.

#include "platform/window/gdi.hpp"

namespace kiv {

void lf_paintMainWindow(platform::HDC dc);

} // namespace kiv

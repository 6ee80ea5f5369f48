#pragma once
// Drawing the headless windows as they recorded their last paintings: a top-level window
// with every visible control on it, into a cairo context or a PNG file. Any thread.

#include "platform/window/win_types.hpp"

#include <string>

#include <cairo.h>

namespace kiv::platform {

// Draws the window (its client area at (0, 0)) and its visible children over it.
void renderWindow(cairo_t* cr, HWND window);
// The width in pixels of a text as renderWindow draws it.
double renderedTextWidth(const std::string& text);
// Writes the whole window as a PNG at a path of this machine, through a temporary file
// that replaces the old one; false when it cannot be written.
bool writeWindowPng(HWND window, const std::string& nativePath);

} // namespace kiv::platform

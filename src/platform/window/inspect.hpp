#pragma once
// Reading the state of windows without messages: for tests, and for anything that shows
// the headless windows (a renderer of the recorded paintings). Any thread; never waits.

#include "platform/window/gdi.hpp"
#include "platform/window/win_types.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kiv::platform {

struct WindowSnapshot {
    HWND handle = nullptr;
    HWND parent = nullptr;
    std::string className;
    int controlId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect; // in the parent's client area; on the screen for a top-level window
    std::string text;
    bool enabled = false;
    bool visible = false; // it and all its parents
    bool checked = false;
    bool topmost = false;
};

std::optional<WindowSnapshot> windowSnapshot(HWND hwnd);

// The child windows of a window (nullptr: the top-level windows), in the order of creation.
std::vector<HWND> childWindows(HWND parent);

// What the window painted between its last BeginPaint and EndPaint; nullopt before that.
std::optional<Painting> lastPainting(HWND hwnd);
// Grows by one with every finished painting of any window.
unsigned long paintingCount();

} // namespace kiv::platform

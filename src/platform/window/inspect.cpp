/*
 * Copies the state of windows out of the shared window system, so that a caller can look at it
 * without sending messages. Each window lookup holds the system's mutex only while it copies, so
 * two calls in a row may see different moments.
 */
#include "platform/window/inspect.hpp"

#include "platform/window/window_internal.hpp"

namespace kiv::platform {

std::optional<WindowSnapshot> windowSnapshot(HWND hwnd) {
    detail::WindowSystem& system = detail::windowSystem();
    std::lock_guard lock(system.mutex);
    const detail::WindowRecord* window = detail::findWindow(system, hwnd);
    if (window == nullptr) return std::nullopt;
    WindowSnapshot snapshot;
    snapshot.handle = window->handle;
    snapshot.parent = window->parent;
    snapshot.className = window->className;
    snapshot.controlId = window->controlId;
    snapshot.style = window->style;
    snapshot.exStyle = window->exStyle;
    snapshot.rect = window->rect;
    snapshot.text = window->text;
    snapshot.enabled = (window->style & WS_DISABLED) == 0;
    snapshot.visible = detail::isShown(system, *window);
    snapshot.checked = window->check == BST_CHECKED;
    snapshot.topmost = (window->exStyle & WS_EX_TOPMOST) != 0;
    return snapshot;
}

std::vector<HWND> childWindows(HWND parent) {
    detail::WindowSystem& system = detail::windowSystem();
    std::lock_guard lock(system.mutex);
    std::vector<HWND> children;
    // The list follows the key order of the window map. It holds plain handles, so a window may be
    // gone by the time the caller looks it up.
    for (const auto& [key, window] : system.windows)
        if (window.parent == parent) children.push_back(window.handle);
    return children;
}

std::optional<Painting> lastPainting(HWND hwnd) {
    detail::WindowSystem& system = detail::windowSystem();
    std::lock_guard lock(system.mutex);
    const detail::WindowRecord* window = detail::findWindow(system, hwnd);
    if (window == nullptr) return std::nullopt;
    return window->lastPainting;
}

unsigned long paintingCount() {
    // An atomic counter, read without the mutex that the other lookups take.
    return detail::paintingGeneration.load();
}

} // namespace kiv::platform

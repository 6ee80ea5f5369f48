#pragma once
// Driving the headless window system from tests: running the calling thread's messages
// and acting as the user on controls. Read the results with inspect.hpp.

#include "platform/window/win_types.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

namespace kiv::platform {

// Handles everything waiting for the calling thread (calls from other threads, posted
// messages, WM_PAINT) until nothing is left, without waiting for more. Stops at WM_QUIT
// and returns its value (the loop has then ended, as after GetMessage returned 0).
std::optional<int> pumpUntilIdle();

// Pumps and waits for messages until `done` holds (true), the limit passes or WM_QUIT
// is taken (both: done() at that moment). `done` is called without any lock held.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// A click on an enabled, visible button or check box: its parent gets WM_COMMAND with
// BN_CLICKED and the control id. A check box is not toggled by this (BS_CHECKBOX). False
// when the control does not exist, is disabled or hidden.
bool clickControl(HWND control);

// Typing into an enabled, visible edit box through its current (possibly subclassed)
// procedure: WM_CHAR for each UTF-16 unit of the text, then, with `pressEnter`,
// WM_KEYDOWN VK_RETURN, WM_CHAR 13 and WM_KEYUP. The text is added at the end. False
// when the box does not exist, is disabled or hidden.
bool typeIntoEdit(HWND edit, std::string_view text, bool pressEnter);

// How long a thread may go without taking messages before calls to its windows from
// other threads give up on it (5 s unless a test sets another).
void setHungTimeout(std::chrono::milliseconds timeout);

// Destroys every window without messages, forgets registered classes and empties the
// calling thread's queue. Only while no other thread uses the window system.
void resetWindowSystem();

} // namespace kiv::platform

#pragma once
// The edit boxes of the main window. Each box is subclassed: its entry procedure hands
// the box's parameter to the shared procedure of its kind, which acts on Enter and passes
// every other message to the edit control's own procedure.

#include "core/parameters/parameter.hpp"
#include "platform/window/window.hpp"

#include <atomic>

namespace kiv {

// MATCHING_DEPTH was raised: the main loop gives the flights refused for want of a livery
// another chance at the deeper depth, and clears the flag.
extern std::atomic<bool> matchingDepthRaised;

// Enter in a number box: reads, checks, clamps, stores and (for most boxes) saves the
// value, tells the user, and shows the current value again. True when the value changed.
bool lf_processTbInt(IntTbParameter& parameter);
// The same for the Max fit box, whose value is a view of MAX_FIT in half hours.
bool lf_processTbFloat(FloatParameter& parameter);

platform::LRESULT lf_intEditProc(IntTbParameter& parameter, platform::HWND hwnd, platform::UINT message,
                                 platform::WPARAM wParam, platform::LPARAM lParam);
platform::LRESULT lf_maxFitEditProc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                                    platform::LPARAM lParam);
platform::LRESULT lf_stringEditProc(StringTbParameter& parameter, platform::HWND hwnd, platform::UINT message,
                                    platform::WPARAM wParam, platform::LPARAM lParam);

// The entry procedure of a box: calls the shared procedure with the box's parameter.
template <IntTbParameter& box>
platform::LRESULT intBoxProc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                             platform::LPARAM lParam) {
    return lf_intEditProc(box, hwnd, message, wParam, lParam);
}

template <StringTbParameter& box>
platform::LRESULT stringBoxProc(platform::HWND hwnd, platform::UINT message, platform::WPARAM wParam,
                                platform::LPARAM lParam) {
    return lf_stringEditProc(box, hwnd, message, wParam, lParam);
}

} // namespace kiv

#pragma once
// The edit boxes of the main window. Each box is subclassed: its entry procedure hands
// the box's parameter to the shared procedure of its kind, which acts on Enter and passes
// every other message to the edit control's own procedure.

#include "core/parameters/parameter.hpp"
#include "platform/window/window.hpp"

namespace kiv {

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

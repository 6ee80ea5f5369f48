#include "ui/edit_boxes.hpp"

#include "core/parameters/parameter_table.hpp"

namespace kiv {

namespace p = platform;

namespace {

p::LRESULT passOn(const ParameterControl& control, p::HWND hwnd, p::UINT message, p::WPARAM wParam,
                  p::LPARAM lParam) {
    return p::CallWindowProc(control.previousProcedure.load(), hwnd, message, wParam, lParam);
}

} // namespace

p::LRESULT lf_intEditProc(IntTbParameter& parameter, p::HWND hwnd, p::UINT message, p::WPARAM wParam,
                          p::LPARAM lParam) {
    return passOn(parameter, hwnd, message, wParam, lParam);
}

p::LRESULT lf_maxFitEditProc(p::HWND hwnd, p::UINT message, p::WPARAM wParam, p::LPARAM lParam) {
    return passOn(MAX_FIT_FL, hwnd, message, wParam, lParam);
}

p::LRESULT lf_stringEditProc(StringTbParameter& parameter, p::HWND hwnd, p::UINT message, p::WPARAM wParam,
                             p::LPARAM lParam) {
    return passOn(parameter, hwnd, message, wParam, lParam);
}

} // namespace kiv

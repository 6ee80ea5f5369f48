/*
 * Moves values between the parameters and their controls: the show functions format a current
 * value, put it in the box found by its id under dialogParent and request a redraw of the controls
 * band, while lf_readEditText gives a box's text back trimmed.
 */
#include "ui/control_values.hpp"

#include "core/strings.hpp"
#include "ui/main_window.hpp"

#include <fmt/format.h>

namespace kiv {

namespace p = platform;

namespace {

void setBoxText(std::uint16_t controlId, std::string_view text) {
    p::SetWindowText(p::GetDlgItem(dialogParent.load(), controlId), text);
}

} // namespace

void showIntValue(const IntTbParameter& parameter) {
    setBoxText(parameter.controlId, fmt::format("{}", parameter.current.load()));
    gf_requestRedraw(controlsBand);
}

void showFloatValue(const FloatParameter& parameter) {
    setBoxText(parameter.controlId, gf_formatNumber(parameter.current.load()));
    gf_requestRedraw(controlsBand);
}

void showStringValue(const StringTbParameter& parameter) {
    setBoxText(parameter.controlId, parameter.currentValue());
    gf_requestRedraw(controlsBand);
}

// Stores the value before sending, so code that runs while the box handles the message already
// reads the new one.
void setCheck(BoolParameter& parameter, bool value) {
    parameter.current = value;
    p::SendMessage(p::GetDlgItem(dialogParent.load(), parameter.controlId), p::BM_SETCHECK,
                   value ? p::BST_CHECKED : p::BST_UNCHECKED, 0);
}

void gf_clearEditBox(std::uint16_t controlId) { setBoxText(controlId, ""); }

std::string lf_readEditText(std::uint16_t controlId) {
    return gf_trim(p::GetWindowText(p::GetDlgItem(dialogParent.load(), controlId)));
}

void gf_enableControl(const ParameterControl& control, bool enable) {
    p::EnableWindow(control.window.load(), enable);
}

} // namespace kiv

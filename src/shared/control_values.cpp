#include "shared/control_values.hpp"

#include "core/log.hpp"
#include "core/strings.hpp"
#include "platform/unicode.hpp"
#include "shared/main_window.hpp"

#include <fmt/format.h>

namespace kiv {

namespace p = platform;

namespace {

// The most characters (UTF-16 units) that reading a box takes, as its buffer of 2047
// with the terminating null holds them.
constexpr std::size_t editTextLimit = 2046;

// Sets a box's text. The window takes UTF-16 text: a text that has no UTF-16 form is
// logged and leaves the box as it was.
void setBoxText(std::uint16_t controlId, std::string_view text) {
    try {
        p::utf8ToUtf16(text);
    } catch (const p::Utf8ConversionException& e) {
        gf_log(e.what());
        return;
    }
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

void setCheck(BoolParameter& parameter, bool value) {
    parameter.current = value;
    p::SendMessage(p::GetDlgItem(dialogParent.load(), parameter.controlId), p::BM_SETCHECK,
                   value ? p::BST_CHECKED : p::BST_UNCHECKED, 0);
}

void gf_clearEditBox(std::uint16_t controlId) { setBoxText(controlId, ""); }

std::string gf_readBoxText(std::uint16_t controlId, std::size_t limit) {
    std::u16string text = p::utf8ToUtf16(p::GetWindowText(p::GetDlgItem(dialogParent.load(), controlId)));
    if (text.size() > limit) text.resize(limit);
    return p::utf16ToUtf8(text);
}

std::string lf_readEditText(std::uint16_t controlId) {
    try {
        return gf_trim(gf_readBoxText(controlId, editTextLimit));
    } catch (const p::Utf8ConversionException& e) {
        gf_log(e.what());
        return {};
    }
}

void gf_enableControl(const ParameterControl& control, bool enable) {
    p::EnableWindow(control.window.load(), enable);
}

} // namespace kiv

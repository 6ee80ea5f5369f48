#pragma once
// Writing a parameter's value into its control, found by its id under dialogParent.
// Any thread: calls from other threads are carried to the GUI thread.

#include "core/parameters/parameter.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kiv {

void showIntValue(const IntTbParameter& parameter);
void showFloatValue(const FloatParameter& parameter);
void showStringValue(const StringTbParameter& parameter);
// current := value, and the check box shows it. No save, no redraw.
void setCheck(BoolParameter& parameter, bool value);
void gf_clearEditBox(std::uint16_t controlId);
// The text of a box, at most `limit` UTF-16 units of it; raises Utf8ConversionException
// for a text without a UTF-8 form.
std::string gf_readBoxText(std::uint16_t controlId, std::size_t limit);
// The trimmed text of a box; empty (and the failure logged) when it cannot be converted.
std::string lf_readEditText(std::uint16_t controlId);

// Enables or disables a control by its window handle.
void gf_enableControl(const ParameterControl& control, bool enable);

} // namespace kiv

#pragma once
// Writing XML fixtures by hand: attribute values escaped as XML requires.

#include <string>
#include <string_view>

namespace kiv::test {

void appendEscaped(std::string& xml, std::string_view text);

} // namespace kiv::test

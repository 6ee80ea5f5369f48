#include "core/exceptions.hpp"

#include <fmt/format.h>

namespace kiv {

namespace {

// Code 99 carries a message that is shown without a code.
constexpr std::uint32_t messageOnlyCode = 99;

std::string userErrorMessage(std::uint32_t code, std::string_view text) {
    if (code == messageOnlyCode) return std::string(text);
    return fmt::format("{}: {}", code, text);
}

} // namespace

UserErrorException::UserErrorException(std::uint32_t code, std::string_view text)
    : std::runtime_error(userErrorMessage(code, text)) {}

SysErrorException::SysErrorException(std::uint32_t code, std::string_view text)
    : std::runtime_error(fmt::format("sys error {}: {}", code, text)) {}

} // namespace kiv

#pragma once
// The program's two exception types. Both keep only their composed message.
//   UserErrorException: a condition the user can put right; "41: text", or the text alone for code 99.
//   SysErrorException:  an internal failure or a failure of an outside service; "sys error 40: text".

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kiv {

class UserErrorException : public std::runtime_error {
public:
    UserErrorException(std::uint32_t code, std::string_view text);
};

class SysErrorException : public std::runtime_error {
public:
    SysErrorException(std::uint32_t code, std::string_view text);
};

} // namespace kiv

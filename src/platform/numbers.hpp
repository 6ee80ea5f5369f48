#pragma once
// Number parsing as the Windows C++ runtime does it: leading white space and a sign are
// taken, reading stops at the first character that does not fit, and failures raise
// std::invalid_argument ("invalid stoi argument") or std::out_of_range ("stoi argument
// out of range"), whose texts reach the log and the status line. C locale, std::from_chars.

#include <cstdint>
#include <string_view>

namespace kiv::platform {

int stoi(std::string_view text, std::size_t* consumed = nullptr);
long long stoll(std::string_view text, std::size_t* consumed = nullptr);
unsigned long stoul(std::string_view text, std::size_t* consumed = nullptr);
unsigned long long stoull(std::string_view text, std::size_t* consumed = nullptr);
float stof(std::string_view text, std::size_t* consumed = nullptr);
double stod(std::string_view text, std::size_t* consumed = nullptr);

// strtod: the number at the start of the text (after blanks), 0 when there is none;
// a value beyond the range of double gives +-HUGE_VAL. Never raises.
double strtod(std::string_view text, std::size_t* consumed = nullptr);

} // namespace kiv::platform

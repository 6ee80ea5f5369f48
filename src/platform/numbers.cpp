/*
 * Parses numbers with std::from_chars and adds what that leaves out: leading blanks, a plus sign
 * and the exceptions of the standard sto functions. The integer and floating-point templates share
 * one prefix scan, and the public functions pass their own name for the error text. stoul and
 * strtod go their own way, the first for its 32-bit range and minus sign, the second because it
 * reports failure through its result.
 */
#include "platform/numbers.hpp"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kiv::platform {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

struct Scanned {
    // A minus sign is left in, so the start then points at the '-' and not at the first digit.
    std::size_t start;     // first character of the number (after blanks and a '+')
    bool negative;
};

// Skips white space and a sign. from_chars takes '-' but not '+'.
Scanned scanPrefix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && text[i] == '+') {
        ++i;
        // Starting at the end leaves from_chars an empty range, which it reports as an invalid
        // argument.
        if (i < text.size() && text[i] == '-') return {text.size(), false};  // "+-" is no number
    } else if (i < text.size() && text[i] == '-') {
        negative = true;
    }
    return {i, negative};
}

[[noreturn]] void invalid(const char* name) { throw std::invalid_argument(std::string("invalid ") + name + " argument"); }
[[noreturn]] void outOfRange(const char* name) { throw std::out_of_range(std::string(name) + " argument out of range"); }

template <typename Int>
Int parseInteger(std::string_view text, std::size_t* consumed, const char* name) {
    const Scanned scanned = scanPrefix(text);
    const char* first = text.data() + scanned.start;
    const char* last = text.data() + text.size();
    Int value{};
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec == std::errc::invalid_argument) invalid(name);
    if (result.ec == std::errc::result_out_of_range) outOfRange(name);
    // Counted from the start of the text, blanks and sign included: " +42x" gives 42 and 4. On
    // failure it is left untouched, since the exception comes first.
    if (consumed != nullptr) *consumed = static_cast<std::size_t>(result.ptr - text.data());
    return value;
}

template <typename Float>
Float parseFloat(std::string_view text, std::size_t* consumed, const char* name) {
    const Scanned scanned = scanPrefix(text);
    const char* first = text.data() + scanned.start;
    const char* last = text.data() + text.size();
    Float value{};
    // The general format takes plain and exponent notation but no hexadecimal: "0x10" gives 0 and
    // stops at the 'x'.
    const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) invalid(name);
    // Raised for values too small for the type as well as too large.
    if (result.ec == std::errc::result_out_of_range) outOfRange(name);
    if (consumed != nullptr) *consumed = static_cast<std::size_t>(result.ptr - text.data());
    return value;
}

} // namespace

int stoi(std::string_view text, std::size_t* consumed) { return parseInteger<int>(text, consumed, "stoi"); }
long long stoll(std::string_view text, std::size_t* consumed) { return parseInteger<long long>(text, consumed, "stoll"); }
unsigned long stoul(std::string_view text, std::size_t* consumed) {
    // The Windows unsigned long has 32 bits; a minus sign negates in that type, as strtoul does.
    const Scanned scanned = scanPrefix(text);
    // Steps over the minus sign, which from_chars does not accept for unsigned types.
    const std::size_t digitsStart = scanned.start + (scanned.negative ? 1 : 0);
    // parseInteger would skip blanks and a plus sign again, so without this check "- 5" and "-+5"
    // would pass as numbers.
    if (digitsStart >= text.size() || text[digitsStart] < '0' || text[digitsStart] > '9') invalid("stoul");
    std::size_t used = 0;
    const unsigned long long magnitude = parseInteger<unsigned long long>(text.substr(digitsStart), &used, "stoul");
    // Checked before the sign is applied. "4294967296" is out of range, while "-4294967295" passes
    // and gives 1.
    if (magnitude > std::numeric_limits<std::uint32_t>::max()) outOfRange("stoul");
    if (consumed != nullptr) *consumed = digitsStart + used;
    const auto value = static_cast<std::uint32_t>(magnitude);
    // Negation wraps in 32 bits: "-1" gives 4294967295, also where unsigned long has 64 bits.
    return scanned.negative ? static_cast<std::uint32_t>(0u - value) : value;
}
unsigned long long stoull(std::string_view text, std::size_t* consumed) {
    return parseInteger<unsigned long long>(text, consumed, "stoull");
}
float stof(std::string_view text, std::size_t* consumed) { return parseFloat<float>(text, consumed, "stof"); }
double stod(std::string_view text, std::size_t* consumed) { return parseFloat<double>(text, consumed, "stod"); }

double strtod(std::string_view text, std::size_t* consumed) {
    const Scanned scanned = scanPrefix(text);
    const char* first = text.data() + scanned.start;
    const char* last = text.data() + text.size();
    double value = 0;
    const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) {
        // Nothing was read, so the skipped blanks do not count either.
        if (consumed != nullptr) *consumed = 0;
        return 0;
    }
    // from_chars leaves the value unchanged here but still points past the number, so exactly that
    // part can be copied. The copy also gives std::strtod the terminating null that a string_view
    // may lack. "-1e999" becomes -HUGE_VAL, with 6 characters consumed.
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow gives +-HUGE_VAL, underflow 0 or the nearest tiny value, as strtod does;
        // the C library tells them apart (also "0.000...1" without an exponent). The
        // program keeps the C locale, so its decimal point is '.'.
        const std::string number(first, result.ptr);
        value = std::strtod(number.c_str(), nullptr);
    }
    if (consumed != nullptr) *consumed = static_cast<std::size_t>(result.ptr - text.data());
    return value;
}

} // namespace kiv::platform

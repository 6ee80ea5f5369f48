#pragma once
// Strict conversions between UTF-8 and UTF-16 (wchar_t has 32 bits here, so the program
// holds UTF-16 as char16_t). Invalid input, an unpaired surrogate or a broken UTF-8
// sequence, raises Utf8ConversionException with the Windows error number 1113
// (ERROR_NO_UNICODE_TRANSLATION), as MultiByteToWideChar and WideCharToMultiByte fail.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kiv::platform {

inline constexpr int noUnicodeTranslation = 1113;

class Utf8ConversionException : public std::runtime_error {
public:
    Utf8ConversionException(int errorNumber, const std::string& message)
        : std::runtime_error(message), errorNumber_(errorNumber) {}
    int errorNumber() const noexcept { return errorNumber_; }

private:
    int errorNumber_;
};

std::string utf16ToUtf8(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view text);

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or values
// beyond U+10FFFF).
bool isValidUtf8(std::string_view text);

// The UTF-8 form of Windows-1252 text; the five bytes the code page leaves undefined are
// dropped.
std::string windows1252ToUtf8(std::string_view text);

// Appends the UTF-8 form of the UTF-16 text; the bulk decoder of the file readers.
void appendUtf16AsUtf8(std::u16string_view text, std::string& out);

} // namespace kiv::platform

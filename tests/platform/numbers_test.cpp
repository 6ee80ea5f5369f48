/*
 * Pins down conversions that have to behave as on Windows whatever the host does: numbers from
 * text with their error messages, a time as text, and UTF-8 to UTF-16 and back. The sto functions
 * raise on bad input, strtod falls back to a value, and the Unicode functions refuse malformed
 * text without replacing characters.
 */
#include "platform/numbers.hpp"
#include "platform/time_text.hpp"
#include "platform/unicode.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kiv::platform {
namespace {

TEST(Numbers, ParseAsTheWindowsRuntimeDoes) {
    std::size_t used = 0;
    EXPECT_EQ(stoi("  42abc", &used), 42);
    // Counts the two skipped blanks as well as the two digits.
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(stoi("+7"), 7);
    EXPECT_EQ(stoi("-12"), -12);
    EXPECT_EQ(stoul("4294967295"), 4294967295ul);
    // An unsigned long has 32 bits on Windows, so -1 wraps to 4294967295. With the 64 bits of many
    // other systems it would be far larger, and 4294967296 would not be out of range in the test
    // below.
    EXPECT_EQ(stoul("-1"), 4294967295ul);
    EXPECT_DOUBLE_EQ(stod(" 52.31x"), 52.31);
    EXPECT_DOUBLE_EQ(stod("1e3"), 1000.0);
    EXPECT_FLOAT_EQ(stof("-0.5"), -0.5f);
}

TEST(Numbers, FailWithTheRuntimeTexts) {
    struct Case {
        std::function<void()> parse;
        const char* message;
        bool outOfRange;
    };
    const Case cases[] = {
        {[] { stoi("abc"); }, "invalid stoi argument", false},
        {[] { stoi(""); }, "invalid stoi argument", false},
        {[] { stoi("+-1"); }, "invalid stoi argument", false},
        {[] { stoi("99999999999"); }, "stoi argument out of range", true},
        {[] { stod("n/a"); }, "invalid stod argument", false},
        {[] { stod("1e999"); }, "stod argument out of range", true},
        {[] { stoul("4294967296"); }, "stoul argument out of range", true},
        {[] { stoll("x"); }, "invalid stoll argument", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.parse();
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            // Neither exception type derives from the other, so the handler that runs shows which
            // kind was raised.
            EXPECT_TRUE(c.outOfRange);
            EXPECT_STREQ(e.what(), c.message);
        } catch (const std::invalid_argument& e) {
            EXPECT_FALSE(c.outOfRange);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Numbers, StrtodNeverRaises) {
    EXPECT_DOUBLE_EQ(strtod("52.31"), 52.31);
    EXPECT_DOUBLE_EQ(strtod("n/a"), 0.0);
    EXPECT_DOUBLE_EQ(strtod(""), 0.0);
    EXPECT_DOUBLE_EQ(strtod("  -3.5 ft"), -3.5);
    EXPECT_TRUE(std::isinf(strtod("1e999")));
    EXPECT_EQ(strtod("1e-999"), 0.0);
    EXPECT_TRUE(std::isinf(strtod("-1e999")) && strtod("-1e999") < 0);
    // The value is too small for a double although the text has no exponent, so looking for an e
    // would not be enough to tell underflow from overflow.
    EXPECT_EQ(strtod("0." + std::string(400, '0') + "1"), 0.0) << "an underflow without an exponent";
    EXPECT_TRUE(std::isinf(strtod("1" + std::string(400, '0') + ".5")));
}

TEST(TimeText, IsTheRuntimesAsctimeWithAZeroPaddedDay) {
    // The C library's asctime would pad the day with a blank, as in "Jan  1".
    EXPECT_EQ(asctimeText(0), "Thu Jan 01 00:00:00 1970");
    EXPECT_EQ(asctimeText(1735808707), "Thu Jan 02 09:05:07 2025");
    EXPECT_EQ(asctimeText(951782400), "Tue Feb 29 00:00:00 2000");
    EXPECT_EQ(asctimeText(4102444799), "Thu Dec 31 23:59:59 2099");
    // Times before 1970 count backwards: -1 is the last second of 1969.
    EXPECT_EQ(asctimeText(-1), "Wed Dec 31 23:59:59 1969");
}

TEST(Unicode, ConvertsStrictlyBothWays) {
    // The last character lies beyond 16 bits, so it takes a surrogate pair in UTF-16 and four
    // bytes in UTF-8.
    const std::u16string text = u"Zürich \u2708 \U0001F6EB";
    EXPECT_EQ(utf16ToUtf8(text), "Zürich \u2708 \U0001F6EB");
    EXPECT_EQ(utf8ToUtf16("Zürich \u2708 \U0001F6EB"), text);

    const std::u16string unpaired = {u'a', static_cast<char16_t>(0xD800), u'b'};
    try {
        utf16ToUtf8(unpaired);
        FAIL();
    } catch (const Utf8ConversionException& e) {
        // 1113 is the Windows error for a character that has no mapping in the target encoding.
        EXPECT_EQ(e.errorNumber(), 1113);
    }
    EXPECT_THROW(utf16ToUtf8(std::u16string(1, static_cast<char16_t>(0xDC00))), Utf8ConversionException);
    // A lead byte without its second byte, then zero written in two bytes where one is the rule,
    // then the surrogate D800 encoded as if it were a character.
    EXPECT_THROW(utf8ToUtf16("\xC3"), Utf8ConversionException);
    EXPECT_THROW(utf8ToUtf16("\xC0\x80"), Utf8ConversionException);
    EXPECT_THROW(utf8ToUtf16("\xED\xA0\x80"), Utf8ConversionException);
}

} // namespace
} // namespace kiv::platform

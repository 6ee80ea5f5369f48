// The bounded reading of the service's replies: every reply within the bounds reads as the
// JSON library's own parser reads it, a text that is no JSON fails as it fails there, and a
// reply beyond a bound fails with a line that says which.

#include "support/sandbox.hpp"
#include "traffic/realtraffic/rt_reply_parser.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using nlohmann::json;

// "[0,0,...,0]": an array and its items, `values` values in all.
std::string arrayOfValues(std::size_t values) {
    std::string text = "[0";
    text.reserve(2 * values + 2);
    for (std::size_t i = 2; i < values; ++i) text += ",0";
    return text + "]";
}

// What the reading of the text raises, or "" when it reads.
std::string failureOf(const std::string& text) {
    try {
        const json value = gf_parseRtReply(text);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(RtReplyParser, EveryRealReplyReadsAsTheLibraryReadsIt) {
    SKYVANE_REQUIRE_REALDATA();
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test::realDataFolder() / "realtraffic")) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        EXPECT_EQ(gf_parseRtReply(text.str()), json::parse(text.str()));
        ++files;
    }
    EXPECT_GT(files, 0u);
}

TEST(RtReplyParser, AWellFormedTextReadsAsTheLibraryReadsIt) {
    for (const char* text : {
             R"({"status": 200, "data": {"4ba976": [51.25, 6.7, "7715", null, true, false, -3, 18446744073709551615]}})",
             R"({"b": 1, "a": {"b": [], "a": {}}, "b": 2})",  // a repeated key keeps its last value
             R"([[[[]]], {"\u00e9\ud83d\ude00": "\"\\\/\b\f\n\r\t"}, 1e308, -0.0, 12345678901234567890])",
             " \t\r\n17 ",
             R"("text")",
             "null",
         }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(gf_parseRtReply(text), json::parse(text));
    }
}

TEST(RtReplyParser, ATextThatIsNoJsonFailsAsInTheLibrary) {
    for (const char* text : {"", "<html>", R"({"status": 200} trailing)", R"({"status": 200)", "[1,]", "1e999",
                             "\"\\ud800\""}) {
        SCOPED_TRACE(text);
        std::string expected;
        const std::type_info* expectedType = nullptr;
        try {
            const json value = json::parse(text);
        } catch (const json::exception& e) {
            expected = e.what();
            expectedType = &typeid(e);
        }
        ASSERT_FALSE(expected.empty());
        try {
            const json value = gf_parseRtReply(text);
            ADD_FAILURE() << "read";
        } catch (const json::exception& e) {
            EXPECT_EQ(e.what(), expected);
            EXPECT_EQ(typeid(e), *expectedType);
        }
    }
}

TEST(RtReplyParser, AReplyBeyondABoundFailsWithALineThatSaysWhich) {
    const std::string tooManyValues = fmt::format("the reply holds more than {} values", maximumReplyValues);
    const std::string tooLongText = fmt::format("the reply holds a text of more than {} characters", maximumReplyText_chars);
    const std::string longestText(maximumReplyText_chars, 'x');
    struct Case {
        std::string name;
        std::string text;
        std::string failure;
    };
    const Case cases[] = {
        {"values at the bound", arrayOfValues(maximumReplyValues), ""},
        {"one value more", arrayOfValues(maximumReplyValues + 1), tooManyValues},
        // Every object and array counts, also nested ones without items.
        {"nested arrays", std::string(maximumReplyValues + 1, '[') + std::string(maximumReplyValues + 1, ']'),
         tooManyValues},
        {"the longest text", "[\"" + longestText + "\"]", ""},
        {"a longer text", "[\"" + longestText + "x\"]", tooLongText},
        {"a longer key", "{\"" + longestText + "x\": 0}", tooLongText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf(c.text), c.failure);
    }
    EXPECT_THROW(static_cast<void>(gf_parseRtReply(arrayOfValues(maximumReplyValues + 1)).size()), std::length_error);
}

} // namespace
} // namespace kiv

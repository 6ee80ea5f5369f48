#include "core/version.hpp"

#include <optional>
#include <regex>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kiv {
namespace {

TEST(Version, ParsesTheDottedAndTheJsonForm) {
    struct Case {
        const char* text;
        Version version;
    };
    const Case cases[] = {
        {"10.9.8", {10, 9, 8}},
        {R"({"major": 10, "minor": 9, "patch": 9})", {10, 9, 9}},
        {R"({"patch": 3, "major": 1, "minor": 2, "extra": "x"})", {1, 2, 3}},
        {"10-9-9", {10, 9, 9}},  // each dot stands for any one character
        {"", {0, 0, 0}},
        {"007.0.1", {7, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gf_parseVersion(c.text), c.version);
    }
    EXPECT_EQ(programVersion, (Version{10, 9, 8}));
    EXPECT_EQ(programVersion.toString(), "10.9.8");
}

TEST(Version, RaisesForTextsInNeitherForm) {
    EXPECT_THROW(gf_parseVersion("v10.9.9"), nlohmann::json::exception);
    EXPECT_THROW(gf_parseVersion("10.9.9 "), nlohmann::json::exception);
    EXPECT_THROW(gf_parseVersion("10.9"), nlohmann::json::exception);
    EXPECT_THROW(gf_parseVersion(R"({"major": 10, "minor": 9})"), nlohmann::json::exception);
    EXPECT_THROW(gf_parseVersion(R"({"major": "10", "minor": 9, "patch": 1})"), nlohmann::json::exception);
    EXPECT_THROW(gf_parseVersion("10.9.99999999999"), std::out_of_range);
    // The JSON form takes integers within 32 bits only, instead of cutting the value.
    EXPECT_THROW(gf_parseVersion(R"({"major": 10.5, "minor": 9, "patch": 1})"), nlohmann::json::exception);
    EXPECT_THROW(gf_parseVersion(R"({"major": 10, "minor": 4294967306, "patch": 1})"), nlohmann::json::exception);
    EXPECT_THROW(gf_parseVersion(R"({"major": 10, "minor": 9, "patch": -2147483649})"), nlohmann::json::exception);
    EXPECT_THROW(gf_parseVersion(R"({"major": 10, "minor": 9, "patch": 18446744073709551615})"),
                 nlohmann::json::exception);
    EXPECT_EQ(gf_parseVersion(R"({"major": 2147483647, "minor": 0, "patch": 0})"), (Version{2147483647, 0, 0}));
    // A negative part is no version: compared unsigned, it would count as newer than any.
    for (const char* negative : {R"({"major": -1, "minor": 0, "patch": 0})", R"({"major": 10, "minor": -9, "patch": 9})",
                                 R"({"major": 10, "minor": 9, "patch": -2147483648})"}) {
        SCOPED_TRACE(negative);
        EXPECT_THROW(gf_parseVersion(negative), nlohmann::json::exception);
    }
}

// The dotted form is matched by hand. Every short text over the characters that matter gives
// what the pattern (\d+).(\d+).(\d+) gave, including where the joints are digits.
TEST(Version, TheDottedFormMatchesAsThePatternDid) {
    const std::regex dotted(R"((\d+).(\d+).(\d+))");
    const std::string alphabet = "19.x\n\r";
    const auto compare = [&](const std::string& candidate) {
        std::smatch groups;
        std::optional<Version> expected;
        if (std::regex_match(candidate, groups, dotted))
            expected = Version{std::stoi(groups[1]), std::stoi(groups[2]), std::stoi(groups[3])};
        std::optional<Version> parsed;
        try {
            parsed = gf_parseVersion(candidate);
        } catch (const nlohmann::json::exception&) {
        }
        ASSERT_EQ(parsed, expected) << "\"" << candidate << "\"";
    };
    // Every text of up to 6 characters of the alphabet.
    std::vector<std::string> level = {""};
    for (int length = 1; length <= 6; ++length) {
        std::vector<std::string> next;
        for (const std::string& prefix : level)
            for (const char c : alphabet) {
                next.push_back(prefix + c);
                compare(next.back());
            }
        level = std::move(next);
    }
    for (const char* sensible : {"10.9.8", "123.45.6789", "1.0.0", "2024.12.31", "10_9_8", "1..2.3"})
        compare(sensible);
}

// Texts from a server or a file that once took the matcher seconds or its stack: now each
// is refused (or read) at once, as a text in neither form.
TEST(Version, LongTextsAreNotTakenForTheDottedForm) {
    const std::string cases[] = {
        std::string(30000, '7'),
        std::string(1000, '1') + "x",
        std::string(1600, '1') + "." + std::string(1600, '1'),
        "1.2." + std::string(100000, '3'),
        std::string(61, '0') + "1.2",  // 64 characters: still the dotted form
        std::string(62, '0') + "1.2",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 20) + "... of " + std::to_string(text.size()));
        if (text.size() == 64) {
            EXPECT_EQ(gf_parseVersion(text), (Version{0, 1, 2}));
            continue;
        }
        EXPECT_THROW(gf_parseVersion(text), nlohmann::json::exception);
    }
}

TEST(Version, IsNewerFieldByField) {
    struct Case {
        Version version;
        bool newer;
    };
    const Case cases[] = {
        {{10, 10, 0}, true}, {{11, 0, 0}, true},  {{10, 9, 9}, true},   {{10, 8, 99}, false},
        {{9, 99, 99}, false}, {{10, 9, 8}, false}, {{-1, 0, 0}, true},  // unsigned: -1 is the largest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toString());
        EXPECT_EQ(c.version.isNewerThan(programVersion), c.newer);
    }
    EXPECT_FALSE(Version{}.isNewerThan(Version{}));
}

} // namespace
} // namespace kiv

#include "core/version.hpp"

#include <limits>
#include <stdexcept>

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
    EXPECT_EQ(gf_parseVersion(R"({"major": 2147483647, "minor": 0, "patch": -2147483648})"),
              (Version{2147483647, 0, std::numeric_limits<std::int32_t>::min()}));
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

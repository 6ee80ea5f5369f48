/*
 * Checks the line matchers for configuration keys and section headers against regular expressions
 * that serve as the reference. patternValue and patternSectionNumber hold those expressions; the
 * tables compare both sides with hand-written results, so the reference is itself checked, which
 * matters because the random test relies on it alone. Further tests cover the readers for single
 * keys, which report success and write through a reference, and lines of two million characters.
 */
#include "aircraftdata/cfg_keys.hpp"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace kiv {
namespace {

// What a whole-line match of the key pattern gives; the matchers must give the same.
std::string patternValue(const std::string& line, const std::string& key) {
    // Compiled patterns are kept per key, since building one for each of the 20000 random lines
    // would be slow. The key goes into the pattern as it is, so it must not hold characters
    // special to regular expressions.
    static std::map<std::string, std::regex> patterns;
    auto pattern = patterns.find(key);
    if (pattern == patterns.end())
        pattern =
            patterns
                .emplace(key, std::regex("\\s*(" + key + ")\\s*=\\s*(.*\\S)\\s*",
                                         std::regex_constants::ECMAScript | std::regex_constants::icase))
                .first;
    std::smatch match;
    // Group 2 is the value and ends in a non-blank, so a matched value is never empty and an empty
    // result can only mean no match.
    return std::regex_match(line, match, pattern->second) ? match.str(2) : std::string();
}

std::string patternSectionNumber(const std::string& line) {
    static const std::regex header("\\s*(\\[fltsim\\.)(\\d+)\\]\\s*",
                                   std::regex_constants::ECMAScript | std::regex_constants::icase);
    if (line.size() >= 2 && line.starts_with("//")) return "";
    std::smatch match;
    if (std::regex_match(line, match, header)) return match.str(2);
    // This comes after the full match because proper headers contain the same text. Just these two
    // spellings are searched, so [FLTSIM.x] gives 10000 while [FltSim.x] gives nothing.
    if (line.find("[fltsim.") != std::string::npos || line.find("[FLTSIM.") != std::string::npos)
        return "10000";
    return "";
}

TEST(CfgKeys, KeyLinesGiveTheValueWithoutTheBlanksAround) {
    struct Case {
        std::string line;
        std::string value;
    };
    const std::vector<Case> cases = {
        {"title=Skyvane A320", "Skyvane A320"},
        {"TITLE = Skyvane A320  ", "Skyvane A320"},
        {"\t Title\t=\tx\t", "x"},
        {"title=a=b", "a=b"},
        {"title==x", "=x"},
        {"title=x // not a comment in a title", "x // not a comment in a title"},
        {"title=", ""},
        {"title=   ", ""},
        {"//title=x", ""},
        {"; title=x", ""},
        {"titles=x", ""},
        {"title x=y", ""},
        {"title", ""},
        {"", ""},
        {"title=a\rb", ""},   // the value may not hold a line break
        {"title=ab\r", "ab"}, // a carriage return at the end is a blank
        {"title=\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"title=x\vy\f", "x\vy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lf_matchCfgKey(c.line, "title"), c.value) << c.line;
        EXPECT_EQ(patternValue(c.line, "title"), c.value) << "the pattern itself: " << c.line;
    }
}

TEST(CfgKeys, MatcherGivesWhatThePatternGivesOnRandomLines) {
    // Lines made of the characters that matter around a key: blanks of every kind, line
    // breaks, '=', comment marks, the key's letters in both cases and a UTF-8 byte.
    const std::string alphabet = " \t\r\n\v\f=/;aAtTiIlLeEmMoOdD_x\xC3";
    const std::vector<std::string> keys = {"title", "model", "atc_model", "atc_id"};
    // The fixed seed makes a failing line come back on the next run with the same library.
    std::mt19937 random(20240611);
    for (int round = 0; round < 20000; ++round) {
        const std::string& key = keys[round % keys.size()];
        std::string line;
        std::uniform_int_distribution<std::size_t> length(0, 6);
        for (std::size_t i = length(random); i > 0; --i)
            line += alphabet[random() % alphabet.size()];
        // Letters are raised at random to test that case is ignored; the key is then left out of
        // about one line in four and the explicit '=' out of half, so that failed matches are
        // covered too.
        std::string spelled = key;
        for (char& c : spelled)
            if (random() % 2 == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (random() % 4 != 0) line += spelled;
        for (std::size_t i = length(random); i > 0; --i)
            line += alphabet[random() % alphabet.size()];
        if (random() % 2 == 0) line += '=';
        for (std::size_t i = length(random) * 2; i > 0; --i)
            line += alphabet[random() % alphabet.size()];
        ASSERT_EQ(lf_matchCfgKey(line, key), patternValue(line, key))
            << "key " << key << ", line [" << line << "]";
    }
}

TEST(CfgKeys, FolderNamesEndBeforeAnInlineComment) {
    struct Case {
        std::string line;
        bool read;
        std::string model;
    };
    const std::vector<Case> cases = {
        {"model=long //clean,long", true, "long"},
        {"model=long//clean", true, "long"},
        {"model = Ala 14_14-01  // repaint", true, "Ala 14_14-01"},
        {"model=//none", true, ""},
        {"model=clean", true, "clean"},
        {"model=a/b", true, "a/b"},
        {"model=", false, "unchanged"},
        {"// model=long", false, "unchanged"},
    };
    for (const Case& c : cases) {
        // The start value shows whether the reader wrote at all: "model=" fails and leaves it,
        // while "model=//none" succeeds and stores an empty name, since the value is there but
        // consists of a comment.
        std::string model = "unchanged";
        EXPECT_EQ(lf_readModelKey(c.line, model), c.read) << c.line;
        EXPECT_EQ(model, c.model) << c.line;
    }
    std::string value;
    ASSERT_TRUE(lf_readTextureKey("texture=Ala 14_14-01 //clean,long", value));
    EXPECT_EQ(value, "Ala 14_14-01");
    ASSERT_TRUE(lf_readSimKey("SIM=NBAI_Typhoon_F2_AI_ONLY\t// flight model", value));
    EXPECT_EQ(value, "NBAI_Typhoon_F2_AI_ONLY");
    // Other keys keep their whole value.
    ASSERT_TRUE(lf_readTitleKey("title=A // B", value));
    EXPECT_EQ(value, "A // B");
    ASSERT_TRUE(lf_readAtcParkingCodesKey("atc_parking_codes=DLH //x", value));
    EXPECT_EQ(value, "DLH //x");
}

TEST(CfgKeys, SectionNumbers) {
    struct Case {
        std::string line;
        std::string number;
    };
    // Numbers stay text, so 007 keeps its zeros and eleven digits can't overflow. The comment
    // check looks at the very start of the line, so a blank before the slashes leads to 10000.
    const std::vector<Case> cases = {
        {"[fltsim.0]", "0"},
        {"[FltSim.12]", "12"},
        {"[FLTSIM.3]", "3"},
        {"  [fltsim.4]\t", "4"},
        {"[fltsim.007]", "007"},
        {"[fltsim.99999999999]", "99999999999"},
        {"[fltsim.x]", "10000"},
        {"[fltsim.]", "10000"},
        {"[fltsim.0] // first livery", "10000"},
        {" //[fltsim.0]", "10000"},
        {"title=the [fltsim. of it", "10000"},
        {"[FltSim.x]", ""},
        {"//[fltsim.0]", ""},
        {"[General]", ""},
        {"", ""},
        {"fltsim.0", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lf_fltsimSectionNumber(c.line), c.number) << c.line;
        EXPECT_EQ(patternSectionNumber(c.line), c.number) << "the pattern itself: " << c.line;
    }
}

TEST(CfgKeys, AVeryLongLineIsMatchedWithoutTrouble) {
    // The pattern functions are left out here: std::regex implementations may recurse per
    // character and run out of stack on a line this long.
    const std::string line = "title=" + std::string(2'000'000, 'x');
    EXPECT_EQ(lf_matchCfgKey(line, "title").size(), 2'000'000u);
    EXPECT_EQ(lf_fltsimSectionNumber("[fltsim." + std::string(2'000'000, '1') + "]").size(), 2'000'000u);
}

} // namespace
} // namespace kiv

#include "core/icase_pattern.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using namespace std::string_view_literals;

TEST(IcasePattern, FindsPlainTextAnywhereAndRunsExpressionsOnlyOnPathLongTexts) {
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"Boeing 737-800 KLM", "737", true}, {"Boeing 737-800 KLM", "klm", true}, {"Airbus A320", "^Air", true},
        {"Airbus A320", "b.s", true},        {"Airbus A320", "747", false},       {"Airbus A320", "(", false},
        {"Airbus A320", "[", false},         {"", "", true},                      {"two\nlines", "lines", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
        EXPECT_EQ(gf_matchesPatternIcase(c.text, c.pattern), c.matches);
    }
    // A text far longer than any path: plain text is still found, an expression is not run
    // (each match of an expression is kept to a bounded cost).
    const std::string longText = std::string(30000, '1') + "FlyTampa";
    EXPECT_TRUE(gf_matchesPatternIcase(longText, "flytampa"));
    EXPECT_FALSE(gf_matchesPatternIcase(longText, "fly.ampa"));
    const std::string path(IcasePattern::maxExpressionSubject - 8, 'x');
    EXPECT_TRUE(gf_matchesPatternIcase(path + "FlyTampa", "fly.ampa"));
    // A pattern longer than any name is refused unread, plain text too.
    const std::string longestPattern(IcasePattern::maxPatternSize, 'x');
    EXPECT_TRUE(gf_matchesPatternIcase(longestPattern, longestPattern));
    EXPECT_FALSE(gf_matchesPatternIcase(longestPattern + "x", longestPattern + "x"));
}

// Each case is the whole text matched against ".*" + pattern + ".*", case ignored.
struct PatternCase {
    std::string_view text;
    const char* pattern;
    bool matches;
};

const PatternCase expressionCases[] = {
    // Literals with case ignored, and '.' for any byte but a line break.
    {"Scenery/FlyTampa/EHAM", "fly.ampa", true},
    {"Scenery/FlyTampa/EHAM", "FLY.AMPA/eham$", true},
    {"Fly", "fly.", false},
    {"a\xE9z", "a.z", true},
    {"Taxi2Gate", "taxi2gate\\.", false},
    {"Taxi2Gate.bgl", "taxi2gate\\.", true},
    {"\xC9", "\\xE9", false}, // only A to Z fold
    // Alternatives: inside a group any of them anywhere; at the top the leading ".*" binds to
    // the first one only and the trailing ".*" to the last one only.
    {"x orbx x", "(fly|orbx)", true},
    {"x orbx x", "(?:fly|orbx|aero)", true},
    {"x orb x", "(?:fly|orbx|aero)", false},
    {"Scenery/Orbx", "orbx|fly", true},
    {"Orbx/Scenery", "orbx|fly", false},
    {"FlyTampa/EHAM", "orbx|fly", true},
    {"My FlyTampa", "orbx|fly", false},
    {"mid", "a|MID|b", true},
    {"xmid", "a|mid|b", false},
    {"ab", "a(x|)b", true},
    {"x", "a|", true},
    // The pattern is read inside the text ".*" + pattern + ".*": a '?' first makes the leading
    // star lazy, and a lone '\' last escapes the trailing dot, so that the text (or the last
    // alternative) must end with what comes before it and any number of dots.
    {"aa", "?a", true},
    {"", "?", true},
    {"Scenery/Taxi2Gate", "taxi2gate\\", true},
    {"Taxi2Gate..", "taxi2gate\\", true},
    {"Taxi2Gate.bgl", "taxi2gate\\", false},
    {"a\\", "a\\", false},
    {"any text", "\\", true},
    {"b..", "a|b\\", true},
    // Anchors at the ends of the text only.
    {"Airbus", "^air", true},
    {"The Airbus", "^air", false},
    {"Airbus", "BUS$", true},
    {"Buses", "bus$", false},
    {"ab", "a^b", false},
    {"ab", "a$b", false},
    {"", "^$", true},
    {"x", "^$", false},
    // Word boundaries: word bytes are letters, digits and '_'.
    {"my orbx scenery", "\\borbx\\b", true},
    {"myorbx", "\\borbx", false},
    {"orbx_1", "orbx\\b", false},
    {"orbx-1", "orbx\\b", true},
    {"myorbx", "\\Borbx", true},
    {"orbx", "\\Borbx", false},
    {"", "\\B", true},
    {"", "\\b", false},
    // Quantifiers, greedy and lazy.
    {"color", "colou?r", true},
    {"colour", "colou?r", true},
    {"colouur", "colou?r", false},
    {"ac", "ab*c", true},
    {"abbbc", "ab*c", true},
    {"ac", "ab+c", false},
    {"abbc", "ab+c", true},
    {"abbc", "ab{2}c", true},
    {"abbbc", "ab{2}c", false},
    {"abc", "ab{2,}c", false},
    {"abbbbc", "ab{2,}c", true},
    {"abbbc", "ab{1,3}c", true},
    {"abbbbc", "ab{1,3}c", false},
    {"ac", "ab{0}c", true},
    {"abc", "ab{0,0}c", false},
    {"abbc", "ab+?c", true},
    {"ac", "ab??c", true},
    {"abbc", "ab{1,2}?c", true},
    {"abc", "ab*?c", true},
    // Repeated groups, whose copies keep their own branches and loops.
    {"ababx", "^(ab)+x", true},
    {"abax", "^(ab)+x", false},
    {"abcabd", "^(?:ab(c|d)){2}$", true},
    {"abcabe", "^(?:ab(c|d)){2}$", false},
    {"abbabbb", "^(?:ab+){2}$", true},
    {"abbabbabb", "^(?:ab{2}){2,}$", true},
    {"abbabbab", "^(?:ab{2}){2,}$", false},
    {"ab", "^(?:a|b){1,2}$", true},
    {"abc", "^(?:a|b|c){1,2}$", false},
    {"xyxxy", "^(?:xy?){3}$", true},
    {"b", "(a*)*b", true},
    {"x", "(?:)*x", true},
    {"x", "^()+x$", true},
    {"x", "^(?:$)?", true},
    {"aaa", "^(a?){3}a{3}$", true},
    // Escapes.
    {"KLM747", "\\d{3}", true},
    {"KLM74", "\\d{3}", false},
    {"747", "\\D", false},
    {"a_1", "^\\w+$", true},
    {"a-1", "^\\w+$", false},
    {"a-1", "\\W", true},
    {"a b", "a\\sb", true},
    {"a\tb", "a\\sb", true},
    {"a b", "\\S\\S", false},
    {"a\tb", "a\\tb", true},
    {"a\fb", "a\\fb", true},
    {"a\vb", "a\\vb", true},
    {"a\rb", "a\\rb", false}, // a line break: the text never matches
    {"a\0b"sv, "a\\0b", true},
    {"ab", "a\\0b", false},
    {"Airbus", "\\x41IR", true},
    {"airbus", "\\x41ir", true},
    {"Airbus", "\\u0041ir", true},
    {"\xE9t\xE9", "\\u00e9t", true},
    {"A", "\\u0141", false}, // above 0xFF: no byte
    {"\x01", "\\cA", true},
    {"\x01", "\\ca", true},
    {"a.b", "a\\.b", true},
    {"axb", "a\\.b", false},
    {"f(x)", "\\(X\\)", true},
    {"k", "\\k", true},
    {"a/b", "a\\/b", true},
    {"a]b}", "]b}", true}, // a lone ']' or '}' is itself
    // Classes, case ignored in ranges and named sets.
    {"Q", "[a-z]", true},
    {"q", "[A-Z]", true},
    {"5", "[a-z]", false},
    {"A", "[^a]", false},
    {"b", "[^a]", true},
    {"z", "[Z-a]", true},
    {"A", "[Z-a]", true},
    {"-", "[-a]", true},
    {"-", "[a-]", true},
    {"-", "[a-c-e]", true},
    {"d", "[a-c-e]", false},
    {".", "[--/]", true},
    {"ab", "[]", false},
    {"ab", "[^]", true},
    {"[", "[[]", true},
    {"5", "[\\d]", true},
    {"x", "[\\d]", false},
    {"x", "[^\\d]", true},
    {"x", "[^\\D]", false},
    {"_", "[\\w]", true},
    {"\t", "[\\s]", true},
    {"\b", "[\\b]", true},
    {"b", "[\\b]", false},
    {"]", "[\\]]", true},
    {"B", "[\\B]", true},
    {"a", "[\\x41-\\x43]", true},
    {"\x01", "[\\cA]", true},
    {"\xFF", "[\\xF0-\\u0100]", true},
    {"%", "[[:punct:]]", true},
    {"a", "[[:punct:]]", false},
    {"a", "[[:alpha:]]", true},
    {"5", "[[:alpha:]]", false},
    {"5", "[[:digit:]]", true},
    {"x5", "^[[:alnum:]]+$", true},
    {"x5_", "^[[:alnum:]]+$", false},
    {"abc", "[[:upper:]]", true},
    {"ABC", "[[:lower:]]", true},
    {"F", "^[[:xdigit:]]$", true},
    {"G", "^[[:xdigit:]]$", false},
    {"a\tb", "a[[:blank:]]b", true},
    {"\x7F", "[[:cntrl:]]", true},
    {" ", "[[:graph:]]", false},
    {" ", "[[:print:]]", true},
    {"_", "[[:w:]]", true},
    {"\v", "[[:s:]]", true},
    {" ", "[[:space:]]", true},
    {"7", "[[:d:]]", true},
    {"x", "[^[:alpha:][:digit:]]", false},
    {"%", "[^[:alpha:][:digit:]]", true},
    // Invalid patterns match nothing, though most would match the text if read leniently.
    {"(a", "(", false},
    {"a)", ")", false},
    {"a", "a)", false},
    {"a", "(a", false},
    {"a", "((a)", false},
    {"[a", "[", false},
    {"a", "[a", false},
    {"a", "[a-", false},
    {"a", "[z-a]", false},
    {"aa", "*a", false},
    {"aa", "+a", false},
    {"aa", "??a", false}, // the lazy '?' of the leading star, then one with nothing to repeat
    {"aa", "{2}a", false},
    {"b", "a|*b", false},
    {"a", "(*a)", false},
    {"aaa", "a**", false},
    {"aaa", "a*+", false},
    {"aaaaaa", "a{2}{3}", false},
    {"a", "a???", false},
    {"a", "^*", false},
    {"a b", "\\b+", false},
    {"a{", "a{", false},
    {"a{2", "a{2", false},
    {"a{x}", "a{x}", false},
    {"a", "a{,3}", false},
    {"aa", "a{2,x}", false},
    {"aa", "a{3,1}", false},
    {"aa", "(a)\\1", false},
    {"9", "\\9", false},
    {"1", "[\\1]", false},
    {"a", "(?=a)", false},
    {"a", "(?!b)", false},
    {"a", "(?<=a)", false},
    {"a", "(?a)", false},
    {"\x04", "\\x4", false},
    {"\x04g", "\\x4g", false},
    {"\x12", "\\u12", false},
    {"1", "\\c1", false},
    {"a", "[[:foo:]]", false},
    {"a", "[[:alpha:]", false},
    {"a", "[\\d-z]", false},
    {"a", "[a-\\d]", false},
    {"a", "[[:alpha:]-z]", false},
    // Programs over the size limit are refused whole, though an optional one would match
    // any text; a large one under it is kept.
    {"x", "(?:(?:a{100}){300})?", false},
    {"x", "(?:a{99999999999})?", false},
    {"x", "(?:(?:a{100}){100})?", true},
    {"x", "(?:){99999999999}x", true}, // an empty body repeats to nothing
};

TEST(IcasePattern, ExpressionsMatchAsDotStarAroundThePattern) {
    for (const PatternCase& c : expressionCases) {
        SCOPED_TRACE("\"" + std::string(c.text) + "\" ~ " + c.pattern);
        EXPECT_EQ(gf_matchesPatternIcase(c.text, c.pattern), c.matches);
        // The compiled pattern answers the same every time it is used.
        const IcasePattern pattern(c.pattern);
        EXPECT_EQ(pattern.matches(c.text), c.matches);
        EXPECT_EQ(pattern.matches(c.text), c.matches);
    }
}

TEST(IcasePattern, CountedRepeatsMatchExactly) {
    const IcasePattern thousand("^(?:a{10}){100}$");
    EXPECT_TRUE(thousand.matches(std::string(1000, 'a')));
    EXPECT_FALSE(thousand.matches(std::string(999, 'a')));
    EXPECT_FALSE(thousand.matches(std::string(1001, 'a')));
    const IcasePattern upTo("^(?:ab?){2,500}$");
    EXPECT_TRUE(upTo.matches("abaab"));
    EXPECT_TRUE(upTo.matches(std::string(500, 'a')));
    EXPECT_FALSE(upTo.matches(std::string(501, 'a')));
    EXPECT_FALSE(upTo.matches("a"));
}

// Patterns that make a backtracking engine take exponential time, or recurse once per byte of
// the text or per group of the pattern, answer at once here; one far longer than any name is
// refused before it is read.
TEST(IcasePattern, HostileExpressionsAnswerWithoutBacktrackingOrDeepRecursion) {
    const std::string as(IcasePattern::maxExpressionSubject, 'a');
    const std::string asThenBang = as.substr(1) + "!";
    const auto emptyGroups = [](std::size_t count) {
        std::string groups;
        for (std::size_t i = 0; i < count; ++i) groups += "(?:)";
        return groups;
    };
    struct Case {
        std::string text;
        std::string pattern;
        bool matches;
    };
    const Case cases[] = {
        {as, "(a*)*b", false},
        {as, "(a|a)*b", false},
        {as, "(a|aa)+c", false},
        {as, "(.*a){20}b", false},
        {asThenBang, "^((a+)+)+$", false},
        {as, "^((a+)+)+$", true},
        {as, "^(a|a?)+$", true},
        {asThenBang, "^(?:a?){500}a{500}$", false},
        {as.substr(0, 1000), "^(?:a?){500}a{500}$", true},
        {"x", emptyGroups(IcasePattern::maxPatternSize / 4 - 1) + "x", true},
        {"x", emptyGroups(1 << 18) + "x", false}, // a megabyte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.substr(0, 40));
        EXPECT_EQ(gf_matchesPatternIcase(c.text, c.pattern), c.matches);
    }

    // Groups nest 256 deep at most; deeper nesting is invalid, however deep it goes.
    const auto nested = [](std::size_t depth, std::string_view open) {
        std::string pattern;
        for (std::size_t i = 0; i < depth; ++i) pattern += open;
        return pattern + "a" + std::string(depth, ')');
    };
    EXPECT_TRUE(gf_matchesPatternIcase("xax", nested(256, "(")));
    EXPECT_TRUE(gf_matchesPatternIcase("xax", nested(256, "(?:")));
    EXPECT_FALSE(gf_matchesPatternIcase("xax", nested(257, "(")));
    std::string starred = std::string(256, '(') + "a";
    for (int i = 0; i < 256; ++i) starred += ")*";
    EXPECT_FALSE(gf_matchesPatternIcase(as, starred + "b"));
    EXPECT_TRUE(gf_matchesPatternIcase(as.substr(1) + "b", starred + "b"));
    EXPECT_FALSE(gf_matchesPatternIcase("xax", nested(100000, "(")));
    EXPECT_FALSE(gf_matchesPatternIcase("xax", nested(100000, "(?:")));
    EXPECT_FALSE(gf_matchesPatternIcase("xax", std::string(100000, '(')));
    EXPECT_FALSE(gf_matchesPatternIcase("xax", std::string(100000, '[')));
}

} // namespace
} // namespace kiv

/*
 * Table-driven checks of the small text helpers: trimming, splitting, list clean-up, path
 * extraction, comparison and number formatting. The helpers take plain values and need no sandbox
 * or log. Most tables pair an input with its exact result, with the edge cases (empty text,
 * separators at the end, missing tags) beside the ordinary ones. The random helper is checked by
 * repeated draws instead.
 */
#include "core/strings.hpp"

#include <cmath>
#include <limits>
#include <list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using namespace std::string_view_literals;
using Fields = std::vector<std::string>;

TEST(Strings, TrimRemovesBlanksTabsAndLineEndsAtBothEnds) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    // Only blank, tab, CR and LF are removed, and only at the ends: the inner tabs stay, and so do
    // vertical tab and form feed.
    const Case cases[] = {
        {" \tx y\r\n", "x y"}, {"   ", ""}, {"", ""}, {"x", "x"}, {"\n\nx\t\ty\n", "x\t\ty"}, {"\vx\f", "\vx\f"},
    };
    for (const Case& c : cases) EXPECT_EQ(gf_trim(c.text), c.trimmed) << '"' << c.text << '"';
}

TEST(Strings, SplitsFieldsAndTrimsEach) {
    struct Case {
        const char* text;
        Fields fields;
    };
    // A separator ends a field, and what follows the last one counts only if it is not empty
    // before trimming. So "a,," gives "a" and "", "" gives no field, and two blanks give one empty
    // field.
    const Case commaCases[] = {
        {" a, b ,,c,", {"a", "b", "", "c"}},
        {"", {}},
        {",", {""}},
        {",a", {"", "a"}},
        {"a,,", {"a", ""}},
        {"  ", {""}},
        {"one", {"one"}},
        {"x y , z\t", {"x y", "z"}},
    };
    for (const Case& c : commaCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gf_splitComma(c.text), c.fields);
        EXPECT_EQ(gf_splitCommaToList(c.text), std::list<std::string>(c.fields.begin(), c.fields.end()));
    }
    EXPECT_EQ(gf_splitSemicolon(" a; b ;;c;"), (Fields{"a", "b", "", "c"}));
    // A comma is ordinary text here, so "a,b" stays one field.
    EXPECT_EQ(gf_splitSemicolon("a,b;c"), (Fields{"a,b", "c"}));
    EXPECT_EQ(gf_splitSemicolon(""), Fields{});
}

TEST(Strings, NormalisesACommaListOnlyWhenItHoldsWhiteSpace) {
    struct Case {
        const char* text;
        const char* normalised;
    };
    // With white space present the list is split, trimmed and joined again, which is why the final
    // comma of "a, b," is lost. "a,b,c, " keeps its comma because the trimmed blank is joined as
    // an empty fourth field. Blanks inside a field, as in "New York", stay.
    const Case cases[] = {
        {"a, b ,c", "a,b,c"},
        {"a,b,c,", "a,b,c,"},  // no white space: unchanged
        {"a, b,", "a,b"},      // a final ',' disappears
        {"a,b,c, ", "a,b,c,"}, // the blank after the last ',' is an empty field
        {"EHAM, EDDF", "EHAM,EDDF"},
        {"New York , Paris", "New York,Paris"},
        {"", ""},
        {" ", ""},
        {"\t,x", ",x"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        gf_normaliseCommaList(text);
        EXPECT_EQ(text, c.normalised) << '"' << c.text << '"';
    }
}

TEST(Strings, ExtractsThePathElement) {
    struct Case {
        const char* text;
        const char* path;
    };
    // Both tags must occur, spelt exactly like this, or the result is empty. The end is looked for
    // after the opening tag, so an earlier closing tag does not cut the path short.
    const Case cases[] = {
        {"    <Path>C:\\Addons\\EHAM\\scenery</Path>", "C:\\Addons\\EHAM\\scenery"},
        {"<Path></Path>", ""},
        {"<Path>C:\\x", ""},
        {"C:\\x</Path>", ""},
        {"</Path><Path>C:\\x", "C:\\x"},  // a closing tag only before the opening one: to the end
        {"</Path><Path>C:\\x</Path> tail", "C:\\x"},
        {"<path>C:\\x</path>", ""},
        {"<Path>a</Path><Path>b</Path>", "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(gf_extractPathElement(c.text), c.path) << c.text;
}

TEST(Strings, Comparisons) {
    // The cases ask for the first text followed by exactly one '*'; equal texts without the
    // asterisk do not match.
    EXPECT_TRUE(gf_equalsWithAsterisk("KLM1234", "KLM1234*"));
    EXPECT_FALSE(gf_equalsWithAsterisk("KLM1234", "KLM1234"));
    EXPECT_FALSE(gf_equalsWithAsterisk("KLM1234", "KLM1235*"));
    EXPECT_FALSE(gf_equalsWithAsterisk("KLM1234", "KLM1234**"));
    EXPECT_TRUE(gf_equalsWithAsterisk("", "*"));

    EXPECT_TRUE(gf_equalsUppercased(".XML", ".xml"));
    EXPECT_TRUE(gf_equalsUppercased(".XML", ".XmL"));
    EXPECT_FALSE(gf_equalsUppercased(".xml", ".xml")) << "the first text is the upper-case one";
    EXPECT_FALSE(gf_equalsUppercased(".XML", ".xmls"));
    // The bytes are an upper-case and a lower-case accented e in UTF-8, which stay different
    // because letters outside ASCII are not converted.
    EXPECT_FALSE(gf_equalsUppercased("\xC3\x89", "\xC3\xA9")) << "only a to z change";
}

TEST(Strings, FormatsNumbersWithOneDecimalOnlyWhenNeeded) {
    struct Case {
        float value;
        const char* text;
    };
    // -0.25 lies exactly between two results and goes to the even digit, "-0.2". A million is
    // written out without an exponent.
    const Case cases[] = {
        {3.0f, "3"},     {2.26f, "2.3"},  {2.5f, "2.5"},   {0.0f, "0"},  {-4.0f, "-4"},
        {-0.25f, "-0.2"}, {1e6f, "1000000"}, {std::numeric_limits<float>::infinity(), "INF"},
        {std::numeric_limits<float>::quiet_NaN(), "NAN"},
    };
    for (const Case& c : cases) EXPECT_EQ(gf_formatNumber(c.value), c.text) << c.value;
}

TEST(Strings, RandomPercentGivesOneOfTwoValues) {
    std::set<double> seen;
    // Ten percent of 200 is 20, so each draw gives 180 or 220. With 200 draws, missing one of two
    // evenly likely values is practically impossible.
    for (int i = 0; i < 200; ++i) {
        const double value = gf_randomPercent(200, 10);
        EXPECT_TRUE(value == 180 || value == 220) << value;
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 2u);
    // A percentage of zero or below leaves the base value unchanged.
    for (const double b : {0.0, -5.0}) EXPECT_EQ(gf_randomPercent(200, b), 200);
}

TEST(Strings, PluralSuffix) {
    // Negative counts take no suffix, just like 1, while 0 takes the "s".
    const std::pair<int, const char*> cases[] = {{0, "s"}, {1, ""}, {2, "s"}, {-1, ""}, {-7, ""}, {1000, "s"}};
    for (const auto& [count, suffix] : cases) EXPECT_EQ(gf_pluralSuffix(count), suffix) << count;
}

} // namespace
} // namespace kiv

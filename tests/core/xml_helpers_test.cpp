/*
 * Covers the XML helpers from the meta block to whole files: entries are written, checked and read
 * back, attributes are read as numbers, and documents are saved and loaded through the file layer.
 * Each test gets its own sandbox, whose log shows what the helpers reported, and a clock that
 * stands at a fixed moment, so that the written date can be compared as text.
 */
#include "core/parameters/parameter_table.hpp"
#include "core/version.hpp"
#include "core/xml_helpers.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "support/program_sandbox.hpp"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kiv {
namespace {

using test::ProgramSandbox;

// Seconds since 1970 in UTC: 1735776000 is midnight of Jan 02, 2025, and the remaining 32707
// seconds are 9 h 5 min 7 s.
constexpr std::int64_t jan02_2025_090507 = 1735808707;

// Compares whole lines, so a log line with more text around the expected words does not count.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A text that does not parse marks the test as failed but does not stop it; the caller then works
// on whatever was parsed.
pugi::xml_document parse(const std::string& text) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(text.c_str())) << text;
    return document;
}

class XmlHelpers : public ::testing::Test {
protected:
    // The platform is given a pointer to a member of this fixture. TearDown runs before the
    // members are destroyed, so the pointer is withdrawn while the clock still exists.
    void SetUp() override { platform::setClock(&clock); }
    void TearDown() override { platform::setClock(nullptr); }

    ProgramSandbox box;
    platform::ManualClock clock{
        std::chrono::system_clock::time_point(std::chrono::seconds(jan02_2025_090507))};
};

TEST_F(XmlHelpers, TheMetaBlockHoldsAuthorVersionDateAndCopyrightInThisOrder) {
    pugi::xml_document document;
    ASSERT_TRUE(gf_writeMetaBlock(document));
    // A second top-level node shows that the meta block stands beside the root element and before
    // it, not around it.
    document.append_child("liveries");
    EXPECT_EQ(gf_xmlText(document), fmt::format("<?xml version=\"1.0\"?>\n"
                                                "<meta>\n"
                                                "\t<info name=\"author\" value=\"SKVN_P3D\" />\n"
                                                "\t<info name=\"version\" value=\"{}\" />\n"
                                                "\t<info name=\"date\" value=\"Jan 02, 2025\" />\n"
                                                "\t<info name=\"copyright\" value=\"{}\" />\n"
                                                "</meta>\n"
                                                "<liveries />\n",
                                                programVersion.toString(), copyright.defaultValue));
    EXPECT_TRUE(gf_checkMetaBlock(document));
}

TEST_F(XmlHelpers, AMetaBlockNeedsANodeThatTakesChildren) {
    pugi::xml_document document;
    // A text node cannot hold child nodes in pugixml, and neither can the null node used below.
    // Both have to be reported as false by the block writer, and the text node also by the writer
    // of a single entry.
    const pugi::xml_node text = document.append_child(pugi::node_pcdata);
    EXPECT_FALSE(gf_writeMetaBlock(text));
    EXPECT_FALSE(gf_writeMetaBlock(pugi::xml_node()));
    EXPECT_FALSE(lf_addMetaInfo(text, "author", "x"));
    const pugi::xml_node element = document.append_child("meta");
    EXPECT_TRUE(lf_addMetaInfo(element, "author", "x"));
}

TEST_F(XmlHelpers, TheCheckNeedsAuthorDateAndVersionWhateverTheirValues) {
    const std::string author = "<info name=\"author\" value=\"SKVN_P3D\"/>";
    const std::string date = "<info name=\"date\" value=\"\"/>";
    const std::string version = "<info name=\"version\" value=\"0.0.1\"/>";
    const std::string copyrightEntry = "<info name=\"copyright\" value=\"c\"/>";
    const struct {
        const char* name;
        std::string xml;
        bool passes;
    } cases[] = {
        {"all three", "<meta>" + author + date + version + "</meta><root/>", true},
        {"other order, extra copyright", "<meta>" + copyrightEntry + version + date + author + "</meta>",
         true},
        {"no copyright", "<meta>" + author + date + version + "</meta>", true},
        {"value attribute missing", "<meta>" + author + "<info name=\"date\"/>" + version + "</meta>", true},
        {"no meta", "<root/>", false},
        {"version missing", "<meta>" + author + date + copyrightEntry + "</meta>", false},
        {"author missing", "<meta>" + date + version + "</meta>", false},
        {"meta not at the top", "<root><meta>" + author + date + version + "</meta></root>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one log. Without the mark, the complaint of an earlier failing case
        // would be found again in a later one that passes.
        box.markLog();
        const pugi::xml_document document = parse(c.xml);
        EXPECT_EQ(gf_checkMetaBlock(document), c.passes);
        // The complaint has to appear exactly when the check fails, so a passing block must leave
        // it out.
        EXPECT_EQ(contains(box.logLinesSinceMark(), "===> meta data incorrect?"), !c.passes);
    }
}

// Keeps two kinds of absence apart: an entry without a value attribute reads as an empty text,
// while a missing entry gives nullopt. Of the two date entries the first wins.
TEST_F(XmlHelpers, ReadMetaInfoGivesTheValueOfTheFirstEntry) {
    const pugi::xml_document document =
        parse("<meta><info name=\"date\" value=\"Jan 02, 2025\"/>"
              "<info name=\"date\" value=\"later\"/><info name=\"author\"/></meta>");
    EXPECT_EQ(lf_readMetaInfo(document, "date"), std::optional<std::string>("Jan 02, 2025"));
    EXPECT_EQ(lf_readMetaInfo(document, "author"), std::optional<std::string>(""));
    EXPECT_EQ(lf_readMetaInfo(document, "version"), std::nullopt);
    EXPECT_EQ(gf_metaInfoXPath("author"), "/meta/info[@name='author']");
}

// Leading blanks are skipped and reading stops at the first character that cannot belong to a
// number: "  -7.5e1xyz" gives -75. Text without a number, an empty value and a missing attribute
// give 0, so a caller cannot tell these from a real zero.
TEST_F(XmlHelpers, AttributeAsDoubleReadsLikeStrtod) {
    const pugi::xml_document document = parse("<a lat=\"52.31\" na=\"n/a\" blank=\"\" lead=\"  -7.5e1xyz\" "
                                              "int=\"12\" two=\"1.5\" two=\"2.5\"/>");
    const pugi::xml_node a = document.child("a");
    const struct {
        const char* attribute;
        double value;
    } cases[] = {
        {"lat", 52.31}, {"na", 0}, {"blank", 0}, {"lead", -75}, {"int", 12}, {"two", 1.5}, {"missing", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_attributeAsDouble(a, c.attribute), c.value) << c.attribute;
    // A null node is accepted too and counts as a missing attribute.
    EXPECT_EQ(gf_attributeAsDouble(pugi::xml_node(), "lat"), 0);
}

TEST_F(XmlHelpers, SaveXmlWritesTheDefaultOutputAndLogsIt) {
    pugi::xml_document document;
    document.append_child("root").append_child("child").append_attribute("a").set_value("x & y");
    // The old content is there so that the save has to replace a file, and it also creates the
    // output folder that the save needs.
    box.writeFile("output\\list.xml", "an older, longer content that is replaced whole");
    ASSERT_TRUE(gf_saveXml(document, "output\\list.xml"));
    EXPECT_EQ(box.readFile("output\\list.xml"),
              "<?xml version=\"1.0\"?>\n<root>\n\t<child a=\"x &amp; y\" />\n</root>\n");
    EXPECT_TRUE(contains(box.logLines(), "\"output\\list.xml\" saved"));
    // The one entry is list.xml itself.
    EXPECT_EQ(platform::listFolder("output").size(), 1u) << "no temporary file is left behind";
}

// Saving does not create the folder on the way; the caller gets false and a log line with the path
// as it was given.
TEST_F(XmlHelpers, SaveXmlIntoAMissingFolderFailsAndLogsIt) {
    pugi::xml_document document;
    document.append_child("root");
    EXPECT_FALSE(gf_saveXml(document, "no such folder\\list.xml"));
    EXPECT_TRUE(contains(box.logLines(), "could not save to \"no such folder\\list.xml\""));
    EXPECT_FALSE(platform::exists("no such folder"));
}

TEST_F(XmlHelpers, LoadXmlTellsAMissingFileFromOneThatCannotBeRead) {
    pugi::xml_document document;
    EXPECT_EQ(gf_loadXml(document, "missing.xml").status, pugi::status_file_not_found);
    // A folder under the file's name exists but cannot be read as a file, which has to give an I/O
    // error and not "file not found".
    platform::createDirectory("folder.xml");
    EXPECT_EQ(gf_loadXml(document, "folder.xml").status, pugi::status_io_error);
    box.writeFile("good.xml", "<root a=\"1\"/>");
    // The parse result converts to true only when its status is ok.
    EXPECT_TRUE(gf_loadXml(document, "good.xml"));
    EXPECT_EQ(document.child("root").attribute("a").as_int(), 1);
}

} // namespace
} // namespace kiv

/*
 * Checks how the parameters file is loaded, completed, repaired and saved, with a real file in a
 * sandbox and the program's global parameter objects. A test puts a file in place or leaves it
 * out, calls load() or a single-key save, and compares three results: the elements in the file,
 * the lines in the log and the current values. Two lists serve as reference, newFile for a file
 * made from nothing and eachKeyOnce() for what an existing file is completed to. Later tests save
 * from several threads at once, and the last group repeats the work with the main window open to
 * see that its controls follow.
 */
#include "app/startup.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/testing.hpp"
#include "shared/parameter_lists.hpp"
#include "support/file_size_limit.hpp"
#include "support/program_sandbox.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "shared/main_window.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kiv {
namespace {

using test::parameterElements;
using test::parametersFile;
using test::parameterValue;
using test::ProgramSandbox;
using Elements = std::vector<std::pair<std::string, std::string>>;

// A new parameters.xml: lists 1 to 6 in their order with their defaults, no folder keys.
const Elements newFile = {
    {"COLLISION_LIVE_PARKED_GND", "false"},
    {"SIM_TIME", "false"},
    {"KEEP_SIM_TIME_PAR", "false"},
    {"RT_PARKTRAFFIC_ONLY", "false"},
    {"AFG_AUTOMATIC", "true"},
    {"COLLISION_USER_AIR", "true"},
    {"COLLISION_USER_GND", "true"},
    {"COLLISION_LIVE_PARKED_GND", "false"},
    {"SUPPRESS_STUB", "true"},
    {"LOG", "true"},
    {"ALWAYS_ON_TOP", "false"},
    {"SCAN_LIVERIES", "true"},
    {"LIG_AUTOMATIC", "true"},
    {"LIG_PRIORITIZE", "false"},
    {"SCAN_AIRPORTS", "true"},
    {"LIGHT_AIRCRAFT", "true"},
    {"HELICOPTERS", "true"},
    {"HIGH_PERF_AIRCRAFT", "true"},
    {"NAV_LIGHTS_WHILE_PARKED", "true"},
    {"AUTO_RANGE", "true"},
    {"LEARN_SOFT", "true"},
    {"STRAIGHT_PBS_ONLY", "false"},
    {"PARK_SOFT", "true"},
    {"PARK_FAKE", "false"},
    {"WEEK", "false"},
    {"INITIAL_LOAD_ONLY", "false"},
    {"GUID_CHANGES", "true"},
    {"CUSTOM_PARKING_PERCENTAGE", "-1"},
    {"CUSTOM_MAX_PARK", "-1"},
    {"MAIN_WINDOW_X", "400"},
    {"MAIN_WINDOW_Y", "20"},
    {"LAST_EPOCH_TIME", "0"},
    {"HOLDING_THRESHOLD_METERS", "250"},
    {"MAX_HOLDING_MINUTES", "20"},
    {"P3D_VERSION", "5"},
    {"MATCHING_DEPTH", "4"},
    {"LATERAL_RANGE", "40"},
    {"MAX_FIT", "47"},
    {"AUTO_RANGE_ABOVE_HEIGHT", "49000"},
    {"MAX_LIVE", "-1"},
    {"AIRPORT_RANGE", "20"},
    {"AIRPORT_HEIGHT", "18000"},
    {"CUSTOM_MAX_PARK", "-1"},
    {"TIME_SHIFT_DAYS", "0"},
    {"TIME_SHIFT_HOURS", "0"},
    {"TIME_SHIFT_MINS", "0"},
    {"PROGRAM_VERSION", ""},
    {"SIM_INSTALL_PATH", ""},
    {"PROGRAM_INSTALL_PATH", ""},
    {"DESTINATION", ""},
    {"BLOCK_CALLSIGN", ""},
};

// The new file without the second element of each key that appears twice.
Elements eachKeyOnce() {
    // COLLISION_LIVE_PARKED_GND and CUSTOM_MAX_PARK stand twice in newFile, so its 51 elements
    // become 49 here, in the same order. Both elements of such a key have the same default, so
    // dropping the second loses no value.
    Elements once;
    for (const auto& element : newFile)
        if (std::none_of(once.begin(), once.end(), [&](const auto& e) { return e.first == element.first; }))
            once.push_back(element);
    return once;
}

// The form in which the log shows parameters; an empty value leaves "KEY=" with nothing behind it.
std::vector<std::string> keyValueLines(const Elements& elements) {
    std::vector<std::string> lines;
    for (const auto& [key, value] : elements)
        lines.push_back(key + "=" + value);
    return lines;
}

// The lines that follow the first line equal to `marker`, as many as asked for.
std::vector<std::string> linesAfter(const std::vector<std::string>& lines, const std::string& marker,
                                    std::size_t count) {
    const auto found = std::find(lines.begin(), lines.end(), marker);
    // The test for a missing marker must come first: the distance would then be -1, which as an
    // unsigned number is larger than any count. Too few lines give an empty result, so the
    // caller's comparison fails instead of reading past the end.
    if (found == lines.end() || static_cast<std::size_t>(lines.end() - found - 1) < count) return {};
    return {found + 1, found + 1 + static_cast<std::ptrdiff_t>(count)};
}

// Compares whole lines, so a text that is merely part of a longer line does not count.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ParameterFile : public ::testing::Test {
protected:
    void load() { gf_loadParameters(gf_parameterLists()); }

    // This line opens the log block when no usable file was there, fromLine() when the file could
    // be parsed. Tests use the pair to tell which way a load went.
    std::string notFoundLine() const { return box.parametersPath() + " not found, default values taken:"; }
    std::string fromLine() const { return fmt::format("from \"{}\"", box.parametersPath()); }
    std::string savedLine() const { return fmt::format("\"{}\" saved", box.parametersPath()); }
    // Where a file that cannot be parsed is moved. Its absence shows that the loader accepted the
    // file.
    std::string badPath() const { return box.parametersPath() + ".bad"; }

    ProgramSandbox box;
};

TEST_F(ParameterFile, NoFileWritesThe51DefaultsInListOrderAndLogsEachOnce) {
    load();
    const std::string xml = box.readParameters();
    // A file made from nothing gets one element per list entry, so the two repeated keys appear
    // twice.
    EXPECT_EQ(parameterElements(xml), newFile);
    // Compared as raw text because parameterElements() would not notice a change in the
    // declaration, the tabs or the line breaks.
    EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\"?>\n<parameters>\n"
                                "\t<parameter name=\"COLLISION_LIVE_PARKED_GND\" value=\"false\" />\n"))
        << xml;

    const std::vector<std::string> log = box.logLines();
    std::vector<std::string> expected = keyValueLines(newFile);
    expected.push_back(savedLine());
    EXPECT_EQ(linesAfter(log, notFoundLine(), expected.size()), expected);
    // Counted over the whole log, so a value logged a second time outside the block would show as
    // well.
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find('=') != l.npos; }),
        51);
    EXPECT_TRUE(contains(log, std::string(34, '*') + " parameters " + std::string(34, '*')));
    EXPECT_TRUE(contains(log, std::string(80, '*')));
    EXPECT_FALSE(platform::exists(badPath()));
}

TEST_F(ParameterFile, WithNoFileEveryParameterHasItsDefault) {
    // Values unlike the defaults, so that the checks below can pass only if the load sets them
    // back.
    MAX_LIVE.current = 12;
    P3D_VERSION.current = 6;
    LOG.current = false;
    BLOCK_CALLSIGN.setCurrent("DLH4");
    load();
    EXPECT_EQ(MAX_LIVE.current, -1);
    EXPECT_EQ(P3D_VERSION.current, 5);
    EXPECT_TRUE(LOG.current);
    EXPECT_EQ(BLOCK_CALLSIGN.currentValue(), "");
    // Neither MAX_FIT_FL nor parking_percentage is a key in newFile, yet both must hold their
    // defaults after a load.
    EXPECT_EQ(MAX_FIT_FL.current, 24.0f);
    EXPECT_EQ(parking_percentage.current, 30);
}

TEST_F(ParameterFile, AnEmptyParametersElementGetsEveryKeyAppendedOnce) {
    box.writeParameters("<parameters/>");
    load();
    // Completing a file adds only keys it lacks. Once the first element of a repeated key is there
    // the key is no longer missing, so the result has 49 elements and not the 51 of a new file.
    EXPECT_EQ(parameterElements(box.readParameters()), eachKeyOnce());
    const std::vector<std::string> log = box.logLines();
    EXPECT_TRUE(contains(log, fromLine()));
    EXPECT_FALSE(contains(log, notFoundLine()));
    EXPECT_FALSE(platform::exists(badPath()));
}

TEST_F(ParameterFile, AFileThatCannotBeParsedIsKeptAsBadAndReplacedByTheDefaults) {
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"zero bytes", ""},
        {"cut off", "<?xml version=\"1.0\"?>\n<parameters>\n\t<parameter name=\"LOG\" value=\"fal"},
        {"declaration only", "<?xml version=\"1.0\"?>\n"},
        {"not xml", "LOG=false\nMAX_LIVE=12\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // From the second row on a .bad file from the row before is already there, and the newer
        // broken file must replace it.
        box.writeParameters(c.content);
        // Without the mark, lines logged for an earlier row would satisfy the check for this one.
        box.markLog();
        load();
        EXPECT_EQ(box.readFile(badPath()), c.content);
        EXPECT_EQ(parameterElements(box.readParameters()), newFile);
        EXPECT_TRUE(contains(box.logLinesSinceMark(), notFoundLine()));
        // Two of the broken texts say that LOG is false or begin to; nothing is picked out of
        // them, and the default true holds.
        EXPECT_TRUE(LOG.current);
    }
}

TEST_F(ParameterFile, SomethingThereThatCannotBeReadIsKeptAsBadToo) {
    // A folder in the file's place cannot be read as a file. It is moved aside whole, with what is
    // inside it.
    platform::createDirectory(box.parametersPath());
    box.writeFile(box.parametersPath() + "\\inside.txt", "kept");
    load();
    EXPECT_EQ(box.readFile(badPath() + "\\inside.txt"), "kept");
    EXPECT_EQ(parameterElements(box.readParameters()), newFile);
}

TEST_F(ParameterFile, ValuesAreReadAsTheXmlLibraryReadsThemAndClamped) {
    // Reading comes first, clamping second. "abc" reads as 0 and is raised to the minimum 2;
    // "12.7" stops at the dot; "0x10" is taken as hexadecimal 16. Numbers too large for an int end
    // at the nearer limit instead of wrapping round. For a flag, "Yes", "T" and "1" mean true,
    // while "on" does not.
    const struct {
        const char* key;
        const char* stored; // nullptr: the element has no value attribute
        std::string logged;
    } cases[] = {
        {"LOG", "Yes", "true"},
        {"LOG", "no", "false"},
        {"LOG", "", "false"},
        {"LOG", nullptr, "false"},
        {"ALWAYS_ON_TOP", "1", "true"},
        {"ALWAYS_ON_TOP", "T", "true"},
        {"ALWAYS_ON_TOP", "on", "false"},
        {"LATERAL_RANGE", "250", "100"},
        {"LATERAL_RANGE", "abc", "2"},
        {"LATERAL_RANGE", "12.7", "12"},
        {"LATERAL_RANGE", "0x10", "16"},
        {"LATERAL_RANGE", " 7", "7"},
        {"LATERAL_RANGE", "99999999999", "100"},
        {"LATERAL_RANGE", "-99999999999", "2"},
        {"LATERAL_RANGE", nullptr, "2"},
        {"MATCHING_DEPTH", "9", "4"},
        {"AIRPORT_RANGE", "2", "8"},
        {"MAX_LIVE", "-5", "-1"},
        {"LAST_EPOCH_TIME", "1735808707", "1735808707"},
        {"BLOCK_CALLSIGN", "DLH4&amp;KLM", "DLH4&KLM"},
        {"SIM_INSTALL_PATH", "C:\\P3D v5\\", "C:\\P3D v5\\"},
        {"DESTINATION", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} = {}", c.key, c.stored ? c.stored : "(no value)"));
        const std::string element =
            c.stored ? fmt::format("<parameter name=\"{}\" value=\"{}\" />", c.key, c.stored)
                     : fmt::format("<parameter name=\"{}\" />", c.key);
        const std::string content = "<parameters>" + element + "</parameters>";
        box.writeParameters(content);
        box.markLog();
        load();
        const std::vector<std::string> log = box.logLinesSinceMark();
        EXPECT_TRUE(contains(log, fmt::format("{}={}", c.key, c.logged)));
        // The loader keeps what it found; only missing keys are added.
        const Elements elements = parameterElements(box.readParameters());
        // Stops here if there are no elements, as front() on an empty vector is undefined.
        ASSERT_FALSE(elements.empty());
        EXPECT_EQ(elements.front().first, c.key);
        // The one element of the row stays first and the other 48 keys follow it, 49 in all.
        EXPECT_EQ(elements.size(), eachKeyOnce().size());
    }
}

// Every number the file keeps, with its limits: a value just beyond a limit reads as the
// limit, a value at a limit reads as itself.
TEST_F(ParameterFile, EveryStoredNumberIsClampedToItsLimitsAtBothEnds) {
    const struct {
        const char* key;
        // 64 bits wide so that one more than 2147483647, the maximum of LAST_EPOCH_TIME, can be
        // formed and written to the file without overflow.
        std::int64_t minimum, maximum;
    } limits[] = {
        {"MAIN_WINDOW_X", -30000, 30000},
        {"MAIN_WINDOW_Y", -30000, 30000},
        {"MAX_FIT", 0, 47},
        {"LATERAL_RANGE", 2, 100},
        {"MAX_LIVE", -1, 300},
        {"HOLDING_THRESHOLD_METERS", 10, 4000},
        {"MAX_HOLDING_MINUTES", 1, 60},
        {"CUSTOM_PARKING_PERCENTAGE", -1, 100},
        {"LAST_EPOCH_TIME", 0, 2147483647},
        {"P3D_VERSION", 5, 6},
        {"MATCHING_DEPTH", 1, 4},
        {"AUTO_RANGE_ABOVE_HEIGHT", 18000, 49000},
        {"TIME_SHIFT_HOURS", 0, 23},
        {"TIME_SHIFT_DAYS", 0, 28},
        {"TIME_SHIFT_MINS", 0, 59},
        {"CUSTOM_MAX_PARK", -1, 500},
        {"AIRPORT_RANGE", 8, 30},
        {"AIRPORT_HEIGHT", 2000, 45000},
    };
    const struct {
        const char* name;
        // Both functions get the two limits and give the number to write and the number expected
        // back. For LATERAL_RANGE, 2 to 100, the four rows store 1, 2, 100 and 101 and expect 2,
        // 2, 100 and 100.
        std::int64_t (*stored)(std::int64_t minimum, std::int64_t maximum);
        std::int64_t (*read)(std::int64_t minimum, std::int64_t maximum);
    } ends[] = {
        {"below the minimum", [](auto low, auto) { return low - 1; }, [](auto low, auto) { return low; }},
        {"at the minimum", [](auto low, auto) { return low; }, [](auto low, auto) { return low; }},
        {"at the maximum", [](auto, auto high) { return high; }, [](auto, auto high) { return high; }},
        {"above the maximum", [](auto, auto high) { return high + 1; }, [](auto, auto high) { return high; }},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        // All 18 keys go into one file, so four loads cover both sides of every limit in the
        // table.
        Elements stored;
        for (const auto& limit : limits)
            stored.emplace_back(limit.key, std::to_string(end.stored(limit.minimum, limit.maximum)));
        box.writeParameters(parametersFile(stored));
        box.markLog();
        load();
        const std::vector<std::string> log = box.logLinesSinceMark();
        for (const auto& limit : limits)
            EXPECT_TRUE(contains(log, fmt::format("{}={}", limit.key, end.read(limit.minimum, limit.maximum))))
                << limit.key;
    }
}

TEST_F(ParameterFile, APartialFileKeepsItsElementsAndGetsTheMissingKeysAppendedInListOrder) {
    box.writeParameters("<?xml version=\"1.0\"?>\n"
                        "<parameters>\n"
                        "\t<parameter name=\"MAX_LIVE\" value=\"120\" />\n"
                        "\t<parameter name=\"unknown\" value=\"x\" extra=\"y\" />\n"
                        "\t<setting name=\"LOG\" value=\"false\" />\n"
                        "\t<parameter name=\"LOG\" value=\"false\" comment=\"mine\" />\n"
                        "\t<parameter name=\"LOG\" value=\"true\" />\n"
                        "</parameters>\n");
    load();
    EXPECT_EQ(MAX_LIVE.current, 120);
    // The setting element is no parameter and is passed over; of the two LOG parameters the first
    // one counts, so the later "true" has no effect.
    EXPECT_FALSE(LOG.current);

    // What the file held comes first and in its old order, with the unknown key and the second LOG
    // still there. MAX_LIVE and LOG are then left out of the appended rest because they are not
    // missing.
    Elements expected = {{"MAX_LIVE", "120"}, {"unknown", "x"}, {"LOG", "false"}, {"LOG", "true"}};
    for (const auto& element : eachKeyOnce())
        if (element.first != "MAX_LIVE" && element.first != "LOG") expected.push_back(element);
    const std::string xml = box.readParameters();
    EXPECT_EQ(parameterElements(xml), expected);
    // parameterElements() shows just names and values, so further attributes and other elements
    // are looked for in the text itself.
    EXPECT_NE(xml.find("<parameter name=\"unknown\" value=\"x\" extra=\"y\" />"), std::string::npos);
    EXPECT_NE(xml.find("<setting name=\"LOG\" value=\"false\" />"), std::string::npos);
    EXPECT_NE(xml.find("comment=\"mine\""), std::string::npos);
}

TEST_F(ParameterFile, AFileWithAnotherRootKeepsTheDefaultsAndIsNeverRepaired) {
    const std::string content = "<?xml version=\"1.0\"?>\n"
                                "<settings>\n"
                                "\t<parameter name=\"LOG\" value=\"false\" />\n"
                                "</settings>\n";
    box.writeParameters(content);
    // The second start shows that the first one left nothing behind that would change the outcome.
    for (int start = 0; start < 2; ++start) {
        // The file says false too, so true after the load can only be the default.
        LOG.current = false;
        load();
        EXPECT_TRUE(LOG.current);
        EXPECT_EQ(box.readParameters(), content) << "start " << start;
    }
    EXPECT_TRUE(contains(box.logLines(), fromLine()));
    // The text is well-formed XML with a root the loader does not use, which is no reason to move
    // it aside.
    EXPECT_FALSE(platform::exists(badPath()));
}

// A value holding a line break is logged as one line, with the break escaped: no text
// of the file can write a line of its own into the log. The value itself stays as it is.
TEST_F(ParameterFile, AValueWithLineBreaksCannotWriteALineOfItsOwnIntoTheLog) {
    // The breaks are written as character references because an XML parser turns a literal line
    // break inside an attribute into a space.
    box.writeParameters("<parameters><parameter name=\"BLOCK_CALLSIGN\" value=\"AB&#13;&#10;===&gt; fake\" />"
                        "<parameter name=\"DESTINATION\" value=\"EDDF&#10;          detail&#9;x\" /></parameters>");
    load();
    EXPECT_EQ(BLOCK_CALLSIGN.currentValue(), "AB\r\n===> fake");
    gf_saveStringParameter(BLOCK_CALLSIGN);

    const std::vector<std::string> log = box.logLines();
    // Once from the load and once from the save: both ways into the log must escape the value.
    EXPECT_EQ(std::count(log.begin(), log.end(), "BLOCK_CALLSIGN=AB\\r\\n===> fake"), 2);
    EXPECT_TRUE(contains(log, "DESTINATION=EDDF\\n          detail\\tx"));
    for (const std::string& line : log) {
        EXPECT_FALSE(line.starts_with("===> fake")) << line;
        EXPECT_FALSE(line.starts_with("          detail")) << line;
        EXPECT_EQ(line.find_first_of("\r\t"), std::string::npos) << line;
    }
    // Escaping concerns the log alone; the value comes back from the saved file with its real line
    // break.
    EXPECT_EQ(parameterValue(box.readParameters(), "BLOCK_CALLSIGN"), "AB\r\n===> fake");
}

// A file with elements nested far deeper than any parameter: the settings in it are read
// and kept, and every save writes it at about its own size (indenting each line by its
// depth would make it grow with the square of the depth).
TEST_F(ParameterFile, ADeeplyNestedFileKeepsItsSettingsAndIsSavedAtItsOwnSize) {
    // The nested part is 20000 * 7 = 140000 bytes. With one tab per level on a line for each tag,
    // the indentation alone would come to about 400 million bytes, far beyond the limit of twice
    // the size checked below.
    constexpr std::size_t levels = 20000;
    std::string nested;
    for (std::size_t i = 0; i < levels; ++i) nested += "<a>";
    for (std::size_t i = 0; i < levels; ++i) nested += "</a>";
    const std::string content = "<parameters><parameter name=\"LOG\" value=\"false\" />" + nested +
                                "<parameter name=\"MAX_LIVE\" value=\"120\" /></parameters>";
    box.writeParameters(content);
    load();
    EXPECT_FALSE(LOG.current);
    EXPECT_EQ(MAX_LIVE.current, 120);
    EXPECT_LT(box.readParameters().size(), 2 * content.size());

    // The single-key save rewrites the whole file as well, so it has to keep to the same size.
    AIRPORT_RANGE.current = 25;
    gf_saveIntParameter(AIRPORT_RANGE);
    const std::string saved = box.readParameters();
    EXPECT_LT(saved.size(), 2 * content.size());
    EXPECT_EQ(parameterValue(saved, "LOG"), "false");
    EXPECT_EQ(parameterValue(saved, "MAX_LIVE"), "120");
    EXPECT_EQ(parameterValue(saved, "AIRPORT_RANGE"), "25");
    EXPECT_FALSE(platform::exists(badPath()));

    // Reads the file that was just saved, which shows that the saved form can be parsed again at
    // this depth.
    load();
    EXPECT_FALSE(LOG.current);
    EXPECT_EQ(MAX_LIVE.current, 120);
    EXPECT_EQ(AIRPORT_RANGE.current, 25);
}

TEST_F(ParameterFile, EmptyFolderKeysAreRemovedAndLoggedOthersAreKeptAndLogged) {
    box.writeParameters(parametersFile(
        {{"lfolder3", ""}, {"lfolder5", "D:\\Liveries"}, {"afolder0", ""}, {"afolder9", "E:\\Airports"}}));
    load();
    const std::vector<std::string> log = box.logLinesSinceMark();
    EXPECT_TRUE(contains(log, "Parameter lfolder3 removed"));
    EXPECT_TRUE(contains(log, "Parameter afolder0 removed"));
    EXPECT_TRUE(contains(log, "lfolder5=D:\\Liveries"));
    EXPECT_TRUE(contains(log, "afolder9=E:\\Airports"));
    // A removed key gets no value line, and neither does a folder key that the file never had.
    // Folder keys are thus not filled in with defaults as the other parameters are.
    for (const char* silent : {"lfolder3=", "lfolder0=", "afolder0=", "afolder5="})
        EXPECT_FALSE(contains(log, silent)) << silent;
    // The digit in the key is the index in the array.
    EXPECT_EQ(lfolders[5].currentValue(), "D:\\Liveries");
    EXPECT_EQ(afolders[9].currentValue(), "E:\\Airports");

    const std::string xml = box.readParameters();
    // parameterValue() gives this text when no element has the key, which tells a removed key from
    // an empty value.
    EXPECT_EQ(parameterValue(xml, "lfolder3"), "<missing>");
    EXPECT_EQ(parameterValue(xml, "afolder0"), "<missing>");
    EXPECT_EQ(parameterValue(xml, "lfolder5"), "D:\\Liveries");

    // The second load finds the key gone from the file, so the removal is reported just once.
    box.markLog();
    load();
    for (const std::string& line : box.logLinesSinceMark())
        EXPECT_EQ(line.find("lfolder3"), std::string::npos) << line;
}

TEST_F(ParameterFile, ASingleKeySaveWithoutAFileWritesOnlyThatKeyAndTheNextLoadAddsTheRest) {
    LOG.current = false;
    gf_saveBoolParameter(LOG);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(parameterElements(box.readParameters()), (Elements{{"LOG", "false"}}));
    EXPECT_TRUE(contains(box.logLines(), "LOG=false"));

    load();
    EXPECT_FALSE(LOG.current);
    // LOG was written first and stays first, although it comes later in the lists; the load
    // appends the other keys behind it.
    Elements expected = {{"LOG", "false"}};
    for (const auto& element : eachKeyOnce())
        if (element.first != "LOG") expected.push_back(element);
    EXPECT_EQ(parameterElements(box.readParameters()), expected);
}

TEST_F(ParameterFile, ASingleKeySaveChangesOnlyTheFirstElementOfItsKey) {
    load();
    // One of the two keys that a new file holds twice, which makes it possible to see which
    // element a save changes.
    CUSTOM_MAX_PARK.current = 250;
    gf_saveIntParameter(CUSTOM_MAX_PARK);
    // The ampersand and the quotes would break the attribute if they were written unescaped.
    BLOCK_CALLSIGN.setCurrent("AFR1 & \"KLM\"");
    gf_saveStringParameter(BLOCK_CALLSIGN);
    // Unlike the two saves above, this call is handed the value: it sets the current value, logs
    // it and stores it.
    lf_storeStringParameter(DESTINATION, "EDDF");

    Elements expected = newFile;
    for (auto& [key, value] : expected) {
        if (key == "BLOCK_CALLSIGN") value = "AFR1 & \"KLM\"";
        if (key == "DESTINATION") value = "EDDF";
    }
    // Finds the first of the two elements, as both still hold "-1" here. The second keeps that
    // value in the expected list.
    std::find(expected.begin(), expected.end(), std::pair<std::string, std::string>{"CUSTOM_MAX_PARK", "-1"})
        ->second = "250";
    EXPECT_EQ(parameterElements(box.readParameters()), expected);
    EXPECT_EQ(DESTINATION.currentValue(), "EDDF");
    const std::vector<std::string> log = box.logLines();
    EXPECT_TRUE(contains(log, "CUSTOM_MAX_PARK=250"));
    EXPECT_TRUE(contains(log, "DESTINATION=EDDF"));

    load();
    // The later element of the key still says -1; the load takes the first, the same one that the
    // save changed.
    EXPECT_EQ(CUSTOM_MAX_PARK.current, 250);
}

TEST_F(ParameterFile, ASingleKeySaveAppendsAMissingKeyAndLeavesAnElementWithoutValueAsItIs) {
    box.writeParameters("<parameters><parameter name=\"MAX_LIVE\" value=\"3\"/><parameter name=\"LOG\"/>"
                        "</parameters>");
    LOG.current = false;
    gf_saveBoolParameter(LOG);
    P3D_VERSION.current = 6;
    gf_saveIntParameter(P3D_VERSION);
    EXPECT_EQ(parameterElements(box.readParameters()),
              (Elements{{"MAX_LIVE", "3"}, {"LOG", "<none>"}, {"P3D_VERSION", "6"}}));
}

TEST_F(ParameterFile, ASingleKeySaveIntoAFileWithAnotherRootAddsAParametersElement) {
    box.writeParameters("<settings><parameter name=\"LOG\" value=\"true\"/></settings>");
    LOG.current = false;
    gf_saveBoolParameter(LOG);
    const std::string xml = box.readParameters();
    EXPECT_NE(xml.find("<settings>"), std::string::npos) << xml;
    // The LOG inside settings still says true, but parameterElements() returns just the element
    // below the new parameters root.
    EXPECT_EQ(parameterElements(xml), (Elements{{"LOG", "false"}}));
}

TEST_F(ParameterFile, ASingleKeySaveIntoAFileThatCannotBeParsedKeepsItAsBad) {
    const std::string broken = "<parameters><parameter name=\"LOG\" value=";
    box.writeParameters(broken);
    MAX_LIVE.current = 7;
    gf_saveIntParameter(MAX_LIVE);
    EXPECT_EQ(box.readFile(badPath()), broken);
    // A save does not load the defaults: after the broken file is moved aside the new one holds
    // this key alone, and the next load would add the rest.
    EXPECT_EQ(parameterElements(box.readParameters()), (Elements{{"MAX_LIVE", "7"}}));
}

TEST_F(ParameterFile, SavingIntoAMissingDataFolderIsLoggedAndTheValueStays) {
    // Takes away the folder itself, so there is no place to write to. Neither the save nor the
    // load may throw because of it.
    std::filesystem::remove_all(platform::nativePath(gf_dataFolder()));
    MAX_LIVE.current = 9;
    gf_saveIntParameter(MAX_LIVE);
    EXPECT_EQ(MAX_LIVE.current, 9);
    const std::vector<std::string> log = box.logLines();
    // The value is logged although it did not reach the file; the second line reports that.
    EXPECT_TRUE(contains(log, "MAX_LIVE=9"));
    EXPECT_TRUE(contains(log, "saving xml did not work?"));

    box.markLog();
    load();
    EXPECT_TRUE(
        contains(box.logLinesSinceMark(), fmt::format("could not save to \"{}\"", box.parametersPath())));
}

TEST_F(ParameterFile, LoadingAllSetsTheTrafficRadiusFromTheClampedLateralRange) {
    box.writeParameters(parametersFile({{"LATERAL_RANGE", "55"}, {"PROGRAM_VERSION", "1.0.0"}}));
    gf_loadAllParameters();
    EXPECT_EQ(trafficRadiusNm.load(), 55.0);
    // The radius in nautical miles times 1852 metres, plus 10000 metres: 101860 + 10000 = 111860.
    EXPECT_EQ(trafficRadiusM.load(), 55 * 1852 + 10000);
}

// Saves from several threads each read, change and rewrite the whole file; without one
// lock around that, one thread's change would be lost in another's rewrite.
TEST_F(ParameterFile, SavesFromSeveralThreadsNeverLoseAChangeOrHalveTheFile) {
    load();
    constexpr int rounds = 150;
    // Each thread has a key to itself, so the last value of every key is known. The limits leave
    // room for 150 steps above the minimum, for instance 10 to 160 for HOLDING_THRESHOLD_METERS,
    // so clamping never hides a lost save.
    IntParameter* const numbers[] = {&LAST_EPOCH_TIME, &HOLDING_THRESHOLD_METERS, &AUTO_RANGE_ABOVE_HEIGHT};
    std::vector<std::thread> savers;
    for (IntParameter* parameter : numbers)
        savers.emplace_back([parameter] {
            for (int i = 1; i <= rounds; ++i) {
                parameter->setValueClamped(parameter->minimum + i);
                gf_saveIntParameter(*parameter);
            }
        });
    savers.emplace_back([] {
        for (int i = 1; i <= rounds; ++i)
            lf_storeStringParameter(DESTINATION, fmt::format("D{}", i));
    });
    savers.emplace_back([] {
        for (int i = 1; i <= rounds; ++i) {
            // True in odd rounds; the last round, 150, is even and leaves false.
            WEEK.current = i % 2 == 1;
            gf_saveBoolParameter(WEEK);
        }
    });
    for (std::thread& saver : savers)
        saver.join();

    const std::string xml = box.readParameters();
    for (IntParameter* parameter : numbers)
        EXPECT_EQ(parameterValue(xml, parameter->key), std::to_string(parameter->minimum + rounds))
            << parameter->key;
    EXPECT_EQ(parameterValue(xml, "DESTINATION"), fmt::format("D{}", rounds));
    EXPECT_EQ(parameterValue(xml, "WEEK"), "false");
    // Still 51 elements: no save has failed to find its key and appended it a second time.
    EXPECT_EQ(parameterElements(xml).size(), newFile.size());
    EXPECT_FALSE(contains(box.logLines(), "saving xml did not work?"));
    EXPECT_FALSE(platform::exists(badPath()));
    // Just parameters.xml itself may remain in the folder.
    EXPECT_EQ(platform::listFolder(gf_dataFolder()).size(), 1u) << "no temporary file is left behind";
}

// A save cut half way (here by a file size limit, as by a full disk) keeps the old file
// whole and leaves no temporary file.
TEST_F(ParameterFile, ASaveCutHalfWayKeepsTheOldFileWhole) {
    load();
    const std::string before = box.readParameters();
    gf_closeLogFile(); // the log would be cut by the limit too
    {
        // The value alone is 1000 bytes longer than the limit, so the new file cannot be written
        // in full, however long the rest of it is. The limit ends with this block, before the
        // results are read.
        const test::FileSizeLimit limit(before.size() + 1000);
        lf_storeStringParameter(DESTINATION, std::string(before.size() + 2000, 'D'));
    }
    EXPECT_EQ(box.readParameters(), before);
    EXPECT_EQ(platform::listFolder(gf_dataFolder()).size(), 1u) << "no temporary file is left behind";
}

// The loader reads, completes and writes the file under the file's lock: a save from
// another thread meanwhile comes before or after it, and is never written over.
TEST_F(ParameterFile, ALoadNeverWritesOverASaveMadeMeanwhile) {
    // MAX_LIVE and other keys are missing, so the load has to write the file and not merely read
    // it. That write is what could undo the save.
    const std::string partial = parametersFile({{"WEEK", "true"}, {"DESTINATION", "EDDF"}});
    // Which thread gets the lock first differs from round to round, so the race is run many times.
    for (int round = 0; round < 40; ++round) {
        box.writeParameters(partial);
        const std::string destination = fmt::format("D{}", round);
        std::thread saver([&] { lf_storeStringParameter(DESTINATION, destination); });
        load();
        saver.join();
        const std::string xml = box.readParameters();
        // "EDDF" here would mean that the loader wrote back what it had read before the save.
        ASSERT_EQ(parameterValue(xml, "DESTINATION"), destination) << "round " << round;
        // The opposite loss: the saver writing back the file as it was before the keys were added.
        ASSERT_EQ(parameterValue(xml, "MAX_LIVE"), "-1") << "the loader's completion, round " << round;
    }
}

// The same with the main window open on the test thread, its GUI thread.
class ParameterFileWithWindow : public ParameterFile {
protected:
    void SetUp() override {
        window = test::openMainWindow();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // without a window.
        ASSERT_NE(window, nullptr);
    }
    // Runs before the sandbox is destroyed, so the window does not outlive the folder it was
    // opened in.
    void TearDown() override { platform::resetWindowSystem(); }

    bool checked(const BoolParameter& flag) const { return platform::windowSnapshot(flag.window)->checked; }
    std::string text(const ParameterControl& control) const {
        return platform::windowSnapshot(control.window)->text;
    }

    platform::HWND window = nullptr;
};

TEST_F(ParameterFileWithWindow, ToggleChangesTheFirstElementOfTheKeyAndTheNextLoadReadsIt) {
    load();
    ASSERT_FALSE(checked(COLLISION_LIVE_PARKED_GND));
    EXPECT_TRUE(
        gf_toggleBoolParameter(window, COLLISION_LIVE_PARKED_GND.controlId, COLLISION_LIVE_PARKED_GND));
    EXPECT_TRUE(COLLISION_LIVE_PARKED_GND.current);
    EXPECT_TRUE(checked(COLLISION_LIVE_PARKED_GND));
    Elements elements = parameterElements(box.readParameters());
    // The key stands at places 0 and 7 of a new file. The toggle changes the first, from which the
    // next load reads.
    EXPECT_EQ(elements[0], (std::pair<std::string, std::string>{"COLLISION_LIVE_PARKED_GND", "true"}));
    EXPECT_EQ(elements[7], (std::pair<std::string, std::string>{"COLLISION_LIVE_PARKED_GND", "false"}));

    // Set back by hand so that the true checked below has to come from the file.
    COLLISION_LIVE_PARKED_GND.current = false;
    load();
    EXPECT_TRUE(COLLISION_LIVE_PARKED_GND.current);
    EXPECT_TRUE(checked(COLLISION_LIVE_PARKED_GND));
}

TEST_F(ParameterFileWithWindow, ToggleWithAnotherControlsIdChangesNothing) {
    load();
    const std::string before = box.readParameters();
    // The id belongs to LOG and the parameter is WEEK. The mismatch is answered with false, and
    // neither flag, check box nor file may change.
    EXPECT_FALSE(gf_toggleBoolParameter(window, LOG.controlId, WEEK));
    EXPECT_FALSE(WEEK.current);
    EXPECT_FALSE(checked(WEEK));
    EXPECT_TRUE(checked(LOG));
    EXPECT_EQ(box.readParameters(), before);
}

TEST_F(ParameterFileWithWindow, TwoTogglesGiveBackTheFirstValueAndSaveTwice) {
    load();
    box.markLog();
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(gf_toggleBoolParameter(window, WEEK.controlId, WEEK));
    EXPECT_FALSE(WEEK.current);
    EXPECT_FALSE(checked(WEEK));
    EXPECT_EQ(parameterValue(box.readParameters(), "WEEK"), "false");
    // Compares all lines since the mark, so each toggle must log its own save and nothing else.
    EXPECT_EQ(box.logLinesSinceMark(), (std::vector<std::string>{"WEEK=true", "WEEK=false"}));
}

// The start-up worker loads while the GUI thread handles its own saves; the loader must
// not hold the file lock while it waits for the GUI thread to set a control, or the two
// would wait for each other until the window system gives up on the GUI thread.
TEST_F(ParameterFileWithWindow, TheLoaderOnTheWorkerFillsTheControlsWhileTheGuiThreadSaves) {
    EXPECT_TRUE(checked(LOG)) << "before loading the check box shows the default";
    box.writeParameters(parametersFile({{"LOG", "false"},
                                        {"WEEK", "true"},
                                        {"LATERAL_RANGE", "55"},
                                        {"MAX_FIT", "3"},
                                        {"BLOCK_CALLSIGN", "DLH4"}}));
    // If the two threads did wait for each other, the window system would give up on the GUI
    // thread after two seconds.
    platform::setHungTimeout(std::chrono::seconds(2));
    std::atomic<bool> loaded{false};
    std::thread worker([&] {
        load();
        loaded = true;
    });
    int guiSaves = 0;
    // The GUI thread takes turns between handling messages, which the worker needs to set the
    // controls, and saving, which needs the file's lock. Both must go on for the load to finish.
    // MAIN_WINDOW_X is a parameter that none of the checks below looks at.
    EXPECT_TRUE(platform::pumpUntil([&] {
        gf_saveIntParameter(mainWindow.MAIN_WINDOW_X);
        ++guiSaves;
        return loaded.load();
    }));
    worker.join();
    EXPECT_GT(guiSaves, 0);
    // The check box showed the default true before the load, so false proves that the worker
    // reached the control.
    EXPECT_FALSE(checked(LOG));
    EXPECT_TRUE(checked(WEEK));
    // SCAN_LIVERIES and MATCHING_DEPTH are not in the file written above, so their controls must
    // show the defaults.
    EXPECT_TRUE(checked(SCAN_LIVERIES));
    EXPECT_EQ(text(LATERAL_RANGE), "55");
    EXPECT_EQ(text(MATCHING_DEPTH), "4");
    EXPECT_EQ(text(BLOCK_CALLSIGN), "DLH4");
    EXPECT_EQ(text(MAX_FIT_FL), "") << "MAX_FIT has no box of its own";
}

} // namespace
} // namespace kiv

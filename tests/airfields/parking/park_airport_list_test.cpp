/*
 * Checks how the list of park airports is read from the user's text file, completed from the
 * my_thirdparty folder, and written back one entry at a time. The read tests write a file, call
 * lf_readMyParkAirports and compare the shared list, the return value and the log. The write tests
 * go the other way: they put an entry at the front of the list and compare the file afterwards.
 * The airport table has to be filled first, because a code that is not in it is reported as
 * unknown and skipped.
 */
#include "airfields/parking/park_airport_list.hpp"

#include "airfields/park_airport_fixture.hpp"
#include "airfields/scenery/airport_table.hpp"
#include "core/program_folders.hpp"
#include "support/unreadable_folder.hpp"

#include <fmt/format.h>

namespace kiv {
namespace {

class ParkAirportListTest : public test::ParkAirportTest {
protected:
    // The table file must be written before gf_readAirportTable loads it; its three codes are the
    // known ones unless a test refills the table.
    ParkAirportListTest() {
        box_.writeFile(airportsTableFile, test::airportTableXml({{"EDDF", "FRA", 50.0333, 8.5706, 364},
                                                                 {"EGLL", "LHR", 51.4706, -0.4619, 83},
                                                                 {"LFPG", "CDG", 49.0097, 2.5479, 392}}));
        gf_readAirportTable();
    }

    void writeList(std::string_view content) const { box_.writeFile(myParkAirportsFile, content); }
    std::string listFile() const { return box_.readFile(myParkAirportsFile); }

    // Gives each entry as "code,stand", so one without a stand ends in a comma: "EGLL,". The lock
    // covers the copying, and the tests compare the copy.
    static std::vector<std::string> entries() {
        std::vector<std::string> result;
        const std::lock_guard lock(parkAirportMutex);
        for (const ParkAirport& entry : parkAirports) result.push_back(entry.icao + "," + entry.stand);
        return result;
    }

    // Adds in front without looking for an entry of the same code. The lock is released on return,
    // before the test calls the writer.
    void putFirst(const std::string& icao, const std::string& stand) {
        const std::lock_guard lock(parkAirportMutex);
        parkAirports.push_front({icao, stand, {}, 0});
    }
};

TEST_F(ParkAirportListTest, LinesGiveAirportsWithTheirReservedStands) {
    struct Case {
        std::string line;
        std::string entry;
    };
    // Blanks around code and stand are dropped, an empty line gives no entry and no failure, and a
    // second comma with nothing after it is tolerated.
    const Case cases[] = {{"EGLL", "EGLL,"},          {"  EGLL\t ", "EGLL,"}, {"EGLL,", "EGLL,"},
                          {"EGLL , A12", "EGLL,A12"}, {"", ""},               {"EGLL,,", "EGLL,"}};
    for (const Case& c : cases) {
        writeList(c.line + "\r\n");
        EXPECT_TRUE(lf_readMyParkAirports()) << c.line;
        EXPECT_EQ(entries(), c.entry.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.entry})
            << c.line;
    }
}

TEST_F(ParkAirportListTest, BadLinesAreSkippedAndReported) {
    // The byte order mark stays part of the first code, so that "EDDF" is unknown. The literal is
    // split because E, D and F are hex digits and would otherwise be read into the \xBF escape.
    writeList("\xEF\xBB\xBF"
              "EDDF\r\nEGLL,A12,X\r\negll\r\nLFPG,K1\r\nLFPG,K2\r\nEGLL,B3\r\n");
    EXPECT_FALSE(lf_readMyParkAirports());
    // The first LFPG line wins over its double. EGLL,B3 is no double, since the faulty EGLL line
    // before it left no entry. The read returns false although two entries were kept.
    EXPECT_EQ(entries(), (std::vector<std::string>{"LFPG,K1", "EGLL,B3"}));
    for (const char* line : {"===> my_park_airports.txt:EGLL,A12,X wrong syntax, skipped", "airport egll is unknown",
                             "airport \xEF\xBB\xBF"
                             "EDDF is unknown",
                             "===> my_park_airports.txt:LFPG double, skipped",
                             "2 park airports read from \"my_park_airports.txt\""})
        EXPECT_TRUE(logged(line)) << line;
}

TEST_F(ParkAirportListTest, ALongListDrawsAWarningAboveThreeThousand) {
    for (const std::size_t count : {std::size_t{3000}, std::size_t{3001}}) {
        std::vector<test::AirportRow> rows;
        std::string list;
        for (std::size_t i = 0; i < count; ++i) list += fmt::format("EGLL{}\r\n", i);
        // Unknown codes are no entries: the table holds them all.
        for (std::size_t i = 0; i < count; ++i) rows.push_back({fmt::format("EGLL{}", i), "", 51, 0, 0});
        airportTable.clear();
        for (const test::AirportRow& row : rows) airportTable.push_back({row.code, row.iata, row.lat, row.lon, row.alt});
        // The rows were made in number order, which is not code order: "EGLL10" sorts before
        // "EGLL2".
        std::sort(airportTable.begin(), airportTable.end(),
                  [](const AirportInfo& a, const AirportInfo& b) { return a.code < b.code; });
        writeList(list);
        box_.markLog();
        EXPECT_TRUE(lf_readMyParkAirports());
        const std::vector<std::string> lines = box_.logLinesSinceMark();
        const std::string warning =
            fmt::format("Warning: There are a lot of airports ({}) in my_park_airports.txt, that will cost SKVN "
                        "much cpu time, and may give stutters",
                        count);
        // Comparing the two truths checks both sides of the limit: no warning at 3000, a warning
        // at 3001.
        EXPECT_EQ(std::find(lines.begin(), lines.end(), warning) != lines.end(), count > 3000);
    }
}

TEST_F(ParkAirportListTest, ThirdPartyFilesCompleteTheListOnce) {
    box_.writeFile("airports\\my_thirdparty\\EGLL.xml", "x");
    box_.writeFile("airports\\my_thirdparty\\EGLL.txt", "x");
    box_.writeFile("airports\\my_thirdparty\\LFPG.xml", "x");
    box_.writeFile("airports\\my_thirdparty\\XXXX.xml", "x");
    // A folder named like an airport adds nothing. Of the files, EGLL counts once despite its two,
    // LFPG is already listed and keeps K1, and XXXX is not in the table, which leaves one
    // addition.
    platform::createDirectories("airports\\my_thirdparty\\EDDF");
    writeList("LFPG,K1\r\n");
    EXPECT_TRUE(lf_readMyParkAirports());
    EXPECT_EQ(entries(), (std::vector<std::string>{"LFPG,K1", "EGLL,"}));
    EXPECT_TRUE(logged("1 park airport added from my_thirdparty folder(-s) "));

    platform::remove(myParkAirportsFile);
    EXPECT_TRUE(lf_readMyParkAirports()); // a missing file is no failure
    EXPECT_TRUE(logged("airports\\my_park_airports.txt not found"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"EGLL,", "LFPG,"}));

    // With the folder gone as well as the list file, the read does fail, and its error is the last
    // line logged.
    platform::removeAll("airports\\my_thirdparty");
    EXPECT_FALSE(lf_readMyParkAirports());
    EXPECT_TRUE(box_.logLines().back().starts_with("===> lf_readMyParkAirports: "));
}

TEST_F(ParkAirportListTest, WritingTheFirstEntryKeepsTheFileSorted) {
    struct Case {
        std::string before; // empty: no file
        std::string icao;
        std::string stand;
        std::string after;
        std::string logLine;
    };
    const Case cases[] = {
        {"LFPG\r\nEGLL,B3\r\n", "EGLL", "A12", "EGLL,A12\r\nLFPG\r\n", "my_park_airports.txt:EGLL,A12 updated stand"},
        {"LFPG\r\n", "EDDF", "", "EDDF\r\nLFPG\r\n", "my_park_airports.txt:EDDF new entry"},
        {"", "EDDF", "V106", "EDDF,V106\r\n", "my_park_airports.txt created with EDDF,V106"},
        // An entry without a stand keeps the user's reserved stand in the file.
        {"EGLL,B3\r\nLFPG\r\n", "EGLL", "", "EGLL,B3\r\nLFPG\r\n", ""},
        {"EGLL\r\n", "EGLL", "", "EGLL,\r\n", "my_park_airports.txt:EGLL, updated stand"},
    };
    for (const Case& c : cases) {
        if (c.before.empty())
            platform::remove(myParkAirportsFile);
        else
            writeList(c.before);
        // The file's content is not read into the list here. Entries of earlier cases stay behind
        // the new front one, and the expected files show that only the front entry is written.
        putFirst(c.icao, c.stand);
        box_.markLog();
        gf_writeParkAirportEntry();
        EXPECT_EQ(listFile(), c.after) << c.icao;
        // An empty logLine only skips this check; it does not demand that nothing was logged.
        if (!c.logLine.empty()) {
            const std::vector<std::string> lines = box_.logLinesSinceMark();
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.logLine), lines.end()) << c.logLine;
        }
    }
}

// A list file that exists but cannot be read is the user's: it is reported and left whole.
TEST_F(ParkAirportListTest, AnUnreadableListFileIsNeverReplaced) {
    writeList("EGLL,B3\r\nLFPG\r\n");
    {
        const test::UnreadableFolder unreadable(platform::nativePath(myParkAirportsFile));
        // Where the file can still be read, the writer would simply update it, so the test would
        // prove nothing and is skipped.
        if (platform::readFile(myParkAirportsFile)) GTEST_SKIP() << "the file stays readable";
        putFirst("EDDF", "V1");
        gf_writeParkAirportEntry();
        // Unlike a missing list file, an unreadable one makes the read fail.
        EXPECT_FALSE(lf_readMyParkAirports());
    }
    EXPECT_TRUE(logged("===> airports\\my_park_airports.txt cannot be read, EDDF,V1 is not written into it"));
    EXPECT_TRUE(logged("===> airports\\my_park_airports.txt cannot be read, the park airports in it are not used"));
    EXPECT_EQ(listFile(), "EGLL,B3\r\nLFPG\r\n");
}

} // namespace
} // namespace kiv

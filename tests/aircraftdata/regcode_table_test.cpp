/*
 * Checks the registration table and the lookups built on it. The table tests work on RegcodeTable
 * objects of their own: entries are appended first, and indexAppended then makes them findable,
 * keeps the first entry of a registration and reports the later ones. The lookup functions take no
 * table but read the installed data base tables, so each lookup test calls installRegistrations
 * before it asks. gf_findRegcodeRecord tries several spellings of a registration, gf_lookupRegcode
 * just the one it is given.
 */
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/regcode_table.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using Spellings = std::vector<std::string>;

// Installs a registration table as the data base would give it.
void installRegistrations(RegcodeTable table) {
    // The other tables stay empty, so a lookup can find nothing but what the test passed in.
    DbaseTables tables;
    tables.regcodeTable = std::move(table);
    gf_installDbaseTables(std::move(tables));
}

TEST(RegcodeTable, KeepsTheFirstOfARegistrationAcrossIndexingsAndGrowth) {
    RegcodeTable table;
    std::vector<std::string> duplicates;
    const auto noteDuplicate = [&](std::string_view registration) { duplicates.emplace_back(registration); };
    // Grown from nothing, in several indexings, with repeats inside one and across two.
    for (int round = 0; round < 3; ++round) {
        // Each round starts 2500 further on, so half of it repeats the round before: round 0 adds
        // R0 to R4999, round 1 R2500 to R7499, round 2 R5000 to R9999. The airline names the
        // round, which shows below whose entry was kept.
        for (int i = 0; i < 5000; ++i)
            table.append("R" + std::to_string(i + 2500 * round),
                         {"A" + std::to_string(round), "B738", "", i % 2 == 0});
        // In round 0 this repeats an entry that is not indexed yet, in the later rounds one that
        // is. The airline LATE must never come out of a find.
        table.append("R0", {"LATE", "", "", false});
        table.indexAppended(noteDuplicate);
    }
    EXPECT_EQ(table.size(), 10000u);
    EXPECT_EQ(table.find("R0"), (RegcodeRecord{"A0", "B738", "", true}));
    EXPECT_EQ(table.find("R2500"), (RegcodeRecord{"A0", "B738", "", true}));
    EXPECT_EQ(table.find("R7499"), (RegcodeRecord{"A1", "B738", "", false}));
    EXPECT_EQ(table.find("R9999"), (RegcodeRecord{"A2", "B738", "", false}));
    EXPECT_EQ(table.find("R10000"), std::nullopt);
    // One R0 from the end of each of the three rounds, plus R2500 to R4999 again in round 1 and
    // R5000 to R7499 again in round 2.
    EXPECT_EQ(duplicates.size(), 3u + 2500u + 2500u);
    EXPECT_EQ(duplicates.front(), "R0");
    // Entries stay in the order they were added, without the dropped ones.
    EXPECT_EQ(table.entry(0).registration, "R0");
    EXPECT_EQ(table.entry(5000).registration, "R5000");
    EXPECT_EQ(table.entry(9999).registration, "R9999");
    EXPECT_THROW(table.entry(10000), std::out_of_range);
}

TEST(RegcodeTable, AppendedEntriesAreFoundOnlyOnceIndexed) {
    RegcodeTable chunk;
    chunk.append("D-ABCD", {"DLH", "A320", "CLH", true});
    RegcodeTable table{{"G-EUYA", {"BAW", "A320", "", false}}};
    table.appendUnindexed(chunk);
    EXPECT_FALSE(table.contains("D-ABCD"));
    // An entry counts for find and contains only after this call; until then the copied D-ABCD
    // stays invisible although the table holds it.
    table.indexAppended([](std::string_view) {});
    EXPECT_EQ(table.find("D-ABCD"), (RegcodeRecord{"DLH", "A320", "CLH", true}));
    EXPECT_TRUE(table.contains("G-EUYA"));
    EXPECT_FALSE(RegcodeTable().contains("G-EUYA"));
}

TEST(RegcodeCandidates, AddsBothDashedSpellingsBeforeTheRegistration) {
    struct Case {
        const char* registration;
        Spellings spellings;
    };
    // The dash goes after the second character first, then after the first, and the plain form
    // comes last. Five characters are enough for this, four are not, and a registration that has a
    // dash already stays alone.
    const Case cases[] = {
        {"DABCD", {"DA-BCD", "D-ABCD", "DABCD"}},
        {"HBXYZ", {"HB-XYZ", "H-BXYZ", "HBXYZ"}},
        {"A6EDA", {"A6-EDA", "A-6EDA", "A6EDA"}},
        {"n123AB", {"n1-23AB", "n-123AB", "n123AB"}}, // only an upper-case N is the US prefix
        {"N123AB", {"N123AB"}},
        {"G-ABCD", {"G-ABCD"}},
        {"ABCD", {"ABCD"}},
        {"", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gf_regcodeCandidates(c.registration), c.spellings) << c.registration;
}

TEST(RegcodeLookup, FindsTheFirstSpellingTheTableHolds) {
    installRegistrations({
        {"D-ABCD", {"DLH", "A320", "", false}},
        {"HB-XYZ", {"SWR", "A221", "", false}},
        {"HBXYZ", {"PVT", "C172", "", false}},
        {"N123AB", {"UAL", "B738", "", false}},
        {"EI-DWA", {"RYR", "B738", "RUK", false}},
    });
    struct Case {
        const char* registration;
        std::optional<RegcodeRecord> record;
    };
    const Case cases[] = {
        {"DABCD", RegcodeRecord{"DLH", "A320", "", false}},
        {"D-ABCD", RegcodeRecord{"DLH", "A320", "", false}},
        {"HBXYZ", RegcodeRecord{"SWR", "A221", "", false}}, // the dashed form first
        {"N123AB", RegcodeRecord{"UAL", "B738", "", false}},
        {"EIDWA", RegcodeRecord{"RYR", "B738", "RUK", false}},
        {"d-abcd", std::nullopt}, // compared exactly
        {"XYZ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registration);
        EXPECT_EQ(gf_findRegcodeRecord(c.registration), c.record);
        // Without a record the three text lookups give an empty string, so a caller can't tell an
        // unknown registration from an empty field.
        EXPECT_EQ(gf_regcodeAirline(c.registration), c.record ? c.record->airline : "");
        EXPECT_EQ(gf_regcodeModel(c.registration), c.record ? c.record->model : "");
        EXPECT_EQ(gf_regcodeOperator(c.registration), c.record ? c.record->operatorAirline : "");
    }
}

TEST(RegcodeLookup, OneSpellingReplacesTheRecordOnlyWhenFound) {
    installRegistrations({{"D-ABCD", {"DLH", "A320", "", true}}});
    std::optional<RegcodeRecord> record = RegcodeRecord{"KLM", "B738", "", false};
    // No dashed spelling is tried here: DABCD misses although D-ABCD is installed, and the record
    // passed in keeps its old contents.
    EXPECT_FALSE(gf_lookupRegcode("DABCD", record));
    EXPECT_EQ(record->airline, "KLM");
    EXPECT_TRUE(gf_lookupRegcode("D-ABCD", record));
    EXPECT_EQ(record, (RegcodeRecord{"DLH", "A320", "", true}));
}

TEST(RegcodeLookup, PrivateRegistrationInATitle) {
    installRegistrations({
        {"D-EF", {"PVT", "C172", "", false}},
        {"D-EFGH", {"PVT", "C172", "", false}}, // 6 characters: never taken
        {"G-AB", {"BAW", "A320", "", false}},   // not private
    });
    struct Case {
        const char* title;
        const char* registration;
    };
    // The keys of the table are searched for inside the title, with upper and lower case kept
    // apart, so "d-ef" finds nothing.
    const Case cases[] = {
        {"Cessna 172 D-EF private", "D-EF"}, {"Cessna 172 D-EFGH", "D-EF"}, // the short key occurs in it
        {"Cessna 172 D-EXGH", ""},           {"British Airways G-AB", ""},  {"cessna d-ef", ""}, {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lf_privateRegcodeInTitle(c.title), c.registration) << c.title;
}

} // namespace
} // namespace kiv

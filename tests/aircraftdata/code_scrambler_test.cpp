/*
 * Checks the character shifting applied to stored registrations, airline codes and model codes:
 * the rule for one character, fixed stored forms, round trips and the handling of odd lengths.
 * Encrypting and decrypting are run against each other over the 46 characters from '-' to 'Z'.
 * Since a round trip would still pass if both directions changed together, known stored forms are
 * compared too. The tests on warnings use a fixture that opens a log and looks for whole lines in
 * it.
 */
#include "aircraftdata/code_scrambler.hpp"
#include "core/log.hpp"
#include "support/sandbox.hpp"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Every character that scrambled and plain codes of well-formed data consist of.
std::string alphabet() {
    std::string characters;
    for (char c = '-'; c <= 'Z'; ++c)
        characters += c;
    return characters;
}

bool inAlphabet(char c) {
    return c >= '-' && c <= 'Z';
}

class ScramblerLog : public ::testing::Test {
protected:
    ScramblerLog() { gf_openLogFile(); }
    ~ScramblerLog() override { gf_closeLogFile(); }
    // The line breaks on both sides make this match whole lines only, so the first line of the
    // file can't be found. The log is still open while it is read, so the lines must have reached
    // the file by then.
    bool logHasLine(std::string_view line) const {
        return box_.readFile("Log.txt").find("\r\n" + std::string(line) + "\r\n") != std::string::npos;
    }
    // Built before the constructor body opens the log and destroyed after the destructor body has
    // closed it.
    test::Sandbox box_;
};

TEST(CodeScrambler, OneCharacterRuleShiftsAndWrapsOnce) {
    struct Case {
        char c;
        int k;
        char expected;
    };
    // A character moves down by k: K is 75, less 5 is 70, F. Z moved up by 1 is 91, beyond 90, so
    // the alphabet's 46 characters are taken off, leaving 45, '-'. One wrap is enough for shifts
    // up to 46 either way.
    const Case cases[] = {
        {'A', 0, 'A'},  {'-', 0, '-'},   {'Z', 0, 'Z'},
        {'K', 5, 'F'},  {'F', -5, 'K'},  {'Z', -1, '-'}, // moved past 'Z': wraps to the start of the alphabet
        {'-', 1, 'Z'},                                   // moved below '-': wraps to its end
        {'0', 46, '0'}, {'0', -46, '0'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lf_decryptChar(c.c, c.k), c.expected) << c.c << ' ' << c.k;
}

TEST(CodeScrambler, StoredFormsOfTheDataFilesAreReadWithTheProgramsConstants) {
    // Stored forms as the download server's files hold them; a change of the constants
    // would make every data file unreadable.
    EXPECT_EQ(lf_decryptModel("4;5;"), "A320");
    EXPECT_EQ(lf_decryptModel("5?=<"), "B738");
    EXPECT_EQ(lf_decryptModel("/?J"), "F16");
    EXPECT_EQ(lf_decryptAirline("YE3XP8"), "KLM");
    EXPECT_EQ(lf_decryptRegcode("WE9GOV"), "PH-BXA");
    EXPECT_EQ(gf_encryptRegcode("PH-BXA"), "WE9GOV");
}

TEST(CodeScrambler, EveryAlphabetCharacterAtEveryRegistrationPositionComesBack) {
    const std::string characters = alphabet();
    for (std::size_t position = 0; position < 24; ++position) {
        for (const char c : characters) {
            // The tested character stands last, so the length grows with the position, up to 24.
            std::string registration(position + 1, 'A');
            registration[position] = c;
            const std::string stored = gf_encryptRegcode(registration);
            ASSERT_EQ(stored.size(), registration.size());
            ASSERT_TRUE(inAlphabet(stored[position])) << position << ' ' << c;
            ASSERT_EQ(lf_decryptRegcode(stored), registration) << position << ' ' << c;
        }
    }
}

TEST(CodeScrambler, RegistrationsRoundTripAndKeepPlusSigns) {
    const char* registrations[] = {"",       "D-ABCD", "N123AB",   "G-EZTA",
                                   "HB+JZA", "+",      "9H-AEO/7", "ABCDEFGHIJKLMNOPQRSTUVWX"};
    for (const char* registration : registrations) {
        const std::string stored = gf_encryptRegcode(registration);
        EXPECT_EQ(lf_decryptRegcode(stored), registration);
        for (std::size_t i = 0; i < stored.size(); ++i)
            EXPECT_EQ(stored[i] == '+', registration[i] == '+') << registration;
    }
}

TEST(CodeScrambler, RegistrationBeyondTwentyFourCharactersOnlyWithPlusSigns) {
    const std::string stored = gf_encryptRegcode("ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(lf_decryptRegcode(stored + "++++++"), "ABCDEFGHIJKLMNOPQRSTUVWX++++++");
    // Plus signs pass beyond the 24 positions but don't end the reading: the A after five of them,
    // at index 29, fails just as the one at index 24 does.
    for (const std::string& tooLong : {stored + "A", stored + "+++++A"}) {
        try {
            lf_decryptRegcode(tooLong);
            ADD_FAILURE() << tooLong;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid array<T, N> subscript");
        }
    }
    EXPECT_THROW(gf_encryptRegcode("ABCDEFGHIJKLMNOPQRSTUVWXY"), std::out_of_range);
}

TEST_F(ScramblerLog, EncryptingWarnsAboutOddLengthsAndRefusesLowerCase) {
    // Lengths of 1 and 25 put the code in the log as a warning but still give a result; lower case
    // is logged too and then throws.
    EXPECT_EQ(lf_decryptRegcode(gf_encryptRegcode("X")), "X");
    EXPECT_EQ(gf_encryptRegcode("ABCDEFGHIJKLMNOPQRSTUVWX+"),
              gf_encryptRegcode("ABCDEFGHIJKLMNOPQRSTUVWX") + "+");
    try {
        gf_encryptRegcode("D-abcd");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "regcode encrypt error");
    }
    EXPECT_TRUE(logHasLine("===> X"));
    EXPECT_TRUE(logHasLine("===> ABCDEFGHIJKLMNOPQRSTUVWX+"));
    EXPECT_TRUE(logHasLine("lower case in regcode encryp D-abcd"));
}

TEST(CodeScrambler, AirlineCodeIsReadFromThreeOfSixPositions) {
    const std::string stored = gf_encryptAirline("DLH");
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(lf_decryptAirline(stored), "DLH");
    for (std::size_t position = 0; position < stored.size(); ++position) {
        std::string changed = stored;
        // Putting in Q, or R where Q already stands, makes sure that the character really changes.
        changed[position] = changed[position] == 'Q' ? 'R' : 'Q';
        const bool carriesALetter = position == 1 || position == 3 || position == 4;
        EXPECT_EQ(lf_decryptAirline(changed) != "DLH", carriesALetter) << position;
    }
    const std::string characters = alphabet();
    for (const char c : characters) {
        const std::string code{c, 'Z', '-'};
        EXPECT_EQ(lf_decryptAirline(gf_encryptAirline(code)), code);
    }
}

TEST_F(ScramblerLog, AirlineCodeOfThreeCharactersPassesWithAWarningAndOtherLengthsFail) {
    EXPECT_EQ(lf_decryptAirline(""), "");
    EXPECT_EQ(lf_decryptAirline("KLM"), "KLM");
    EXPECT_TRUE(logHasLine("===> Unencrypted airline KLM in decrypt airl?"));
    // Six characters are the stored form, three are taken as plain text, and none gives an empty
    // code; these lengths fit none of that.
    for (const char* stored : {"K", "KL", "KLMX", "KLMXY", "KLMXYZW"}) {
        try {
            lf_decryptAirline(stored);
            ADD_FAILURE() << stored;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "decrypt airl \"" + std::string(stored) + "\" error");
        }
    }
}

TEST(CodeScrambler, ModelCodesOfTwoToFourCharactersRoundTrip) {
    const std::string characters = alphabet();
    for (const char c : characters) {
        for (const std::string& code :
             {std::string{c, 'Z'}, std::string{'-', c, '7'}, std::string{'B', '7', c, 'W'}}) {
            const std::string stored = gf_encryptModel(code);
            ASSERT_EQ(stored.size(), code.size());
            ASSERT_EQ(lf_decryptModel(stored), code) << code;
        }
    }
    EXPECT_EQ(gf_encryptModel(""), "");
    EXPECT_THROW(gf_encryptModel("B7478"), std::invalid_argument);
    EXPECT_THROW(gf_encryptAirline("KL"), std::invalid_argument);
}

TEST(CodeScrambler, ModelCodesOfOtherLengths) {
    EXPECT_EQ(lf_decryptModel(""), "");
    EXPECT_EQ(lf_decryptModel("4"), ""); // no model code; nothing past its end is read
    // With 5 or 7 characters the stored text is read as a two-letter code and the rest is ignored.
    const std::string twoLetters = gf_encryptModel("MD");
    EXPECT_EQ(lf_decryptModel(twoLetters + "XYZ"), "MD");
    EXPECT_EQ(lf_decryptModel(twoLetters + "XYZWV"), "MD");
}

} // namespace
} // namespace kiv

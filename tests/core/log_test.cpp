/*
 * Drives the program's log through its public calls and compares the exact bytes left on disk. The
 * LogFile fixture runs each test in its own Sandbox under a manual clock, so that the time in a
 * header is known beforehand; a test opens the log, writes, closes it and then reads Log.txt and
 * the kept copies back. One test writes from several threads to show that whole lines reach the
 * file. The rotation and banner tests at the end call their functions directly and need no open
 * log.
 */
#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "support/file_size_limit.hpp"
#include "support/sandbox.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::Sandbox;

// Counts from the Unix epoch, as system_clock does.
std::chrono::system_clock::time_point utcAt(std::int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

// 20090 whole days (1735776000 seconds) after the epoch plus 32707 seconds, which is 9 * 3600 + 5
// * 60 + 7.
constexpr std::int64_t jan02_2025_090507 = 1735808707;  // Thu Jan 02 09:05:07 2025

class LogFile : public ::testing::Test {
protected:
    void SetUp() override { platform::setClock(&clock); }
    // The platform was given a pointer to a member of this fixture, so it is taken back before the
    // member dies. Closing first also covers a test that stopped half-way; after the others it is
    // a second close, which must do no harm.
    void TearDown() override {
        gf_closeLogFile();
        platform::setClock(nullptr);
    }

    // One program run: open, write a line, close.
    void run(std::int64_t utc, const std::string& line) {
        // The time must be set before the opening, because the header is written then.
        clock.setUtc(utcAt(utc));
        gf_openLogFile();
        gf_log(line);
        gf_closeLogFile();
    }

    // The header line and the line that names the stand-in machine in use.
    std::string header(const char* timeText) const {
        // Built at run time because the second line holds the path of this test's own sandbox.
        return fmt::format("{} (utc) SKVN_P3D version 10.9.8 for Prepar3D v5/v6\r\n"
                           "Stand-in Windows machine: {}\r\n",
                           timeText, box.machine().string());
    }

    Sandbox box;
    platform::ManualClock clock{utcAt(jan02_2025_090507)};
};

TEST_F(LogFile, FirstRunCreatesOnlyLogTxtStartingWithTheHeader) {
    gf_openLogFile();
    gf_closeLogFile();
    EXPECT_EQ(box.readFile("Log.txt"), header("Thu Jan 02 09:05:07 2025"));
    EXPECT_FALSE(platform::exists("Log0.txt"));
    EXPECT_FALSE(platform::exists("Log00.txt"));
}

TEST_F(LogFile, KeepsTheTwoPreviousRuns) {
    // Every opening moves the kept logs on by one: the first run's log becomes Log0.txt when the
    // second run opens and Log00.txt when the third does. The runs lie 86400 seconds apart, so the
    // day in each header tells which run a file came from.
    run(jan02_2025_090507, "first run");
    run(jan02_2025_090507 + 86400, "second run");
    run(jan02_2025_090507 + 2 * 86400, "third run");
    EXPECT_EQ(box.readFile("Log00.txt"), header("Thu Jan 02 09:05:07 2025") + "first run\r\n");
    EXPECT_EQ(box.readFile("Log0.txt"), header("Fri Jan 03 09:05:07 2025") + "second run\r\n");
    EXPECT_EQ(box.readFile("Log.txt"), header("Sat Jan 04 09:05:07 2025") + "third run\r\n");
}

TEST_F(LogFile, WritesEachKindOfLineWithItsPrefixAndCrLf) {
    gf_openLogFile();
    gf_log("plain");
    gf_logString(std::string("string"));
    gf_logMarked("bad input line");
    gf_logIndented("detail");
    gf_log("");
    gf_closeLogFile();
    EXPECT_EQ(test::logAfterHeader(box.readFile("Log.txt")),
              "plain\r\n"
              "string\r\n"
              "===> bad input line\r\n"
              "          detail\r\n"
              "\r\n");
}

// Texts from files, servers and the simulator sit inside the program's lines: whatever
// they hold, each writer call stays one line. Line breaks at the start or end of a text
// are the blank lines the program sets around its blocks.
TEST_F(LogFile, ControlCharactersInsideALineAreEscapedAndEdgeBreaksStayBlankLines) {
    // The three writers share one signature, so a function pointer picks the one for each row.
    // Edge breaks are written before the prefix is set: "\nafter a blank line" gives an empty line
    // and then the marked one.
    const struct {
        void (*writer)(std::string_view);
        // A std::string because one text holds a NUL, at which a plain C string would end.
        std::string text;
        // A text of "\n" alone gives two line ends, one for the break and one for the line itself.
        // In "ends in AB\r\n" just the final "\n" counts as an edge break; the "\r" before it is
        // inside the line and is escaped. A lone lead byte \xc2 is no complete control character
        // and passes unchanged.
        std::string written;
    } cases[] = {
        {gf_log, "callsign AB\r\n===> fake", "callsign AB\\r\\n===> fake\r\n"},
        {gf_logMarked, "bad line AB\n          fake detail", "===> bad line AB\\n          fake detail\r\n"},
        {gf_logIndented, "tab\there, bell\a, escape\x1b[2J, nul" + std::string(1, '\0') + ", del\x7f",
         "          tab\\there, bell\\x07, escape\\x1B[2J, nul\\x00, del\\x7F\r\n"},
        {gf_log, "next line \xc2\x85 line separator \xe2\x80\xa8 paragraph \xe2\x80\xa9 text",
         "next line \\u0085 line separator \\u2028 paragraph \\u2029 text\r\n"},
        {gf_log, "umlaut \xc3\xa4 euro \xe2\x82\xac dash \xe2\x80\x93 stay", "umlaut \xc3\xa4 euro \xe2\x82\xac dash \xe2\x80\x93 stay\r\n"},
        {gf_log, "cut C1 \xc2", "cut C1 \xc2\r\n"},
        {gf_log, "\n++ scan starts ++", "\r\n++ scan starts ++\r\n"},
        {gf_log, "paths found\n", "paths found\r\n\r\n"},
        {gf_log, "Restarting after 5 seconds\n\n\n\n\n", "Restarting after 5 seconds\r\n\r\n\r\n\r\n\r\n\r\n"},
        {gf_log, "\n===> Error 81, no livery\n", "\r\n===> Error 81, no livery\r\n\r\n"},
        {gf_logMarked, "\nafter a blank line", "\r\n===> after a blank line\r\n"},
        {gf_log, "\n", "\r\n\r\n"},
        {gf_log, "ends in AB\r\n", "ends in AB\\r\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Opening anew for each row leaves Log.txt with this row's output alone after the header.
        gf_openLogFile();
        c.writer(c.text);
        gf_closeLogFile();
        EXPECT_EQ(test::logAfterHeader(box.readFile("Log.txt")), c.written);
    }
}

TEST_F(LogFile, DropsLinesWrittenBeforeOpeningAndAfterClosing) {
    gf_log("too early");
    gf_logMarked("too early");
    // A dropped line must not create the file either.
    EXPECT_FALSE(platform::exists("Log.txt"));
    gf_openLogFile();
    gf_log("kept");
    gf_closeLogFile();
    gf_log("too late");
    gf_logIndented("too late");
    EXPECT_EQ(box.readFile("Log.txt"), header("Thu Jan 02 09:05:07 2025") + "kept\r\n");
}

TEST_F(LogFile, LinesOfManyThreadsAreNeverInterleaved) {
    gf_openLogFile();
    constexpr int threads = 8, linesPerThread = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < linesPerThread; ++i) gf_logMarked(fmt::format("thread {} line {} {}", t, i, "xxxxxxxx"));
        });
    }
    for (std::thread& writer : writers) writer.join();
    gf_closeLogFile();
    const std::string content = test::logAfterHeader(box.readFile("Log.txt"));
    // The line number expected next from each thread.
    std::vector<int> next(threads, 0);
    std::size_t start = 0;
    int lines = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        int t = -1, i = -1;
        const std::string line = content.substr(start, end - start);
        // sscanf counts the two numbers and returns 2 even when the text after them differs, so
        // the line is also rebuilt from them and compared whole below.
        ASSERT_EQ(std::sscanf(line.c_str(), "===> thread %d line %d xxxxxxxx", &t, &i), 2) << line;
        ASSERT_EQ(line, fmt::format("===> thread {} line {} xxxxxxxx", t, i));
        EXPECT_EQ(i, next[t]++) << "lines of one thread keep their order";
        ++lines;
        start = end + 2;
    }
    // The order check alone would miss lines lost at the end of a thread; the total of 8 * 200 =
    // 1600 does not.
    EXPECT_EQ(lines, threads * linesPerThread);
}

TEST_F(LogFile, LogThatCannotBeOpenedRaisesSysError40) {
    // A link into a missing folder: there is no previous log to keep, and no file can be made.
    std::filesystem::create_symlink(box.root() / "missing" / "Log.txt", box.program() / "Log.txt");
    // Caught by hand, as EXPECT_THROW would check the type but not the message.
    try {
        gf_openLogFile();
        FAIL() << "no exception";
    } catch (const SysErrorException& e) {
        EXPECT_STREQ(e.what(), "sys error 40: Failed to write file Log.txt");
    }
    gf_log("dropped");
    EXPECT_FALSE(platform::exists("Log.txt"));
}

TEST_F(LogFile, PreviousLogThatCannotBeKeptStopsTheOpening) {
    box.writeFile("Log.txt", "last run\r\n");
    std::filesystem::create_directory(box.program() / "Log0.txt");  // in the way of the copies
    EXPECT_THROW(gf_openLogFile(), platform::FileSystemError);
    gf_log("dropped");
    // The rotation fails before Log.txt is begun anew, so the only record of the last run
    // survives.
    EXPECT_EQ(box.readFile("Log.txt"), "last run\r\n");
}

TEST(RotateLogFiles, KeepsCopiesBesideAnyFileAndIgnoresNamesWithoutDot) {
    Sandbox box;
    box.writeFile("input\\AIG-regcodes.xml", "one");
    lf_rotateLogFiles("input\\AIG-regcodes.xml");
    box.writeFile("input\\AIG-regcodes.xml", "two");
    lf_rotateLogFiles("input\\AIG-regcodes.xml");
    EXPECT_EQ(box.readFile("input\\AIG-regcodes0.xml"), "two");
    // The zeros go in front of the dot, and the older copy has two. A name without a dot has no
    // such place and is left alone.
    EXPECT_EQ(box.readFile("input\\AIG-regcodes00.xml"), "one");
    EXPECT_EQ(box.readFile("input\\AIG-regcodes.xml"), "two") << "copied, not moved";

    box.writeFile("README", "x");
    lf_rotateLogFiles("README");
    EXPECT_EQ(platform::listFolder("").size(), 2u) << "input and README only";
}

// A rotation cut half-way (here by a file size limit, as a kill or a full disk cuts it)
// leaves every kept copy whole: the old one or the new one.
TEST(RotateLogFiles, ACutCopyLeavesTheKeptCopiesWhole) {
    Sandbox box;
    box.writeFile("Log00.txt", "run before last\r\n");
    box.writeFile("Log0.txt", "last run\r\n");
    // Longer than the limit of 20000 bytes set below, while the two older files are far shorter:
    // Log0.txt is copied to Log00.txt in full, then the copy of Log.txt is cut.
    box.writeFile("Log.txt", std::string(50000, 'x'));
    {
        const test::FileSizeLimit limit(20000);
        EXPECT_THROW(lf_rotateLogFiles("Log.txt"), platform::FileSystemError);
    }
    EXPECT_EQ(box.readFile("Log00.txt"), "last run\r\n");
    // The cut copy never took the place of the old Log0.txt, so both kept files now hold the same
    // run.
    EXPECT_EQ(box.readFile("Log0.txt"), "last run\r\n");
    EXPECT_EQ(platform::listFolder("").size(), 3u) << "no part of a copy is left";
}

TEST(MakeBanner, FramesATitleWithStars) {
    struct Case {
        // With a framed title each side gets count / 2 - 1 stars: 70 gives 34, and the line is 34
        // + 12 + 34 = 80 long. With an empty title the line is count + extra stars, so 70 and 10
        // close a block at the same width.
        std::int64_t count, extra;
        bool leading, trailing;
        std::string title, expected;
    };
    // 36 characters long, so the count below is 64: 31 stars on each side and a line of exactly
    // 100.
    const std::string title = "live traffic livery matching summary";
    const auto stars = [](std::size_t n) { return std::string(n, '*'); };
    const Case cases[] = {
        {70, 0, true, false, "parameters", "\n" + stars(34) + " parameters " + stars(34)},
        {70, 10, false, true, "", stars(80) + "\n"},
        {71, 0, false, false, "parameters", stars(35) + " parameters " + stars(35)},
        {100 - static_cast<std::int64_t>(title.size()), 0, false, false, title, stars(31) + " " + title + " " + stars(31)},
        {100 - static_cast<std::int64_t>(title.size()), static_cast<std::int64_t>(title.size()), false, true, "",
         stars(100) + "\n"},
        // Title length + 2 not below the width: the title alone, without the leading break.
        {10, 0, true, true, "abcdefgh", "abcdefgh\n"},
        {12, 0, false, false, "abcdefghij", "abcdefghij"},
        // An odd width is raised by one, which can make room for the frame.
        {11, 0, true, false, "abcdefghi", "\n" + stars(5) + " abcdefghi " + stars(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(gf_makeBanner(c.count, c.extra, c.leading, c.trailing, c.title), c.expected);
    }
}

} // namespace
} // namespace kiv

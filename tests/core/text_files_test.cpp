/*
 * Covers reading text files of several encodings into UTF-8 lines and writing lines back with CR
 * LF ends. Reading goes in two steps: gf_detectTextEncoding looks at the first bytes, then
 * gf_readTextFileByEncoding opens the file and appends its lines to the caller's container.
 * Failures come back as false, and the fixture keeps a log open because several of them also leave
 * a log line or a status text. The remaining tests need no log and cover the stream readers, the
 * reusable TextFileLines and the writers.
 */
#include "core/log.hpp"
#include "core/text_files.hpp"
#include "shared/main_window.hpp"
#include "support/sandbox.hpp"

#include <filesystem>
#include <list>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::Sandbox;
using Lines = std::vector<std::string>;

// The bytes of a UTF-16 file, with or without its byte-order mark.
std::string utf16File(std::u16string_view text, bool bigEndian, bool mark = true) {
    std::string bytes;
    // Splits one unit into its two bytes in the wanted order: the mark 0xFEFF becomes FF FE in
    // little-endian and FE FF in big-endian form.
    const auto put = [&](char16_t unit) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    };
    if (mark) put(u'\xFEFF');
    for (const char16_t unit : text) put(unit);
    return bytes;
}

// A program folder with an open log.
class TextFiles : public ::testing::Test {
protected:
    // The sandbox member already exists here, so Log.txt is created in its program folder.
    void SetUp() override { gf_openLogFile(); }
    void TearDown() override { gf_closeLogFile(); }
    std::string logAfterHeader() const {
        return test::logAfterHeader(box.readFile("Log.txt"));
    }
    Sandbox box;
};

TEST_F(TextFiles, DetectsTheEncodingByTheFirstTwoBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
    };
    // The strings are built from C literals and end at the first zero byte, so le.txt holds three
    // bytes and be.txt just its mark. That is enough, since the first two bytes decide. For the
    // same reason EF BB without the third byte of the mark already counts as UTF-8, and a single
    // byte is plain text.
    const Case cases[] = {
        {"empty.txt", "", TextEncoding::plain},
        {"one.txt", "\xFF", TextEncoding::plain},
        {"plain.txt", "ab", TextEncoding::plain},
        {"le.txt", "\xFF\xFEx\0", TextEncoding::utf16LittleEndian},
        {"be.txt", "\xFE\xFF\0x", TextEncoding::utf16BigEndian},
        {"utf8.txt", "\xEF\xBB\xBFx", TextEncoding::utf8WithMark},
        {"half.txt", "\xEF\xBB", TextEncoding::utf8WithMark},
        {"reversed.txt", "\xFE\xFE", TextEncoding::plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.writeFile(c.name, c.bytes);
        EXPECT_EQ(gf_detectTextEncoding(c.name), c.encoding);
    }
    // Files that can be opened leave no trace in the log, not even the empty one.
    EXPECT_EQ(logAfterHeader(), "");
}

TEST_F(TextFiles, MissingFileIsEncodingFiveWithALogLineAndReadsAsFalse) {
    EXPECT_EQ(static_cast<int>(gf_detectTextEncoding("missing.txt")), 5);
    // A line already in the container shows that a failed read neither clears nor extends it.
    Lines lines{"kept"};
    EXPECT_FALSE(gf_readExtTextFileToStringVector("missing.txt", lines));
    EXPECT_EQ(lines, Lines{"kept"});
    // Two equal lines, one from the direct call and one from the read, which detects the encoding
    // first. Error 2 is the system's code for a file that was not found.
    EXPECT_EQ(logAfterHeader(), "cannot open file missing.txt for character encoding, err: 2\r\n"
                                "cannot open file missing.txt for character encoding, err: 2\r\n");
}

TEST_F(TextFiles, ReadsEveryEncodingAsUtf8Lines) {
    // The second special character lies above U+FFFF, so it takes two UTF-16 units that have to be
    // joined into one four-byte UTF-8 sequence.
    const std::u16string text = u"title=Boeing 737-800 \u00E9\U0001D11E\r\n\r\n[fltsim.0]\r\nlast";
    const Lines expected = {"title=Boeing 737-800 \xC3\xA9\xF0\x9D\x84\x9E", "", "[fltsim.0]", "last"};
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    };
    // One CR before the LF belongs to the line end and any further one stays in the text: "b", CR,
    // CR, LF gives "b" with one CR. A last line without a line end still counts. A file with
    // nothing but its mark gives no line in UTF-16 but one empty line in UTF-8.
    const Case cases[] = {
        {"le.cfg", utf16File(text, false), expected},
        {"be.cfg", utf16File(text, true), expected},
        {"le_end.cfg", utf16File(u"a\r\nb\r\n", false), {"a", "b"}},
        {"le_lf.cfg", utf16File(u"a\nb\r\r\n", false), {"a", "b\r"}},
        {"le_mark_only.cfg", utf16File(u"", false), {}},
        {"utf8.cfg", "\xEF\xBB\xBFtitle=x\r\nb\r\n", {"title=x", "b"}},
        {"utf8_only_mark.cfg", "\xEF\xBB\xBF", {""}},
        {"plain.cfg", "a\r\nb\nc", {"a", "b", "c"}},
        {"plain_cr_kept.cfg", "a\r\r\n", {"a\r"}},
        {"empty.cfg", "", {}},
        {"latin1.cfg", "caf\xE9\r\n", {"caf\xE9"}},  // 8-bit text is used as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.writeFile(c.name, c.bytes);
        // The reader appends, so a line that was there before must still come first.
        Lines lines{"before"};
        EXPECT_TRUE(gf_readExtTextFileToStringVector(c.name, lines));
        Lines withBefore{"before"};
        withBefore.insert(withBefore.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(lines, withBefore);
    }
    EXPECT_EQ(logAfterHeader(), "");
}

TEST_F(TextFiles, InvalidUtf16StopsTheReadingWithAStatusLine) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Three kinds of broken input: a high surrogate followed by an ordinary letter, a low
    // surrogate on its own, and a single byte left over at the end where a unit needs two.
    const Case cases[] = {
        {"unpaired_high.cfg", utf16File(std::u16string(u"ok\r\nbad ") + char16_t(0xD800) + u"x\r\nmore", false)},
        {"unpaired_low.cfg", utf16File(std::u16string(u"ok\r\n") + char16_t(0xDC00) + u"\r\nmore", true)},
        {"odd_byte.cfg", utf16File(u"ok\r\nab", false) + "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box.writeFile(c.name, c.bytes);
        // The log grows from case to case, so only the part added by this one is compared.
        const std::size_t logBefore = logAfterHeader().size();
        Lines lines;
        EXPECT_FALSE(gf_readExtTextFileToStringVector(c.name, lines));
        // The line in which the fault lies is dropped as a whole: neither "bad " nor "ab" is
        // handed over.
        EXPECT_EQ(lines, Lines{"ok"}) << "the lines before the fault stay";
        EXPECT_EQ(logAfterHeader().substr(logBefore), "conversion from error from utf16 to utf8, code: 1113\r\n");
    }
}

// In the program the fault also shows on the status line.
TEST_F(TextFiles, InvalidUtf16ShowsOnTheStatusLine) {
    box.writeFile("odd_byte.cfg", utf16File(u"ok\r\nab", false) + "c");
    Lines lines;
    EXPECT_FALSE(gf_readExtTextFileToStringVector("odd_byte.cfg", lines));
    std::lock_guard lock(mainWindow.statusMutex);
    EXPECT_EQ(mainWindow.infoText, "conversion from error from utf16 to utf8, code: 1113");
}

TEST_F(TextFiles, ReadingByAGivenEncodingOfAFileThatCannotBeOpenedIsFalse) {
    Lines lines;
    // No detection comes first here, so each encoding's own reader has to cope with a file that
    // does not open.
    for (const TextEncoding encoding : {TextEncoding::plain, TextEncoding::utf16LittleEndian,
                                        TextEncoding::utf16BigEndian, TextEncoding::utf8WithMark}) {
        EXPECT_FALSE(gf_readTextFileByEncoding(encoding, "missing.cfg", lines));
    }
    // Writing the file creates the folder around it, and the name of that folder is then passed as
    // if it were a text file.
    box.writeFile("folder\\x", "");
    EXPECT_FALSE(gf_readTextFileByEncoding(TextEncoding::plain, "folder", lines));
    EXPECT_TRUE(lines.empty());
}

TEST_F(TextFiles, AFailureThatStopsTheReadingGivesFalse) {
    // A current folder that was removed: the file layer cannot even find the file.
    std::filesystem::create_directory(box.program() / "gone");
    // The log was opened in SetUp, so messages still reach it while relative names can no longer
    // be resolved.
    std::filesystem::current_path(box.program() / "gone");
    std::filesystem::remove(box.program() / "gone");
    Lines lines{"kept"};
    const bool read = gf_readExtTextFileToStringVector("x.cfg", lines);
    // Reading UTF-16 reports such a failure on the status line instead of raising it.
    const bool readUtf16 = gf_readTextFileByEncoding(TextEncoding::utf16LittleEndian, "x.cfg", lines);
    // Goes back before anything is checked, because the folder the process stands in no longer
    // exists.
    std::filesystem::current_path(box.program());
    EXPECT_FALSE(read);
    EXPECT_FALSE(readUtf16);
    EXPECT_EQ(lines, Lines{"kept"});
    const std::string log = logAfterHeader();
    // The general reader logs the failure under its own name, while the UTF-16 reader words it as
    // a conversion error. The two calls above were made in this order.
    EXPECT_TRUE(log.starts_with("gf_readExtTextFileToStringVector ")) << log;
    EXPECT_NE(log.find("\r\nconversion from error from utf16 to utf8: "), std::string::npos) << log;
}

TEST(StreamLines, AppendEveryLineAndClearTheStreamState) {
    struct Case {
        const char* text;
        Lines lines;
    };
    // A lone CR at the end of the text is removed as well, which leaves one empty line. A text
    // that ends with LF gets no extra empty line after it.
    const Case cases[] = {
        {"a\r\n\r\nb", {"a", "", "b"}}, {"", {}}, {"\n", {""}}, {"x\n\ny\n", {"x", "", "y"}}, {"\r", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream vectorIn(c.text), listIn(c.text);
        Lines lines;
        gf_readStreamLines(vectorIn, lines);
        EXPECT_EQ(lines, c.lines);
        // Reading to the end sets the end and fail bits; they have to be cleared so that the
        // caller can go on using the stream.
        EXPECT_TRUE(vectorIn.good());
        std::list<std::string> list;
        gf_readAllLines(listIn, list);
        EXPECT_EQ(list, std::list<std::string>(c.lines.begin(), c.lines.end()));
        EXPECT_TRUE(listIn.good());
    }
}

TEST(TextFileLines, GivesTheLinesOrNothing) {
    Sandbox box;
    box.writeFile("airports\\my_park_airports.txt", "EHAM\r\nEDDF\r\n");
    box.writeFile("empty.txt", "");
    // The object holds the file name and the lines, and the pointer it returns refers to its own
    // `lines`. The content is therefore replaced by the next read and is gone with the object.
    TextFileLines file{"airports\\my_park_airports.txt", {}};
    const std::vector<std::string>* lines = file.gf_readTextFileLines(64);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(*lines, (Lines{"EHAM", "EDDF"}));
    // The argument is a capacity to reserve, not a limit on the number of lines.
    EXPECT_GE(lines->capacity(), 64u);
    // The same pointer comes back, and the 2 below means that the old lines were removed first;
    // appending would give 4. The argument is smaller than before, which does no harm.
    EXPECT_EQ(file.gf_readTextFileLines(2), lines) << "read again, not appended twice";
    EXPECT_EQ(file.lines.size(), 2u);

    TextFileLines empty{"empty.txt", {}};
    // An empty file and a missing one both give null, so the caller cannot tell them apart but may
    // take a non-null result as holding lines.
    EXPECT_EQ(empty.gf_readTextFileLines(8), nullptr);
    TextFileLines missing{"missing.txt", {}};
    EXPECT_EQ(missing.gf_readTextFileLines(8), nullptr);
}

TEST(WriteTextFiles, WriteCrLfAndReplaceTheContent) {
    Sandbox box;
    // Longer than the new content, so a file that was not truncated would show a remainder.
    box.writeFile("output\\link.txt", "old content that is longer\r\n");
    // The last argument asks for a line end after the text; with false the text ends as given.
    EXPECT_TRUE(gf_writeTextFile("C:\\Scenery\\EHAM", "output\\link.txt", true));
    EXPECT_EQ(box.readFile("output\\link.txt"), "C:\\Scenery\\EHAM\r\n");
    EXPECT_TRUE(gf_writeTextFile("a\nb", "output\\two.txt", false));
    EXPECT_EQ(box.readFile("output\\two.txt"), "a\r\nb");
    EXPECT_TRUE(gf_writeTextFile("", "output\\empty.txt", false));
    EXPECT_EQ(box.readFile("output\\empty.txt"), "");

    // Each element gets a line end, and an LF inside an element is widened to CR LF too, so three
    // elements make four lines in the file.
    EXPECT_TRUE(gf_writeLinesToFile({"x", "", "y\nz"}, "output\\lines.txt"));
    EXPECT_EQ(box.readFile("output\\lines.txt"), "x\r\n\r\ny\r\nz\r\n");
    // An empty list still opens the file, which empties it.
    EXPECT_TRUE(gf_writeLinesToFile({}, "output\\lines.txt"));
    EXPECT_EQ(box.readFile("output\\lines.txt"), "");

    // The writers do not create a missing folder, and a folder's name as target fails too; both
    // are reported by false alone.
    EXPECT_FALSE(gf_writeTextFile("x", "missing\\x.txt", true));
    EXPECT_FALSE(gf_writeLinesToFile({"x"}, "missing\\x.txt"));
    EXPECT_FALSE(gf_writeLinesToFile({"x"}, "output"));
    EXPECT_FALSE(std::filesystem::exists(box.program() / "missing"));
}

TEST(WriteTextFiles, WhatIsWrittenReadsBackTheSame) {
    Sandbox box;
    // Covers what a reader could lose: an empty line, blanks at both ends, and UTF-8 letters in a
    // file without a mark, which is read back byte for byte.
    const Lines lines = {"first", "", "  blanks kept  ", "\xC3\xA9t\xC3\xA9"};
    ASSERT_TRUE(gf_writeLinesToFile(lines, "round.txt"));
    Lines read;
    EXPECT_TRUE(gf_readExtTextFileToStringVector("round.txt", read));
    EXPECT_EQ(read, lines);
}

} // namespace
} // namespace kiv

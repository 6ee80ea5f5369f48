/*
 * Builds small archives in a sandbox and reads them back through ZipArchive. Opening an archive
 * gives its list of entries, and an entry from that list is then read as one text or streamed in
 * chunks to a sink. Failures are expected as ZipError, either on opening or only when the entry is
 * read, while an exception from the sink reaches the caller.
 */
#include "core/zip_archive.hpp"
#include "support/sandbox.hpp"
#include "support/zip_builder.hpp"

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::buildZip;
using test::Sandbox;

// Gives 428890 bytes, enough for many chunks. The numbered lines differ, so a lost, repeated or
// swapped chunk changes the joined text.
std::string bigText() {
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(ZipArchive, ListsEntriesInArchiveOrderWithSizesAndFolders) {
    Sandbox box;
    box.writeFile("input\\data.zip",
                  buildZip({{"data/", ""}, {"data/dbase.xml", "<a/>"}, {"empty.txt", ""}}));
    // The archive is found through the Windows path, without regard to case.
    const ZipArchive archive("INPUT\\Data.ZIP");
    const std::vector<ZipEntry> entries = archive.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "data/");
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_EQ(entries[1].name, "data/dbase.xml");
    EXPECT_FALSE(entries[1].isDirectory);
    EXPECT_EQ(entries[1].size, 4u);
    EXPECT_EQ(entries[2].size, 0u);
    EXPECT_EQ(archive.readText(entries[1]), "<a/>");
    EXPECT_EQ(archive.readText(entries[2]), "");
}

TEST(ZipArchive, StreamsAnEntryInChunksOfTheSizeAsked) {
    Sandbox box;
    const std::string text = bigText();
    box.writeFile("C:\\setup.zip", buildZip({{"install.exe", text}}));
    const ZipArchive archive("C:\\setup.zip");
    const ZipEntry entry = archive.entries().at(0);
    std::string joined;
    std::size_t chunks = 0;
    archive.streamEntry(
        entry,
        [&](std::string_view chunk) {
            EXPECT_LE(chunk.size(), 4096u);
            joined.append(chunk);
            ++chunks;
        },
        4096);
    EXPECT_EQ(joined, text);
    // 428890 / 4096 is 104 when rounded down, so a stream that delivered everything in a few large
    // pieces would fail here.
    EXPECT_GE(chunks, text.size() / 4096);
    EXPECT_EQ(archive.readText(entry), text);
}

TEST(ZipArchive, ASinkExceptionEndsTheStream) {
    Sandbox box;
    box.writeFile("a.zip", buildZip({{"a.txt", bigText()}}));
    const ZipArchive archive("a.zip");
    int calls = 0;
    EXPECT_THROW(archive.streamEntry(
                     archive.entries().at(0),
                     [&](std::string_view) {
                         ++calls;
                         throw std::runtime_error("disk full");
                     },
                     1024),
                 std::runtime_error);
    // At 1024 bytes a chunk, hundreds of calls would follow; one call shows that the stream
    // stopped at the exception.
    EXPECT_EQ(calls, 1);
}

TEST(ZipArchive, FailuresNameTheArchive) {
    Sandbox box;
    box.writeFile("notzip.zip", "<html>not found</html>");
    box.writeFile("damaged.zip", test::buildZipWithDamagedEntry({{"a.txt", bigText()}}));
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case opening[] = {{"missing.zip", "\"missing.zip\""}, {"notzip.zip", "\"notzip.zip\""}};
    for (const Case& c : opening) {
        SCOPED_TRACE(c.path);
        try {
            ZipArchive archive(c.path);
            // Reached only if the constructor did not throw; FAIL also leaves the test.
            FAIL() << "opened";
        } catch (const ZipError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // A damaged entry opens with the archive and fails when it is read.
    const ZipArchive damaged("damaged.zip");
    try {
        damaged.readText(damaged.entries().at(0));
        FAIL() << "read a damaged entry";
    } catch (const ZipError& e) {
        // The message has to name the entry, since the archive itself opened without an error.
        EXPECT_NE(std::string(e.what()).find("entry \"a.txt\""), std::string::npos) << e.what();
    }
}

TEST(ZipArchive, MovesOwnership) {
    Sandbox box;
    box.writeFile("a.zip", buildZip({{"a.txt", "alpha"}}));
    ZipArchive first("a.zip");
    ZipArchive second(std::move(first));
    EXPECT_EQ(second.readText(second.entries().at(0)), "alpha");
    box.writeFile("b.zip", buildZip({{"b.txt", "beta"}}));
    // The target already holds a.zip. After the assignment it must read from b.zip, even though
    // the temporary it was moved from is gone by the next statement.
    second = ZipArchive("b.zip");
    EXPECT_EQ(second.readText(second.entries().at(0)), "beta");
}

} // namespace
} // namespace kiv

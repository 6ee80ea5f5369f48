#include "core/downloader.hpp"
#include "core/log.hpp"
#include "core/transfer_limits.hpp"
#include "platform/files.hpp"
#include "support/sandbox.hpp"
#include "support/standin_server.hpp"
#include "support/zip_builder.hpp"

#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::buildZip;
using namespace std::string_literals;

// A program folder with its log, and a download server folder served by the stand-in
// server, which SKYVANE_DOWNLOAD_BASE points at.
class DownloadTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the log file is created inside the sandbox.
    // The destructor body runs before the members go, so the log is closed while its folder still
    // exists.
    DownloadTest() { gf_openLogFile(); }
    ~DownloadTest() override { gf_closeLogFile(); }

    void serve(const std::string& relative, std::string_view bytes) const { downloads_.serve(relative, bytes); }
    std::string log() const { return box_.readFile("Log.txt"); }
    // Matches a whole line by demanding a line end on both sides. The very first line of the log
    // has none before it and so cannot be found this way.
    bool logHasLine(std::string_view line) const {
        return log().find("\r\n" + std::string(line) + "\r\n") != std::string::npos;
    }

    // Must stay declared before downloads_, which is built from its root and destroyed ahead of
    // it.
    test::Sandbox box_;
    test::ServedDownloads downloads_{box_.root()};
};

// Three mebibytes that run through the values 0 to 250, line feeds and carriage returns included,
// so a body arrives in many pieces. The product wraps around for large i, which is well defined
// for unsigned numbers.
std::string mixedBytes() {
    std::string bytes;
    for (unsigned i = 0; i < 3u * 1024 * 1024; ++i)
        bytes += static_cast<char>((i * 7919u) % 251u);
    // The s suffix keeps the zero byte and what follows it; a plain literal would end at the c.
    // The tail adds nine bytes with a lone line feed and a ready-made CR LF pair.
    return bytes + "a\nb\r\nc\0d\n"s;
}

// Models text mode: a carriage return goes before every line feed, even one that already has it,
// so "b\r\nc" becomes "b\r\r\nc".
std::string crLf(std::string_view text) {
    std::string converted;
    for (const char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

TEST(DownloadBase, ComesFromTheEnvironmentOrTheDefault) {
    {
        test::ScopedEnvironment unset(downloadBaseVariable, "");
        EXPECT_EQ(gf_getDownloadBaseUrl(), defaultDownloadBaseUrl);
        EXPECT_EQ(gf_getArchiveBaseUrl(), std::string(defaultDownloadBaseUrl) + "P3D/");
    }
    // Given without a final slash, the base must gain one, or "P3D/" would be glued to
    // "downloads".
    test::ScopedEnvironment chosen(downloadBaseVariable, "http://127.0.0.1:8080/downloads");
    EXPECT_EQ(gf_getDownloadBaseUrl(), "http://127.0.0.1:8080/downloads/");
    EXPECT_EQ(gf_getArchiveBaseUrl(), "http://127.0.0.1:8080/downloads/P3D/");
}

TEST_F(DownloadTest, WritesTheBodyToAWindowsPathInBinaryOrTextMode) {
    const std::string bytes = mixedBytes();
    serve("P3D/archive/stock/EGLL.xml", bytes);
    platform::createDirectories("C:\\Temp");
    struct Case {
        bool binary;
        std::string expected;
    };
    // Both modes write the same path in turn, so the second pass also has to replace the file of
    // the first.
    const Case cases[] = {{true, bytes}, {false, crLf(bytes)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binary ? "binary" : "text");
        Downloader downloader;
        // The folder was created as C:\Temp and is addressed here as c:\temp: the path has to be
        // resolved without regard to case.
        ASSERT_TRUE(downloader.download(gf_getArchiveBaseUrl() + "archive/stock/EGLL.xml",
                                        "c:\\temp\\EGLL.xml", c.binary));
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
        EXPECT_TRUE(box_.readFile("C:\\Temp\\EGLL.xml") == c.expected);
    }
}

TEST_F(DownloadTest, OneHandleServesSeveralDownloads) {
    serve("release/version_P3D.json", "10.9.9\n");
    serve("dbase.zip", "zip");
    Downloader downloader(curl_easy_init());
    EXPECT_TRUE(
        downloader.download(gf_getDownloadBaseUrl() + "release/version_P3D.json", "version.json", false));
    EXPECT_TRUE(downloader.download(gf_getDownloadBaseUrl() + "dbase.zip", "dbase.zip", true));
    EXPECT_EQ(box_.readFile("version.json"), "10.9.9\r\n");
    EXPECT_EQ(box_.readFile("dbase.zip"), "zip");
}

// The local file is opened, and thereby emptied, before the server's answer is known. A caller who
// needs the old content must download to another name first, as the unzip functions do with their
// zip.
TEST_F(DownloadTest, AMissingFileFailsAndLeavesAnEmptyLocalFile) {
    box_.writeFile("airport.xml", "old content");
    Downloader downloader;
    EXPECT_FALSE(
        downloader.download(gf_getArchiveBaseUrl() + "archive/stock/XXXX.xml", "airport.xml", false));
    EXPECT_EQ(box_.readFile("airport.xml"), "");
}

TEST_F(DownloadTest, ALocalFileThatCannotBeOpenedIsLoggedAndNoRequestIsMade) {
    test::StalledServer stalled;
    Downloader downloader;
    // The folder "missing" does not exist, so opening the output fails. The stalled server would
    // accept a connection, and its count of zero shows that the file is opened before any request.
    EXPECT_FALSE(downloader.download(stalled.baseUrl() + "dbase.zip", "missing\\dbase.zip", true));
    EXPECT_TRUE(logHasLine("could not open output file: missing\\dbase.zip"));
    EXPECT_EQ(stalled.takeConnections(), 0);
}

// The file is served, so only the null handle can cause the failure. It is noticed before the
// local file is created, unlike a 404.
TEST_F(DownloadTest, ANullHandleFails) {
    serve("dbase.zip", "zip");
    Downloader downloader(nullptr);
    EXPECT_FALSE(downloader.download(gf_getDownloadBaseUrl() + "dbase.zip", "dbase.zip", true));
    EXPECT_FALSE(platform::exists("dbase.zip"));
}

// Servers that never finish: each transfer ends through the time-outs instead of hanging.
TEST_F(DownloadTest, UnansweredAndUnfinishedTransfersFail) {
    // A second without progress ends a transfer; the few bytes of the unfinished body must
    // not keep the average speed up for long.
    gf_setTransferLimits({1, 1000, 1});
    test::StalledServer silent;
    // Promises 100000 bytes and sends 12, so the transfer waits for a remainder that does not
    // come.
    test::CannedServer halfBody("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\npartial body");
    // This reply is complete, with a body of exactly nine bytes, yet the download must still
    // report false.
    test::CannedServer redirect("HTTP/1.1 301 Moved Permanently\r\nLocation: http://elsewhere/\r\n"
                                "Content-Length: 9\r\n\r\nmoved on\n");
    const std::string urls[] = {silent.baseUrl() + "dbase.zip", halfBody.baseUrl() + "dbase.zip",
                                redirect.baseUrl() + "dbase.zip",
                                "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/dbase.zip"};
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        Downloader downloader;
        EXPECT_FALSE(downloader.download(url, "dbase.zip", true));
    }
}

// Each limit ends the transfer it is there for, and the log says why in libcurl's words.
TEST_F(DownloadTest, EachLimitEndsItsTransferAndTheLogSaysWhy) {
    serve("present.txt", "here");
    test::UnansweredServer unanswered;
    test::CannedServer trickle("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nt", std::chrono::milliseconds(50));
    struct Case {
        const char* what;
        TransferLimits limits;
        std::string url;
        std::string reason; // in libcurl's reason
    };
    // Empty limits mean the defaults: those two cases fail through the server's answer or a
    // refused connection, not through elapsed time. In the trickle case the 2 ends the transfer
    // after about 40 bytes, far from the promised 100000.
    const Case cases[] = {
        {"an address that never answers", {1, 1, 600, 600}, unanswered.baseUrl() + "dbase.zip",
         "Timeout was reached"},
        // 20 bytes a second keep above the low-speed limit for ever; the total limit ends it.
        {"a trickle", {5, 1, 600, 2}, trickle.baseUrl() + "dbase.zip", "Operation timed out after"},
        {"a missing file", {}, gf_getDownloadBaseUrl() + "missing.txt", "The requested URL returned error: 404"},
        {"a refused connection", {}, "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/x",
         "Couldn't connect to server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the Downloader is built, so the limits hold whether they are read at
        // construction or at the download.
        gf_setTransferLimits(c.limits);
        Downloader downloader;
        EXPECT_FALSE(downloader.download(c.url, "dbase.zip", true));
        const std::string text = log();
        // The URL is part of the search because the log keeps the failures of earlier cases.
        const std::size_t line = text.find("\r\n===> transfer of " + c.url + " failed: ");
        ASSERT_NE(line, std::string::npos) << text;
        // Cuts out the one log line and looks for the reason there. The search for its end starts
        // at line + 2 to step over the leading CR LF, which would otherwise be found at once and
        // leave an empty text.
        EXPECT_NE(text.substr(line, text.find("\r\n", line + 2) - line).find(c.reason), std::string::npos) << text;
    }
}

TEST_F(DownloadTest, UnzipsTheFileEntryIntoTheTargetAsText) {
    // The folder entry comes first and must be skipped; the path inside the archive plays no part
    // in where the text lands.
    serve("dbase.zip", buildZip({{"data/", ""}, {"data/dbase.xml", "<aircrafts>\n</aircrafts>\n"}}));
    platform::createDirectory("input");
    box_.writeFile("input\\temp2.xml", "old");
    EXPECT_TRUE(gf_downloadDbase("input\\temp2.xml"));
    EXPECT_EQ(box_.readFile("input\\temp2.xml"), "<aircrafts>\r\n</aircrafts>\r\n");
    EXPECT_FALSE(platform::exists("dbase.zip"));
}

TEST_F(DownloadTest, TheLastFileEntryOfTheArchiveStays) {
    // Both files go to the same target, so the second replaces the first. The folder entry at the
    // end must not empty it again.
    serve("AIG-regcodes.zip", buildZip({{"first.xml", "first"}, {"second.xml", "second"}, {"later/", ""}}));
    platform::createDirectory("input");
    EXPECT_TRUE(gf_downloadAndUnzip("AIG-regcodes.zip", "input\\AIG-regcodes.xml"));
    EXPECT_EQ(box_.readFile("input\\AIG-regcodes.xml"), "second");
    EXPECT_FALSE(platform::exists("AIG-regcodes.zip"));
}

TEST_F(DownloadTest, FailedDownloadsAndArchivesReportFalse) {
    // What becomes of the target: its old content stays, it is deleted, or it never existed
    // because its folder is missing.
    enum class Target { kept, removed, absent };
    struct Case {
        const char* what;
        std::optional<std::string> served; // nothing: the server has no such file
        const char* target;
        const char* logLine;
        Target after;
    };
    // The old target survives a failed download and an archive without a file entry. It is lost
    // when the reply is no readable archive or an entry is damaged.
    const Case cases[] = {
        {"missing on the server", std::nullopt, "input\\temp2.xml", "===> downloading dbase.zip failed?",
         Target::kept},
        {"empty reply", "", "input\\temp2.xml", "===> unzipping dbase.zip failed?", Target::removed},
        {"no zip archive", "<html>error</html>", "input\\temp2.xml", "===> unzipping dbase.zip failed?",
         Target::removed},
        {"damaged entry", test::buildZipWithDamagedEntry({{"dbase.xml", std::string(5000, 'x')}}),
         "input\\temp2.xml", "===> unzipping dbase.zip failed?", Target::removed},
        {"folders only", buildZip({{"data/", ""}}), "input\\temp2.xml", "===> unzipping dbase.zip failed?",
         Target::kept},
        {"target not writable", buildZip({{"dbase.xml", "<a/>"}}), "missing\\temp2.xml",
         "===> unzipping dbase.zip failed?", Target::absent},
    };
    platform::createDirectory("input");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes back the archive of the previous case; otherwise the case without a served file
        // would still find one.
        downloads_.withdraw("dbase.zip");
        // Tests for presence, not for content: an empty string is still served, as an empty file.
        if (c.served) serve("dbase.zip", *c.served);
        if (c.after != Target::absent) box_.writeFile(c.target, "old");
        EXPECT_FALSE(gf_downloadDbase(c.target));
        EXPECT_TRUE(logHasLine(c.logLine)) << log();
        EXPECT_FALSE(platform::exists("dbase.zip"));
        switch (c.after) {
        case Target::kept:
            EXPECT_EQ(box_.readFile(c.target), "old");
            break;
        case Target::removed:
        case Target::absent:
            EXPECT_FALSE(platform::exists(c.target));
            break;
        }
        // Counts the whole folder, so a leftover temporary file would show up as well as a wrong
        // target.
        EXPECT_EQ(platform::listFolder("input").size(), c.after == Target::kept ? 1u : 0u);
        // Leaves the folder empty for the next case's count; the target may already be gone here.
        platform::remove(c.target);
    }
}

TEST_F(DownloadTest, AnUnreachableServerKeepsTheOldTarget) {
    // Replaces the fixture's download base for the rest of this test with a port where nothing
    // listens.
    test::ScopedEnvironment nowhere(downloadBaseVariable,
                                    "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/downloads/");
    box_.writeFile("input\\AIG-regcodes.xml", "old");
    EXPECT_FALSE(gf_downloadAndUnzip("AIG-regcodes.zip", "input\\AIG-regcodes.xml"));
    EXPECT_TRUE(logHasLine("===> downloading AIG-regcodes.zip failed?"));
    EXPECT_EQ(box_.readFile("input\\AIG-regcodes.xml"), "old");
    EXPECT_FALSE(platform::exists("AIG-regcodes.zip"));
}

} // namespace
} // namespace kiv

#include "app/self_update.hpp"

#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "core/transfer_limits.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "support/file_size_limit.hpp"
#include "support/program_sandbox.hpp"
#include "support/program_window.hpp"
#include "support/standin_server.hpp"
#include "support/zip_builder.hpp"

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::logHasLine;

// The line break put before the text ties a match to the start of a line, so the same words
// further along a line do not count. The very first line of the log has no line break before it
// and is not found.
std::size_t countLinesStartingWith(const std::string& start) {
    std::size_t count = 0;
    const std::string log = test::logText();
    for (std::size_t at = log.find("\n" + start); at != std::string::npos;
         at = log.find("\n" + start, at + 1))
        ++count;
    return count;
}

constexpr const char* appCredential = "C:\\Users\\pilot\\AppData\\Roaming\\InsideSystems\\RealTraffic.lic";
// Compared with the whole file, so the written template must end at the brace without a line
// break.
constexpr const char* templateText = "{\"License\":\"fill in your license here\",\"Name\":\"not relevant\"}";

// A program folder with its log and data folder, and the download server's folder served
// by the stand-in server.
class SelfUpdateTest : public ::testing::Test {
protected:
    void serve(const std::string& relative, std::string_view bytes) const { downloads_.serve(relative, bytes); }
    void serveInstaller(std::string_view version, std::string_view content) const {
        serve("release/setup_SKVN_P3D_d_v" + std::string(version) + ".zip",
              test::buildZip({{"setup.exe", std::string(content)}}));
    }

    // The message of the code-99 exception; nullopt when the check raised nothing.
    static std::optional<std::string> checkForNewVersion() {
        // Only the user error is turned into a value; another exception type leaves the function
        // and fails the test. The text is copied because what() points into the exception, which
        // is gone after the handler.
        try {
            gf_checkForNewVersion();
        } catch (const UserErrorException& e) {
            return std::string(e.what());
        }
        return std::nullopt;
    }

    // Worked out at the call, since the stop message quotes the full path in the folder that is
    // current at that moment.
    static std::string installerPath() {
        return platform::joinPath(platform::currentFolder(), "install_new_version.exe");
    }

    test::ProgramSandbox box_;
    // Must stay below box_: members are built in the order of declaration, and this one needs the
    // sandbox's root. It is also destroyed first, while the sandbox still exists.
    test::ServedDownloads downloads_{box_.root()};
};

TEST_F(SelfUpdateTest, ANewerVersionIsDownloadedAndStopsTheStart) {
    struct Case {
        const char* versionFile;
        const char* offered; // nullptr: not newer than 10.9.8
    };
    // The parts are compared as numbers from left to right. 10.10.0 is newer than the running
    // 10.9.8 because 10 > 9, though as text it would sort lower; 9.99.99 is older because 9 < 10
    // settles it at the first part. The forms cover a missing line end, CRLF with more text after
    // it, JSON and dashes.
    const Case cases[] = {
        {"10.9.9\n", "10.9.9"}, {"10.10.0\r\nrelease notes\n", "10.10.0"},
        {"11.0.0", "11.0.0"},   {"{\"major\":10,\"minor\":9,\"patch\":9}\n", "10.9.9"},
        {"10-9-9\n", "10.9.9"}, {"10.9.8\n", nullptr},
        {"10.8.99\n", nullptr}, {"9.99.99\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.versionFile);
        serve("release/version_P3D.json", c.versionFile);
        // The content names its version, so the comparison below tells this installer from one of
        // another version.
        if (c.offered != nullptr) serveInstaller(c.offered, std::string("installer ") + c.offered);
        // An installer left by the case before would make a version that is not newer look as if
        // it had been downloaded.
        platform::remove("install_new_version.exe");
        const std::optional<std::string> stop = checkForNewVersion();
        if (c.offered != nullptr) {
            EXPECT_EQ(stop,
                      fmt::format("New version {} available. Exit here, and run as administrator:   \"{}\"",
                                  c.offered, installerPath()));
            EXPECT_EQ(box_.readFile("install_new_version.exe"), std::string("installer ") + c.offered);
            EXPECT_TRUE(logHasLine(fmt::format("downloaded setup_SKVN_P3D_d_v{}.zip", c.offered)));
            // The archive is a working file: once unpacked it must be gone, and so must the local
            // version.json, whether or not a version was offered.
            EXPECT_FALSE(platform::exists(fmt::format("setup_SKVN_P3D_d_v{}.zip", c.offered)));
        } else {
            EXPECT_EQ(stop, std::nullopt);
            EXPECT_FALSE(platform::exists("install_new_version.exe"));
        }
        EXPECT_FALSE(platform::exists("version.json"));
    }
    // All the version files above were readable, including those that offered nothing, so this
    // line must not have come from any of them.
    EXPECT_FALSE(logHasLine("===> Program Version file not found?"));
}

// A version file that is no version (a server's page, a damaged file) is taken as 0.0.0:
// the start goes on with the running version.
TEST_F(SelfUpdateTest, AVersionFileWithoutAVersionIsLoggedAndSkipped) {
    struct Case {
        std::optional<std::string> versionFile; // nullopt: not on the server
        bool unreadable;                        // logged as a version that cannot be read
    };
    const std::string url = downloads_.downloadBaseUrl() + "release/version_P3D.json";
    // An empty file counts as not found but not as unreadable. The others fail as text, by missing
    // parts, by a number too large for 32 bits (99999999999 > 2147483647) or by a negative part.
    const Case cases[] = {
        {"", false},
        {"v10.9.9\n", true},
        {"<html><body>Not here</body></html>\n", true},
        {"{\"major\":10}\n", true},
        {"99999999999.0.0\n", true},
        {"{\"major\":-1,\"minor\":0,\"patch\":0}", true},
        {std::nullopt, false},
    };
    // Were the negative version taken, this installer would be fetched.
    serveInstaller("-1.0.0", "installer -1.0.0");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.versionFile.value_or("(missing)"));
        // Without this the case with no file would still be answered with the file of the case
        // before.
        downloads_.withdraw("release/version_P3D.json");
        if (c.versionFile) serve("release/version_P3D.json", *c.versionFile);
        // The cases share one log and add the same lines to it, so what is checked is the growth:
        // exactly one more here, and one or none for the unreadable line.
        const std::size_t before = test::countLogLines("===> Program Version file not found?");
        const std::size_t unreadableBefore =
            countLinesStartingWith("===> the version in " + url + " cannot be read, taken as 0.0.0: ");
        EXPECT_EQ(checkForNewVersion(), std::nullopt);
        EXPECT_EQ(test::countLogLines("===> Program Version file not found?"), before + 1);
        EXPECT_EQ(countLinesStartingWith("===> the version in " + url + " cannot be read, taken as 0.0.0: "),
                  unreadableBefore + (c.unreadable ? 1 : 0));
        if (!c.versionFile) {
            EXPECT_TRUE(logHasLine(fmt::format("===> downloading \"{}\" failed", url)));
        }
        EXPECT_FALSE(platform::exists("install_new_version.exe"));
    }
}

// A server that takes the connection and never answers does not hold the start.
TEST_F(SelfUpdateTest, AStalledServerEndsTheCheckThroughTheTransferLimits) {
    // Set before the check, so that its transfer already runs under these limits.
    gf_setTransferLimits({1, 1000, 1});
    test::StalledServer stalled;
    // Takes the place of the fixture's server for this test. Declared after the stalled server, it
    // is undone before that server goes.
    const test::ScopedEnvironment base(downloadBaseVariable, stalled.baseUrl() + "downloads/");
    EXPECT_EQ(checkForNewVersion(), std::nullopt);
    // One connection shows that the check did reach the server and did not try again after the
    // limit. The missing answer is then logged like a missing version file.
    EXPECT_EQ(stalled.takeConnections(), 1);
    EXPECT_TRUE(logHasLine("===> Program Version file not found?"));
}

// Each file entry is unpacked to the same install_new_version.exe, so a later one overwrites an
// earlier one. The folder entry at the end is passed over: three entries give two log lines, and
// "second" stays.
TEST_F(SelfUpdateTest, TheInstallerIsTheLastFileEntryOfItsArchive) {
    serve("release/version_P3D.json", "10.9.9\n");
    serve("release/setup_SKVN_P3D_d_v10.9.9.zip",
          test::buildZip({{"first.exe", "first"}, {"second.exe", "second"}, {"folder/", ""}}));
    EXPECT_NE(checkForNewVersion(), std::nullopt);
    EXPECT_EQ(box_.readFile("install_new_version.exe"), "second");
    EXPECT_EQ(test::countLogLines("setup_SKVN_P3D_d_v10.9.9.zip unzipped to install_new_version.exe"), 2u);
}

TEST_F(SelfUpdateTest, AFailedInstallerLeavesTheRunningVersion) {
    // A nullptr in logLine or status means that the case asks for no line of its own; the closing
    // advice to try manually is asked for in all cases.
    struct Case {
        const char* what;
        std::optional<std::string> archive; // nullopt: not on the server
        const char* logLine;
        const char* status;
    };
    const Case cases[] = {
        {"not on the server", std::nullopt, nullptr,
         "Downloading program installer file version 10.9.9 failed"},
        {"no zip archive", "<html>error</html>", "===> could not open setup_SKVN_P3D_d_v10.9.9.zip", nullptr},
        {"folders only", test::buildZip({{"setup/", ""}}), nullptr, nullptr},
        {"a damaged last entry", test::buildZipWithDamagedEntry({{"setup.exe", std::string(5000, 'x')}}),
         nullptr, nullptr},
    };
    // The offered version stays the same for all cases; only the archive changes.
    serve("release/version_P3D.json", "10.9.9\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        downloads_.withdraw("release/setup_SKVN_P3D_d_v10.9.9.zip");
        if (c.archive) serve("release/setup_SKVN_P3D_d_v10.9.9.zip", *c.archive);
        // A newer version that cannot be fetched or unpacked does not stop the start, and neither
        // a partial installer nor the archive may stay behind.
        EXPECT_EQ(checkForNewVersion(), std::nullopt);
        EXPECT_FALSE(platform::exists("install_new_version.exe"));
        EXPECT_FALSE(platform::exists("setup_SKVN_P3D_d_v10.9.9.zip"));
        if (c.logLine != nullptr) {
            EXPECT_TRUE(logHasLine(c.logLine));
        }
        if (c.status != nullptr) {
            EXPECT_TRUE(logHasLine(c.status));
        }
        EXPECT_TRUE(logHasLine(
            "The downloading/unzipping of the new version failed? Try manually via murvane website"));
    }
}

// The archive with a byte of the second entry's compressed data changed.
std::string damageSecondEntry(std::string bytes) {
    // The search starts at 4 to step over the signature of the first entry, which opens the
    // archive.
    const std::size_t second = bytes.find("PK\x03\x04", 4);
    if (second == std::string::npos) throw std::runtime_error("no second entry");
    // Reads a little-endian 16-bit number: the bytes 0A 00 give 10. The casts to unsigned char
    // keep a byte of 0x80 or more from becoming negative and filling the upper bits.
    const auto le16 = [&bytes](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    // A zip local header has 30 fixed bytes, with the name length at 26 and the extra field length
    // at 28; the data follows both. For "second.exe" (10 characters) without an extra field it
    // starts 30 + 10 + 0 = 40 bytes after the signature.
    const std::size_t data = second + 30 + le16(second + 26) + le16(second + 28);
    // XOR with a value other than zero is certain to change the byte. The length stays the same,
    // so the headers still fit and the fault shows only while unpacking.
    bytes[data + 1] = static_cast<char>(bytes[data + 1] ^ 0x5A);
    return bytes;
}

// An earlier entry was written, a later one fails: no half installer is offered.
TEST_F(SelfUpdateTest, ALaterEntryThatFailsTakesBackTheInstaller) {
    serve("release/version_P3D.json", "10.9.9\n");
    serve(
        "release/setup_SKVN_P3D_d_v10.9.9.zip",
        damageSecondEntry(test::buildZip({{"first.exe", "whole"}, {"second.exe", std::string(5000, 'y')}})));
    EXPECT_EQ(checkForNewVersion(), std::nullopt);
    // Proves that the first entry had really been written, so that the missing file below means it
    // was taken back.
    EXPECT_TRUE(logHasLine("setup_SKVN_P3D_d_v10.9.9.zip unzipped to install_new_version.exe"));
    EXPECT_NE(test::logText().find("\n===> unzipping error code : "), std::string::npos);
    EXPECT_FALSE(platform::exists("install_new_version.exe"));
    EXPECT_TRUE(
        logHasLine("The downloading/unzipping of the new version failed? Try manually via murvane website"));
}

TEST_F(SelfUpdateTest, TheFirstStartProvidesTheCredentialFile) {
    struct Case {
        const char* what;
        std::optional<std::string> app;   // the RealTraffic application's file
        std::optional<std::string> local; // already in the program folder
        std::string expected;
        std::string logLine;
    };
    // The line end \r\n in the first case shows that the file is copied byte for byte. In the last
    // case both files exist and the local one wins.
    const Case cases[] = {
        {"the app's file is copied", "{\"License\":\"k\"}\r\n", std::nullopt, "{\"License\":\"k\"}\r\n",
         fmt::format("copied your \"{}\" to here", appCredential)},
        {"the template is written", std::nullopt, std::nullopt, templateText,
         "A RealTraffic license file \"RealTraffic.lic\" created to fill in your license"},
        {"a local file stays", "{\"License\":\"k\"}", "mine", "mine", "PROGRAM_VERSION=10.9.8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::remove(appCredential);
        platform::remove("RealTraffic.lic");
        if (c.app) box_.writeFile(appCredential, *c.app);
        if (c.local) box_.writeFile("RealTraffic.lic", *c.local);
        // The case before left 10.9.8 here; an empty value stands for a program that has never
        // recorded a version.
        PROGRAM_VERSION.setCurrent("");
        gf_checkVersionUpdate();
        EXPECT_EQ(box_.readFile("RealTraffic.lic"), c.expected);
        EXPECT_TRUE(logHasLine(c.logLine));
        EXPECT_EQ(test::savedParameter("PROGRAM_VERSION"), "10.9.8");
    }
}

// A copy of the key file cut half way (here by a file size limit, as by a full disk or a
// kill) leaves no part of a key file behind, and the next start copies it again.
TEST_F(SelfUpdateTest, ACutCopyOfTheCredentialLeavesNoHalfKeyFile) {
    // Three times the limit set below, so the copy is certain to break off part way.
    const std::string key = "{\"License\":\"" + std::string(300000, 'k') + "\"}";
    box_.writeFile(appCredential, key);
    PROGRAM_VERSION.setCurrent("");
    {
        // The limit lives in this block only, so the second run below copies without it.
        const test::FileSizeLimit limit(100000);
        gf_checkVersionUpdate();
    }
    EXPECT_FALSE(platform::exists("RealTraffic.lic"));
    EXPECT_TRUE(logHasLine(fmt::format("===> copying your \"{}\" to here failed", appCredential)));
    // The version stays unrecorded after a failed copy, so the next run is again treated as a
    // first start and repeats the copy.
    EXPECT_EQ(PROGRAM_VERSION.currentValue(), "");
    for (const platform::FolderEntry& entry : platform::listFolder("."))
        EXPECT_FALSE(entry.name.ends_with(".tmp")) << entry.name;

    gf_checkVersionUpdate();
    EXPECT_EQ(box_.readFile("RealTraffic.lic"), key);
    EXPECT_EQ(test::savedParameter("PROGRAM_VERSION"), "10.9.8");
}

TEST_F(SelfUpdateTest, AVersionChangeIsRecorded) {
    struct Case {
        const char* previous;
        const char* updateLine; // nullptr: no update
    };
    // An update is a stored version lower than 10.9.8, part by part: 9.99.99 is one, 10.9.9 is
    // not. A value that cannot be read counts as 0.0.0 and is therefore an update too.
    const Case cases[] = {
        {"10.9.7", "This is a version update from 10.9.7 -> 10.9.8"},
        {"9.99.99", "This is a version update from 9.99.99 -> 10.9.8"},
        {"ten.nine", "This is a version update from 0.0.0 -> 10.9.8"}, // hand-edited
        {"10.9.8", nullptr},
        {"10.9.9", nullptr}, // a downgrade
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.previous);
        // Planted to tell the branches apart: an update deletes the old installer, any other start
        // leaves it.
        box_.writeFile("install_new_version.exe", "old installer");
        platform::remove("RealTraffic.lic");
        // Switched off again for each case, since an update turns both scans on and saves them.
        for (BoolParameter* scan : {&SCAN_LIVERIES, &SCAN_AIRPORTS})
            scan->current = false;
        PROGRAM_VERSION.setCurrent(c.previous);
        gf_checkVersionUpdate();
        EXPECT_EQ(PROGRAM_VERSION.currentValue(), "10.9.8");
        if (c.updateLine != nullptr) {
            EXPECT_TRUE(logHasLine(c.updateLine));
            EXPECT_FALSE(platform::exists("install_new_version.exe"));
            EXPECT_TRUE(SCAN_LIVERIES.current && SCAN_AIRPORTS.current);
            EXPECT_EQ(test::savedParameter("SCAN_LIVERIES"), "true");
            EXPECT_EQ(test::savedParameter("SCAN_AIRPORTS"), "true");
            // The credential template is written only when there is no update; after an update the
            // missing file stays missing.
            EXPECT_FALSE(platform::exists("RealTraffic.lic"));
        } else {
            EXPECT_TRUE(platform::exists("install_new_version.exe"));
            EXPECT_FALSE(SCAN_LIVERIES.current || SCAN_AIRPORTS.current);
            EXPECT_EQ(box_.readFile("RealTraffic.lic"), templateText);
        }
        // With 10.9.8 stored already there is no change to record, so saving is checked for the
        // other cases only.
        if (std::string_view(c.previous) != "10.9.8") {
            EXPECT_EQ(test::savedParameter("PROGRAM_VERSION"), "10.9.8");
        }
    }
    // Counted over the whole table: "ten.nine" is the one stored version that cannot be read.
    EXPECT_EQ(countLinesStartingWith("===> the version in PROGRAM_VERSION cannot be read, taken as 0.0.0: "),
              1u);
}

} // namespace
} // namespace kiv

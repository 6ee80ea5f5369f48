/*
 * Checks how the RealTraffic license key is read from a file, chosen between the app's folder and
 * the program's own, and refused. The tests write or remove those two files, call
 * lf_readRtCredentialFile or gf_loadRtCredential, and compare the key, the exception's text and
 * the log. Files and the loaded key outlast one row of a table, so the loops overwrite or remove
 * what the row before left. The last two tests also make sure that a refused key does not turn up
 * in the log.
 */
#include "traffic/realtraffic/rt_credential.hpp"

#include "core/exceptions.hpp"
#include "shared/exit_request.hpp"
#include "core/log.hpp"
#include "platform/files.hpp"
#include "support/program_window.hpp"
#include "support/sandbox.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace kiv {
namespace {

constexpr const char* appFile = "C:\\Users\\pilot\\AppData\\Roaming\\InsideSystems\\RealTraffic.lic";
constexpr const char* localFile = "RealTraffic.lic";
// The two keys share their ending, but neither contains the other, so a search of the log for one
// cannot be answered by the other.
constexpr const char* key = "c0ffee-5ecret-key";
constexpr const char* otherKey = "0ther-5ecret-key";
const std::string noLicenseText =
    "899: No RealTraffic license found, note that no license usage of SKVN_P3D has been discontinued ...";
const std::string twoLicensesText =
    "900: You have two different RT licenses? One from the RealTraffic app and one here, see the Log.txt.";

// Builds a single line, because the reader parses just the first one. The value goes in unescaped
// and so must not hold quotes or backslashes.
std::string licenseFile(std::string_view value) {
    return "{\"License\":\"" + std::string(value) + "\",\"Name\":\"x\"}\n";
}

class CredentialTest : public ::testing::Test {
protected:
    // box_ is built before this body runs and destroyed after the destructor's, so the log is
    // opened and closed while the sandbox exists.
    CredentialTest() { gf_openLogFile(); }
    ~CredentialTest() override { gf_closeLogFile(); }

    // The message of the exception gf_loadRtCredential raised; nullopt when it raised none.
    static std::optional<std::string> loadError() {
        // Other exception types pass through and fail the test, so nullopt means that the load
        // really succeeded.
        try {
            gf_loadRtCredential();
        } catch (const UserErrorException& e) {
            return std::string(e.what());
        }
        return std::nullopt;
    }

    test::Sandbox box_;
};

TEST_F(CredentialTest, TheKeyOfOneFile) {
    struct Case {
        const char* content;
        std::optional<std::string> key; // nullopt: error 901
    };
    // A missing or null License and an empty object or array give "?", while an empty text stays
    // empty. A number or a filled object is an error. Only the first line counts: text after the
    // line break is ignored, and an object spread over several lines fails because its first line
    // is just "{".
    const Case cases[] = {
        {"{\"License\":\"abc\",\"Name\":\"not relevant\"}", "abc"},
        {"{\"License\":\"abc\"}\r\nsecond line", "abc"},
        {"{\"Name\":\"x\"}", "?"},
        {"{\"License\":null}", "?"},
        {"{\"License\":{}}", "?"},
        {"{\"License\":[]}", "?"},
        {"{\"License\":\"\"}", ""},
        {"{\"License\":42}", std::nullopt},
        {"{\"License\":{\"a\":1}}", std::nullopt},
        {"[\"abc\"]", std::nullopt},
        {"{\n\"License\":\"abc\"\n}", std::nullopt}, // the object over several lines
        {"", std::nullopt},
        {"License=abc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        box_.writeFile(localFile, c.content);
        // Asks whether a key is expected, not whether it is empty: the row with "" holds a value
        // and must not throw.
        if (c.key) {
            EXPECT_EQ(lf_readRtCredentialFile(localFile), *c.key);
        } else {
            EXPECT_THROW(lf_readRtCredentialFile(localFile), UserErrorException);
        }
    }
    // A missing file gives an empty key, unlike an existing empty file, which throws.
    EXPECT_EQ(lf_readRtCredentialFile("missing.lic"), "");
}

TEST_F(CredentialTest, TheFileIsChosenAndItsKeyTaken) {
    struct Case {
        const char* what;
        std::optional<std::string> app; // nullopt: no file
        std::optional<std::string> local;
        std::optional<std::string> key; // nullopt: error 899
        const char* logLine;
    };
    // The rows below keep pointers into this string, so it has to outlive them.
    const std::string fromApp = std::string("Your RealTraffic license was taken from \"") + appFile + "\"";
    // The app's file wins when both keys agree or the local one is still the template. A template
    // or an empty key alone counts as no license.
    const Case cases[] = {
        {"only the local file", std::nullopt, licenseFile(key), key,
         "Your RealTraffic license was taken from \"RealTraffic.lic\""},
        {"only the app's file", licenseFile(key), std::nullopt, key, fromApp.c_str()},
        {"the app's key and the local template", licenseFile(key), licenseFile(rtCredentialPlaceholder), key,
         fromApp.c_str()},
        {"the same key in both", licenseFile(key), licenseFile(key), key, fromApp.c_str()},
        {"only the local template", std::nullopt, licenseFile(rtCredentialPlaceholder), std::nullopt,
         "No valid RT license in your file: \"RealTraffic.lic\", license: \"fill in your license here\""},
        {"an empty key", std::nullopt, licenseFile(""), std::nullopt,
         "No valid RT license in your file: \"RealTraffic.lic\", license: \"\""},
        {"no file", std::nullopt, std::nullopt, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The absence of a file is part of a row, so both go before the row's own are written.
        platform::remove(appFile);
        platform::remove(localFile);
        if (c.app) box_.writeFile(appFile, *c.app);
        if (c.local) box_.writeFile(localFile, *c.local);
        const std::optional<std::string> error = loadError();
        if (c.key) {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(rtCredentialValue(), *c.key);
        } else {
            EXPECT_EQ(error, noLicenseText);
            // Earlier rows have loaded a key, so this also shows that a failed load does not leave
            // the old one in place.
            EXPECT_EQ(rtCredentialValue(), "");
        }
        if (c.logLine != nullptr) {
            EXPECT_TRUE(test::logHasLine(c.logLine)) << test::logText();
        }
    }
}

// The app's file cannot be read (a folder of that name): it is still the chosen one.
TEST_F(CredentialTest, AnUnreadableAppFileIsChosenAnyway) {
    // A folder exists under the path but cannot be read as a file. The key then comes out empty,
    // which leads to error 899 and not to the valid local key.
    platform::createDirectories(appFile);
    box_.writeFile(localFile, licenseFile(key));
    EXPECT_EQ(loadError(), noLicenseText);
    EXPECT_TRUE(test::logHasLine(std::string("No valid RT license in your file: \"") + appFile +
                                 "\", license: \"\""));
}

TEST_F(CredentialTest, TwoDifferentKeysAreRefusedWithoutLoggingThem) {
    struct Case {
        const char* what;
        std::string app;
    };
    // In the second row the app's file yields "?", which differs from the local key and therefore
    // counts as a second license.
    const Case cases[] = {
        {"two keys", licenseFile(otherKey)},
        {"no License in the app's file", "{\"Name\":\"x\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        box_.writeFile(appFile, c.app);
        box_.writeFile(localFile, licenseFile(key));
        EXPECT_EQ(loadError(), twoLicensesText);
        // The message spans several lines, so it is searched for as one piece, with the line
        // breaks around it.
        const std::string log = test::logText();
        EXPECT_NE(
            log.find("\n===> Two different RT licenses found:\n\"" + std::string(appFile) +
                     "\"\n\"RealTraffic.lic\"\nDelete the one that is outdated, probably from the RT app you "
                     "are no longer using and updating?\n"),
            std::string::npos)
            << log;
        EXPECT_EQ(log.find(key), std::string::npos);
        EXPECT_EQ(log.find(otherKey), std::string::npos);
    }
}

// A file that cannot be parsed is reported by its path and the kind of problem; the key,
// which the parser's own texts would quote, reaches neither the status line nor the log.
TEST_F(CredentialTest, AMalformedFileNeverShowsItsKey) {
    struct Case {
        const char* what;
        std::string content;
        const char* problem;
    };
    // Each content carries the key, so a message quoting the input would show it. The third row
    // differs from the empty array accepted above: a filled one is an error.
    const Case cases[] = {
        {"a missing brace", std::string("{\"License\":\"") + key + "\"",
         "the first line is not a JSON object"},
        {"a stray character", std::string("{\"License\":\"") + key + "\"x}",
         "the first line is not a JSON object"},
        {"a key that is no text", std::string("{\"License\":[\"") + key + "\"]}",
         "\"License\" is not a text"},
        {"a key alone", std::string(key), "the first line is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the error of the row before, so the text read below comes from this one.
        gf_clearError();
        platform::remove(appFile);
        box_.writeFile(localFile, c.content);
        try {
            gf_loadRtCredential();
            ADD_FAILURE() << "no exception";
        } catch (...) {
            // Called inside the handler because it is passed a name and no exception; the
            // exception must still be the current one.
            gf_reportException("lf_startUpSKVN");
        }
        // The lambda limits the lock to copying the text, so the checks below run without it.
        const std::string shown = [] {
            std::lock_guard lock(mainWindow.statusMutex);
            return mainWindow.errorText;
        }();
        // Compared as a whole, so nothing of the file's content can follow "problem:".
        EXPECT_EQ(shown, std::string("901: no license found in RealTraffic.lic ") + c.problem + ", problem:");
        EXPECT_TRUE(test::logHasLine("Error " + shown));
        EXPECT_EQ(test::logText().find(key), std::string::npos) << test::logText();
        // Reporting this error must not start the program's exit.
        EXPECT_FALSE(exitInProgress.load());
    }
}

} // namespace
} // namespace kiv

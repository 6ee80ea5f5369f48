/*
 * Pins down what lf_createFolders makes below the program folder and where the data folder and the
 * parameters file lie. Each test builds its own Sandbox, prepares folders or obstacles in it, runs
 * the code and then asks the platform layer or the file system what is there. Relative names such
 * as "output" mean entries of the sandbox's program folder. The folders are made in a fixed order
 * that stops at the first failure, and the two error tests rely on that order.
 */
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "support/sandbox.hpp"

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::Sandbox;

// Parents stand before their children. "input" itself is not in the list, because it belongs to
// the installation and is not created by the code under test.
const char* const allFolders[] = {
    "output",
    "output\\info",
    "output\\errors",
    "airports",
    "airports\\learned",
    "airports\\learned\\stock",
    "airports\\learned\\simaddon",
    "airports\\learned\\thirdparty",
    "airports\\my_ORBX",
    "airports\\my_thirdparty",
    "input\\my_regcodes",
};

// A fresh installation: `docs` and `input` only.
void install(const Sandbox& box) {
    std::filesystem::create_directory(box.program() / "docs");
    // Without this folder the creation of "input\my_regcodes" fails, as a later test shows.
    std::filesystem::create_directory(box.program() / "input");
}

// Every entry below the program folder with its modification time.
std::map<std::string, std::filesystem::file_time_type> snapshot(const Sandbox& box) {
    std::map<std::string, std::filesystem::file_time_type> entries;
    // The recursive iterator does not visit its own starting folder, so the program folder is
    // entered by hand. Its time would give away an entry added or removed directly below it.
    entries["."] = std::filesystem::last_write_time(box.program());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(box.program()))
        entries[entry.path().string()] = entry.last_write_time();
    return entries;
}

TEST(ProgramFolders, FreshInstallationGetsEveryFolder) {
    Sandbox box;
    install(box);
    lf_createFolders();
    for (const char* folder : allFolders) EXPECT_TRUE(platform::isDirectory(folder)) << folder;
    EXPECT_EQ(platform::listFolder("").size(), 4u) << "airports, docs, input, output";
    EXPECT_FALSE(platform::exists("TBLO"));
}

TEST(ProgramFolders, SecondStartChangesNothing) {
    Sandbox box;
    install(box);
    lf_createFolders();
    // Written before the snapshot, so the change it makes to the time of "output\info" is already
    // in `before`.
    box.writeFile("output\\info\\report.txt", "x");
    const auto before = snapshot(box);
    lf_createFolders();
    EXPECT_EQ(snapshot(box), before);
}

TEST(ProgramFolders, WithoutInputEverythingButMyRegcodesIsMade) {
    Sandbox box;
    std::filesystem::create_directory(box.program() / "docs");
    try {
        lf_createFolders();
        // FAIL leaves the test at once, so the checks below run only after the expected exception.
        FAIL() << "no exception";
    } catch (const platform::FileSystemError& e) {
        const std::string message = e.what();
        EXPECT_TRUE(message.starts_with("create_directory: ")) << message;
        EXPECT_TRUE(message.ends_with("\"input\\my_regcodes\"")) << message;
    }
    // "input\my_regcodes" is tried last, so its failure leaves the other ten folders in place.
    for (const char* folder : allFolders) {
        if (std::string(folder) == "input\\my_regcodes") continue;
        EXPECT_TRUE(platform::isDirectory(folder)) << folder;
    }
    EXPECT_FALSE(platform::exists("input"));
}

TEST(ProgramFolders, AFileInTheWayOfAnAddonFolderIsAnError) {
    Sandbox box;
    install(box);
    box.writeFile("output\\info", "a file where a folder belongs");  // left alone: something of that name exists
    box.writeFile("airports\\my_ORBX", "a file where a folder belongs");
    try {
        lf_createFolders();
        FAIL() << "no exception";
    } catch (const platform::FileSystemError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("create_directory: ")) << e.what();
        EXPECT_TRUE(std::string(e.what()).ends_with("\"airports\\my_ORBX\"")) << e.what();
    }
    // This folder and the next are made before "airports\my_ORBX", so they exist although the call
    // ended in an exception.
    EXPECT_TRUE(platform::isDirectory("output\\errors"));
    EXPECT_TRUE(platform::isDirectory("airports\\learned\\thirdparty"));
    EXPECT_FALSE(platform::exists("airports\\my_thirdparty")) << "creation stops at the failing folder";
}

TEST(DataFolder, LiesInTheRoamingApplicationDataFolder) {
    Sandbox box;
    EXPECT_EQ(gf_appDataFolder(), "C:\\Users\\pilot\\AppData\\Roaming");
    EXPECT_EQ(lf_findDataFolder(), "C:\\Users\\pilot\\AppData\\Roaming\\SKVN_P3D");
    // Computed once for the whole run.
    EXPECT_EQ(gf_dataFolder(), lf_findDataFolder());
    EXPECT_EQ(gf_parametersFilePath(), "C:\\Users\\pilot\\AppData\\Roaming\\SKVN_P3D\\parameters.xml");
    // Equal addresses show that a reference to one kept string is returned, not a new string for
    // each call.
    EXPECT_EQ(&gf_parametersFilePath(), &gf_parametersFilePath());
}

TEST(DataFolder, WithoutAnApplicationDataFolderItIsInTheProgramFolder) {
    Sandbox box;
    // A file in place of the profiles folder leaves no room for an application data folder below
    // it.
    box.writeFile("C:\\Users", "a file where the profiles belong");
    EXPECT_EQ(gf_appDataFolder(), "");
    EXPECT_EQ(lf_findDataFolder(), "SKVN_P3D");
    // This differs from the path in the test above, so a value kept there must not reach this
    // test.
    EXPECT_EQ(gf_parametersFilePath(), "SKVN_P3D\\parameters.xml");
}

} // namespace
} // namespace kiv

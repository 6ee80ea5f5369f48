/*
 * Checks the layer that lets the program use Windows paths on a host with other rules. The path
 * functions work on the text alone; the file functions first map a path to a native one, with
 * drives as folders of the sandbox machine and relative paths below the program folder. Listings
 * and tree walks build on the same mapping and have to give names in a fixed order that ignores
 * case. Expected failures come as return values or as FileSystemError, depending on the function.
 */
#include "platform/files.hpp"
#include "platform/machine.hpp"
#include "platform/path.hpp"
#include "support/sandbox.hpp"
#include "support/unreadable_folder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv::platform {
namespace {

using test::Sandbox;

// Only the last dot splits off an extension, so b.tar.gz has the stem b.tar. A leading dot does
// not count: .cfg is all stem. The parent of C:\x keeps its backslash, because C: alone would mean
// the current folder of that drive.
TEST(WindowsPathText, TakesPathsApartAsWindowsDoes) {
    struct Case {
        const char* path;
        const char* parent;
        const char* name;
        const char* stem;
        const char* extension;
    };
    const Case cases[] = {
        {"C:\\a\\b\\c.txt", "C:\\a\\b", "c.txt", "c", ".txt"},
        {"C:\\x", "C:\\", "x", "x", ""},
        {"output\\info", "output", "info", "info", ""},
        {"Log.txt", "", "Log.txt", "Log", ".txt"},
        {"a/b.tar.gz", "a", "b.tar.gz", "b.tar", ".gz"},
        {"C:\\SimObjects\\.cfg", "C:\\SimObjects", ".cfg", ".cfg", ""},
        {"C:\\a\\\\b", "C:\\a", "b", "b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(parentPath(c.path), c.parent);
        EXPECT_EQ(fileName(c.path), c.name);
        EXPECT_EQ(fileStem(c.path), c.stem);
        EXPECT_EQ(fileExtension(c.path), c.extension);
    }
    EXPECT_EQ(joinPath("C:\\a", "b"), "C:\\a\\b");
    EXPECT_EQ(joinPath("C:\\a\\", "b"), "C:\\a\\b");
    // No separator is added after a bare drive, as C:\b would be a different place from C:b.
    EXPECT_EQ(joinPath("C:", "b"), "C:b");
    EXPECT_EQ(joinPath("", "b"), "b");
    EXPECT_TRUE(isAbsolutePath("D:\\x"));
    EXPECT_FALSE(isAbsolutePath("input\\x"));
}

TEST(FileLayer, MapsDrivesTheRootAndTheCurrentFolder) {
    Sandbox box;
    EXPECT_EQ(nativePath("C:\\Users\\pilot"), box.machine() / "drives" / "C" / "Users" / "pilot");
    EXPECT_EQ(nativePath("d:\\x"), box.machine() / "drives" / "D" / "x");
    // Z: stands for the root of the host, which gives host paths outside the other drives a
    // Windows spelling; the reverse mapping below relies on it too.
    EXPECT_EQ(nativePath("Z:\\tmp"), std::filesystem::path("/tmp"));
    EXPECT_EQ(nativePath("input\\my_regcodes"), box.program() / "input" / "my_regcodes");
    // Dot parts are resolved in the text, without a or b having to exist: b and the .. after it
    // cancel out.
    EXPECT_EQ(nativePath("a\\.\\b\\..\\c"), box.program() / "a" / "c");
    EXPECT_EQ(windowsPath(box.machine() / "drives" / "C" / "P3D"), "C:\\P3D");
    EXPECT_EQ(windowsPath("/home/u/demo"), "Z:\\home\\u\\demo");
    EXPECT_EQ(windowsPath("/"), "Z:\\");
    EXPECT_EQ(nativePath(currentFolder()), box.program());
}

TEST(FileLayer, ResolvesNamesWithoutRegardToCaseAndWithWindowsTrailingDots) {
    Sandbox box;
    box.writeFile("C:\\P3D\\SimObjects\\Airplanes\\B738\\Model\\model.cfg", "x");
    // The native path carries the spelling found on disk, whatever case the caller used.
    const auto expected = box.machine() / "drives/C/P3D/SimObjects/Airplanes/B738/Model/model.cfg";
    EXPECT_EQ(nativePath("c:\\p3d\\SIMOBJECTS\\airplanes\\b738\\model\\MODEL.CFG"), expected);
    // Windows drops dots and blanks at the end of a name, so "model." and "model " both lead to
    // the folder Model.
    EXPECT_EQ(nativePath("C:\\P3D\\SimObjects\\Airplanes\\B738\\model.\\model.cfg"), expected);
    EXPECT_EQ(nativePath("C:\\P3D\\SimObjects\\Airplanes\\B738\\model \\model.cfg "), expected);
    EXPECT_TRUE(isRegularFile("C:\\P3D\\SIMOBJECTS\\AIRPLANES\\B738\\MODEL\\MODEL.CFG"));
    // A missing tail keeps the spelling given, below the folders that exist.
    EXPECT_EQ(nativePath("c:\\p3d\\NewFolder\\x.txt"), box.machine() / "drives/C/P3D/NewFolder/x.txt");
}

TEST(FileLayer, CreatesCopiesRenamesAndRemoves) {
    Sandbox box;
    EXPECT_TRUE(createDirectory("output"));
    // False means that the folder was already there, here under another spelling. A missing parent
    // is an error instead and raises.
    EXPECT_FALSE(createDirectory("OUTPUT"));
    EXPECT_TRUE(isDirectory("Output"));
    EXPECT_THROW(createDirectory("missing\\child"), FileSystemError);

    ASSERT_TRUE(writeFile("output\\a.txt", "alpha"));
    // The last argument says whether an existing target may be overwritten; with false, the second
    // copy raises.
    copyFile("output\\a.txt", "output\\b.txt", false);
    EXPECT_THROW(copyFile("output\\a.txt", "output\\b.txt", false), FileSystemError);
    ASSERT_TRUE(writeFile("output\\a.txt", "beta"));
    // B.TXT has to hit the existing b.txt. A second file differing only in case would leave
    // "alpha" in b.txt.
    copyFile("output\\a.txt", "output\\B.TXT", true);
    EXPECT_EQ(readFile("output\\b.txt"), "beta");
    EXPECT_EQ(fileSize("output\\b.txt"), 4u);

    rename("output\\b.txt", "output\\c.txt");
    EXPECT_FALSE(exists("output\\b.txt"));
    // The result tells whether something was removed, so the second call, which finds nothing,
    // gives false and does not raise.
    EXPECT_TRUE(remove("output\\C.txt"));
    EXPECT_FALSE(remove("output\\c.txt"));
    // A path whose parent is missing as well counts as not found and raises nothing.
    EXPECT_EQ(fileType("output\\nothing\\deeper"), FileType::notFound);

    try {
        remove("output");
        FAIL() << "a folder with files in it was removed";
    } catch (const FileSystemError& e) {
        EXPECT_NE(std::string(e.what()).find("remove: "), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("\"output\""), std::string::npos);
    }
    // Counts the folder itself and a.txt; c.txt was removed above.
    EXPECT_EQ(removeAll("output"), 2u);
}

TEST(FileLayer, ReplacingWriteLeavesNoTemporaryFile) {
    Sandbox box;
    ASSERT_TRUE(writeFileReplacing("settings.xml", "old"));
    ASSERT_TRUE(writeFileReplacing("settings.xml", "new"));
    EXPECT_EQ(readFile("settings.xml"), "new");
    // A leftover temporary file would be a second entry beside settings.xml.
    EXPECT_EQ(listFolder(".").size(), 1u);
    // Unlike createDirectory, a write into a missing folder reports false and does not raise.
    EXPECT_FALSE(writeFileReplacing("missing\\settings.xml", "x"));
}

TEST(FileLayer, ReadsTheHeadOfAFileOrGivesTheWindowsErrorNumber) {
    Sandbox box;
    box.writeFile("one.txt", "\xFF\xFEx");
    std::string head;
    EXPECT_EQ(readFileHead("one.txt", 2, head), 0);
    EXPECT_EQ(head, "\xFF\xFE");
    // Windows numbers: 2 is a missing file, 3 a missing folder on the way to it, 5 access denied,
    // which is also what Windows gives for opening a folder as a file.
    EXPECT_EQ(readFileHead("none.txt", 2, head), 2);
    EXPECT_EQ(readFileHead("nofolder\\none.txt", 2, head), 3);
    createDirectory("folder");
    EXPECT_EQ(readFileHead("folder", 2, head), 5);
    EXPECT_FALSE(readFile("folder").has_value());
}

TEST(FileLayer, ListsAndWalksInNtfsOrder) {
    Sandbox box;
    // One name goes through root\C\.. and still has to end up as root\d.cfg. The names mix upper
    // and lower case to show that sorting ignores it.
    for (const char* name : {"root\\b.cfg", "root\\A.cfg", "root\\c\\x.cfg", "root\\C\\..\\d.cfg", "root\\Ab\\y.cfg",
                             "root\\airports\\z.cfg"})
        box.writeFile(name, "x");

    std::vector<std::string> names;
    for (const FolderEntry& entry : listFolder("ROOT")) names.push_back(entry.name);
    // Without regard to case, the dot sorts before the letters and b before i, hence A.cfg, Ab,
    // airports. A plain byte order would put airports after Ab and all capitals first.
    EXPECT_EQ(names, (std::vector<std::string>{"A.cfg", "Ab", "airports", "b.cfg", "c", "d.cfg"}));

    std::vector<std::string> walked;
    TreeWalk walk("root");
    FolderEntry entry;
    while (walk.next(entry)) {
        walked.push_back(entry.path + (entry.type == FileType::directory ? "\\" : ""));
        // Applies to the entry just delivered, so it has to be called before the next step. The
        // folder itself stays in the result; only z.cfg below it is left out.
        if (entry.name == "airports") walk.skipChildren();
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"root\\A.cfg", "root\\Ab\\", "root\\Ab\\y.cfg", "root\\airports\\",
                                                "root\\b.cfg", "root\\c\\", "root\\c\\x.cfg", "root\\d.cfg"}));
    EXPECT_THROW(TreeWalk("no such folder"), FileSystemError);
}

// A folder that cannot be read raises when the walk descends into it, not before (the
// entries before it are delivered) and not at all when the walk does not descend.
TEST(FileLayer, AWalkReportsAFolderItCannotReadWhenItDescends) {
    Sandbox box;
    for (const char* name : {"root\\a\\x.cfg", "root\\locked\\x.cfg", "root\\z.cfg"})
        box.writeFile(name, "x");
    test::UnreadableFolder locked(box.program() / "root" / "locked");
    // An account with full rights, such as root, can read the folder in spite of its permissions,
    // and then there is nothing to test.
    if (!locked.locked()) GTEST_SKIP() << "this machine lets the test read every folder";
    for (const bool descend : {true, false}) {
        SCOPED_TRACE(descend);
        TreeWalk walk("root");
        std::vector<std::string> walked;
        FolderEntry entry;
        try {
            while (walk.next(entry)) {
                walked.push_back(entry.path);
                if (entry.name == "locked" && !descend) walk.skipChildren();
            }
            walked.push_back("end");
        } catch (const FileSystemError& e) {
            // The error text joins the list of paths, so one comparison covers both which entries
            // came before the error and what it says.
            walked.push_back(e.what());
        }
        std::vector<std::string> expected = {"root\\a", "root\\a\\x.cfg", "root\\locked"};
        // When descending, the error comes in place of the folder's content and z.cfg is not
        // reached. When skipping, the walk goes on to z.cfg and its normal end.
        if (descend)
            expected.push_back("directory_iterator: Permission denied: \"root\\locked\"");
        else
            expected.insert(expected.end(), {"root\\z.cfg", "end"});
        EXPECT_EQ(walked, expected);
    }
}

// The walk of a tree wider and deeper than its read-ahead reaches gives the same entries in
// the same order as listing folder after folder, also where it does not descend.
TEST(FileLayer, AWideTreeIsWalkedInListingOrder) {
    Sandbox box;
    for (int group = 0; group < 3; ++group)
        for (int folder = 0; folder < 70; ++folder)
            for (const char* leaf : {"a\\f.cfg", "B\\g.cfg", "c.txt"})
                box.writeFile(fmt::format("root\\G{}\\F{:02}\\{}", group, folder, leaf), "x");
    // The same rule steers both the listing and the walk. A skipped folder is still reported
    // itself; only what lies below it is left out.
    const auto skipped = [](const FolderEntry& entry) { return entry.name == "B" || entry.name == "F13"; };
    std::vector<std::string> expected;
    // A lambda cannot refer to itself by name here, so it receives itself as an argument to
    // recurse.
    const auto listAll = [&](const auto& self, const std::string& folder) -> void {
        for (const FolderEntry& entry : listFolder(folder)) {
            expected.push_back(entry.path);
            if (entry.type == FileType::directory && !skipped(entry)) self(self, entry.path);
        }
    };
    listAll(listAll, "root");

    std::vector<std::string> walked;
    TreeWalk walk("root");
    for (FolderEntry entry; walk.next(entry);) {
        walked.push_back(entry.path);
        if (skipped(entry)) walk.skipChildren();
    }
    // The groups, their folders, and a, a\f.cfg, B and c.txt of every folder but F13.
    EXPECT_EQ(walked.size(), 3u + 3 * 70 + 3 * 69 * 4);
    // The size above is 3 + 210 + 828 = 1041 entries; this comparison adds their order.
    EXPECT_EQ(walked, expected);
}

TEST(FileLayer, ListingsTypeLinksByTheirTargetAndWalksDoNotFollowThem) {
    Sandbox box;
    box.writeFile("root\\target\\x.cfg", "x");
    const std::filesystem::path root = box.program() / "root";
    std::filesystem::create_directory_symlink("target", root / "folder link");
    // The backslash is an ordinary character in a name on the host, so this target does not exist
    // and the link is broken. The file link below uses a slash and works.
    std::filesystem::create_symlink("target\\x.cfg", root / "broken link");
    std::filesystem::create_symlink("loop", root / "loop");
    std::filesystem::create_symlink("target/x.cfg", root / "file link");

    std::vector<std::string> listed;
    for (const FolderEntry& entry : listFolder("root"))
        listed.push_back(fmt::format("{} {}", entry.name, static_cast<int>(entry.type)));
    // The number is the type of the link's target: 0 for one that is missing, 1 for a file, 2 for
    // a folder. The link to itself exists but cannot be resolved and gets 3.
    EXPECT_EQ(listed, (std::vector<std::string>{"broken link 0", "file link 1", "folder link 2", "loop 3", "target 2"}));

    std::vector<std::string> walked;
    TreeWalk walk("root");
    for (FolderEntry entry; walk.next(entry);) walked.push_back(entry.path);
    // The folder link is reported but not entered, otherwise root\folder link\x.cfg would follow
    // it. That also keeps a walk from running in circles through links.
    EXPECT_EQ(walked, (std::vector<std::string>{"root\\broken link", "root\\file link", "root\\folder link",
                                                "root\\loop", "root\\target", "root\\target\\x.cfg"}));
}

TEST(FileLayer, TheRoamingFolderLiesOnTheMachine) {
    Sandbox box;
    EXPECT_EQ(roamingAppDataFolder(), "C:\\Users\\pilot\\AppData\\Roaming");
    // The Windows path alone is not enough; the folder has to exist on the host as well.
    EXPECT_TRUE(std::filesystem::is_directory(box.machine() / "drives/C/Users/pilot/AppData/Roaming"));
}

} // namespace
} // namespace kiv::platform

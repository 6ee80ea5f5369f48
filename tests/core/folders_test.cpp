/*
 * Checks the folder helpers on real files in a sandbox: removing, counting, listing by extension
 * and emptying. The cases fix how a missing path, a subfolder and a difference in letter case are
 * treated, and which exception reports a failure.
 */
#include "core/exceptions.hpp"
#include "core/folders.hpp"
#include "core/log.hpp"
#include "platform/files.hpp"
#include "support/sandbox.hpp"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using test::Sandbox;

TEST(Folders, RemoveFile) {
    Sandbox box;
    box.writeFile("version.json", "{}");
    EXPECT_TRUE(gf_removeFile("version.json"));
    EXPECT_FALSE(platform::exists("version.json"));
    EXPECT_TRUE(gf_removeFile("version.json")) << "a missing file counts as removed";
    // Writing the file also creates its folder, and a folder with content cannot be removed as a
    // file.
    box.writeFile("full\\x", "");
    EXPECT_THROW(gf_removeFile("full"), platform::FileSystemError);
}

TEST(Folders, CountRegularFilesDirectlyInTheFolder) {
    Sandbox box;
    EXPECT_EQ(gf_countRegularFiles("output\\info"), 0u);
    box.writeFile("output\\info\\a.txt", "");
    box.writeFile("output\\info\\b.txt", "");
    box.writeFile("output\\info\\sub\\c.txt", "");
    EXPECT_EQ(gf_countRegularFiles("output\\info"), 2u);
    EXPECT_EQ(gf_countRegularFiles("OUTPUT\\INFO"), 2u);
}

TEST(Folders, ListIcaoFilesByExtension) {
    Sandbox box;
    // Only names with exactly four characters before the extension qualify, so ABC, KJFKX and the
    // bare ".XML" drop out.
    for (const char* name : {"EHAM.xml", "EDDF.XML", "LFPG.txt", "ABC.xml", "KJFKX.xml", "eggl.Xml", ".XML"})
        box.writeFile(std::string("airports\\my_ORBX\\") + name, "");
    box.writeFile("airports\\my_ORBX\\LOWW.xml\\inner.txt", "");  // a folder, not a file
    // Names keep their own case but are sorted without regard to it: by plain character codes
    // "eggl" would come after "EHAM".
    EXPECT_EQ(gf_listIcaoFiles("airports\\my_ORBX", ".XML"), (std::vector<std::string>{"EDDF", "eggl", "EHAM"}));
    EXPECT_EQ(gf_listIcaoFiles("airports\\my_ORBX", ".TXT"), (std::vector<std::string>{"LFPG"}));
    EXPECT_TRUE(gf_listIcaoFiles("airports\\my_ORBX", ".xml").empty()) << "the extension is given in upper case";
    EXPECT_THROW(gf_listIcaoFiles("airports\\missing", ".XML"), platform::FileSystemError);
}

TEST(Folders, EmptyFolderRemovesFilesAndEmptySubfolders) {
    Sandbox box;
    box.writeFile("orig_dest\\1.pln", "x");
    box.writeFile("orig_dest\\2.pln", "x");
    // Created directly, because writeFile would put a file into it.
    std::filesystem::create_directories(box.program() / "orig_dest" / "empty");
    box.writeFile("kept.txt", "x");
    gf_emptyFolder("orig_dest");
    EXPECT_TRUE(platform::listFolder("orig_dest").empty());
    EXPECT_TRUE(platform::exists("kept.txt"));

    EXPECT_NO_THROW(gf_emptyFolder("missing"));
    EXPECT_NO_THROW(gf_emptyFolder("kept.txt"));
    EXPECT_TRUE(platform::exists("kept.txt"));
}

TEST(Folders, EmptyFolderWithAFullSubfolderRaisesUserError5) {
    Sandbox box;
    box.writeFile("orig_dest\\a.pln", "x");
    // Emptying does not descend: a subfolder goes only if it is empty, so this one stops the run
    // with code 5. Files removed up to then are not restored.
    box.writeFile("orig_dest\\sub\\b.pln", "x");
    try {
        gf_emptyFolder("orig_dest");
        FAIL() << "no exception";
    } catch (const UserErrorException& e) {
        const std::string message = e.what();
        EXPECT_TRUE(message.starts_with("5: remove: ")) << message;
        EXPECT_NE(message.find("orig_dest\\sub"), std::string::npos) << message;
    }
    EXPECT_FALSE(platform::exists("orig_dest\\a.pln")) << "entries before the failing one are gone";
}

} // namespace
} // namespace kiv

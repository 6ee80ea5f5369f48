// The crash safety of replacing writes: the temporary file is on disk before it replaces
// the old file, a cut write keeps the old file, and temporary files that ended processes
// left behind are cleared away.

#include "platform/files.hpp"
#include "support/file_size_limit.hpp"
#include "support/sandbox.hpp"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

std::mutex syncedMutex;
std::vector<std::string> syncedFiles; // what each fsync of this process flushed, as the system names it

} // namespace

// Stands in front of the C library's fsync for the whole test program, to see which file
// each call flushes at the moment it is made.
extern "C" int fsync(int fd) {
    char target[4096];
    const ssize_t length = ::readlink(fmt::format("/proc/self/fd/{}", fd).c_str(), target, sizeof target);
    if (length > 0) {
        const std::lock_guard lock(syncedMutex);
        syncedFiles.emplace_back(target, static_cast<std::size_t>(length));
    }
    using Sync = int (*)(int);
    static const auto next = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    return next(fd);
}

namespace kiv::platform {
namespace {

using test::Sandbox;

std::vector<std::string> names(std::string_view folder) {
    std::vector<std::string> list;
    for (const FolderEntry& entry : listFolder(folder))
        list.push_back(entry.name);
    return list;
}

// A process id that no process has any more: a child that has ended and been reaped.
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(ReplacingWrite, TheTemporaryFileIsOnDiskBeforeItReplacesTheFile) {
    Sandbox box;
    ASSERT_TRUE(writeFileReplacing("settings.xml", "old"));
    {
        const std::lock_guard lock(syncedMutex);
        syncedFiles.clear();
    }
    ASSERT_TRUE(writeFileReplacing("settings.xml", "new"));
    EXPECT_EQ(readFile("settings.xml"), "new");
    const std::string temporaryStart = (box.program() / "settings.xml.").string();
    const std::lock_guard lock(syncedMutex);
    EXPECT_TRUE(std::ranges::any_of(syncedFiles, [&](const std::string& file) {
        return file.starts_with(temporaryStart) && file.ends_with(".tmp");
    })) << "synced: " << fmt::format("{}", fmt::join(syncedFiles, ", "));
}

TEST(ReplacingWrite, AWriteOrCopyCutHalfWayKeepsTheOldFileWhole) {
    Sandbox box;
    const std::string old(5000, 'o');
    ASSERT_TRUE(writeFileReplacing("settings.xml", old));
    ASSERT_TRUE(writeFile("large.xml", std::string(50000, 'l')));
    {
        const test::FileSizeLimit limit(20000);
        EXPECT_FALSE(writeFileReplacing("settings.xml", std::string(50000, 'n')));
        EXPECT_FALSE(copyFileReplacing("large.xml", "settings.xml"));
        EXPECT_FALSE(copyFileReplacing("large.xml", "copy.xml"));
        // The program's replacing copies (a log's rotation, a kept learned file) alike.
        EXPECT_THROW(copyFile("large.xml", "settings.xml", true), FileSystemError);
    }
    EXPECT_EQ(readFile("settings.xml"), old);
    EXPECT_EQ(names("."), (std::vector<std::string>{"large.xml", "settings.xml"}));
}

// Temporary files of ended processes go at the first replacing write into their folder;
// those of living processes (this one too) and files of other names stay.
TEST(ReplacingWrite, StaleTemporaryFilesOfEndedProcessesAreRemoved) {
    Sandbox box;
    const pid_t ended = endedProcess();
    const std::vector<std::string> kept = {
        fmt::format("parameters.xml.{}-4.tmp", ::getppid()), // a living process
        fmt::format("parameters.xml.{}-5.tmp", ::getpid()),  // this process, maybe in the middle of a write
        "notes.tmp",
        fmt::format("parameters.xml.{}-x.tmp", ended),
        fmt::format("{}-3.tmp", ended),
        fmt::format("parameters.xml.{}-3.tmp.bak", ended),
    };
    const std::vector<std::string> stale = {fmt::format("parameters.xml.{}-3.tmp", ended),
                                            fmt::format("LiveriesScanned.xml.{}-12.tmp", ended)};
    createDirectory("data");
    for (const auto* group : {&kept, &stale})
        for (const std::string& name : *group)
            ASSERT_TRUE(writeFile("data\\" + name, "left behind"));
    createDirectory(fmt::format("data\\folder.{}-1.tmp", ended));

    ASSERT_TRUE(writeFileReplacing("data\\parameters.xml", "<parameters />"));
    std::vector<std::string> expected = kept;
    expected.push_back("parameters.xml");
    expected.push_back(fmt::format("folder.{}-1.tmp", ended));
    std::ranges::sort(expected, lessIgnoringCase);
    EXPECT_EQ(names("data"), expected);
}

} // namespace
} // namespace kiv::platform

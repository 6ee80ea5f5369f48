/*
 * Works on the direct entries of a folder through the platform layer, without descending into
 * subfolders. Counting and emptying treat an absent folder as nothing to do, while the airport
 * listing passes the path straight on.
 */
#include "core/folders.hpp"

#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/strings.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"

#include <algorithm>

namespace kiv {

namespace {

constexpr std::size_t icaoFilesReserved = 512;
constexpr std::size_t icaoCodeLength = 4;

} // namespace

bool gf_removeFile(std::string_view path) {
    if (!platform::exists(path)) return true;
    return platform::remove(path);
}

std::size_t gf_countRegularFiles(std::string_view folder) {
    if (!platform::exists(folder)) return 0;
    const std::vector<platform::FolderEntry> entries = platform::listFolder(folder);
    return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const platform::FolderEntry& e) {
        return e.type == platform::FileType::regular;
    }));
}

std::vector<std::string> gf_listIcaoFiles(std::string_view folder, std::string_view upperExtension) {
    std::vector<std::string> stems;
    stems.reserve(icaoFilesReserved);
    for (const platform::FolderEntry& entry : platform::listFolder(folder)) {
        if (entry.type != platform::FileType::regular) continue;
        if (!gf_equalsUppercased(upperExtension, platform::fileExtension(entry.name))) continue;
        std::string stem = platform::fileStem(entry.name);
        // The length is compared exactly, so "EHAM.xml" gives "EHAM" and "EHAM_2.xml" is left out.
        if (stem.size() == icaoCodeLength) stems.push_back(std::move(stem));
    }
    return stems;
}

void gf_emptyFolder(std::string_view folder) {
    if (!platform::isDirectory(folder)) return;
    try {
        for (const platform::FolderEntry& entry : platform::listFolder(folder)) {
            // The listing was taken before the loop, so an entry that has vanished since then is
            // skipped and not logged as a failure.
            if (!platform::exists(entry.path)) continue;
            // A false result is logged and the loop goes on; an exception ends it, leaving the
            // later entries in place.
            if (!platform::remove(entry.path)) gf_log(entry.path + " could not be removed");
        }
    } catch (const std::exception& e) {
        throw UserErrorException(5, e.what());
    }
}

} // namespace kiv

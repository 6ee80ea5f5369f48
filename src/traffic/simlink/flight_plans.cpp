#include "traffic/simlink/flight_plans.hpp"

#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"

#include <mutex>

#include <fmt/format.h>

namespace kiv {

namespace {

std::mutex folderMutex;
std::string flightPlanFolder;

} // namespace

std::string gf_flightPlanFolder() {
    std::lock_guard lock(folderMutex);
    return flightPlanFolder;
}

bool gf_createFlightPlanFolder() {
    const std::string folder = platform::joinPath(gf_dataFolder(), "orig_dest");
    {
        std::lock_guard lock(folderMutex);
        flightPlanFolder = folder;
    }
    if (!platform::exists(gf_dataFolder())) platform::createDirectory(gf_dataFolder());
    if (!platform::exists(folder)) platform::createDirectory(folder);
    // A file of that name would take no plans.
    return platform::isDirectory(folder);
}

bool gf_removeFlightPlanFolder() {
    const std::string folder = gf_flightPlanFolder();
    if (folder.empty()) return true;
    try {
        if (platform::exists(folder)) platform::removeAll(folder);
    } catch (const std::exception& e) {
        gf_log(fmt::format("gf_removeFlightPlanFolder: {}", e.what()));
    }
    try {
        return !platform::exists(folder);
    } catch (const std::exception& e) {
        gf_log(fmt::format("gf_removeFlightPlanFolder: {}", e.what()));
        return false;
    }
}

std::string gf_flightPlanFileName(std::uint32_t objectId) { return fmt::format("{}.pln", objectId); }

} // namespace kiv

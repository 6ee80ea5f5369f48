/*
 * Writes a small flight-plan file for an AI aircraft and passes its path to the simulator. The
 * folder path is shared state behind a mutex, and gf_createFlightPlanFolder has to set it before
 * plans are written, because gf_setAiFlightPlan builds each path from it. The airport-code test
 * decides whether a flight gets a plan at all and also keeps the generated XML well formed.
 */
#include "traffic/simlink/flight_plans.hpp"

#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/text_files.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/simconnect/simconnect.hpp"
#include "aircraftdata/aircraft_identity.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_link_state.hpp"

#include <algorithm>

#include <mutex>

#include <fmt/format.h>

namespace kiv {

namespace {

// Guards flightPlanFolder. Readers get a copy, so no reference to the string leaves the lock.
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
        // The lock covers the assignment alone, not the disk work. The path is set before anything
        // is created, so the removal still knows the folder if a creation throws.
        std::lock_guard lock(folderMutex);
        flightPlanFolder = folder;
    }
    // The parent goes first, since orig_dest is made inside it.
    if (!platform::exists(gf_dataFolder())) platform::createDirectory(gf_dataFolder());
    if (!platform::exists(folder)) platform::createDirectory(folder);
    // A file of that name would take no plans.
    return platform::isDirectory(folder);
}

bool gf_removeFlightPlanFolder() {
    const std::string folder = gf_flightPlanFolder();
    // No folder was set, so there is nothing to remove and the disk is left alone.
    if (folder.empty()) return true;
    try {
        if (platform::exists(folder)) platform::removeAll(folder);
    } catch (const std::exception& e) {
        gf_log(fmt::format("gf_removeFlightPlanFolder: {}", e.what()));
    }
    // Checked apart from the removal: whether the folder still exists decides the result, even
    // after a removal that threw.
    try {
        return !platform::exists(folder);
    } catch (const std::exception& e) {
        gf_log(fmt::format("gf_removeFlightPlanFolder: {}", e.what()));
        return false;
    }
}

std::string gf_flightPlanFileName(std::uint32_t objectId) { return fmt::format("{}.pln", objectId); }

bool gf_isPlanAirportCode(std::string_view code) {
    const auto letterOrDigit = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    // Letters and digits cannot form XML markup, so the codes need no escaping. "FRA" and "EDDL"
    // pass; an empty code or "EDDL1" does not.
    return (code.size() == 3 || code.size() == 4) && std::all_of(code.begin(), code.end(), letterOrDigit);
}

bool gf_wantsFlightPlan(const AircraftIdentity& identity) {
    return gf_isPlanAirportCode(identity.origin) && gf_isPlanAirportCode(identity.destination);
}

bool gf_writeFlightPlan(std::string_view path, const AircraftIdentity& identity) {
    // Tested here as well as in gf_setAiFlightPlan, so a direct call cannot put an unchecked code
    // into the XML either.
    if (!gf_wantsFlightPlan(identity)) return false;
    const bool instrumentRules = identity.category == AircraftCategory::buzjets ||
                                 identity.category == AircraftCategory::large ||
                                 identity.category == AircraftCategory::heavy;
    const std::string text = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<SimBase.Document Type=\"AceXML\" version=\"4,3\">\"\n"
        "<FlightPlan.FlightPlan>\n"
        "<FPType>{}</FPType>\n"
        "<DepartureID>{}</DepartureID>\n"
        "<DestinationID>{}</DestinationID>\n"
        "</FlightPlan.FlightPlan>\n"
        "</SimBase.Document>",
        instrumentRules ? "IFR" : "VFR", identity.origin, identity.destination);
    return gf_writeTextFile(text, path, true);
}

std::string gf_setAiFlightPlan(std::uint32_t objectId, const AircraftIdentity& identity) {
    // A flight without a plan is a normal case and returns without a log line, unlike the failures
    // below.
    if (!gf_wantsFlightPlan(identity)) return {};
    const std::string path = platform::joinPath(gf_flightPlanFolder(), gf_flightPlanFileName(objectId));
    bool sent = false;
    if (gf_writeFlightPlan(path, identity)) {
        // The file is complete before the call, as the simulator receives just its path. The lock
        // is taken after the writing, so slow disk work does not hold up other SimConnect calls.
        const std::lock_guard lock(simConnectMutex);
        sent = !platform::FAILED(platform::SimConnect_AISetAircraftFlightPlan(simConnectHandle, objectId, path.c_str(),
                                                                              simid::reqFlightPlan));
    }
    // Success means that SimConnect took the request; an error the simulator finds later arrives
    // as an exception message on the dispatch thread.
    if (sent) return path;
    gf_logMarked(fmt::format("{} creating a flight plan failed", identity.routeText()));
    return {};
}

} // namespace kiv

#include "airfields/parking/park_airport_choice.hpp"

#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/airportfiles/learned_save.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_airport_list.hpp"
#include "airfields/parking/park_apf_loading.hpp"
#include "airfields/parking/parking_calculation.hpp"
#include "airfields/parking/parking_lists.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/parked_aircraft.hpp"
#include "airfields/parking/pt_request.hpp"
#include "airfields/parking/stand_index.hpp"
#include "airfields/parking/stand_lookup.hpp"
#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/time_of_week.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "shared/parking_controls.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace kiv {

AirportInfo currentParkAirport;
bool deferredParkStart = false;
bool softLearningAllowed = true;

namespace {

constexpr std::int32_t softLearningQuality = 45;
constexpr std::size_t softLearningStands = 20;

LatLon lastListPosition;

// The ground choice of the main loop's first check loads at once. When that choice, or its
// load, waits for an answer (the stands of two neighbouring airports being measured, the
// server asked for a file), it goes on at once on the pass that has the answer.
bool atOnceAwaited = false;

double userHeightAboveGround() { return gf_simUserAircraft().altitudeAboveGround; }

// Orders the list by distance to the user, unless a destination holds its head.
void updateListDistances(const LatLon& user) {
    const std::lock_guard lock(parkAirportMutex);
    if (parkAirports.empty()) return;
    if (user.lat == lastListPosition.lat && user.lon == lastListPosition.lon) {
        parkAirports.front().distance = gf_distanceNm(user, parkAirports.front().position);
        return;
    }
    lastListPosition = user;
    if (!DESTINATION.currentValue().empty()) return;
    for (ParkAirport& entry : parkAirports) entry.distance = gf_distanceNm(user, entry.position);
    parkAirports.sort([](const ParkAirport& a, const ParkAirport& b) { return a.distance < b.distance; });
}

std::optional<ParkAirport> firstListEntry() {
    const std::lock_guard lock(parkAirportMutex);
    if (parkAirports.empty()) return std::nullopt;
    return parkAirports.front();
}

// Loading done (or failed): calculate, or end the step, show the error and leave.
void finishStart(const std::string& error) {
    if (error.empty()) {
        lf_calculateStaticParking();
    } else {
        gf_unlockParkingControls();
        gf_showStatus(error, true);
        lf_leaveParkAirport();
    }
    gf_enableControl(DESTINATION, true);
}

void decideSoftLearning(QualityFactor qf) {
    const auto qualityReal = static_cast<std::int32_t>(static_cast<std::uint32_t>(qf & 0xFFFFFFFFu));
    if (qualityReal >= softLearningQuality && parkPositions.size() >= softLearningStands) {
        softLearningAllowed = false;
        if (LEARN_SOFT.current) {
            LEARN_SOFT.current = false;
            setCheck(LEARN_SOFT, false);
            gf_enableControl(LEARN_SOFT, false);
            parametersChanged = true;
        }
    } else {
        softLearningAllowed = true;
        gf_enableControl(LEARN_SOFT, true);
    }
}

// The user's stand at a newly loaded airport becomes its entry's reserved stand; an
// airport not at the head of the list is put there, keeping a stand it had further down.
void adoptUserStand() {
    if (!userOnGroundKnown) return;
    const std::string name = userOnGround ? gf_nearestStandName(gf_userAircraftPosition().position) : std::string();
    bool write = false;
    {
        const std::lock_guard lock(parkAirportMutex);
        if (!parkAirports.empty() && parkAirports.front().icao == currentParkAirport.code) {
            if (!name.empty() && name != parkAirports.front().stand) {
                parkAirports.front().stand = name;
                write = true;
            }
        } else {
            const auto listed = std::find_if(parkAirports.begin(), parkAirports.end(), [](const ParkAirport& entry) {
                return entry.icao == currentParkAirport.code;
            });
            if (listed != parkAirports.end()) {
                parkAirports.splice(parkAirports.begin(), parkAirports, listed);
                if (!name.empty()) parkAirports.front().stand = name;
            } else {
                parkAirports.push_front({currentParkAirport.code, name, currentParkAirport.position(), 0});
            }
            write = true;
        }
    }
    if (write) gf_writeParkAirportEntry();
}

void takeReservedStand() {
    std::string listedStand;
    {
        const std::lock_guard lock(parkAirportMutex);
        if (!parkAirports.empty() && parkAirports.front().icao == currentParkAirport.code)
            listedStand = parkAirports.front().stand;
    }
    const bool found = !listedStand.empty() && gf_findStandByName(listedStand) != nullptr;
    {
        const std::lock_guard lock(parkAirportMutex);
        reservedStand = found ? listedStand : std::string();
    }
    if (!listedStand.empty()) {
        mainWindow.reservedStandFound = found;
        gf_requestRedraw(statisticsBand);
    }
}

void showApfLoaded(bool loaded) {
    mainWindow.apfLoaded = loaded;
    {
        const std::lock_guard lock(mainWindow.textMutex);
        mainWindow.apfAirportName = apfInfo.airport_name;
    }
    gf_requestRedraw(statisticsBand);
}

void endParkedFile(const std::string& error) {
    showApfLoaded(error.empty());
    standUpdateCount = 0;
}

// The park airport's file once it has been read: taken over, then what the load decides.
std::optional<std::string> finishParkedFile() {
    QualityFactor qf = noQualityFactor;
    std::optional<std::string> error = gf_takeApfReading(apfInfo, qf);
    if (!error) return error;
    if (error->empty()) {
        decideSoftLearning(qf);
        adoptUserStand();
        parkPositions.shrink_to_fit();
        gf_publishStands();
        takeReservedStand();
    }
    endParkedFile(*error);
    return error;
}

// An exception of the check is logged under its name and passed on to the main loop.
template <class Step>
void logAndPassOn(Step step) {
    try {
        step();
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "gf_checkForParkAirportUpdates", e.what()));
        throw;
    }
}

// Loading the file `path` started: it ends now (an error) or on the pass that takes the
// file over. The parking step holds the parking controls from here to the end of its placing.
void startLoading(const std::string& path) {
    gf_lockParkingControls();
    if (const std::optional<std::string> error = lf_readParkedFile(path)) finishStart(*error);
}

// The deferred load: once the file's whereabouts are known (the server may still be asked
// about it), the status line is cleared and the file loaded; true then. Until then the step
// goes on waiting, its controls locked: for a later check, or at once for the first check's
// choice.
bool loadDeferred(bool immediate) {
    const std::optional<std::string> path = gf_findApf(currentParkAirport.code);
    if (!path) {
        atOnceAwaited = immediate;
        return false;
    }
    gf_clearStatus();
    deferredParkStart = false;
    startLoading(*path);
    return true;
}

void checkForUpdates(bool immediate) {
    // The load of a chosen airport belongs to the check that started it.
    if (gf_readingApf()) return;
    // The end of placing: the step has nothing left to wait for or to place.
    if (parkingRunning && !gf_parkingStepUnderWay()) {
        gf_unlockParkingControls();
        gf_clearStatus();
        gf_endOfPlacing();
    }
    // While the load waits for the server, the airport may still go out of sight.
    if (deferredParkStart && loadDeferred(immediate)) return;
    const LatLon user = gf_userAircraftPosition().position;
    if (!gf_isPositionSet(user)) return;
    updateListDistances(user);
    if (!currentParkAirport.code.empty())
        lf_checkParkAirportInSight(user);
    else
        lf_chooseParkAirport(user, immediate);
}

// An answer that the park-airport choice or its load waits for is still being worked out.
bool answerAwaited() { return gf_stockProbeRunning() || gf_neighbourComparisonRunning(); }

} // namespace

void gf_checkForParkAirportUpdates(bool immediate) {
    // A first check's choice that waits for its answer stays at once, also at a 16-s check.
    logAndPassOn([immediate] { checkForUpdates(std::exchange(atOnceAwaited, false) || immediate); });
}

bool gf_parkingStepUnderWay() {
    return deferredParkStart || gf_readingApf() || gf_parkedTrafficRequestWaiting() || !parkCandidates.empty();
}

void gf_takeParkAirportAnswers() {
    if (atOnceAwaited && !answerAwaited()) gf_checkForParkAirportUpdates(true);
    logAndPassOn([] {
        if (const std::optional<std::string> error = finishParkedFile()) finishStart(*error);
    });
}

bool gf_parkAirportStandsComing() { return atOnceAwaited || gf_readingApf(); }

void lf_chooseParkAirport(const LatLon& userPosition, bool immediate) {
    if (userOnGround) {
        const ClosestAirport closest = gf_findClosestAirport(userPosition);
        // While two neighbours' stands are measured, or the server is asked for the file,
        // the check or pass that has the answer decides.
        if (!closest.answered) {
            atOnceAwaited = immediate;
            return;
        }
        const std::optional<AirportInfo>& airport = closest.airport;
        if (!airport) {
            gf_showStatus("User aircraft on the ground, no airport in sight", true);
            return;
        }
        // A transfer of the airport's file that failed while the neighbours were measured is
        // this choice's answer from the server; the next choice asks again.
        const std::optional<bool> available = gf_isApfAvailable(airport->code, closest.stockTransferFailed);
        if (!available) {
            atOnceAwaited = immediate;
            return;
        }
        if (!*available) {
            gf_showStatus(fmt::format("User aircraft on the ground at {}, no airport file found", airport->code), true);
            return;
        }
        gf_log(fmt::format("User aircraft on the ground at {}", airport->code));
        lf_setParkAirport(airport->code);
        lf_startParkAirport(immediate);
        return;
    }
    gf_enableControl(DESTINATION, true);
    const std::optional<ParkAirport> first = firstListEntry();
    if (!first) return;
    const double distance = gf_distanceNm(userPosition, first->position);
    if (distance <= AIRPORT_RANGE.current && userHeightAboveGround() <= AIRPORT_HEIGHT.current &&
        lf_setParkAirport(first->icao)) {
        gf_showStatus(fmt::format("{} in sight at {:.1F} nm", first->icao, distance), true);
        lf_startParkAirport(false);
    }
}

void lf_checkParkAirportInSight(const LatLon& userPosition) {
    if (userOnGround) return;
    const double d0 = gf_distanceNm(userPosition, currentParkAirport.position());
    if (d0 <= AIRPORT_RANGE.current && userHeightAboveGround() <= AIRPORT_HEIGHT.current) {
        const std::optional<ParkAirport> first = firstListEntry();
        if (!first || first->icao == currentParkAirport.code || first->distance > AIRPORT_RANGE.current ||
            d0 < first->distance)
            return;
        gf_log(fmt::format("\n{} {} is in sight ({:.1F} nm), parked aircraft at {} will be removed first",
                           gf_logClockText(), first->icao, first->distance, currentParkAirport.displayName()));
    } else {
        gf_log(fmt::format("\n{} {} is out of sight ({:.1F} nm), parked aircraft will be removed", gf_logClockText(),
                           currentParkAirport.displayName(), d0));
    }
    gf_resetParkedAircraft();
}

bool lf_setParkAirport(const std::string& icao) {
    const std::optional<AirportInfo> airport = gf_findAirport(icao);
    if (!airport) return false;
    currentParkAirport = *airport;
    gf_setParkAirport(airport->code, airport->position(), airport->alt);
    gf_log(fmt::format("The park airport is {}", airport->displayName()));
    return true;
}

void lf_beginParkingCalculation() {
    gf_lockParkingControls();
    trafficReader.collectSeen.exchange(true);
}

void lf_startParkAirport(bool immediate) {
    // The file is looked for now: when the server has to be asked, its answer is in by the
    // time the load needs it.
    const std::optional<std::string> path = gf_findApf(currentParkAirport.code);
    if (immediate && path) {
        deferredParkStart = false;
        startLoading(*path);
        return;
    }
    // The load waits, the parking step running: for the next check, or, at once, for the
    // pass that has the server's answer.
    deferredParkStart = true;
    lf_beginParkingCalculation();
    atOnceAwaited = immediate;
}

std::optional<std::string> lf_readParkedFile(const std::string& path) {
    parkPositions.clear();
    gf_publishStands();
    const std::string& icao = currentParkAirport.code;
    std::optional<std::string> error;
    if (path.empty()) {
        error = fmt::format("{} {} not found", "lf_readParkedFile", icao);
    } else if (path.find("unknown") != std::string::npos) {
        error = fmt::format("{} {} has publisher:{}, {}", "lf_readParkedFile", icao, "unknown", path);
    } else {
        apfInfo = ApfInfo{};
        error = gf_startReadingApf(path);
    }
    if (error) endParkedFile(*error);
    return error;
}

void lf_leaveParkAirport() {
    // A load that waits for the server's answer on the file ends with its airport.
    deferredParkStart = false;
    atOnceAwaited = false;
    gf_stopStockProbe();
    gf_stopReadingApf();
    gf_stopNeighbourComparison();
    if (gf_learnedFileNeedsSaving()) {
        lf_saveLearnedAirportFile();
        standUpdateCount = 0;
    }
    apfHandmade = false;
    parkingActive.exchange(false);
    rtTrafficWeek = 0;
    gf_enableControl(flushStaticButton, false);
    gf_enableControl(parking_percentage, false);
    currentParkAirport = AirportInfo{};
    gf_setParkAirport("", {}, 0);
    {
        const std::lock_guard lock(trafficReader.boxMutex);
        trafficReader.parkElevation.reset();
    }
    if (mainWindow.updateCount.exchange(0) != 0) gf_requestRedraw(statisticsBand);
    staticRemovals.clear();
    parkCandidates.clear();
    parkPositions.clear();
    gf_publishStands();
    showApfLoaded(false);
    {
        const std::lock_guard lock(mainWindow.textMutex);
        mainWindow.apfPublisher.clear();
    }
    mainWindow.handmadeMark = false;
    gf_requestRedraw(statisticsBand);
}

void gf_resetParkedAircraft() {
    gf_dropParkedTrafficRequest();
    parkCandidates.clear();
    gf_removeParkedAircraftOnLeaving();
    lf_leaveParkAirport();
    // A learned file's live limit ends with its airport; the user's own one (no limit
    // included) holds again.
    const std::int32_t userMaxLive = configuredMaxLive.load();
    if (MAX_LIVE.current != userMaxLive) {
        MAX_LIVE.current = userMaxLive;
        showIntValue(MAX_LIVE);
        gf_applyMaxLive();
    }
}

bool gf_checkParkAirportsFile(bool adoptStand, std::string& message) {
    if (!lf_readMyParkAirports()) return false;
    std::string listedStand;
    std::string oldStand;
    {
        const std::lock_guard lock(parkAirportMutex);
        if (!parkAirports.empty() && parkAirports.front().icao == currentParkAirport.code)
            listedStand = parkAirports.front().stand;
        oldStand = reservedStand;
    }
    std::string userStand;
    {
        const std::lock_guard lock(mainWindow.textMutex);
        userStand = mainWindow.userStand;
    }
    if (adoptStand && userOnGroundKnown && !parkingRunning && !currentParkAirport.code.empty() &&
        userStand.empty() && !listedStand.empty() && listedStand != oldStand) {
        message = fmt::format("reserved stand changed from \"{}\" to \"{}\"", oldStand, listedStand);
        if (ParkPosition* old = oldStand.empty() ? nullptr : gf_findStandByName(oldStand)) old->reserved = false;
        {
            const std::lock_guard lock(parkAirportMutex);
            reservedStand = listedStand;
        }
        gf_clearReservedStand();
        if (ParkPosition* stand = gf_findStandByName(listedStand)) stand->reserved = true;
        gf_requestRedraw(statisticsBand);
    }
    if (message.empty()) message = "park airports and stands are okay";
    return true;
}

void gf_putParkAirportFirst(const std::string& icao, const LatLon& position) {
    {
        const std::lock_guard lock(parkAirportMutex);
        const auto listed = std::find_if(parkAirports.begin(), parkAirports.end(),
                                         [&icao](const ParkAirport& entry) { return entry.icao == icao; });
        if (listed != parkAirports.end()) {
            parkAirports.splice(parkAirports.begin(), parkAirports, listed);
            return;
        }
        parkAirports.push_front({icao, "", position, 0});
    }
    gf_writeParkAirportEntry();
}

void gf_resetParkAirportChoice() {
    gf_stopReadingApfAndWait();
    gf_stopNeighbourComparisonAndWait();
    lastListPosition = {};
    deferredParkStart = false;
    atOnceAwaited = false;
    softLearningAllowed = false; // the next airport's load decides again
    currentParkAirport = AirportInfo{};
    const std::lock_guard lock(parkAirportMutex);
    parkAirports.clear();
}

} // namespace kiv

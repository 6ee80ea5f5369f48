/*
 * Receives the simulator's replies about the user aircraft on the SimConnect thread and turns them
 * into state the rest of the program can read. lf_onUserReply passes each reply to its handler;
 * the position block, its hand-over flag and the half span sit behind userMutex, while the ground
 * flags and the clock are atomics. On the main loop gf_handleUserStand takes a new block once,
 * shows the nearest stand and, on request, writes it to the park-airport list. The title reply has
 * to come before the model reply if the model is to be deduced from the title.
 */
#include "traffic/simlink/user_aircraft.hpp"

#include "aircraftdata/aircraft_category.hpp"
#include "aircraftdata/dbase.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_airport_list.hpp"
#include "core/exceptions.hpp"
#include "shared/exit_request.hpp"
#include "core/geodesy.hpp"
#include "core/log.hpp"
#include "core/strings.hpp"
#include "platform/simconnect/simconnect.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/simlink/sim_ids.hpp"
#include "traffic/simlink/sim_link_state.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <cstring>
#include <mutex>
#include <utility>

#include <fmt/format.h>

namespace kiv {

using namespace platform;

std::atomic<bool> userOnGround{false};
std::atomic<bool> userOnGroundKnown{false};
std::atomic<std::int64_t> simEpochSeconds{0};

namespace {

constexpr std::size_t maxTitleBytes = 48;
constexpr double maxUserJump_nm = 10;

// The last user block with its hand-over flag, and the half span: read by other threads.
std::mutex userMutex;
UserAircraftBlock simUserAircraft;
// Starts true so that the all-zero block from before the first reply is not taken for a new one.
bool userBlockHandedOver = true; // the main loop has seen the last block
std::optional<double> userHalfSpan;

// Requests made before the next main-loop pass merge into one update.
std::atomic<bool> userStandUpdateRequested{false};

// SimConnect thread only.
LatLon previousUserPosition;
// Kept as cut to maxTitleBytes; handleUserModel reads it too.
std::string lastUserTitle;
// Main loop only.
std::string lastUserStand;

LatLon positionOf(const UserAircraftBlock& block) { return {block.latitude, block.longitude}; }

// Seconds since 1970 of the simulator's UTC date (day 1 is 1 January) and time of day.
std::int64_t epochSeconds(std::int64_t year, std::int64_t dayOfYear, std::int64_t timeOfDay) {
    // Days from 1970-01-01 to 1 January of the year, by the Gregorian leap-year rule.
    const auto leapsBefore = [](std::int64_t y) { return y / 4 - y / 100 + y / 400; };
    // The leap day of the year itself is already in dayOfYear, so only years before it are
    // counted. For 1 January 1973: 365 * 3 = 1095, plus leapsBefore(1972) - leapsBefore(1969) =
    // 478 - 477 = 1, gives 1096 days.
    const std::int64_t days = 365 * (year - 1970) + leapsBefore(year - 1) - leapsBefore(1969);
    return (days + dayOfYear - 1) * 86400 + timeOfDay;
}

void onUserBlock(const SIMCONNECT_RECV_SIMOBJECT_DATA& message, const std::byte* data, std::size_t size) {
    UserAircraftBlock block;
    // A short reply is dropped whole, so a partly filled block is never stored; bytes beyond the
    // block are ignored.
    if (size < sizeof block) return;
    // Copied rather than cast, because the reply bytes need not be aligned for doubles.
    std::memcpy(&block, data, sizeof block);
    if (block.altitude < 0) block.altitude = 0;
    gf_storeSimUserAircraft(block);
    const LatLon position = positionOf(block);
    // Needs an earlier position to measure from. A step of exactly 10 nm still passes; anything
    // longer between two blocks asks for a restart.
    if (gf_isPositionSet(previousUserPosition) && gf_distanceNm(previousUserPosition, position) > maxUserJump_nm) {
        gf_log("Teleport");
        gf_requestExit(ExitCode::restart, 30);
    }
    // Updated after a jump as well, so the next block is measured from the new place and does not
    // count as a second jump.
    previousUserPosition = position;
    // Without rtProfessional the clock keeps the value it had.
    if (rtProfessional) simEpochSeconds = epochSeconds(block.utcYear, block.utcDayOfYear, block.utcTimeOfDay);
    userObjectId = message.dwObjectID;
}

void onSecondTick(const std::byte* data, std::size_t size) {
    std::int64_t onGround = 0;
    if (size < sizeof onGround) return;
    std::memcpy(&onGround, data, sizeof onGround);
    // Before a position is stored the ground value is ignored, and userOnGroundKnown stays as it
    // was.
    if (gf_isPositionSet(positionOf(gf_simUserAircraft()))) {
        // The value goes in before the known flag, so a thread that sees the flag set also finds a
        // value from a reply.
        userOnGround = onGround != 0;
        userOnGroundKnown = true;
    }
    // The tick is passed on even while no position is known; only a reply that is too short loses
    // it.
    secondTickPending = true;
}

void lf_onUserTitle(const std::byte* data, std::size_t size) {
    // The reply's size bounds the search for the terminator, so a text that fills the whole block
    // is read without running past it.
    const std::string_view text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    if (text.empty()) {
        gf_log("! title of your ac is empty?");
        return;
    }
    const std::string title(gf_cutUtf8(text, maxTitleBytes));
    // Compared after the cut: titles that differ only beyond the limit count as the same and cause
    // no redraw or log line.
    if (title == lastUserTitle) return;
    {
        const std::lock_guard lock(mainWindow.textMutex);
        mainWindow.userTitle = title;
    }
    gf_requestRedraw(infoBand);
    lastUserTitle = title;
    gf_logIndented("SimConnect: User aircraft title: " + title);
}

// The model code's half span, or the largest when the code is too long or its span unknown:
// for the A319 to A321 of one maker the title tells the model.
void handleUserModel(std::string model) {
    if (model.empty())
        throw UserErrorException(71, "atc_model= in [General] section of your aircraft.cfg is empty or missing");
    gf_logIndented(fmt::format("model raw: {} ", model));
    std::string line = "SimConnect: User aircraft model: " + model;
    // These take the half span of the E190 and count as known, which skips both the lookup and the
    // message about an unknown span.
    if (model.find("camerapod") != std::string::npos || model.find("Crew Vessel") != std::string::npos) {
        mainWindow.userAcKnown = true;
        gf_requestRedraw(infoBand);
        gf_setUserHalfSpan(gf_halfWingspan("E190"));
        return;
    }
    // Only codes of up to four characters are looked up: "A320" is, a five-character code gets the
    // largest span at once.
    double span = model.size() < 5 ? gf_halfWingspan(model) : maxHalfWingspan;
    bool known = span != maxHalfWingspan;
    if (!known && lastUserTitle.size() >= 13) {
        for (const char* deduced : {"A319", "A320", "A321"}) {
            // Nine characters of prefix and four of model make the 13 compared, so whatever
            // follows in the title does not matter.
            if (lastUserTitle.compare(0, 13, fmt::format("Aerosoft {}", deduced)) != 0) continue;
            // Replaces the raw code, so that the category logged at the end is also that of the
            // deduced model.
            model = deduced;
            line = "SimConnect: User aircraft model deduced from title: " + model;
            span = gf_halfWingspan(model);
            known = span != 0;
            if (!known) span = maxHalfWingspan;
            break;
        }
    }
    gf_setUserHalfSpan(span);
    mainWindow.userAcKnown = known;
    gf_requestRedraw(infoBand);
    if (known) {
        // The span is held in nm and 1 nm is 1852 m: 0.0097 nm is logged as 18.0 meter.
        line += fmt::format(", half wing span: {:.1F} meter", span * 1852);
    } else {
        gf_showStatus("User aircraft wing span unknown, max is taken instead, please report in my Forum!", true);
    }
    line += fmt::format(", category: {}", gf_categoryName(gf_modelCategory(model)));
    gf_logIndented(line);
}

void lf_onUserModel(const std::byte* data, std::size_t size) {
    // At most 32 bytes are read, fewer when the reply is shorter or a terminator comes first.
    const std::string model(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 32)));
    try {
        handleUserModel(model);
    } catch (const UserErrorException&) {
        // An error meant for the user keeps its own number and text; every other failure below
        // becomes error 73.
        throw;
    } catch (...) {
        throw UserErrorException(73, "It looks like you have not selected an aircraft as user vehicle");
    }
}

// The stand the user aircraft stands at becomes the reserved stand of the park airport's
// entry in the park-airport list, and the list file follows. The file is written outside
// the park-airport lock, which the window's painting takes.
void lf_updateUserStand() {
    const UserAircraftBlock block = gf_simUserAircraft();
    // Nothing is reserved before the ground state is known or while the aircraft moves faster than
    // 2 kt.
    if (!userOnGroundKnown || block.groundSpeed > 2.0) return;
    const std::string stand = gf_nearestStandName(positionOf(block));
    if (stand.empty()) return;
    {
        const std::lock_guard lock(parkAirportMutex);
        // Only the front entry can take the stand, and only if it is the current park airport. The
        // emptiness test must precede front(). An unchanged stand returns here, which also spares
        // writing the file.
        if (parkAirportIcao.empty() || parkAirports.empty() || parkAirports.front().icao != parkAirportIcao ||
            parkAirports.front().stand == stand)
            return;
        parkAirports.front().stand = stand;
    }
    gf_writeParkAirportEntry();
}

} // namespace

// The replies about the user aircraft (requests 106 to 109).
void lf_onUserReply(const SIMCONNECT_RECV_SIMOBJECT_DATA& message, const std::byte* block, std::size_t size) {
    switch (message.dwRequestID) {
    case simid::reqUserTitle: lf_onUserTitle(block, size); break;
    case simid::reqUserModel: lf_onUserModel(block, size); break;
    case simid::reqSecondTick: onSecondTick(block, size); break;
    case simid::reqUserBlock: onUserBlock(message, block, size); break;
    default: break;
    }
}

UserAircraftBlock gf_simUserAircraft() {
    // Copying under the lock keeps a reader from getting a block that is half old and half new.
    const std::lock_guard lock(userMutex);
    return simUserAircraft;
}

void gf_storeSimUserAircraft(const UserAircraftBlock& block) {
    const std::lock_guard lock(userMutex);
    simUserAircraft = block;
    // Changed under the same lock as the block. If a second block arrives before the main loop
    // looks, it replaces the first and only the newer one is handled.
    userBlockHandedOver = false;
}

std::optional<double> gf_userHalfSpan() {
    const std::lock_guard lock(userMutex);
    return userHalfSpan;
}

void gf_setUserHalfSpan(std::optional<double> halfSpan_nm) {
    const std::lock_guard lock(userMutex);
    userHalfSpan = halfSpan_nm;
}

void gf_requestUserStandUpdate() { userStandUpdateRequested = true; }

void gf_handleUserStand() {
    std::optional<UserAircraftBlock> block;
    {
        const std::lock_guard lock(userMutex);
        // Tests and marks the block as seen in one step. Only the copy is made under the lock; the
        // stand search runs after it, so storing the next block need not wait for the search.
        if (!std::exchange(userBlockHandedOver, true)) block = simUserAircraft;
    }
    if (block) {
        const std::string stand = gf_nearestStandName(positionOf(*block));
        if (stand != lastUserStand) {
            {
                const std::lock_guard lock(mainWindow.textMutex);
                mainWindow.userStand = stand;
            }
            gf_requestRedraw(infoBand);
        }
        lastUserStand = stand;
    }
    // The request is cleared before the work, so one that arrives during the update is kept for
    // the next pass.
    if (userStandUpdateRequested.exchange(false)) lf_updateUserStand();
}

void gf_updateUserStandAfterLink() {
    // The update is made right here, so a request still pending would only repeat it.
    userStandUpdateRequested = false;
    lf_updateUserStand();
}

// The last three variables cleared here belong to single threads and have no lock, so neither the
// SimConnect handlers nor gf_handleUserStand may run at the same time.
void gf_resetUserAircraft() {
    {
        const std::lock_guard lock(userMutex);
        simUserAircraft = {};
        userBlockHandedOver = true;
        userHalfSpan.reset();
    }
    userOnGroundKnown = false;
    userStandUpdateRequested = false;
    previousUserPosition = {};
    lastUserTitle.clear();
    lastUserStand.clear();
}

} // namespace kiv

/*
 * Creates, extends and searches the options of a stand, and looks up registrations and stand
 * names. addParkPosOption and updateOption both turn a DaySlot into a one-bit set through
 * gf_halfHourBit, which refuses a half-hour outside the day, and both trim callsigns the same way
 * so that later comparisons agree. An option with seq 0 counts as unnumbered: the searches by seq,
 * callsign or neighbouring half-hour pass over it. The shared list parkPositions is defined here,
 * and gf_standName reads it.
 */
#include "airfields/parking/park_position.hpp"

#include "aircraftdata/regcode_table.hpp"
#include "core/log.hpp"

#include <stdexcept>

#include <fmt/format.h>

namespace kiv {

std::vector<ParkPosition> parkPositions;

namespace {

constexpr std::size_t adjacentReserved = 8;

// At most one underscore goes: "AB1_" gives "AB1", "AB1__" gives "AB1_". The empty test must come
// first, since back() on an empty string is undefined.
std::string withoutTrailingUnderscore(const std::string& callsign) {
    if (!callsign.empty() && callsign.back() == '_') return callsign.substr(0, callsign.size() - 1);
    return callsign;
}

} // namespace

ParkPosition::ParkPosition(std::string name, std::vector<ParkPosOption> options, double lat, double lon,
                           double heading, double radius_m, bool cargo, bool ramp, bool heli)
    : options(std::move(options)), name(std::move(name)), lat(lat), lon(lon), heading(heading),
      radius(radius_m * nmPerMetre), cargo(cargo), ramp(ramp), heli(heli) {
    adjacentIds.reserve(adjacentReserved);
}

// Matching by overlap is not transitive: the sets {10} and {11} both match {10, 11} but not each
// other, so code that merges options this way can depend on their order.
bool isSameOption(const ParkPosOption& a, const ParkPosOption& b) {
    return a.day == b.day && a.real == b.real && a.registration == b.registration && a.airline == b.airline &&
           a.type == b.type && (a.halfHours & b.halfHours).any();
}

HalfHourSet gf_halfHourBit(std::uint32_t halfHour) {
    if (halfHour >= static_cast<std::uint32_t>(slotsPerDay)) throw std::out_of_range("invalid bitset position");
    HalfHourSet set;
    set.set(halfHour);
    return set;
}

bool testRange(const ParkPosOption& option, std::int32_t start, std::int32_t offset) {
    if (start >= slotsPerDay || start < 0) {
        gf_logMarked(fmt::format("exception {} in testRange, start: {}, offset: {}", "invalid bitset position",
                                 start, offset));
        return false;
    }
    // The window stops at midnight instead of wrapping: start 3 with offset 5 gives low 0 and
    // tests 3, 2, 1, 0. A caller that also wants the evening before tests it itself, as
    // coveredByOption does.
    const std::int32_t low = std::max(start - offset, 0);
    for (std::int32_t slot = start; slot >= low; --slot)
        if (option.halfHours.test(static_cast<std::size_t>(slot))) return true;
    return false;
}

bool matchesOption::operator()(const ParkPosOption& option) const {
    if (option.seq == 0 || option.real != 1) return false;
    if (option.callsign == callsign || option.coupledCallsign == callsign) return true;
    return option.sameAirlineAndType(identity);
}

bool gf_airlineAndTypeOfRegistration(const std::string& registration, std::string& airline, std::string& type) {
    if (registration.empty()) return false;
    const std::optional<RegcodeRecord> record = gf_findRegcodeRecord(registration);
    if (!record) return false;
    // A known registration overwrites both outputs, even with empty fields. On false they are
    // untouched, and addParkPosOption then takes the identity's values.
    airline = record->operatorAirline.empty() ? record->airline : record->operatorAirline;
    type = record->model;
    return true;
}

std::int32_t addParkPosOption(std::vector<ParkPosOption>& options, const FlightInfo& identity, std::int32_t real,
                              DaySlot slot, const std::string& callsign, const std::string& registration) {
    ParkPosOption option;
    option.callsign = withoutTrailingUnderscore(callsign);
    // This throws for a half-hour outside the day before anything is appended, so the list stays
    // as it was.
    option.halfHours = gf_halfHourBit(daySlotSlot(slot));
    option.seq = 1;
    // The new number follows the last numbered option, found from the back: 1, 2, 0 gives 3, and a
    // list without numbers gives 1.
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
        if (it->seq != 0) {
            option.seq = it->seq + 1;
            break;
        }
    }
    if (!gf_airlineAndTypeOfRegistration(registration, option.airline, option.type)) {
        option.airline = identity.airline;
        option.type = identity.type;
    }
    option.registration = registration;
    option.day = static_cast<std::int32_t>(daySlotDay(slot));
    option.locked = 0;
    option.real = real;
    options.push_back(std::move(option));
    return options.back().seq;
}

bool updateOption(std::vector<ParkPosOption>& options, DaySlot slot, std::int32_t wantedSeq,
                  const std::string& callsign) {
    try {
        const std::string trimmed = withoutTrailingUnderscore(callsign);
        for (ParkPosOption& option : options) {
            if (option.seq == 0 || option.seq != wantedSeq) continue;
            // The bit is made before the option changes, so a half-hour that throws leaves the
            // option as it was and ends in false.
            option.halfHours |= gf_halfHourBit(daySlotSlot(slot));
            if (!trimmed.empty()) {
                // The first callsign fills the empty field and a different one becomes the coupled
                // callsign. A third replaces the second: "AB1", "AB2", "AB3" leaves "AB1" coupled
                // with "AB3".
                if (option.callsign.empty())
                    option.callsign = trimmed;
                else if (trimmed != option.callsign && trimmed != option.coupledCallsign)
                    option.coupledCallsign = trimmed;
            }
            return true;
        }
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("Update Option exception {} {}", gf_daySlotText(slot), e.what()));
    }
    return false;
}

std::vector<ParkPosOption>::iterator gf_findOptionNearSlot(std::vector<ParkPosOption>& options, std::int32_t day,
                                                           std::int32_t halfHour, const std::string& registration) {
    const HalfHourSet here = gf_halfHourBit(static_cast<std::uint32_t>(halfHour));
    // The neighbours wrap within the day, 0 to 47 and 47 to 0, because -1 or 48 would make
    // gf_halfHourBit throw.
    const HalfHourSet before = gf_halfHourBit(static_cast<std::uint32_t>(halfHour == 0 ? slotsPerDay - 1 : halfHour - 1));
    const HalfHourSet after = gf_halfHourBit(static_cast<std::uint32_t>(halfHour == slotsPerDay - 1 ? 0 : halfHour + 1));
    const HalfHourSet wanted = here | before | after;
    for (auto it = options.begin(); it != options.end(); ++it) {
        if (it->seq == 0 || it->real != 1 || it->day != day || it->registration != registration) continue;
        if ((it->halfHours & wanted).any()) return it;
    }
    return options.end();
}

std::string gf_standName(std::int32_t standId) {
    if (standId == 0) return "sid==0?";
    for (const ParkPosition& stand : parkPositions)
        if (stand.standId == standId) return stand.name;
    return "unknown";
}

} // namespace kiv

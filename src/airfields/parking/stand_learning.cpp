/*
 * Records the half-hours at which aircraft are seen on a stand, in the stand's options. Real and
 * soft sightings take the same path: find the option of that day, registration and kind, add one
 * if it is missing, otherwise set the half-hour and, if asked, fill a short gap since a marked
 * earlier sighting. The marks lie with the stand, keyed by hexid, in separate maps for real and
 * soft. softLearnSlots spaces soft learning out per hexid, and the coupled-callsign search reads
 * the learned options back.
 */
#include "airfields/parking/stand_learning.hpp"

#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/stand_lookup.hpp"
#include "core/log.hpp"
#include "shared/main_window.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kiv {

std::vector<SoftLearnSlot> softLearnSlots;

namespace {

constexpr std::int32_t maxGap = 5;

std::string withoutTrailingUnderscore(const std::string& callsign) {
    return callsign.ends_with('_') ? callsign.substr(0, callsign.size() - 1) : callsign;
}

// Day 7 is followed by day 1, with the same half-hour.
DaySlot nextDay(DaySlot d) { return makeDaySlot(daySlotDay(d) % 7 + 1, daySlotSlot(d)); }

// The callsign plays no part in the match, so a registration flying under another callsign that
// day still meets its existing option. Entries with seq 0 are skipped.
std::vector<ParkPosOption>::iterator findOption(ParkPosition& stand, std::uint32_t day, const std::string& registration,
                                                std::int32_t real) {
    return std::find_if(stand.options.begin(), stand.options.end(), [&](const ParkPosOption& option) {
        return option.seq != 0 && option.day == static_cast<std::int32_t>(day) && option.registration == registration &&
               option.real == real;
    });
}

// Marks the half-hours first..last of `day` in the stand's option of that day, kind and
// registration, earliest first; nothing when the stand has no such option.
void markSlots(ParkPosition& stand, std::uint32_t day, std::int32_t first, std::int32_t last,
               const std::string& registration, std::int32_t real, const std::string& callsign) {
    const auto option = findOption(stand, day, registration, real);
    if (option == stand.options.end()) return;
    // Stops at the first half-hour that updateOption refuses, leaving the later ones unmarked.
    for (std::int32_t slot = first; slot <= last; ++slot)
        if (!updateOption(stand.options, makeDaySlot(day, static_cast<std::uint32_t>(slot)), option->seq, callsign))
            return;
}

// Fills the half-hours since the last sighting `mark` up to d: true when d lies at most
// five half-hours after it (across midnight too). Each day's half-hours go into the
// option of that day, kind and registration.
bool fillGap(ParkPosition& stand, const LearningMark& mark, DaySlot d, std::int32_t real, const std::string& callsign) {
    const auto markSlot = static_cast<std::int32_t>(daySlotSlot(mark.slot));
    const auto slot = static_cast<std::int32_t>(daySlotSlot(d));
    const std::uint32_t markDay = daySlotDay(mark.slot);
    // A mark at slot 10 and a sighting at slot 14 fill 11 to 14; a sighting at slot 16 is six away
    // and fills nothing.
    if (markDay == daySlotDay(d) && slot > markSlot && slot - markSlot <= maxGap) {
        markSlots(stand, markDay, markSlot + 1, slot, mark.registration, real, callsign);
        return true;
    }
    // The same limit across midnight: with 48 slots, a mark at 46 and a sighting at 2 lie four
    // apart, so 47 goes to the old day's option and 0 to 2 to the new day's.
    if (daySlotDay(nextDay(mark.slot)) == daySlotDay(d) && slot + slotsPerDay - markSlot <= maxGap) {
        markSlots(stand, markDay, markSlot + 1, slotsPerDay - 1, mark.registration, real, callsign);
        markSlots(stand, daySlotDay(d), 0, slot, mark.registration, real, callsign);
        return true;
    }
    return false;
}

// True means that something new was stored. Without a registration and a callsign nothing is
// learned, a condition learnSoft does not make.
bool learnReal(std::int32_t standId, const AircraftIdentity& aircraft, bool gapFilling, DaySlot d, bool leaving) {
    if (parkPositions.empty() || aircraft.registration.empty() || aircraft.callsign.empty()) return false;
    ParkPosition* stand = gf_findStandById(standId);
    if (!stand) return false;
    const auto option = findOption(*stand, daySlotDay(d), aircraft.registration, 1);
    if (option == stand->options.end()) {
        addParkPosOption(stand->options, aircraft, 1, d, aircraft.callsign, aircraft.registration);
        // try_emplace leaves an existing mark alone, so an earlier sighting, perhaps from the day
        // before, stays the start of the next gap.
        stand->lastRealLearning.try_emplace(aircraft.hexid, LearningMark{d, aircraft.registration});
        gf_countStandUpdate();
        return true;
    }
    const std::size_t slot = daySlotSlot(d);
    if (option->halfHours.test(slot)) {
        // The half-hour is already known, so nothing is stored, but a leaving aircraft gives up
        // its mark: a later visit must not be joined to this one.
        if (leaving) stand->lastRealLearning.erase(aircraft.hexid);
        return false;
    }
    // A locked option keeps its half-hours as they are; this must come before the bit is set.
    if (option->locked) return false;
    option->halfHours.set(slot);
    if (gapFilling) {
        const auto mark = stand->lastRealLearning.find(aircraft.hexid);
        if (mark != stand->lastRealLearning.end()) {
            if (mark->second.slot != d)
                fillGap(*stand, mark->second, d, 1, withoutTrailingUnderscore(aircraft.callsign));
            // The mark is used up even when the gap was too long to fill. A new one is set when an
            // option is next added for this aircraft.
            stand->lastRealLearning.erase(mark);
        }
    }
    gf_countStandUpdate();
    return true;
}

bool learnSoft(std::int32_t standId, const AircraftIdentity& aircraft, bool gapFilling, DaySlot d) {
    if (parkPositions.empty()) return false;
    ParkPosition* stand = gf_findStandById(standId);
    if (!stand) return false;
    const auto option = findOption(*stand, daySlotDay(d), aircraft.registration, 0);
    if (option == stand->options.end()) {
        addParkPosOption(stand->options, aircraft, 0, d, aircraft.callsign, aircraft.registration);
        stand->lastSoftLearning.try_emplace(aircraft.hexid, LearningMark{d, aircraft.registration});
        gf_countStandUpdate();
        return true;
    }
    const std::size_t slot = daySlotSlot(d);
    if (option->halfHours.test(slot) || option->locked) return false;
    option->halfHours.set(slot);
    if (gapFilling) {
        // Either starts a mark at this sighting or returns the present one; unlike a real
        // sighting, a soft one keeps its mark for the next gap.
        const auto [mark, added] =
            stand->lastSoftLearning.try_emplace(aircraft.hexid, LearningMark{d, aircraft.registration});
        // The mark moves up to d when the gap was filled; after a longer gap it stays where it
        // was.
        if (!added && mark->second.slot != d &&
            fillGap(*stand, mark->second, d, 0, withoutTrailingUnderscore(aircraft.callsign)))
            mark->second.slot = d;
    }
    gf_countStandUpdate();
    return true;
}

// Turns a standard exception into a log line and false, so to the caller a failure looks the same
// as nothing learned.
template <typename Learn>
bool learnLogged(const char* name, DaySlot d, Learn learn) {
    try {
        return learn();
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: hh_now: {}, {}", name, daySlotSlot(d), e.what()));
        return false;
    }
}

} // namespace

void gf_countStandUpdate() {
    const unsigned count = ++standUpdateCount;
    // exchange returns the count held before, so a redraw is requested when the number really
    // changed.
    if (mainWindow.updateCount.exchange(count) != count) gf_requestRedraw(statisticsBand);
}

bool lf_addRealParkPosOption(std::int32_t standId, const AircraftIdentity& aircraft, bool gapFilling, DaySlot d,
                             bool leaving) {
    return learnLogged("lf_addRealParkPosOption", d,
                       [&] { return learnReal(standId, aircraft, gapFilling, d, leaving); });
}

bool lf_addSoftParkPosOption(std::int32_t standId, const AircraftIdentity& aircraft, bool gapFilling, DaySlot d) {
    return learnLogged("lf_addSoftParkPosOption", d, [&] { return learnSoft(standId, aircraft, gapFilling, d); });
}

// Tells whether a soft sighting is due and, if so, notes its half-hour, so asking has an effect.
// An unknown hexid is due at once, and force skips the spacing.
bool gf_checkSoftLearnSlot(DaySlot d, std::uint32_t hexid, bool force) {
    const auto slot = static_cast<std::int32_t>(daySlotSlot(d));
    for (SoftLearnSlot& entry : softLearnSlots) {
        if (entry.hexid != hexid) continue;
        // Distance around the clock, the day not being kept: from slot 47 to slot 1 it is 2, too
        // soon, and to slot 2 it is 3, which is due.
        if (!force && (slot - entry.slot + slotsPerDay) % slotsPerDay <= 2) return false;
        entry.slot = slot;
        return true;
    }
    softLearnSlots.push_back({hexid, slot});
    return true;
}

// Notes the half-hour without the spacing test, keeping one entry per hexid.
void gf_setSoftLearnSlot(std::uint32_t hexid, DaySlot d) {
    const auto slot = static_cast<std::int32_t>(daySlotSlot(d));
    for (SoftLearnSlot& entry : softLearnSlots)
        if (entry.hexid == hexid) {
            entry.slot = slot;
            return;
        }
    softLearnSlots.push_back({hexid, slot});
}

void gf_forgetSoftLearnSlot(std::uint32_t hexid) {
    std::erase_if(softLearnSlots, [hexid](const SoftLearnSlot& entry) { return entry.hexid == hexid; });
}

void lf_searchForCoupledCsAroundThisTime(DaySlot now, AircraftIdentity& aircraft) {
    // Half-hours to either side: 7 hours for heavy aircraft, 5 for the others.
    const std::int32_t window = aircraft.category == AircraftCategory::heavy ? 14 : 10;
    const auto slot = static_cast<std::int32_t>(daySlotSlot(now));
    HalfHourSet mask;
    // Cut off at the day's ends rather than wrapped, because the options compared belong to one
    // day: slot 5 with window 10 covers 0 to 15.
    for (std::int32_t s = std::max(slot - window, 0); s <= std::min(slot + window, slotsPerDay - 1); ++s) mask.set(s);
    const std::string callsign = withoutTrailingUnderscore(aircraft.callsign);
    for (const ParkPosition& stand : parkPositions)
        for (const ParkPosOption& option : stand.options) {
            // The option must share the airline and a half-hour of the window, and the aircraft's
            // callsign may be either one of the coupled pair.
            if (option.seq == 0 || option.day != static_cast<std::int32_t>(daySlotDay(now)) ||
                (option.halfHours & mask).none() || option.airline != aircraft.airline ||
                option.coupledCallsign.empty() ||
                (option.callsign != callsign && option.coupledCallsign != callsign))
                continue;
            // The first match wins, and the pair is copied in the option's order whichever half
            // matched; without a match the aircraft stays unchanged.
            aircraft.secondCallsign = option.callsign;
            aircraft.spare = option.coupledCallsign;
            return;
        }
}

} // namespace kiv

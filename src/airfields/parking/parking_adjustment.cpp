/*
 * Brings the parked aircraft in line with the wanted number and with newer observations, removing
 * as few standing aircraft as it can. lf_adjustParking resets the shared lists, collects the live
 * stayers and requests parked traffic; the reply continues in lf_completeAdjustment, which
 * compares the statics with the PT candidates and then, unless RT_PARKTRAFFIC_ONLY is set, with
 * the learned options. Each review sorts a static into keptStatics or staticRemovals and drops the
 * candidate it makes needless. What is left in parkCandidates are the aircraft still to be placed.
 * The order matters: candidates come before reviews, reviews before trimming, and
 * lf_executeRemovals last.
 */
#include "airfields/parking/parking_adjustment.hpp"

#include "aircraftdata/dbase.hpp"
#include "airfields/parking/park_airport_choice.hpp"
#include "airfields/parking/parked_aircraft.hpp"
#include "airfields/parking/parking_calculation.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/seen_live_traffic.hpp"
#include "airfields/parking/stand_lookup.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/strings.hpp"
#include "shared/parking_controls.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/aircraft_removal.hpp"
#include "airfields/parking/pt_request.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kiv {

namespace {

// Two empty strings do not match, otherwise all aircraft without a registration or callsign would
// count as the same one.
bool present(const std::string& a, const std::string& b) { return !a.empty() && !b.empty() && a == b; }

// The candidate's observation is younger than the static's.
bool laterThanStatic(const ParkCandidate& candidate, const StaticAircraft& parked, DaySlot now) {
    // Offset and age both grow with time since the observation. On a tie the static counts as the
    // later one and keeps its place, which spares a needless exchange.
    return candidate.offset < gf_observationAge(now, parked.daySlot);
}

void removeStatic(StaticAircraft& parked) {
    // The changed state makes lf_reviewStatic skip this static, so it is not queued a second time.
    // lf_executeRemovals puts the state back before the real removal.
    parked.lifeState = LifeState::removing;
    staticRemovals.push_back({parked.identity.callsign, parked.standId});
}

void keep(const StaticAircraft& parked) {
    // The static's second callsign is that of its option, and its spare field holds the coupled
    // callsign. They are stored under those meanings here, and lf_markLeavingKeptStatics reads
    // them.
    keptStatics.push_back({parked.identity.callsign, parked.identity.secondCallsign, parked.identity.spare,
                           parked.identity.registration, parked.identity.airline, parked.identity.type,
                           parked.daySlot, parked.standId, false});
}

// Exactly one of the two survives: a younger candidate stays in the list and the static is queued
// for removal, otherwise the static is kept and the candidate erased. The erase invalidates
// iterators into parkCandidates, so callers must return straight afterwards.
void replaceOrKeepStatic(StaticAircraft& parked, std::vector<ParkCandidate>::iterator candidate, DaySlot now) {
    if (laterThanStatic(*candidate, parked, now)) {
        staticRemovals.push_back({parked.identity.callsign, parked.standId});
        return;
    }
    keep(parked);
    parkCandidates.erase(candidate);
}

bool namesStatic(const std::string& callsign, const StaticAircraft& parked) {
    return !callsign.empty() && gf_equalsWithAsterisk(callsign, parked.identity.callsign);
}

// The search sets aside the option a static was made from, since its flight stands already;
// for that static the option still counts. An option the search excluded for any other
// reason (its airframe or flight is placed, parked or live elsewhere) counts for none.
bool activeFor(const ParkPosOption& option, const std::string& optionCallsign) {
    return option.inCalculation() ||
           (option.seq != 0 && option.excludedForItsStatic && present(option.callsign, optionCallsign));
}

// The static's stand has an active option of its airline and type within the fit window.
bool coveredByOption(const StaticAircraft& parked, DaySlot now) {
    const ParkPosition* stand = gf_findStandById(parked.standId);
    if (!stand) return false;
    // Capped at 47 so that today's and yesterday's parts together never span more than one day.
    // Even at half-hour 0 the evening part then starts at 0 - 47 + 48 = 1.
    const std::int32_t window = std::min(std::max(realFit, softFit), 47);
    const auto slot = static_cast<std::int32_t>(daySlotSlot(now));
    const auto today = static_cast<std::int32_t>(daySlotDay(now));
    const std::int32_t yesterday = today == 1 ? 7 : today - 1;
    for (const ParkPosOption& option : stand->options) {
        if (!activeFor(option, parked.identity.secondCallsign) || !option.sameAirlineAndType(parked.identity))
            continue;
        if (option.day == today && testRange(option, slot, window)) return true;
        // Covers the part of the window before midnight, which testRange cuts off. At half-hour 2
        // with window 5, today's options are tested for 2 to 0 and yesterday's for 45 to 47.
        if (option.day == yesterday && slot - window < 0)
            for (std::int32_t s = slot - window + slotsPerDay; s < slotsPerDay; ++s)
                if (option.halfHours.test(static_cast<std::size_t>(s))) return true;
    }
    return false;
}

void sortByOffset(bool largestFirst) {
    // Ascending order puts the oldest observation at the back, where trimSurplus takes candidates
    // off; descending order leaves the youngest at the back. Candidates with equal offsets come in
    // no fixed order.
    std::sort(parkCandidates.begin(), parkCandidates.end(), [largestFirst](const ParkCandidate& a, const ParkCandidate& b) {
        return largestFirst ? a.offset > b.offset : a.offset < b.offset;
    });
}

void takeLeavingKeptStatics() {
    for (const KeptStatic& kept : keptStatics) {
        if (!kept.leaving) continue;
        // The static comes back as a candidate for the same stand with both its callsigns, while
        // the standing one is queued for removal. One entry replaces another, so the total that
        // trimSurplus works out stays the same.
        parkCandidates.push_back({0, 1, kept.standId, 0, kept.airline, kept.type, kept.optionCallsign,
                                  kept.coupledCallsign, kept.registration, false});
        staticRemovals.push_back({kept.callsign, kept.standId});
    }
    std::erase_if(keptStatics, [](const KeptStatic& kept) { return kept.leaving; });
}

void trimSurplus(std::int64_t wanted) {
    // Candidates go first since they cost no removal, then kept statics, then live stayers. With 4
    // candidates, 5 kept statics, 3 stayers and 5 wanted, the surplus of 7 takes all 4 candidates
    // and 3 statics. Each list must be sorted with its oldest entry at the back before this runs.
    std::int64_t surplus = std::ssize(parkCandidates) + std::ssize(keptStatics) + std::ssize(liveStayers) - wanted;
    for (; surplus > 0; --surplus) {
        if (!parkCandidates.empty()) {
            parkCandidates.pop_back();
        } else if (!keptStatics.empty()) {
            staticRemovals.push_back({keptStatics.back().callsign, keptStatics.back().standId});
            keptStatics.pop_back();
        } else if (!liveStayers.empty() && !INITIAL_LOAD_ONLY.current) {
            const std::int32_t standId = liveStayers.back().standId;
            liveStayers.pop_back();
            for (LiveAircraft& live : liveAcList)
                if (live.standId == standId) {
                    gf_removeAc(live);
                    break;
                }
        } else {
            // Nothing more may be taken: the lists are empty, or only live stayers remain and
            // INITIAL_LOAD_ONLY protects them.
            break;
        }
    }
}

void markStandsOf(auto& list) {
    for (const auto& entry : list)
        if (ParkPosition* stand = gf_findStandById(entry.standId)) markTaken(*stand);
}

void prepare() {
    staticRemovals.clear();
    keptStatics.clear();
    liveStayers.clear();
    parkCandidates.clear();
    for (ParkPosition& stand : parkPositions) {
        // Only the flags of a single calculation are reset. The occupied flag describes a live
        // aircraft really standing there and is left alone.
        stand.taken = stand.reserved = stand.blocked = false;
        std::int32_t seq = 0;
        for (ParkPosOption& option : stand.options) {
            // Numbers run afresh from 1 in list order, so a seq remembered from before may now
            // belong to another option.
            option.seq = ++seq;
            option.excluded = option.excludedForItsStatic = false;
        }
    }
    // Must follow the loop, which would otherwise wipe the reservations again.
    lf_reserveUserStands();
}

void adjustFromOptions(DaySlot now, std::int64_t wanted) {
    // At this point keptStatics holds only what the PT comparison kept. Those stands are marked
    // before the search for further candidates.
    markStandsOf(keptStatics);
    const std::int64_t held = std::ssize(liveStayers) + std::ssize(keptStatics);
    // Options are searched only for the shortfall: with 12 wanted, 4 candidates and 5 held, 9 is
    // too few and the search runs.
    if (wanted > std::ssize(parkCandidates) + held) lf_searchRealThenSoft(now, wanted, held);
    // Runs after the search, because each static is weighed against the candidates found, and it
    // adds to keptStatics. The sort has to wait until then; it puts the youngest observation first
    // so that trimming from the back drops the oldest.
    for (StaticAircraft& parked : staticAcList) lf_reviewStatic(now, parked);
    std::stable_sort(keptStatics.begin(), keptStatics.end(), [now](const KeptStatic& a, const KeptStatic& b) {
        return gf_observationAge(now, a.observed) < gf_observationAge(now, b.observed);
    });
    lf_markLeavingKeptStatics(now);
    takeLeavingKeptStatics();
    sortByOffset(false);
    trimSurplus(wanted);
    sortByOffset(true);
    gf_showStatus(fmt::format("Parking adjustments: {} to be removed, {} to be added\n", staticRemovals.size(),
                              parkCandidates.size()),
                  true);
    lf_executeRemovals();
}

} // namespace

// A static made from an option yields only to a younger candidate of another flight, while a
// static from PT must be confirmed by a candidate on its own stand to remain.
void lf_reviewStaticAgainstPt(bool removeOptionStatics, StaticAircraft& parked) {
    if (parked.lifeState != LifeState::inSim) return;
    const DaySlot now = gf_nowDaySlot();
    if (parked.fromOption == 1) {
        // lf_adjustParking has already queued these statics for removal.
        if (removeOptionStatics) return;
        const auto candidate = std::find_if(parkCandidates.begin(), parkCandidates.end(), [&](const ParkCandidate& c) {
            return c.standId == parked.standId || namesStatic(c.callsign, parked);
        });
        if (candidate == parkCandidates.end()) return;
        const bool sameFlight = namesStatic(candidate->callsign, parked) && parked.identity.airline == candidate->airline &&
                                parked.identity.type == candidate->type;
        // If the candidate is the same flight or not younger, the static stays for now and the
        // candidate is dropped. Such a static is not put into keptStatics here; lf_reviewStatic
        // does that when the options are used.
        if (laterThanStatic(*candidate, parked, now) && !sameFlight)
            removeStatic(parked);
        else
            parkCandidates.erase(candidate);
        return;
    }
    // The same airframe has been seen in live traffic, so its parked copy has to go, whatever the
    // candidates say.
    if (seenLiveHexids.contains(static_cast<std::uint32_t>(parked.ptHexid))) {
        removeStatic(parked);
        return;
    }
    const auto candidate = std::find_if(parkCandidates.begin(), parkCandidates.end(), [&](const ParkCandidate& c) {
        return namesStatic(c.callsign, parked) || namesStatic(c.coupledCallsign, parked) ||
               present(c.registration, parked.identity.registration);
    });
    // If PT now has the aircraft on another stand, the static goes but the candidate remains, so
    // the aircraft can be placed there.
    if (candidate == parkCandidates.end() || candidate->standId != parked.standId) {
        removeStatic(parked);
        return;
    }
    keep(parked);
    parkCandidates.erase(candidate);
}

// Judges a static made from an option in four steps, the first that applies deciding: its flight
// is seen live, a candidate wants its stand, a candidate on an adjacent stand would overlap it, or
// an option still covers it. Statics already marked as removing are skipped.
void lf_reviewStatic(DaySlot now, StaticAircraft& parked) {
    if (parked.fromOption != 1 || parked.lifeState != LifeState::inSim) return;
    const std::string& optionCallsign = parked.identity.secondCallsign;
    const std::string& coupled = parked.identity.spare;
    if ((!optionCallsign.empty() && seenLiveCallsigns.contains(optionCallsign)) ||
        (!coupled.empty() && seenLiveCallsigns.contains(coupled))) {
        staticRemovals.push_back({parked.identity.callsign, parked.standId});
        return;
    }
    const auto onStand = std::find_if(parkCandidates.begin(), parkCandidates.end(),
                                      [&](const ParkCandidate& c) { return c.standId == parked.standId; });
    if (onStand != parkCandidates.end()) {
        // The same flight, airline and type keep the static whatever the ages, since replacing it
        // would only put the same aircraft back.
        if (parked.identity.airline == onStand->airline && parked.identity.type == onStand->type &&
            (namesStatic(onStand->callsign, parked) || namesStatic(onStand->coupledCallsign, parked))) {
            keep(parked);
            parkCandidates.erase(onStand);
        } else {
            replaceOrKeepStatic(parked, onStand, now);
        }
        return;
    }
    if (const ParkPosition* stand = gf_findStandById(parked.standId))
        for (auto c = parkCandidates.begin(); c != parkCandidates.end(); ++c) {
            if (std::find(stand->adjacentIds.begin(), stand->adjacentIds.end(), c->standId) == stand->adjacentIds.end())
                continue;
            const ParkPosition* other = gf_findStandById(c->standId);
            // Adjacent stands conflict only when the two aircraft would really overlap: with half
            // wingspans of 0.012 and 0.010 NM, a distance of 0.020 is too close and 0.025 is not.
            if (other && gf_distanceNm(stand->position(), other->position()) <
                             gf_halfWingspan(parked.identity.type) + gf_halfWingspan(c->type)) {
                replaceOrKeepStatic(parked, c, now);
                // The call above may have erased c, so the loop cannot go on from it.
                return;
            }
        }
    if (coveredByOption(parked, now))
        keep(parked);
    else
        staticRemovals.push_back({parked.identity.callsign, parked.standId});
}

void lf_markLeavingKeptStatics(DaySlot now) {
    const auto today = static_cast<std::int32_t>(daySlotDay(now));
    const std::uint32_t slot = daySlotSlot(now);
    for (KeptStatic& kept : keptStatics) {
        // Only a static that still carries its option's callsign and has a coupled flight to turn
        // into can be leaving.
        if (kept.coupledCallsign.empty() || kept.callsign.find(kept.optionCallsign) == std::string::npos) continue;
        const ParkPosition* stand = gf_findStandById(kept.standId);
        if (!stand) continue;
        const std::string own = kept.callsign.ends_with('*') ? kept.callsign.substr(0, kept.callsign.size() - 1) : kept.callsign;
        for (const ParkPosOption& option : stand->options) {
            if (!activeFor(option, kept.optionCallsign) || option.day != today || option.callsign != own ||
                option.airline != kept.airline || option.type != kept.type)
                continue;
            if (slot + 1 < slotsPerDay) {
                // The option ends now if the next half-hour is not set. At half-hour 20, an option
                // holding 18 to 20 marks the static as leaving, while one holding 18 to 21 does
                // not.
                kept.leaving = !option.halfHours.test(slot + 1);
            } else {
                // At half-hour 47 the stay can only go on in an option of the next day, day 7
                // being followed by 1. Callsigns are not compared there, so any active option of
                // the same airline and type at half-hour 0 means the aircraft stays.
                const std::int32_t next = today % 7 + 1;
                kept.leaving = std::none_of(stand->options.begin(), stand->options.end(), [&](const ParkPosOption& o) {
                    return activeFor(o, kept.optionCallsign) && o.day == next && o.airline == kept.airline &&
                           o.type == kept.type && o.halfHours.test(0);
                });
            }
            // The first matching option decides.
            break;
        }
    }
}

void lf_executeRemovals() {
    while (!staticRemovals.empty()) {
        // Copied and popped before the search, so an entry whose static is no longer found is
        // simply dropped and the loop still ends.
        const StaticRemoval removal = staticRemovals.back();
        staticRemovals.pop_back();
        for (StaticAircraft& parked : staticAcList)
            if (parked.standId == removal.standId &&
                (parked.lifeState == LifeState::inSim || parked.lifeState == LifeState::removing)) {
                // The review marked it removing; the removal itself is asked for here.
                if (parked.lifeState == LifeState::removing) parked.lifeState = LifeState::inSim;
                gf_removeAc(parked);
                break;
            }
    }
    // Candidates are still waiting to be placed, so the controls stay locked beyond the removals.
    if (!parkCandidates.empty()) gf_lockParkingControls();
}

void lf_adjustParking(bool removeOptionStatics) {
    const DaySlot now = lf_logTimeOfWeek();
    lf_refreshSeenLiveTraffic();
    gf_lockParkingControls();
    mainWindow.searchMarker = false;
    gf_requestRedraw(statisticsBand);
    prepare();
    // Queued only after prepare, which empties staticRemovals.
    if (removeOptionStatics)
        for (StaticAircraft& parked : staticAcList)
            if (parked.fromOption == 1 && parked.lifeState == LifeState::inSim)
                staticRemovals.push_back({parked.identity.callsign, parked.standId});
    const std::int64_t wanted = gf_wantedParkCount();
    lf_collectLiveStayers();
    if (!RT_PARKTRAFFIC_ONLY.current && wanted > 0 && wanted < std::ssize(liveStayers)) {
        // With 5 wanted and 8 stayers, the 3 parked longest are removed. The stayers are then
        // collected again, because the old list still names them.
        const std::int64_t excess = std::ssize(liveStayers) - wanted;
        gf_showStatus(fmt::format("Parking adjustments: {} more live ac than wanted", excess), true);
        gf_removeLongestParkedLive(static_cast<int>(excess));
        lf_collectLiveStayers();
    }
    markStandsOf(liveStayers);
    // The reply may arrive after this function has returned, so the values are captured by copy.
    // The whole adjustment thus works with one time and one wanted count.
    gf_requestParkedTraffic([now, wanted, removeOptionStatics](bool replyRead) {
        lf_completeAdjustment(now, wanted, removeOptionStatics, replyRead);
    });
}

void lf_completeAdjustment(DaySlot now, std::int64_t wanted, bool removeOptionStatics, bool replyRead) {
    if (replyRead) {
        lf_addPtCandidates();
        for (StaticAircraft& parked : staticAcList) lf_reviewStaticAgainstPt(removeOptionStatics, parked);
        // Counted after the reviews, so candidates already matched by a standing static are not
        // reported as new.
        const auto count = static_cast<int>(parkCandidates.size());
        gf_log(fmt::format("{} new parking position{} from PT", count, count == 1 ? "" : "s"));
        if (RT_PARKTRAFFIC_ONLY.current) {
            gf_showStatus(fmt::format("ParkTraffic changes: {} to be removed, {} to be added", staticRemovals.size(),
                                      parkCandidates.size()),
                          true);
            // With RT_PARKTRAFFIC_ONLY the PT result stands as it is, with no search of options
            // and no trimming to the wanted number.
            lf_executeRemovals();
            return;
        }
    } else if (RT_PARKTRAFFIC_ONLY.current) {
        sortByOffset(true);
        return;
    }
    // Also reached without a readable reply: the adjustment then rests on the learned options
    // alone.
    adjustFromOptions(now, wanted);
}

} // namespace kiv

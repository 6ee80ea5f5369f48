/*
 * Fills parkCandidates in two halves around the parked-traffic request. lf_calculateStaticParking
 * empties the lists, clears the stand marks and reserves the user's stands; its callback adds the
 * parked-traffic candidates, and lf_completeStaticParking then fills the gap from the learned
 * options. That search steps back through the week one half-hour per sweep, real options before
 * soft ones, until enough stands are taken or MAX_FIT is reached. The marks in parkPositions tie
 * the steps together: they must be cleared before the first candidate and kept until the search
 * ends.
 */
#include "airfields/parking/parking_calculation.hpp"

#include "aircraftdata/dbase.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/parking_adjustment.hpp"
#include "airfields/parking/parking_lists.hpp"
#include "airfields/parking/seen_live_traffic.hpp"
#include "airfields/parking/stand_lookup.hpp"
#include "core/log.hpp"
#include "core/main_loop_state.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/strings.hpp"
#include "platform/random.hpp"
#include "shared/parking_controls.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "airfields/parking/pt_request.hpp"
#include "traffic/simlink/user_aircraft.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kiv {

std::int32_t realFit = 0;
// A soft search that is satisfied by its first sweep leaves 0 here, so 0 cannot also mean that
// none ran.
std::int32_t softFit = -1;

namespace {

// Counts half-hours from day 1, slot 0: day 1 slot 2 gives 2, day 7 slot 47 gives 335. Adding 6
// before the modulo maps day 1 to 0 without going below zero.
std::int32_t weekIndex(DaySlot d) {
    return static_cast<std::int32_t>((daySlotDay(d) + 6) % 7) * slotsPerDay + static_cast<std::int32_t>(daySlotSlot(d));
}

// Fisher-Yates from the end: each place draws from itself and the places before it, so every order
// is equally likely. Lists of none or one stay as they are.
template <typename T>
void shuffle(std::vector<T>& list) {
    std::mt19937& engine = platform::threadRandomEngine();
    for (std::size_t i = list.size(); i > 1; --i)
        std::swap(list[i - 1], list[std::uniform_int_distribution<std::size_t>(0, i - 1)(engine)]);
}

// Two empty strings do not match; otherwise all aircraft without a registration or callsign would
// count as the same one.
bool present(const std::string& a, const std::string& b) { return !a.empty() && !b.empty() && a == b; }

// A live flight may be recorded with a trailing underscore, so both spellings are looked up.
bool seenLive(const std::string& callsign) {
    return !callsign.empty() && (seenLiveCallsigns.contains(callsign) || seenLiveCallsigns.contains(callsign + "_"));
}

std::int64_t takenCount() {
    return std::count_if(parkPositions.begin(), parkPositions.end(), [](const ParkPosition& s) { return s.taken; });
}

// A static in the simulator on an adjacent stand stands too close for an aircraft of `type`.
bool adjacentStaticTooClose(const ParkPosition& stand, const std::string& type) {
    // Too close means that the distance is below the sum of both half spans; exactly equal still
    // passes.
    for (const std::int32_t id : stand.adjacentIds)
        for (const StaticAircraft& parked : staticAcList)
            if (parked.standId == id && parked.lifeState == LifeState::inSim) {
                if (gf_distanceNm(parked.standPos, stand.position()) <
                    parked.identity.halfSpan + gf_halfWingspan(type))
                    return true;
                // Leaves only the inner loop: an adjacent stand is judged by its first static in
                // the simulator, then the next stand follows.
                break;
            }
    return false;
}

// `target` is the past half-hour being swept, not the current time. With WEEK on, the weekday is
// ignored and the half-hour alone decides. The neighbour test comes last because it walks the
// statics, and the cheaper tests spare most of that work.
bool eligible(const ParkPosOption& option, const ParkPosition& stand, std::int32_t kind, DaySlot target) {
    return option.inCalculation() && option.real == kind &&
           (WEEK.current || option.day == static_cast<std::int32_t>(daySlotDay(target))) &&
           option.halfHours.test(daySlotSlot(target)) && (!stand.heli || HELICOPTERS.current) && !stand.blocked &&
           !adjacentStaticTooClose(stand, option.type);
}

// The option of a static made from a learned option that stands on this stand.
ParkPosOption* optionOfStaticHere(ParkPosition& stand, const std::vector<ParkPosOption*>& options) {
    // The first match in option order wins. The static may carry either the option's own or its
    // coupled callsign, so both are compared.
    for (ParkPosOption* option : options)
        for (const StaticAircraft& parked : staticAcList)
            if (parked.fromOption == 1 && parked.standId == stand.standId && option->sameAirlineAndType(parked.identity) &&
                (gf_equalsWithAsterisk(option->callsign, parked.identity.callsign) ||
                 gf_equalsWithAsterisk(option->coupledCallsign, parked.identity.callsign)))
                return option;
    return nullptr;
}

// An option is taken, passed over in this sweep, or excluded from the calculation; the
// static made from it standing already excludes it too, but the option still counts for
// that static.
enum class Verdict { take, passOver, exclude, excludeForItsStatic };

// The first rule that matches decides, so the order matters: an option whose coupled callsign was
// seen live is merely passed over, but only if its registration and own callsign have not excluded
// it before.
Verdict judge(const ParkPosOption& option, const std::vector<ParkCandidate>& sweep) {
    const auto sameRegistration = [&option](const std::string& r) { return present(option.registration, r); };
    const auto namesFlight = [&option](const std::string& c) {
        return present(option.callsign, c) || present(option.coupledCallsign, c);
    };
    // One airframe stands on one stand only, also within one sweep.
    const auto registrationTaken = [&](const std::vector<ParkCandidate>& list) {
        return std::any_of(list.begin(), list.end(), [&](const ParkCandidate& c) { return sameRegistration(c.registration); });
    };
    // The running sweep is not yet part of parkCandidates, so both lists have to be searched.
    if (!option.registration.empty() && (registrationTaken(parkCandidates) || registrationTaken(sweep)))
        return Verdict::exclude;
    if (seenLive(option.callsign)) return Verdict::exclude;
    if (seenLive(option.coupledCallsign)) return Verdict::passOver;
    // A match through the option's own callsign gives the special verdict; a match only through
    // its coupled callsign or registration is a plain exclusion.
    for (const StaticAircraft& parked : staticAcList)
        if (namesFlight(parked.identity.secondCallsign) || sameRegistration(parked.identity.registration))
            return present(option.callsign, parked.identity.secondCallsign) ? Verdict::excludeForItsStatic
                                                                            : Verdict::exclude;
    for (const ParkCandidate& c : parkCandidates)
        if (namesFlight(c.callsign) || sameRegistration(c.registration)) return Verdict::exclude;
    for (const LiveStayer& stayer : liveStayers)
        if (namesFlight(stayer.callsign)) return Verdict::exclude;
    // Covers statics that were not made from a learned option, by callsign or by registration.
    // Empty option callsigns are skipped before the comparison.
    for (const StaticAircraft& parked : staticAcList)
        if (parked.fromOption == 0 && parked.lifeState == LifeState::inSim &&
            ((!option.callsign.empty() && gf_equalsWithAsterisk(option.callsign, parked.identity.callsign)) ||
             (!option.coupledCallsign.empty() && gf_equalsWithAsterisk(option.coupledCallsign, parked.identity.callsign)) ||
             sameRegistration(parked.identity.registration)))
            return Verdict::exclude;
    return Verdict::take;
}

bool staysAfterNow(const ParkPosition& stand, const ParkPosOption& option, DaySlot now) {
    // Without a coupled callsign there is no known next flight, so the aircraft counts as staying.
    if (option.coupledCallsign.empty()) return true;
    const std::uint32_t slot = daySlotSlot(now);
    if (slot + 1 < slotsPerDay) return option.halfHours.test(slot + 1);
    // In the last slot the next half-hour belongs to another day, whose occupation is held in
    // separate options: day 3 leads to 4 and day 7 to 1. Any option of that day with the same
    // airline and type covering slot 0 will do.
    const auto nextDay = static_cast<std::int32_t>(daySlotDay(now) % 7 + 1);
    return std::any_of(stand.options.begin(), stand.options.end(), [&](const ParkPosOption& other) {
        return other.inCalculation() && other.day == nextDay && other.sameAirlineAndType(option) && other.halfHours.test(0);
    });
}

// Adds at most one candidate for the stand. Only the chosen option is judged; if it fails, the
// stand stays free and its other options get their chance in a later sweep.
void searchStand(ParkPosition& stand, DaySlot now, std::int32_t kind, std::int32_t offset, DaySlot target,
                 std::vector<ParkCandidate>& sweep) {
    std::vector<ParkPosOption*> options;
    for (ParkPosOption& option : stand.options)
        if (eligible(option, stand, kind, target)) options.push_back(&option);
    if (options.empty()) return;
    ParkPosOption* chosen = options.front();
    // A static already standing here keeps its option, so a renewal does not swap it at random;
    // otherwise chance decides among the options.
    if (options.size() >= 2) {
        if (ParkPosOption* own = optionOfStaticHere(stand, options)) {
            chosen = own;
        } else {
            shuffle(options);
            chosen = options.front();
        }
    }
    const Verdict verdict = judge(*chosen, sweep);
    // The exclusion is stored in the option itself and so outlasts this sweep, whereas passOver
    // leaves no trace.
    if (verdict == Verdict::exclude || verdict == Verdict::excludeForItsStatic) chosen->excluded = true;
    if (verdict == Verdict::excludeForItsStatic) chosen->excludedForItsStatic = true;
    if (verdict != Verdict::take) return;
    sweep.push_back({0, 1, stand.standId, offset, chosen->airline, chosen->type, chosen->callsign,
                     chosen->coupledCallsign, chosen->registration, staysAfterNow(stand, *chosen, now)});
    // The sweeps measure their progress by the taken stands, and a taken stand is not searched
    // again.
    markTaken(stand);
}

void searchStands(DaySlot now, std::int32_t kind, std::int32_t offset, std::vector<ParkCandidate>& sweep) {
    // An exception ends this sweep only: candidates found before it remain, and the caller goes on
    // with the next offset.
    try {
        const DaySlot target = gf_daySlotBefore(now, offset);
        for (ParkPosition& stand : parkPositions)
            if (!stand.reserved && !stand.taken) searchStand(stand, now, kind, offset, target, sweep);
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: day: {}, offset {}: {}", "lf_searchStands", gf_daySlotText(now), offset, e.what()));
    }
}

// Offsets count from 0, so the end of the half-hour is shown: 5 becomes 3 hours.
std::string maxFitText() { return gf_formatNumber(static_cast<float>(MAX_FIT.current) * 0.5f + 0.5f); }

// Returns true when enough stands are taken; the last sweep is then left in `sweep` for the caller
// to thin out. On false, all finds are already in parkCandidates and `sweep` is empty.
bool searchParkPositions(DaySlot now, std::int32_t kind, std::int64_t wanted, std::vector<ParkCandidate>& sweep) {
    const std::int64_t before = takenCount();
    std::int32_t offset = 0;
    bool reached = false;
    for (;; ++offset) {
        searchStands(now, kind, offset, sweep);
        if (takenCount() >= wanted) {
            reached = true;
            break;
        }
        parkCandidates.insert(parkCandidates.end(), sweep.begin(), sweep.end());
        sweep.clear();
        // Tested after the sweep, so MAX_FIT itself is still searched: with 3, offsets 0 to 3 make
        // four sweeps.
        if (offset >= MAX_FIT.current) break;
    }
    softFit = offset;
    // A real search also resets softFit, so a value from an earlier soft search cannot survive it.
    if (kind == 1) {
        softFit = -1;
        realFit = offset;
    }
    const std::int64_t found = takenCount() - before;
    if (found > 0) {
        const std::uint32_t slot = daySlotSlot(now);
        gf_log(fmt::format("{} {} position{} found, Max fit={} hours{}{}", found, kind == 1 ? "real" : "soft",
                           found >= 2 ? "s" : "", maxFitText(),
                           WEEK.current ? std::string(", week") : fmt::format(", day {}", daySlotDay(now)),
                           fmt::format(", hh:{} or {} hrs fit: {} hour", slot,
                                       gf_formatNumber(static_cast<float>(slot) * 0.5f + 0.5f),
                                       gf_formatNumber(static_cast<float>(offset) * 0.5f + 0.5f))));
    }
    mainWindow.searchMarker = kind == 0 && found > 0;
    gf_requestRedraw(statisticsBand);
    return reached;
}

void searchAndPick(DaySlot now, std::int64_t wanted, std::int64_t held, std::int32_t kind) {
    std::vector<ParkCandidate> sweep;
    if (!searchParkPositions(now, kind, wanted, sweep)) return;
    // Only the last and oldest sweep is thinned, at random, so fresher finds stay. With 20 wanted,
    // none held, 15 candidates and 8 in the sweep, the surplus is 3 and 5 of the 8 remain.
    const std::int64_t surplus = static_cast<std::int64_t>(parkCandidates.size() + sweep.size()) + held - wanted;
    if (surplus > 0 && !sweep.empty()) {
        shuffle(sweep);
        sweep.resize(sweep.size() - static_cast<std::size_t>(std::min<std::int64_t>(surplus, std::ssize(sweep))));
    }
    parkCandidates.insert(parkCandidates.end(), sweep.begin(), sweep.end());
    // The earlier candidates may already be too many together with `held`. With 10 wanted, 4 held,
    // 8 candidates and 2 in the sweep, the sweep is emptied and 2 more are cut from the end,
    // leaving 6.
    const std::int64_t left = std::ssize(parkCandidates) + held - wanted;
    if (left > 0) parkCandidates.resize(parkCandidates.size() - static_cast<std::size_t>(std::min<std::int64_t>(left, std::ssize(parkCandidates))));
}

void sortByOffset(bool freshestLast) {
    // The order among equal offsets is unspecified, as std::sort is not stable.
    std::sort(parkCandidates.begin(), parkCandidates.end(), [freshestLast](const ParkCandidate& a, const ParkCandidate& b) {
        return freshestLast ? a.offset > b.offset : a.offset < b.offset;
    });
}

void showAverages() {
    const bool changed = mainWindow.avgFitStatic.exchange(-1.0f) != -1.0f;
    // The exchange stands left of the || so that it runs even when the first value has changed.
    if (mainWindow.avgFitLive.exchange(-1.0f) != -1.0f || changed) gf_requestRedraw(statisticsBand);
    mainWindow.searchMarker = false;
    gf_requestRedraw(statisticsBand);
}

} // namespace

DaySlot gf_daySlotBefore(DaySlot now, std::int32_t offset) {
    // The second modulo is needed because the remainder can be negative: day 1 slot 0 less 1 gives
    // -1, then 335, which is day 7 slot 47.
    const std::int32_t index = ((weekIndex(now) - offset) % slotsPerWeek + slotsPerWeek) % slotsPerWeek;
    return makeDaySlot(static_cast<std::uint32_t>(index / slotsPerDay + 1), static_cast<std::uint32_t>(index % slotsPerDay));
}

std::int32_t gf_observationAge(DaySlot now, DaySlot earlier) {
    // From day 7 slot 47 to day 1 slot 2 is 2 - 335 = -333, which wraps to 3. A time later in the
    // week than `now` counts as last week's, so the result is never negative.
    return ((weekIndex(now) - weekIndex(earlier)) % slotsPerWeek + slotsPerWeek) % slotsPerWeek;
}

std::int64_t gf_wantedParkCount() {
    const std::int64_t custom = CUSTOM_PARKING_PERCENTAGE.current.load();
    // A custom percentage of 0 or more overrides the general one; a negative value means that none
    // is set.
    const std::int64_t p = custom >= 0 ? custom : parking_percentage.current.load();
    const auto n = static_cast<std::int64_t>(parkPositions.size());
    // Very small airports get one aircraft where rounding could give none: 2 stands at 20% would
    // be 0.4. Otherwise 40 stands at 35% give 14.
    const std::int64_t c = (n <= 1 || (n <= 3 && p < 50)) ? 1 : std::llround(static_cast<double>(n * p) / 100.0);
    std::int64_t result = c;
    if (CUSTOM_MAX_PARK.current == -1) {
        mainWindow.maxParkPercent = static_cast<int>(p);
    } else {
        // The cap can only lower the number, and the percentage shown is worked out again from it:
        // a cap of 10 on 40 stands shows 25%.
        result = std::min<std::int64_t>(CUSTOM_MAX_PARK.current, c);
        mainWindow.maxParkPercent = n == 0 ? 0 : static_cast<int>(std::llround(static_cast<double>(result * 100) / static_cast<double>(n)));
    }
    mainWindow.maxParkCount = static_cast<int>(result);
    gf_requestRedraw(statisticsBand);
    return result;
}

DaySlot lf_logTimeOfWeek() {
    const DaySlot now = gf_nowDaySlot();
    gf_log(fmt::format("\n{} (utc) It is day {} ({}), {} hours", gf_logClockText(), daySlotDay(now),
                       gf_dayName(daySlotDay(now)), gf_formatNumber(static_cast<float>(daySlotSlot(now)) * 0.5f + 0.5f)));
    return now;
}

// Has to run after the stand marks are cleared and before any candidate is chosen, since both
// sources skip reserved stands. Names that match no stand are ignored.
void lf_reserveUserStands() {
    const std::string reserved = gf_parkAirportSnapshot().reservedStand;
    if (!reserved.empty())
        if (ParkPosition* stand = gf_findStandByName(reserved)) stand->reserved = true;
    if (!userOnGround) return;
    const std::string userStand = gf_nearestStandName(gf_userAircraftPosition().position);
    if (!userStand.empty() && userStand != reserved)
        if (ParkPosition* stand = gf_findStandByName(userStand)) stand->reserved = true;
}

void lf_searchRealThenSoft(DaySlot now, std::int64_t wanted, std::int64_t held) {
    realFit = 0;
    softFit = -1;
    searchAndPick(now, wanted, held, 1);
    // Soft options only fill what the real ones left open, and only if PARK_SOFT or PARK_FAKE is
    // on.
    if (std::ssize(parkCandidates) + held < wanted && (PARK_SOFT.current || PARK_FAKE.current))
        searchAndPick(now, wanted, held, 0);
}

void lf_calculateStaticParking() {
    const DaySlot now = lf_logTimeOfWeek();
    // The parking controls have been locked since the park airport was chosen or began to
    // load; they stay locked, with this text shown, while the parked traffic is awaited, and
    // are given back (showing their values) when placing ends.
    gf_showStatus("Making changes to airport parking parameters is disabled while static parking takes place ...",
                  false);
    parkCandidates.clear();
    keptStatics.clear();
    liveStayers.clear();
    staticRemovals.clear();
    showAverages();
    // Done before any candidate is judged, because both sources test their flights against the
    // seen live traffic.
    lf_refreshSeenLiveTraffic();
    for (ParkPosition& stand : parkPositions) stand.taken = stand.reserved = stand.blocked = false;
    lf_reserveUserStands();
    // `now` is captured by value, so the learned search works from the starting time however late
    // the reply comes. Without a fresh reply no parked-traffic candidates are added and the
    // learned options must fill the whole number.
    gf_requestParkedTraffic([now](bool replyRead) {
        if (replyRead) lf_addPtCandidates();
        lf_completeStaticParking(now);
    });
}

void lf_completeStaticParking(DaySlot now) {
    // With parked traffic only, neither the learned search nor the cut to the wanted number
    // applies.
    if (!RT_PARKTRAFFIC_ONLY.current) {
        const auto fromPt = static_cast<int>(parkCandidates.size());
        gf_log(fmt::format("{} parking position{} from PT", fromPt, fromPt == 1 ? "" : "s"));
        const std::int64_t wanted = gf_wantedParkCount();
        if (wanted > fromPt) lf_searchRealThenSoft(now, wanted, 0);
        // Freshest first, so that the cut below drops the oldest observations.
        sortByOffset(false);
        if (std::ssize(parkCandidates) > wanted) parkCandidates.resize(static_cast<std::size_t>(std::max<std::int64_t>(wanted, 0)));
    }
    // A parked-traffic record newer than a static on its stand replaces it.
    if (!staticRemovals.empty()) lf_executeRemovals();
    const auto count = static_cast<std::int64_t>(parkCandidates.size());
    // Comes after the removals, which are due even without candidates. With nothing to place, no
    // end of placing would give the controls back, so they are unlocked here.
    if (count == 0) {
        gf_log("no parking positions found");
        gf_unlockParkingControls();
        return;
    }
    const std::int64_t pct =
        parkPositions.empty() ? 0 : std::llround(static_cast<double>(count * 100) / static_cast<double>(parkPositions.size()));
    if (!RT_PARKTRAFFIC_ONLY.current)
        gf_log(fmt::format("{} positions ({}% vs wanted {}%, with Max fit={} hours)\n", count, pct,
                           parking_percentage.current.load(), maxFitText()));
    else
        gf_log(fmt::format("{} positions from RT parktraffic only\n", count));
    // Placing takes from the end of the list, so the freshest go there.
    sortByOffset(true);
}

} // namespace kiv

#include "airfields/parking/park_airport_choice.hpp"

#include "airfields/parking/park_airport_choice_fixture.hpp"
#include "airfields/parking/parking_lists.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/pt_request.hpp"
#include "airfields/parking/static_placing.hpp"
#include "app/main_loop.hpp"
#include "platform/window/inspect.hpp"
#include "shared/parking_controls.hpp"
#include "support/live_traffic.hpp"
#include "support/program_window.hpp"
#include "support/rt_standin.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"
#include "traffic/aircraft/sample_checks.hpp"
#include "traffic/realtraffic/parked_traffic.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/rt_credential.hpp"
#include "ui/time_shift.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace kiv {
namespace {

using test::ParkAirportChoiceTest;

// The parking steps at the park airport as the user sees them in the program's window,
// with one parked-traffic request stalled at the RealTraffic stand-in (the stand-in's
// transfer limit ends it as failed after about 1.5 seconds).
class ParkingStepTest : public ParkAirportChoiceTest {
protected:
    ParkingStepTest() {
        test::createMainWindow();
        standIn_.emplace();
        test::installLiveTrafficData();
        INITIAL_LOAD_ONLY.current = false;
        RT_PARKTRAFFIC_ONLY.current = false;
        CUSTOM_PARKING_PERCENTAGE.current = -1;
        CUSTOM_MAX_PARK.current = -1;
        parking_percentage.current = 30;
    }
    ~ParkingStepTest() override {
        trafficReader.resetClient();
        staticAcList.clear();
        staticCreationQueue.clear();
        acRemovalQueue.clear();
        test::clearLiveTrafficData();
    }

    // Serves `parked` as the parked traffic, `count` parked-traffic requests from the
    // `number`th on stalling; the session is authenticated.
    void stallParkedRequest(int number, const nlohmann::json& parked = nlohmann::json::array(), int count = 1) {
        nlohmann::json scenario = test::rtScenario();
        scenario["parked"] = parked;
        scenario["faults"] = nlohmann::json::array(
            {{{"request", "parked"}, {"number", number}, {"count", count}, {"stall_s", 2}}});
        box_.writeFile("RealTraffic.lic", nlohmann::json{{"License", test::rtTestKey}}.dump() + "\n");
        gf_loadRtCredential();
        rt_ = std::make_unique<test::RealTrafficStandin>(scenario, box_.root());
        gf_authenticateRt();
        ASSERT_FALSE(trafficReader.guid.empty());
    }

    static bool enabled(const ParameterControl& control) {
        return platform::windowSnapshot(control.window.load())->enabled;
    }

    // The parking controls the user could change, "Flush static" among them: each enabled
    // as `expected` says, and the status line showing `status`.
    static void expectParkingControls(bool expected, const std::string& status) {
        const ParameterControl* const controls[] = {&flushStaticButton, &rereadButton,       &parking_percentage,
                                                    &CUSTOM_MAX_PARK,   &RT_PARKTRAFFIC_ONLY, &WEEK};
        for (const ParameterControl* control : controls) EXPECT_EQ(enabled(*control), expected) << control->controlId;
        EXPECT_EQ(test::infoText(), status);
    }

    // Places every candidate that waits, as the main loop does one after the other.
    static void placeAll() {
        while (!parkCandidates.empty()) lf_parkStatic();
    }

    std::optional<test::MainWindowStandIn> standIn_;
    std::unique_ptr<test::RealTrafficStandin> rt_;
};

// The first calculation at the airport the user stands at: its controls are locked and its
// text shown from its start; a 16-second check while the parked traffic is still awaited
// leaves both, and so does a check while a candidate waits to be placed; the first check
// after the placing gives the controls back and clears the text.
TEST_F(ParkingStepTest, TheFirstCalculationKeepsItsControlsLockedUntilItsPlacingEnds) {
    const std::string calculating =
        "Making changes to airport parking parameters is disabled while static parking takes place ...";
    stallParkedRequest(1);
    userAt({50.0333 + 0.0100, 8.5706}, true); // on the airport, away from every stand
    checkParkAirport(true);
    ASSERT_TRUE(parkingActive);
    gf_finishParkedTrafficRequest(); // a pass: the reply is not in
    expectParkingControls(false, calculating);

    gf_checkForParkAirportUpdates(false); // the 16-second check
    expectParkingControls(false, calculating);

    finishParkedTrafficRequest(); // the failed reply: the learned occupation of now is placed
    ASSERT_EQ(parkCandidates.size(), 1u);
    gf_checkForParkAirportUpdates(false);
    expectParkingControls(false, calculating);

    placeAll();
    ASSERT_EQ(staticAcList.size(), 1u);
    gf_checkForParkAirportUpdates(false);
    expectParkingControls(true, "");
}

// A load that fails ends the step it started: the error is shown and the controls are
// given back, but "Flush static" and the percentage stay off without a park airport.
TEST_F(ParkingStepTest, AFailedLoadGivesTheControlsBack) {
    box_.writeFile("airports\\my_ORBX\\EDDF.xml",
                   test::airportFileXml({{"airport_name", "Frankfurt"}, {"altitude", "364"}}, ""));
    userAt({50.0333 + 0.0100, 8.5706}, true);
    checkParkAirport(true);
    EXPECT_TRUE(currentParkAirport.code.empty());
    EXPECT_EQ(test::infoText(), "no stands found");
    const ParameterControl* const givenBack[] = {&rereadButton, &CUSTOM_MAX_PARK, &RT_PARKTRAFFIC_ONLY, &WEEK};
    for (const ParameterControl* control : givenBack) EXPECT_TRUE(enabled(*control)) << control->controlId;
    EXPECT_FALSE(enabled(flushStaticButton));
    EXPECT_FALSE(enabled(parking_percentage));
}

// An airport chosen in the air is loaded at the next check; a re-evaluation asked for
// meanwhile (here by a new time shift) finds no loaded airport to adjust, and leaves the
// controls to the chosen airport's step.
TEST_F(ParkingStepTest, AReevaluationBeforeTheChosenAirportIsLoadedKeepsItsControlsLocked) {
    box_.writeFile(myParkAirportsFile, "EDDF,A2\r\n");
    lf_readMyParkAirports();
    userAt({50.0333 + 0.2, 8.5706}, false, 3000);
    checkParkAirport(false);
    ASSERT_TRUE(deferredParkStart);
    expectParkingControls(false, "");

    gf_setTimeShift(60, false);
    for (const int c : {1215, 1230}) { // its two phases
        secondCounter = c;
        lf_every15Seconds();
    }
    expectParkingControls(false, "");
}

// The 20-minute renewal: locked from its first phase; its text (here: more parked live
// aircraft than wanted) stays and the controls stay locked through the 16-second check
// at c = 1232 while its parked traffic is awaited; the check after it has ended gives them
// back.
TEST_F(ParkingStepTest, TheRenewalKeepsItsControlsLockedWhileItsParkedTrafficIsAwaited) {
    stallParkedRequest(2);
    userAt({50.0333 + 0.0100, 8.5706}, true);
    checkParkAirport(true);
    finishParkedTrafficRequest();
    placeAll();
    gf_checkForParkAirportUpdates(false);
    expectParkingControls(true, "");

    // Two live aircraft parked at the other stands, where one is wanted.
    for (int i = 0; i < 2; ++i) {
        AircraftIdentity identity;
        identity.callsign = "BAW" + std::to_string(i);
        identity.hexid = 40000 + static_cast<std::uint32_t>(i);
        LiveAircraft& live = liveAcList.emplace_back(PositionSample{}, identity, 0.0);
        live.lifeState = LifeState::inSim;
        live.motionState = MotionState::parked;
        live.objectId = 400 + static_cast<std::uint32_t>(i);
        live.standId = 2 + i;
        live.parkedAt = gf_nowFileTime() - (10 + i) * 60 * 10000000LL; // file time counts 100 ns
    }
    for (const int c : {1200, 1215, 1230}) { // the request, then its two phases
        secondCounter = c;
        lf_every15Seconds();
    }
    const std::string excess = "Parking adjustments: 1 more live ac than wanted";
    gf_finishParkedTrafficRequest(); // a pass: the reply is not in
    expectParkingControls(false, excess);

    secondCounter = 1232;
    gf_checkForParkAirportUpdates(false);
    expectParkingControls(false, excess);

    finishParkedTrafficRequest();
    placeAll();
    gf_checkForParkAirportUpdates(false);
    expectParkingControls(true, "");
}

// The steps that drop a parked-traffic request while its reply stalls, as the user meets
// them: the park airport going out of sight, and a re-evaluation (here by a new time shift)
// whose own request replaces the waiting one. The pass that drops the request does not wait
// for its transfer to end; the dropped request's late end is never taken (its failure is
// not reported), and a new request is answered once the dropped one has ended.
TEST_F(ParkingStepTest, ADroppedParkedTrafficRequestIsNeverTaken) {
    const auto parkedOnA2 = nlohmann::json::array({{{"hex", "3c0101"}, {"lat", 50.0333 + 0.0009}, {"lon", 8.5706},
                                                     {"stand", "A2"}, {"type", "A320"}, {"registration", "D-AIUB"},
                                                     {"callsign", "DLH7"}, {"age_s", 600}}});
    stallParkedRequest(1, parkedOnA2, 2); // the first calculation's request of each case
    std::size_t requests = 0;
    for (const bool outOfSight : {true, false}) {
        SCOPED_TRACE(outOfSight ? "out of sight" : "a re-evaluation's new request");
        userAt({50.0333 + 0.0100, 8.5706}, true);
        checkParkAirport(true);
        ASSERT_TRUE(gf_parkedTrafficRequestWaiting());
        // The request stalls at the server.
        ++requests;
        for (int i = 0; i < 2000 && rt_->formsOf("parked").size() < requests; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(rt_->formsOf("parked").size(), requests);
        box_.markLog();
        if (outOfSight) {
            userAt({50.0333 + 0.5, 8.5706}, false, 3000);
            gf_checkForParkAirportUpdates(false);
            EXPECT_TRUE(currentParkAirport.code.empty());
            EXPECT_FALSE(gf_parkedTrafficRequestWaiting());
        } else {
            gf_setTimeShift(60, false);
            for (const int c : {1215, 1230}) { // its two phases
                secondCounter = c;
                lf_every15Seconds();
            }
            EXPECT_TRUE(gf_parkedTrafficRequestWaiting()) << "the re-evaluation's own request";
            ++requests;
            finishParkedTrafficRequest();
            placeAll();
            const auto onA2 = std::find_if(staticAcList.begin(), staticAcList.end(), [](const StaticAircraft& parked) {
                return parked.identity.registration == "D-AIUB";
            });
            ASSERT_NE(onA2, staticAcList.end()) << "the new request's parked traffic is placed";
        }
        gf_stopParkedTrafficAndWait(); // the dropped request has surely ended now
        gf_finishParkedTrafficRequest();
        const std::vector<std::string> lines = box_.logLinesSinceMark();
        EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("curl parkedtraffic") != std::string::npos;
        })) << "the dropped request's failure is taken";
        gf_resetParkedAircraft();
    }
}


} // namespace
} // namespace kiv

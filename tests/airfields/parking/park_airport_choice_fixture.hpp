#pragma once
// The park-airport choice on a program folder with EDDF (its file local) and EDFE (its file
// wherever the test puts it) in the airport table, the user aircraft placed by the test, on
// a manual clock.

#include "airfields/park_airport_fixture.hpp"
#include "airfields/parking/park_airport_choice.hpp"
#include "airfields/parking/park_airport_list.hpp"
#include "core/main_loop_state.hpp"
#include "core/program_folders.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/time_of_week.hpp"
#include "platform/clock.hpp"
#include "support/airport_files.hpp"
#include "support/live_traffic.hpp"
#include "traffic/aircraft/aircraft_records.hpp"
#include "traffic/simlink/user_aircraft.hpp"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace kiv::test {

// Wednesday 10:14 UTC: the options made for "now" stay in the half-hour the code reads.
inline const std::chrono::system_clock::time_point wednesday_1014{std::chrono::seconds(1736331240)};

class ParkAirportChoiceTest : public ParkAirportTest {
protected:
    ParkAirportChoiceTest() {
        platform::setClock(&clock_);
        box_.writeFile(airportsTableFile, airportTableXml({{"EDDF", "FRA", 50.0333, 8.5706, 364},
                                                                 {"EDFE", "", 49.9614, 8.6436, 386}}));
        gf_readAirportTable();
        gf_setParkAirport("", {}, 0);
        const DaySlot now = gf_nowDaySlot();
        const std::string option = "<opt reg=\"D-AIUA\" airl=\"DLH\" type=\"A320\" day=\"" +
                                   std::to_string(daySlotDay(now)) + "\" hh=\"" + std::to_string(daySlotSlot(now)) +
                                   "\" cs=\"DLH1\"/>";
        box_.writeFile("airports\\my_ORBX\\EDDF.xml",
                       airportFileXml({{"airport_name", "Frankfurt"}, {"altitude", "364"}},
                                            archivedStand("A1", 0, option) + archivedStand("A2", 1) +
                                                archivedStand("A3", 2)));
        lf_readMyParkAirports();
        AIRPORT_RANGE.current = 20;
        AIRPORT_HEIGHT.current = 18000;
    }
    ~ParkAirportChoiceTest() override {
        liveAcList.clear();
        platform::setClock(nullptr);
    }

    static void userAt(LatLon position, bool onGround, double heightFt = 0) {
        test::placeUserAircraft(position, onGround, heightFt);
    }

    // Main-loop passes without a check, one every millisecond, until `done` holds (at most 20 s).
    static void passUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 20000 && !done(); ++i) {
            gf_takeParkAirportAnswers();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    platform::ManualClock clock_{wednesday_1014};
};

} // namespace kiv::test

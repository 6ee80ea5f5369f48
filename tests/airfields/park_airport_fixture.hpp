#pragma once
// A program folder with its airport folders, a download server, a small registration
// table and EDDF as the park airport, for the tests that load, learn and save the park
// airport's files.

#include "aircraftdata/dbase.hpp"
#include "airfields/airportfiles/apf_info.hpp"
#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_airport_choice.hpp"
#include "airfields/parking/park_apf_loading.hpp"
#include "airfields/parking/park_position.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/pt_request.hpp"
#include "airfields/scenery/airport_table.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "support/airport_files.hpp"
#include "support/program_sandbox.hpp"
#include "support/standin_server.hpp"
#include "traffic/realtraffic/parked_traffic.hpp"

#include <algorithm>
#include <chrono>
#include <thread>
#include <string>

#include <gtest/gtest.h>

namespace kiv::test {

inline const LatLon eddfPosition{50.0333, 8.5706};

class ParkAirportTest : public ::testing::Test {
protected:
    ParkAirportTest() {
        platform::createDirectories(inputFolder);
        lf_createFolders();
        DbaseTables tables;
        tables.regcodeTable = RegcodeTable{{"D-AIUA", {"DLH", "A320", "", false}}};
        gf_installDbaseTables(std::move(tables));
        gf_setParkAirport("EDDF", eddfPosition, 0);
        gf_forgetStockProbe();
    }

    // A job stopped on the way (leaving the airport, a new request) may still be ending: it
    // is waited for, so that it touches nothing of the next test.
    ~ParkAirportTest() override {
        gf_stopReadingApfAndWait();
        gf_stopNeighbourComparisonAndWait();
        gf_stopParkedTrafficAndWait();
        gf_forgetStockProbe();
    }

    // The park-airport check, then main-loop passes (one every millisecond) until a load it
    // started has been taken over; gives the number of passes run.
    int checkParkAirport(bool immediate) {
        gf_checkForParkAirportUpdates(immediate);
        int passes = 0;
        for (; gf_readingApf(); ++passes) {
            gf_takeParkAirportAnswers();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return passes;
    }

    // The main loop's passes until the parking step's parked-traffic request is answered.
    static void finishParkedTrafficRequest() {
        while (gf_parkedTrafficRequestWaiting()) {
            gf_finishParkedTrafficRequest();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Empties the stands and the file header as the caller of a load does, and loads,
    // running main-loop passes until one has taken the file over.
    std::string load(const std::string& path) {
        parkPositions.clear();
        apfInfo = ApfInfo{};
        qf_ = 0;
        return test::loadParkAirportFile(path, apfInfo, qf_);
    }

    bool logged(std::string_view line) const {
        const std::vector<std::string> lines = box_.logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    const ParkPosition& standNamed(const std::string& name) const {
        const auto it = std::find_if(parkPositions.begin(), parkPositions.end(),
                                     [&](const ParkPosition& stand) { return stand.name == name; });
        if (it == parkPositions.end()) throw std::runtime_error("no stand " + name);
        return *it;
    }

    ProgramSandbox box_;
    ServedDownloads downloads_{box_.root()};
    QualityFactor qf_ = 0;
};

// A stand of the archived file: 20 m radius, about 100 m apart from the next.
inline std::string archivedStand(const std::string& name, int index, const std::string& options = "") {
    return "<parkpos id=\"" + name + "\" latitude=\"" + std::to_string(50.0333 + index * 0.0009) +
           "\" longitude=\"8.5706\" heading=\"90\" radius=\"20\" cargo=\"false\" ramp=\"false\">" + options +
           "</parkpos>";
}

} // namespace kiv::test

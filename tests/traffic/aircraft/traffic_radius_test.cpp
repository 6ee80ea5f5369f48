#include "traffic/aircraft/traffic_radius.hpp"

#include "airfields/parking/park_airport.hpp"
#include "core/geodesy.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/window.hpp"
#include "support/program_window.hpp"
#include "support/sandbox.hpp"
#include "traffic/simlink/user_aircraft.hpp"

#include <gtest/gtest.h>
#include <optional>

namespace kiv {
namespace {

constexpr LatLon airport{50.0, 8.0};

// The user aircraft `distance_nm` due north of the park airport.
UserAircraftBlock userAt(double distance_nm, double altitude_ft) {
    const LatLon position = gf_destinationPoint(airport, 0, distance_nm * 6076.12);
    UserAircraftBlock block;
    block.latitude = position.lat;
    block.longitude = position.lon;
    block.altitude = altitude_ft;
    return block;
}

class AutoRange : public ::testing::Test {
protected:
    AutoRange() {
        window_ = test::createMainWindow();
        AUTO_RANGE.current = true;
        AUTO_RANGE_ABOVE_HEIGHT.current = 25000;
        AIRPORT_HEIGHT.current = 18000;
        gf_setParkAirport("EDDF", airport, 364);
    }
    ~AutoRange() override {
        gf_setParkAirport("", {}, 0);
        gf_resetUserAircraft();
        userOnGround = false;
        AUTO_RANGE_ABOVE_HEIGHT.current = AUTO_RANGE_ABOVE_HEIGHT.defaultValue;
        AIRPORT_HEIGHT.current = AIRPORT_HEIGHT.defaultValue;
        gf_setTrafficRadius(LATERAL_RANGE.defaultValue);
        autoGroundRange = false;
    }

    static std::string boxText() { return platform::windowSnapshot(LATERAL_RANGE.window.load()).value().text; }

    test::Sandbox box_;
    platform::HWND window_{};
};

TEST_F(AutoRange, TheRadiusFollowsTheUsersHeightAndDistanceToTheParkAirport) {
    struct Case {
        const char* what;
        bool onGround;
        double altitude_ft;
        std::optional<double> distance_nm; // none: no park airport
        std::int32_t radius_nm;
    };
    const Case cases[] = {
        {"on the ground, far from the airport", true, 0, 500, 10},
        {"on the ground, high up a mountain", true, 30000, 20, 10},
        {"above the cruise height", false, 30000, 5, 100},
        {"above the airport height", false, 20000, 5, 40},
        {"at the airport height", false, 18000, 36.9, 40},
        {"7.0 nm from the airport", false, 3000, 7.0, 10},
        {"7.4 nm from the airport", false, 3000, 7.4, 10},
        {"20.5 nm from the airport", false, 3000, 20.5, 24},
        {"36.9 nm from the airport", false, 3000, 36.9, 40},
        {"37 nm from the airport", false, 3000, 37.0, 40},
        {"far from the airport", false, 3000, 300, 40},
        {"no park airport", false, 3000, std::nullopt, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.distance_nm) {
            gf_setParkAirport("EDDF", airport, 364);
        } else {
            gf_setParkAirport("", {}, 0);
        }
        gf_storeSimUserAircraft(userAt(c.distance_nm.value_or(5), c.altitude_ft));
        userOnGround = c.onGround;
        gf_applyAutoRange();
        EXPECT_EQ(LATERAL_RANGE.current.load(), c.radius_nm);
        EXPECT_EQ(trafficRadiusNm.load(), c.radius_nm);
        EXPECT_EQ(trafficRadiusM.load(), c.radius_nm * 1852 + 10000);
        EXPECT_EQ(boxText(), std::to_string(c.radius_nm));
        EXPECT_EQ(autoGroundRange.load(), c.radius_nm == 10);
    }
}

TEST_F(AutoRange, TheGroundFlagNeedsTheAutomaticRadius) {
    userOnGround = true;
    AUTO_RANGE.current = false;
    gf_applyAutoRange();
    EXPECT_EQ(trafficRadiusM.load(), 28520);
    EXPECT_FALSE(autoGroundRange.load());
    AUTO_RANGE.current = true;
}

TEST_F(AutoRange, AnUnchangedRadiusLeavesTheBoxAlone) {
    gf_storeSimUserAircraft(userAt(20, 40000));
    gf_applyAutoRange();
    ASSERT_EQ(boxText(), "100");
    platform::SetWindowText(LATERAL_RANGE.window.load(), "typed");
    gf_applyAutoRange();
    EXPECT_EQ(boxText(), "typed");
}

} // namespace
} // namespace kiv

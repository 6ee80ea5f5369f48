/*
 * Places the user aircraft by height, ground flag and distance, calls gf_applyAutoRange and checks
 * the traffic radius that results: the parameter, the values in nautical miles and metres, and the
 * text in the window's box. The call takes its input from globals, namely the stored user block,
 * userOnGround, the park-airport list and the AUTO_RANGE parameters, so a test has to set these
 * first. The last test follows a new radius on into the query box of trafficReader.
 */
#include "traffic/aircraft/traffic_radius.hpp"

#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_airport_list.hpp"
#include "core/main_loop_state.hpp"
#include "core/geodesy.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/window.hpp"
#include "support/program_window.hpp"
#include "support/sandbox.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "traffic/realtraffic/traffic_line.hpp"
#include "traffic/simlink/user_aircraft.hpp"

#include <gtest/gtest.h>
#include <optional>

namespace kiv {
namespace {

constexpr LatLon airport{50.0, 8.0};
// The current park airport, 60 nm south of the first airport of the list.
constexpr LatLon elsewhere{49.0, 8.0};

// The park-airport list: `first` heads it; none leaves it empty.
void listFirst(std::optional<LatLon> first) {
    const std::lock_guard lock(parkAirportMutex);
    parkAirports.clear();
    if (first) parkAirports.push_back({"EDDF", "", *first, 0});
    parkAirports.push_back({"EDFE", "", elsewhere, 0});
    if (!first) parkAirports.clear();
}

// The user aircraft `distance_nm` due north of the park airport.
UserAircraftBlock userAt(double distance_nm, double altitude_ft) {
    // The distance is passed in feet, 6076.12 to the nautical mile; bearing 0 is north.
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
        gf_setParkAirport("EDFE", elsewhere, 364);
    }
    ~AutoRange() override {
        listFirst(std::nullopt);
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

// The distance counts to the first airport of the park-airport list, not to the current
// park airport.
TEST_F(AutoRange, TheRadiusFollowsTheUsersHeightAndDistanceToTheFirstListedAirport) {
    struct Case {
        const char* what;
        bool onGround;
        double altitude_ft;
        std::optional<double> distance_nm; // none: an empty park-airport list
        std::int32_t radius_nm;
    };
    // The ground rows get 10 nm whatever the height or distance; above 25000 ft it is 100, above
    // 18000 ft 40. Lower down the rows fit the distance plus 3 nm, rounded and held to 40: 20.5
    // gives 23.5 and so 24, 300 stays at 40. The current park airport is over 60 nm from the user,
    // so measuring to it would turn the airborne rows of 10 and 24 nm into 40.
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
        {"an empty park-airport list", false, 3000, std::nullopt, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        listFirst(c.distance_nm ? std::optional<LatLon>(airport) : std::nullopt);
        // With an empty list the user is still 5 nm from the usual airport position, so a radius
        // of 40 shows that no distance was counted.
        gf_storeSimUserAircraft(userAt(c.distance_nm.value_or(5), c.altitude_ft));
        userOnGround = c.onGround;
        gf_applyAutoRange();
        EXPECT_EQ(LATERAL_RANGE.current.load(), c.radius_nm);
        EXPECT_EQ(trafficRadiusNm.load(), c.radius_nm);
        // The metres carry a margin of 10 km: 10 nm become 18520 + 10000 = 28520 m.
        EXPECT_EQ(trafficRadiusM.load(), c.radius_nm * 1852 + 10000);
        EXPECT_EQ(boxText(), std::to_string(c.radius_nm));
        // The flag goes with the 10 nm radius, not with standing on the ground: the airborne row
        // at 7.0 nm sets it too.
        EXPECT_EQ(autoGroundRange.load(), c.radius_nm == 10);
    }
}

TEST_F(AutoRange, TheGroundFlagNeedsTheAutomaticRadius) {
    userOnGround = true;
    AUTO_RANGE.current = false;
    gf_applyAutoRange();
    EXPECT_EQ(trafficRadiusM.load(), 28520);
    // The radius is the same 10 nm that sets the flag in the table above, but with AUTO_RANGE off
    // the flag stays clear.
    EXPECT_FALSE(autoGroundRange.load());
    AUTO_RANGE.current = true;
}

TEST_F(AutoRange, AnUnchangedRadiusLeavesTheBoxAlone) {
    gf_storeSimUserAircraft(userAt(20, 40000));
    gf_applyAutoRange();
    ASSERT_EQ(boxText(), "100");
    // Marks the box so that a second write would show: the user has not moved, the radius is still
    // 100, and the text must survive.
    platform::SetWindowText(LATERAL_RANGE.window.load(), "typed");
    gf_applyAutoRange();
    EXPECT_EQ(boxText(), "typed");
}

// A new radius moves the RealTraffic query box at once, not at its next 15-second renewal.
TEST_F(AutoRange, ANewRadiusResizesTheQueryBoxAtOnce) {
    listFirst(airport);
    const UserAircraftBlock user = userAt(20, 3000);
    gf_storeSimUserAircraft(user);
    gf_setUserAircraftPosition({{user.latitude, user.longitude}, user.altitude});
    // The box is first built for 40 nm, so the 23 found afterwards comes from gf_applyAutoRange
    // itself.
    gf_setTrafficRadius(40);
    gf_updateQueryBox();
    gf_applyAutoRange();
    ASSERT_EQ(trafficRadiusNm.load(), 23);
    const std::lock_guard lock(trafficReader.boxMutex);
    EXPECT_EQ(trafficReader.lastBoxRange, 23);
    // The top edge lies 23 nm north of the user: 42.596 km at 111.2 km to the degree, about 0.383
    // degrees of latitude.
    EXPECT_NEAR(trafficReader.liveBox.top - user.latitude, 23 * 1.852 / 111.2, 1e-9);
}

} // namespace
} // namespace kiv

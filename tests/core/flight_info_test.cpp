/*
 * Checks the two callsign rules of FlightInfo: a valid callsign has one to seven characters,
 * whatever they are, and an airline is taken only from three capitals followed by a digit.
 */
#include "core/flight_info.hpp"

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(FlightInfo, ValidCallsign) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},    {"@@@@@@@@", false}, {"KLM1234AB", false}, {"KLM1234A", true},
        {"BAW1", true}, {"@@@@@@@", true},   {"@", true},
    };
    for (const auto& [callsign, valid] : cases) {
        FlightInfo flight;
        flight.callsign = callsign;
        EXPECT_EQ(flight.hasValidCallsign(), valid) << callsign;
    }
}

TEST(FlightInfo, AirlineFromCallsign) {
    struct Case {
        const char* callsign;
        bool taken;
        const char* airline;
    };
    const Case cases[] = {
        {"BAW12", true, "BAW"}, {"DLH4AB", true, "DLH"}, {"BA12", false, "XXX"}, {"baw1", false, "XXX"},
        {"BAW", false, "XXX"},  {"BAWX", false, "XXX"},  {"", false, "XXX"},     {"B1W1", false, "XXX"},
    };
    for (const Case& c : cases) {
        FlightInfo flight;
        // A preset airline shows that a refused callsign leaves the field alone: "BAWX" has no
        // digit in fourth place, so "XXX" stays.
        flight.airline = "XXX";
        flight.callsign = c.callsign;
        EXPECT_EQ(flight.airlineFromCallsign(), c.taken) << c.callsign;
        EXPECT_EQ(flight.airline, c.airline) << c.callsign;
    }
}

} // namespace
} // namespace kiv

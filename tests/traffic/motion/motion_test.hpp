#pragma once
// The fixture of the motion tests: a program sandbox with its log, the tick counter at
// 100000, no live aircraft, no queued events and no landing flag.

#include "support/motion_fixture.hpp"
#include "support/program_sandbox.hpp"
#include "traffic/aircraft/live_traffic_state.hpp"

#include <gtest/gtest.h>

namespace kiv::test {

class MotionTest : public ::testing::Test {
protected:
    MotionTest() {
        setNow(start);
        liveAcList.clear();
        coupledCallsignList.clear();
        landingFlag = false;
        mainUserBlock = {};
        takeEventTexts();
        box_.markLog();
    }
    ~MotionTest() override {
        liveAcList.clear();
        takeEventTexts();
    }

    static constexpr std::int32_t start = 100000;

    // Log lines since the start of the test that contain the text.
    std::size_t logCount(std::string_view text) const {
        std::size_t count = 0;
        for (const std::string& line : box_.logLinesSinceMark())
            if (line.find(text) != std::string::npos) ++count;
        return count;
    }

    ProgramSandbox box_;
    LatLon home_{50.0379, 8.5622};
};

} // namespace kiv::test

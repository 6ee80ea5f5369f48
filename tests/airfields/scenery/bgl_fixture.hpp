#pragma once
// Reading BGL files built by the tests' BGL builder: the file is written into a sandbox
// whose log is open and read the way a scan task reads it; the scan log starts empty.

#include "airfields/scenery/bgl/bgl_file.hpp"
#include "airfields/scenery/scan_log.hpp"
#include "support/bgl_builder.hpp"
#include "support/program_sandbox.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kiv::test {

class BglFixture : public ::testing::Test {
protected:
    BglFixture() { scanLog.clear(); }

    // Writes the bytes as the file and reads its airports.
    std::vector<BglAirport> readBytes(const std::string& bytes, const std::string& path = "D:\\Scenery\\test.bgl") {
        box_.writeFile(path, bytes);
        std::vector<BglAirport> airports;
        BglAirportHandlers handlers;
        handlers.read = [&airports](BglAirport& airport) { airports.push_back(airport); };
        lf_toParkingPositions(path, handlers);
        return airports;
    }

    // The stands of the one airport of a file that holds the subrecords.
    std::vector<BglStand> standsOf(const std::vector<std::string>& subrecords, bool v5Form = false) {
        const std::vector<BglAirport> airports = readBytes(bglAirportFile({bglAirportRecord("EDDF", v5Form, 0, subrecords)}));
        EXPECT_EQ(airports.size(), 1u);
        return airports.empty() ? std::vector<BglStand>{} : airports[0].stands;
    }

    static std::vector<std::string> names(const std::vector<BglStand>& stands) {
        std::vector<std::string> result;
        for (const BglStand& stand : stands) result.push_back(stand.name);
        return result;
    }

    static std::vector<std::string> takeScanLog() {
        std::vector<std::string> lines;
        lines.swap(scanLog);
        return lines;
    }

    ProgramSandbox box_;
};

} // namespace kiv::test

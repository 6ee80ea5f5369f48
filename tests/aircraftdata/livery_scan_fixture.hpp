#pragma once
// What the tests of the livery scan share: a program folder with its log and a small data
// base, a livery in one line of text, and the report lists' lines.

#include "aircraftdata/aircraft_cfg.hpp"
#include "aircraftdata/livery_data.hpp"
#include "aircraftdata/regcode_files.hpp"
#include "aircraftdata/scan_reports.hpp"
#include "core/log.hpp"
#include "core/worker_slots.hpp"
#include "platform/files.hpp"
#include "support/aircraft_cfg_builder.hpp"
#include "support/sandbox.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kiv::test {

using Lines = std::vector<std::string>;

inline DbaseContent scanDbase() {
    DbaseContent c;
    c.aircrafts = {"A320", "B738", "B744", "C172", "EUFI", "GLID", "T154"};
    c.large = {"A320", "B738"};
    c.heavy = {"B744"};
    c.highPerformance = {"EUFI"};
    c.icaoAirlines = {"DLH", "KLM", "BAW", "ZZZ", "AME"};
    c.fixes = {{"B737-800", "B738"}, {"Typhoon", "EUFI"}};
    c.registrations = {{"D-AIZA", "DLH", "A320", "", "0"},
                       {"PH-BXA", "KLM", "B738", "", "0"},
                       {"D-EX", "PVT", "C172", "", "0"},
                       {"14-70", "AME", "EUFI", "", "0"},
                       {"D-ENOA", "", "C172", "", "0"}}; // a record without an airline
    return c;
}

// A livery in one line: airline, model, title, registration, cargo, priority.
inline std::string describe(const LiveryData& livery) {
    return fmt::format("{} {} [{}] {} {} p{}", livery.airline, livery.model, livery.title,
                       livery.atcId.empty() ? "-" : livery.atcId, livery.cargo ? "cargo" : "pax",
                       livery.priority);
}

inline Lines describe(const Liveries& liveries) {
    Lines lines;
    for (const LiveryData& livery : liveries)
        lines.push_back(describe(livery));
    return lines;
}

template <typename Report> Lines taken(Report& report) {
    const auto lines = report.take();
    return Lines(lines.begin(), lines.end());
}

inline FltsimSpec livery(std::string title, std::string codes, std::string atcId = "",
                         std::string types = "") {
    FltsimSpec spec;
    spec.title = std::move(title);
    spec.parkingCodes = std::move(codes);
    spec.atcId = std::move(atcId);
    spec.parkingTypes = std::move(types);
    spec.texture = "t";
    spec.sim = "ai";
    return spec;
}

// A program folder with its log and a data base; every parsing is a task with its slot.
class LiveryScanTest : public ::testing::Test {
protected:
    LiveryScanTest() {
        gf_openLogFile();
        installDbaseTables(scanDbase());
        gf_resetWorkerSlots();
    }
    ~LiveryScanTest() override {
        EXPECT_EQ(runningScanWorkers.load(), 0) << "every task gives its slot back exactly once";
        seenLiveryTitles.clear();
        gf_clearDontUseTitles();
        scannedLiveries.clear();
        clearReports();
        gf_closeLogFile();
    }

    static Liveries parse(const std::string& path) {
        gf_waitForWorkerSlot();
        return lf_searchLiveriesinFile(3, path);
    }
    // Writes the aircraft's folder (Windows text) and parses its aircraft.cfg.
    static Liveries parseAircraft(const std::string& folder, const AircraftCfgSpec& spec) {
        writeAircraftFolder(platform::nativePath(folder), spec);
        return parse(folder + "\\aircraft.cfg");
    }
    std::string log() const {
        std::string text = box.readFile("Log.txt");
        std::erase(text, '\r');
        return text;
    }
    static void clearReports() {
        for (auto* report : {&invalidCfgFileLines, &incompleteSectionLines, &invalidAirlineLines,
                             &invalidModelLines, &noFltsimFileLines})
            report->clear();
        modelFixLines.clear();
    }

    Sandbox box;
};

} // namespace kiv::test

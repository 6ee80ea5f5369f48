// aircraft.cfg (and sim.cfg) of an AI aircraft: an ordinary file (first byte even) or one
// of an IVAO package, which names its type in its folder (first byte odd). The aircraft's
// folder holds a model and a texture folder, and a small data base knows its types, so
// that sections get past the first checks.

#include "aircraftdata/aircraft_cfg.hpp"
#include "aircraftdata/livery_data.hpp"
#include "aircraftdata/scan_reports.hpp"
#include "core/worker_slots.hpp"
#include "fuzz_sandbox.hpp"
#include "platform/files.hpp"
#include "support/aircraft_cfg_builder.hpp"
#include "support/dbase_writer.hpp"

namespace {

constexpr const char* plainFolder = "D:\\AI\\A320";
constexpr const char* ivaoFolder = "D:\\AI\\IVAO_MTL\\IVAO_B738";

void prepare() {
    static const bool prepared = [] {
        kiv::fuzz::prepareSandbox();
        kiv::test::DbaseContent content;
        content.aircrafts = {"A320", "B738", "B744", "C172"};
        content.large = {"A320", "B738"};
        content.icaoAirlines = {"DLH", "KLM", "BAW"};
        content.fixes = {{"B737-800", "B738"}};
        content.registrations = {{"D-AIZA", "DLH", "A320", "", "0"}, {"PH-BXA", "KLM", "B738", "", "0"}};
        kiv::test::installDbaseTables(content);
        kiv::gf_resetWorkerSlots();
        for (const char* folder : {plainFolder, ivaoFolder})
            for (const char* sub : {"\\model", "\\texture", "\\texture.DLH", "\\texture.t"})
                kiv::platform::createDirectories(std::string(folder) + sub);
        return true;
    }();
    (void)prepared;
}

void clearReports() {
    for (auto* report : {&kiv::invalidCfgFileLines, &kiv::incompleteSectionLines, &kiv::invalidAirlineLines,
                         &kiv::invalidModelLines, &kiv::noFltsimFileLines})
        report->clear();
    kiv::modelFixLines.clear();
    kiv::seenLiveryTitles.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    prepare();
    const bool ivao = data[0] % 2 == 1;
    const std::string path = std::string(ivao ? ivaoFolder : plainFolder) + "\\aircraft.cfg";
    kiv::fuzz::writeFile(path, kiv::fuzz::asText(data + 1, size - 1));
    kiv::gf_waitForWorkerSlot();
    // Every failure is caught and logged inside: the task gives its slot back itself.
    if (ivao)
        (void)kiv::lf_searchIvaoLiveriesinFile(3, path);
    else
        (void)kiv::lf_searchLiveriesinFile(3, path);
    clearReports();
    return 0;
}

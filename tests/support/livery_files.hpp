#pragma once
// The livery list file (output\LiveriesScanned.xml) and the downloaded registration file
// (AIG-regcodes.xml, zipped as AIG-regcodes.zip) for tests and benchmarks, written as
// text independently of the program's own writer. AIG-regcodes.xml holds registrations
// in the program's scrambled form; the builder scrambles them with the program's scrambler.

#include "aircraftdata/livery_data.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kiv::test {

// LiveriesScanned.xml with a complete meta block and one `liv` element per livery, in the
// order given (cargo="true" only for cargo liveries, atcid only when set).
std::string liveriesScannedXml(const std::vector<LiveryData>& liveries);

// One `livery` element of AIG-regcodes.xml: plain registrations (scrambled when written);
// a nullopt special leaves the attribute out, as do empty registrations.
struct AigLivery {
    std::string title;
    std::vector<std::string> registrations;
    std::optional<std::string> special;
};

std::string aigRegcodesXml(const std::vector<AigLivery>& liveries);
// A zip archive holding the file as "AIG-regcodes.xml".
std::string aigRegcodesZip(const std::vector<AigLivery>& liveries);
// Writes folder/AIG-regcodes.zip (the folder is made when missing) and returns its path.
std::filesystem::path writeAigRegcodesZip(const std::filesystem::path& folder,
                                          const std::vector<AigLivery>& liveries);

// `count` distinct liveries of synthetic airlines ("A00".."Z99") and the models of
// syntheticModels, one in eight a cargo livery, each with a registration of its own
// (syntheticRegistration of its number), in no particular order.
std::vector<LiveryData> syntheticLiveries(std::size_t count);
// The model codes the synthetic liveries use.
const std::vector<std::string>& syntheticModels();
// The registration of synthetic number n ("N" and digits and letters, at most 8 characters).
std::string syntheticRegistration(std::size_t n);

} // namespace kiv::test

#include "aircraftdata/regcode_files.hpp"

#include <algorithm>

namespace kiv {

std::unordered_map<std::string, std::string_view> regcodeLiveries;
std::vector<std::string_view> specialLiveries;
std::vector<std::string> dontUseTitles;
std::vector<std::string> offlineRegcodeLines;

bool gf_isDontUseTitle(const std::string& title) {
    return std::find(dontUseTitles.begin(), dontUseTitles.end(), title) != dontUseTitles.end();
}

} // namespace kiv

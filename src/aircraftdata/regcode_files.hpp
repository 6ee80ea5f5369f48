#pragma once
// Registration-code files: the binding of registrations to installed livery titles, from
// the liveries' own registrations, the downloaded AIG-regcodes.xml and the user's files in
// input\my_regcodes; along the way the special liveries (used only through their
// registrations) and the do-not-use titles (skipped by the livery scan).

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kiv {

// One entry of a registration file: a title and its registrations (none: do not use it).
struct RegcodeEntry {
    std::string title;
    std::vector<std::string> registrations;
    bool special = false;
};

// Registration -> title of an installed livery (a view of the title kept by the livery index).
extern std::unordered_map<std::string, std::string_view> regcodeLiveries;
// Titles of installed liveries that are to be used only through their registrations.
extern std::vector<std::string_view> specialLiveries;
// Titles the livery scan must skip.
extern std::vector<std::string> dontUseTitles;
// The lines of output\info\OfflineRegcodes.txt.
extern std::vector<std::string> offlineRegcodeLines;

// True when the title is one of dontUseTitles (the scan asks this for every section).
bool gf_isDontUseTitle(const std::string& title);

// Fills dontUseTitles before a scan.
void lf_readDontUseTitles();
// The registrations the scanned liveries carry themselves; writes InlineRegcodes.txt.
void lf_addInlineRegcodes();
// AIG-regcodes.xml and the user's files; writes OfflineRegcodes.txt.
void lf_readRegcodes();

} // namespace kiv

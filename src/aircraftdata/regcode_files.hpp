#pragma once
// Registration-code files: the binding of registrations to installed livery titles, from
// the liveries' own registrations, the downloaded AIG-regcodes.xml and the user's files in
// input\my_regcodes; along the way the special liveries (used only through their
// registrations) and the do-not-use titles (skipped by the livery scan).
//
// Precedence: a registration that installed liveries carry is bound to the first of them
// in scannedLiveries order; AIG-regcodes.xml rebinds it to its own installed title, and
// the user's files (in name order, later lines winning) rebind it again.

#include "aircraftdata/text_tables.hpp"

#include "core/program_folders.hpp"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kiv {

inline constexpr std::string_view aigRegcodesArchive = "AIG-regcodes.zip";
inline constexpr std::string_view aigRegcodesFile = "input\\AIG-regcodes.xml";
inline constexpr std::string_view offlineRegcodesFile = "output\\info\\OfflineRegcodes.txt";

// One entry of a registration file: a title and its registrations (none: do not use it).
struct RegcodeEntry {
    std::string title;
    std::vector<std::string> registrations;
    bool special = false;

    friend bool operator==(const RegcodeEntry&, const RegcodeEntry&) = default;
};

// Registration -> title of an installed livery (a view of the title kept by the livery index).
extern TextMap<std::string_view> regcodeLiveries;
// Titles of installed liveries that are to be used only through their registrations.
extern std::vector<std::string_view> specialLiveries;
// The same titles as a set, so that the matching looks a title up by hash.
extern std::unordered_set<std::string_view> specialLiveryTitles;
// Titles the livery scan must skip.
extern std::vector<std::string> dontUseTitles;
// The lines of output\info\OfflineRegcodes.txt.
extern std::vector<std::string> offlineRegcodeLines;

// True when the title is one of dontUseTitles (the scan asks this for every section, from
// its tasks' threads): a hash lookup in the set that lf_readDontUseTitles makes.
bool gf_isDontUseTitle(std::string_view title);
// Empties dontUseTitles and its lookup set (the scan does it when it ends).
void gf_clearDontUseTitles();
// Replaces dontUseTitles and its lookup set.
void gf_setDontUseTitles(std::vector<std::string> titles);

// Fills dontUseTitles before a scan: downloads AIG-regcodes.xml, then the user's files.
void lf_readDontUseTitles();
// The registrations the scanned liveries carry themselves; writes InlineRegcodes.txt.
void lf_addInlineRegcodes();
// AIG-regcodes.xml and the user's files; writes OfflineRegcodes.txt.
void lf_readRegcodes();

// The halves of lf_readDontUseTitles and lf_readRegcodes.
void lf_readAigDontUseTitles(std::string_view path);
void lf_readMyDontUseTitles();
void lf_readAigRegcodes(std::string_view path);
void lf_readMyRegcodes();

// Applies the entries whose title is installed to regcodeLiveries and specialLiveries and
// adds their summary line to offlineRegcodeLines.
void lf_applyRegcodeEntries(const std::vector<RegcodeEntry>& entries);

// The readers of the files (regcode_file_readers.cpp).

// Appends the entries of every .TXT file directly in the folder, in name order; true when
// no line was faulty and nothing failed.
bool lf_readRegcodeFolder(std::string_view folder, std::vector<RegcodeEntry>& entries);
// Turns one line of a user file into at most one entry; a bad line sets `faulty`.
void lf_parseRegcodeLine(std::string_view path, std::vector<RegcodeEntry>& entries, bool& faulty,
                         std::string_view line);
// The registrations of 3 to 12 characters; the others are reported and set `faulty`.
std::vector<std::string> lf_checkRegcodeLengths(std::string_view path,
                                                const std::vector<std::string>& registrations, bool& faulty);
// Appends the entries of AIG-regcodes.xml (registrations unscrambled); false when the file
// cannot be loaded. Keeps its two previous copies.
bool lf_readAigRegcodeXml(std::string_view path, std::vector<RegcodeEntry>& entries);

} // namespace kiv

#pragma once
// Zip archives built in memory for tests, with libzip.

#include <string>
#include <vector>

namespace kiv::test {

struct ZipFixtureEntry {
    std::string name;    // a folder entry ends in '/'
    std::string content; // ignored for a folder entry
};

// The bytes of a zip archive holding the entries in the order given (file entries deflated).
std::string buildZip(const std::vector<ZipFixtureEntry>& entries);

// The same archive with one byte of the first entry's compressed data changed, so that the
// archive opens but reading that entry fails. The first entry must be a file with content.
std::string buildZipWithDamagedEntry(const std::vector<ZipFixtureEntry>& entries);

} // namespace kiv::test

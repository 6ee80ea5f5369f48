#pragma once
// Removing files, and counting, listing and emptying the entries directly in a folder.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// True when the file did not exist or was removed. Raises the file system's error ("remove").
bool gf_removeFile(std::string_view path);

// The regular files directly in the folder; 0 when the folder does not exist.
std::size_t gf_countRegularFiles(std::string_view folder);

// The stems of the regular files directly in the folder whose extension, made upper case,
// equals `upperExtension` (with its dot: ".XML") and whose stem has 4 characters (an ICAO
// airport code), in the order the folder lists them.
std::vector<std::string> gf_listIcaoFiles(std::string_view folder, std::string_view upperExtension);

// Removes every entry directly in the folder (files and empty subfolders); nothing when it
// is not a folder. Raises UserErrorException 5 with the file system's text when an entry
// cannot be removed.
void gf_emptyFolder(std::string_view folder);

} // namespace kiv

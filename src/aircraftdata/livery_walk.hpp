#pragma once
// The walk of one livery folder: as many threads as there are worker slots list the
// folder's tree together, and each parses the aircraft.cfg and sim.cfg files of the folders
// it lists, against the listing it already has. What the files give is then merged in the
// order of a walk that goes file after file: the liveries appended to scannedLiveries, the
// report lines and the titles taken (scan_file_capture.hpp), whatever order the threads
// took.

#include <cstdint>
#include <string>

namespace kiv {

// Walks the folder with all its sub-folders (not into a folder whose path holds "airport"
// or is longer than 249 characters) and appends the liveries of every configuration file
// to scannedLiveries. Raises nothing: a folder that cannot be read ends the walk there (the
// liveries of the last files before it, as many as the worker limit, are dropped as a walk
// with that many tasks uncollected drops them), an entry that cannot be examined or a file
// whose parsing fails is logged and passed over. Every thread has ended when it returns,
// so nothing of this walk writes to the report lists or the title set afterwards.
void lf_searchLiveriesinFolder(std::int32_t priority, const std::string& folder);

// Deletes the previous scan's report files, the livery list and the folder output\errors
// (which must then be empty). Raises nothing: a failure is logged and ends the deletions.
void lf_removeScanReports();

} // namespace kiv

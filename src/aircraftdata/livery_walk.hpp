#pragma once
// The walk of one livery folder: every aircraft.cfg and sim.cfg below it is parsed by a
// task on a thread of its own, at most as many at once as there are worker slots, and the
// tasks' liveries are appended to scannedLiveries file by file, in the order the walk found
// the files, whatever order the tasks end in.

#include <cstdint>
#include <string>

namespace kiv {

// Walks the folder with all its sub-folders (not into a folder whose path holds "airport"
// or is longer than 249 characters) and appends the liveries of every configuration file
// to scannedLiveries. Raises nothing: a folder that cannot be read ends the walk (the
// liveries of tasks not yet collected are dropped), an entry that cannot be examined or a
// task that fails is logged and passed over. Every task it started has ended when it
// returns, so nothing of this walk writes to the report lists or the title set afterwards.
void lf_searchLiveriesinFolder(std::int32_t priority, const std::string& folder);

// Deletes the previous scan's report files, the livery list and the folder output\errors
// (which must then be empty). Raises nothing: a failure is logged and ends the deletions.
void lf_removeScanReports();

} // namespace kiv

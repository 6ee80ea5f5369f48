#pragma once
// The walk of one add-on scenery folder: every BGL file below it that can hold an airport
// is handed to a scan task of its own, on a detached thread, at most as many at once as
// there are worker slots. The work of a task is the caller's: the scan driver gives the
// reading of the file's airports (lf_toParkingPositions) and what it makes of them.

#include <functional>
#include <string>

namespace kiv {

// The work of one scan task, given the BGL file's path. A failure leaves it as an exception.
using BglScanTask = std::function<void(const std::string& bglPath)>;

// Walks the folder and all its sub-folders in the order the file system lists them, not
// into a folder inside the stock airport scenery, and starts a task for every regular file
// with the extension .BGL or .bgl whose path holds neither "statics" nor "_heliports" and
// that has an airport section. Errors are written to the scan log: an entry that cannot be
// examined and a task that failed are passed over, a folder that cannot be read ends the
// walk. A stop request (exit or the user closing) starts no further task. However the walk
// ends, every task it started has ended when it returns.
void lf_scanAddonFolder(const std::string& folder, const BglScanTask& task);

} // namespace kiv

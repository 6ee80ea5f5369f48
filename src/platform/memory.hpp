#pragma once
// The process's heap. Platform code only.

namespace kiv::platform {

// Gives the heap's free memory back to the system, so that a step that built large
// temporary structures (a parsed document of tens of megabytes) does not leave the
// process that much larger for the rest of its run.
void releaseFreeMemory();

} // namespace kiv::platform

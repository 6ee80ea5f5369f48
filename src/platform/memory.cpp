/*
 * Returns free heap memory to the system through glibc's malloc_trim.
 */
#include "platform/memory.hpp"

#include <malloc.h>

namespace kiv::platform {

void releaseFreeMemory() {
    ::malloc_trim(0);
}

} // namespace kiv::platform

#pragma once
// Opening a zip archive that lies at a Windows path. libzip reads the file itself, so the
// archive is streamed from disk instead of being held in memory.

#include <string_view>

#include <zip.h>

namespace kiv::platform {

// Opens the archive read-only, without libzip's consistency check. Returns nullptr and sets
// `errorCode` to libzip's error code (ZIP_ER_NOENT, ZIP_ER_NOZIP, ...) when it cannot be opened.
zip_t* openZipReadOnly(std::string_view path, int& errorCode);

} // namespace kiv::platform

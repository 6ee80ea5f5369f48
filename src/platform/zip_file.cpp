/*
 * Converts the path to native form for libzip, which writes the error code only on failure.
 */
#include "platform/zip_file.hpp"

#include "platform/files.hpp"

namespace kiv::platform {

zip_t* openZipReadOnly(std::string_view path, int& errorCode) {
    errorCode = ZIP_ER_OK;
    zip_t* archive = ::zip_open(nativePath(path).c_str(), ZIP_RDONLY, &errorCode);
    return archive;
}

} // namespace kiv::platform

#pragma once
// Bytes in the gzip format, as a server sends a body with "Content-Encoding: gzip".

#include <string>
#include <string_view>

namespace kiv::test {

std::string gzipped(std::string_view bytes);

} // namespace kiv::test

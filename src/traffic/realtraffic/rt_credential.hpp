#pragma once
// The user's RealTraffic key, from RealTraffic.lic: the copy the RealTraffic application
// keeps in its data folder takes precedence over the one in the program folder.
//   {"License":"abcdef0123456789","Name":"not relevant"}
// Only the first line is parsed. The key is never logged or shown.

#include <string>
#include <string_view>

namespace kiv {

// What the program's template holds in place of a key.
inline constexpr const char* rtCredentialPlaceholder = "fill in your license here";

// The chosen key; set once per start-up.
std::string rtCredentialValue();

// Chooses the file, reads the key, or raises UserErrorException 899, 900 or 901.
void gf_loadRtCredential();

// The key of one file: empty when it cannot be opened, "?" when the object has no usable
// "License". Raises UserErrorException 901 when the first line is no such JSON object.
std::string lf_readRtCredentialFile(std::string_view path);

// The RealTraffic application's copy: <roaming app data>\InsideSystems\RealTraffic.lic.
std::string gf_rtAppCredentialPath();

} // namespace kiv

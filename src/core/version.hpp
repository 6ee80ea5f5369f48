#pragma once
// The program's version and the versions it reads from files.

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

// The product tag: the log header, the meta blocks, the data folder, the simulator client name.
inline constexpr const char* productTag = "SKVN_P3D";

struct Version {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;

    std::string toString() const;  // "10.9.8"
    bool operator==(const Version&) const = default;
    // Newer: compared field by field as unsigned 32-bit numbers.
    bool isNewerThan(const Version& other) const;
};

// "10.9.8" (each dot any one character), or a JSON object with the integer members
// "major", "minor" and "patch"; the empty text gives 0.0.0. Raises std::out_of_range for
// a number beyond 32 bits and the JSON library's exception for anything else.
Version gf_parseVersion(std::string_view text);

extern const Version programVersion;

} // namespace kiv

#pragma once
// Whether this build runs under a sanitizer. The sanitizers make the program several times
// slower, and the address sanitizer adds hundreds of MB of shadow memory and quarantine of
// its own, so the time and memory figures of such a build say nothing about the program's:
// tests that bound them apply the bound in a plain build only.

namespace kiv::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif

} // namespace kiv::test

#pragma once
// The multimedia timer resolution. Linux sleeps already wake within about a
// millisecond, so raising the resolution around the 10 ms loops does nothing here.

namespace kiv::platform {

inline void timeBeginPeriod(unsigned /*milliseconds*/) {}
inline void timeEndPeriod(unsigned /*milliseconds*/) {}

} // namespace kiv::platform

#pragma once
// Whether an airport suits offline learning: its archived stock airport file on the
// download server (archive/stock/<ICAO>.xml) carries a quality factor, and its WEEK value,
// when it has one, is at least 18:
//
//   <parameter name="Qf_real" value="0" />
//   <parameter name="WEEK" value="18" />
//
// The file is fetched into <ICAO>.xml of the program folder and removed again, so two
// calls must not run at once; the airport scan calls it airport after airport.

#include <string>

namespace kiv {

// False, with the log line "{} Not suitable for offline learning", when the stock file
// cannot be fetched or read. Raises the file system's error when the fetched file cannot
// be removed.
bool lf_isSuitableForOfflineLearning(const std::string& icao);

} // namespace kiv

#pragma once
// What every harness shares: one sandbox per fuzzing process (a stand-in machine and a
// program folder in a fresh temporary folder, made the current folder), and the input
// as text, as a file or as lines.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::fuzz {

// Makes the sandbox on the first call; later calls do nothing.
void prepareSandbox();

// The sandbox with the program's folders, an airport table of EDDF and EDFE, and EDDF as
// the park airport; made on the first call.
void prepareParkAirport();

// Loads the park airport's file as the park-airport check does, then empties the stands
// again. A file the loader refuses is its answer, no finding.
void loadParkAirportFile(const std::string& path);

std::string_view asText(const std::uint8_t* data, std::size_t size);

// Writes the bytes to a file given by its Windows path text, making its folders.
void writeFile(std::string_view windowsPath, std::string_view bytes);

// The lines of a text as the program's readers split them (line feed, a final CR dropped).
std::vector<std::string> linesOf(std::string_view text);

} // namespace kiv::fuzz

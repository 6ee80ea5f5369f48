#pragma once
// Log.txt: one file in the program folder, written under one mutex and flushed line by
// line, in text mode (CR LF). The two previous logs are kept as Log0.txt and Log00.txt.
// Lines written while the log is not open are dropped. The log mutex is not recursive:
// format a text before handing it to a writer.

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

inline constexpr const char* logFileName = "Log.txt";
// The line after the header names the stand-in machine's folder in use.
inline constexpr const char* machineLinePrefix = "Stand-in Windows machine: ";

// Keeps the previous logs and opens Log.txt with its header line and the machine line. Raises
// SysErrorException 40 when the file cannot be opened, and the file system's error when a
// previous log cannot be kept.
void gf_openLogFile();

// Closes the log at the final exit; later lines are dropped.
void gf_closeLogFile();

// Keeps the two previous versions of a file: "x.txt" is copied to "x0.txt", after
// "x0.txt" was copied to "x00.txt".
void lf_rotateLogFiles(std::string_view path);

void gf_log(std::string_view text);
void gf_logString(const std::string& text);
void gf_logMarked(std::string_view text);    // "===> " + text: a problem that was survived
void gf_logIndented(std::string_view text);  // ten blanks + text: a detail of the line before

// A line of '*' around a title that frames a block of the log.
std::string gf_makeBanner(std::int64_t count, std::int64_t extra, bool leadingBreak, bool trailingBreak,
                          const std::string& title);

} // namespace kiv

#pragma once
// Reading and writing text files line by line. Files that the user or another program may
// have saved in any encoding are read by their byte-order mark and give UTF-8 lines.
// Reading is Windows text mode (one trailing '\r' of each line is dropped); writing puts
// CR LF at every line end.

#include <cstddef>
#include <istream>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// The encoding of a text file, found from its first two bytes.
enum class TextEncoding : int {
    plain = 0,             // no byte-order mark (or fewer than two bytes): 8-bit text, used as UTF-8
    utf16LittleEndian = 1, // FF FE
    utf16BigEndian = 2,    // FE FF
    utf8WithMark = 3,      // EF BB
    cannotOpen = 5,        // the file cannot be opened
};

// Writes "cannot open file {} for character encoding, err: {}" when the file cannot be opened.
TextEncoding gf_detectTextEncoding(std::string_view path);

// Appends the file's lines as UTF-8; false when the file cannot be opened or its UTF-16
// is invalid (the status line says why; lines converted before stay).
bool gf_readTextFileByEncoding(TextEncoding encoding, std::string_view path, std::vector<std::string>& lines);
// Where that failure is shown (and logged): the life cycle sets the status line's
// gf_showStatus; unset, the failure is only logged.
void gf_setTextConversionNotice(void (*notice)(std::string_view text, bool log));

// gf_detectTextEncoding, then gf_readTextFileByEncoding; false when the file cannot be
// opened or the reading fails half way (the lines read so far stay).
bool gf_readExtTextFileToStringVector(std::string_view path, std::vector<std::string>& lines);

// Appends the lines of UTF-16 text (byte-order mark already dropped) as UTF-8, split at
// line feeds, each without a final carriage return. Raises platform::Utf8ConversionException
// at the first invalid line; the lines before it stay.
void lf_readWideLinesAsUtf8(std::u16string_view text, std::vector<std::string>& lines);

// Append every line of the stream (a last line without line end counts; an empty stream
// gives none), then clear the stream's error state.
void gf_readStreamLines(std::istream& in, std::vector<std::string>& lines);
void gf_readAllLines(std::istream& in, std::list<std::string>& lines);

// A text file's path and its lines.
struct TextFileLines {
    std::string path;
    std::vector<std::string> lines;

    // Reads all lines of `path` into `lines`, with room for `expectedLines`; the lines, or
    // nullptr when the file cannot be opened or holds no line.
    std::vector<std::string>* gf_readTextFileLines(std::size_t expectedLines);
};

// The text as gf_writeTextFile writes it: every line feed as CR LF.
std::string gf_windowsText(std::string_view text);

// Writes the text (and a line end when asked) in place of the file's content; false when
// the file cannot be written. The old content stays until the new one is complete.
bool gf_writeTextFile(std::string_view text, std::string_view path, bool lineEnd);

// Writes each line followed by a line end in place of the file's content; false when the
// file cannot be written.
bool gf_writeLinesToFile(const std::vector<std::string>& lines, std::string_view path);

} // namespace kiv

#pragma once
// A file written in Windows text mode: every '\n' the program writes becomes CR LF.
// Opened once, written line by line, flushed on demand; a failed write only marks the
// error state, as an output stream does.

#include <cstdio>
#include <string_view>

namespace kiv::platform {

class TextOutputFile {
public:
    TextOutputFile() = default;
    ~TextOutputFile();
    TextOutputFile(const TextOutputFile&) = delete;
    TextOutputFile& operator=(const TextOutputFile&) = delete;

    // Creates or truncates (or appends to) the file; false when it cannot be opened.
    bool open(std::string_view path, bool append = false);
    bool isOpen() const { return file_ != nullptr; }
    // False once a write, flush or close failed.
    bool good() const { return good_; }
    void clearError() { good_ = true; }

    void write(std::string_view text);
    void flush();
    void close();

private:
    std::FILE* file_ = nullptr;
    bool good_ = true;
};

} // namespace kiv::platform

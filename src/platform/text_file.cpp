/*
 * Writes text to a binary stdio stream and expands line feeds itself, so the bytes do not depend
 * on the platform. Failures collect in good_, which stops later writes until clearError or a new
 * open.
 */
#include "platform/text_file.hpp"

#include "platform/files.hpp"

namespace kiv::platform {

TextOutputFile::~TextOutputFile() { close(); }

bool TextOutputFile::open(std::string_view path, bool append) {
    close();
    file_ = std::fopen(nativePath(path).c_str(), append ? "ab" : "wb");
    good_ = file_ != nullptr;
    return file_ != nullptr;
}

void TextOutputFile::write(std::string_view text) {
    // Writing with no open file also counts as a failure.
    if (file_ == nullptr || !good_) {
        good_ = false;
        return;
    }
    std::size_t start = 0;
    // "a\nb" goes out as "a", CR LF, "b"; a CR already in the text is kept.
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        if (end > start && std::fwrite(text.data() + start, 1, end - start, file_) != end - start) good_ = false;
        if (newline == std::string_view::npos) break;
        if (std::fwrite("\r\n", 1, 2, file_) != 2) good_ = false;
        start = newline + 1;
    }
}

void TextOutputFile::flush() {
    if (file_ != nullptr && std::fflush(file_) != 0) good_ = false;
}

void TextOutputFile::close() {
    if (file_ == nullptr) return;
    if (std::fclose(file_) != 0) good_ = false;
    file_ = nullptr;
}

} // namespace kiv::platform

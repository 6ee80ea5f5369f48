#include "core/log.hpp"

#include "core/deferred_effects.hpp"
#include "core/exceptions.hpp"
#include "core/time_of_week.hpp"
#include "core/version.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/machine.hpp"
#include "platform/text_file.hpp"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

namespace kiv {

namespace {

std::mutex logMutex;
platform::TextOutputFile logFile;

// Appends the escape of the control character or Unicode line separator that starts at
// text[at] and returns how many bytes it stands for; 0, appending nothing, for any other
// character.
std::size_t appendEscape(std::string& line, std::string_view text, std::size_t at) {
    const auto byteAt = [&](std::size_t i) {
        return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
    };
    const auto put = [&](std::string_view escape, std::size_t bytes) {
        line += escape;
        return bytes;
    };
    const unsigned byte = byteAt(0);
    if (byte == '\n') return put("\\n", 1);
    if (byte == '\r') return put("\\r", 1);
    if (byte == '\t') return put("\\t", 1);
    if (byte < 0x20 || byte == 0x7F) return put(fmt::format("\\x{:02X}", byte), 1);
    // The C1 controls U+0080 to U+009F (NEL among them) in UTF-8.
    if (byte == 0xC2 && byteAt(1) >= 0x80 && byteAt(1) <= 0x9F) return put(fmt::format("\\u{:04X}", byteAt(1)), 2);
    // The line and paragraph separators U+2028 and U+2029.
    if (byte == 0xE2 && byteAt(1) == 0x80 && (byteAt(2) == 0xA8 || byteAt(2) == 0xA9))
        return put(fmt::format("\\u20{:02X}", byteAt(2) - 0x80), 3);
    return 0;
}

// The text of one line as it is written: every control character escaped, so that no
// text taken from a file, a server or the simulator can end the line early, start a
// line of its own or hide what the line says.
std::string escapedLineText(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t escaped = appendEscape(line, text, at);
        if (escaped == 0) line += text[at++];
        at += escaped;
    }
    return line;
}

// Line breaks at the very start or end of a text are the blank lines that set a block of
// the log apart; they stay line breaks, before the prefix and after the line. Any other
// line break is part of the line's text and is escaped with it.
void writeLine(std::string_view prefix, std::string_view text) {
    if (DeferredEffects* deferred = gf_recordedEffects()) {
        deferred->add([prefix = std::string(prefix), text = std::string(text)] { writeLine(prefix, text); });
        return;
    }
    const std::size_t leading = std::min(text.find_first_not_of('\n'), text.size());
    text.remove_prefix(leading);
    const std::size_t kept = text.find_last_not_of('\n');
    const std::size_t trailing = kept == std::string_view::npos ? 0 : text.size() - kept - 1;
    text.remove_suffix(trailing);
    const std::string line = escapedLineText(text);

    std::lock_guard lock(logMutex);
    if (!logFile.isOpen()) return;
    logFile.write(std::string(leading, '\n'));
    logFile.write(prefix);
    logFile.write(line);
    logFile.write(std::string(1 + trailing, '\n'));
    logFile.flush();
}

} // namespace

void lf_rotateLogFiles(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return;
    std::string previous(path);
    previous.insert(dot, "0");
    std::string beforePrevious = previous;
    beforePrevious.insert(dot, "0");
    // Oldest first: the other order would lose the run before last.
    if (platform::exists(previous)) platform::copyFile(previous, beforePrevious, true);
    if (platform::exists(path)) platform::copyFile(path, previous, true);
}

void gf_openLogFile() {
    lf_rotateLogFiles(logFileName);
    {
        std::lock_guard lock(logMutex);
        if (!logFile.open(logFileName)) {
            logFile.clearError();
            throw SysErrorException(40, std::string("Failed to write file ") + logFileName);
        }
    }
    gf_log(fmt::format("{} (utc) {} version {} for {}", gf_utcTimeText(platform::utcSeconds()), productTag,
                       programVersion.toString(), "Prepar3D v5/v6"));
    gf_log(fmt::format("{}{}", machineLinePrefix, platform::machineRoot().string()));
}

void gf_closeLogFile() {
    std::lock_guard lock(logMutex);
    logFile.close();
}

void gf_log(std::string_view text) { writeLine({}, text); }
void gf_logString(const std::string& text) { writeLine({}, text); }
void gf_logMarked(std::string_view text) { writeLine("===> ", text); }
void gf_logIndented(std::string_view text) { writeLine("          ", text); }

std::string gf_makeBanner(std::int64_t count, std::int64_t extra, bool leadingBreak, bool trailingBreak,
                          const std::string& title) {
    std::int64_t width = count + extra;
    if (width % 2 != 0) ++width;
    std::string banner = leadingBreak ? "\n" : "";
    if (title.empty()) {
        banner.append(static_cast<std::size_t>(std::max<std::int64_t>(width, 0)), '*');
    } else if (static_cast<std::int64_t>(title.size()) + 2 < width) {
        const std::string side(static_cast<std::size_t>(width / 2 - 1), '*');
        banner += side + " " + title + " " + side;
    } else {
        banner = title;
    }
    if (trailingBreak) banner += "\n";
    return banner;
}

} // namespace kiv

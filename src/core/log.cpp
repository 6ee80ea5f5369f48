#include "core/log.hpp"

#include "core/deferred_effects.hpp"
#include "core/exceptions.hpp"
#include "core/time_of_week.hpp"
#include "core/version.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/machine.hpp"
#include "platform/text_file.hpp"

#include <mutex>

#include <fmt/format.h>

namespace kiv {

namespace {

std::mutex logMutex;
platform::TextOutputFile logFile;

void writeLine(std::string_view prefix, std::string_view text) {
    if (DeferredEffects* deferred = gf_recordedEffects()) {
        deferred->add([prefix = std::string(prefix), text = std::string(text)] { writeLine(prefix, text); });
        return;
    }
    std::lock_guard lock(logMutex);
    if (!logFile.isOpen()) return;
    logFile.write(prefix);
    logFile.write(text);
    logFile.write("\n");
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

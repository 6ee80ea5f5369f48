#include "shared/status_line.hpp"

#include "core/log.hpp"
#include "platform/window/console.hpp"
#include "shared/main_window.hpp"

#include <fmt/format.h>

namespace kiv {

// The log is written after the status mutex is released: the painter on the GUI thread
// takes that mutex and must never wait for a file.
void gf_showStatus(std::string_view text, bool log) {
    bool changed = false;
    {
        std::lock_guard lock(mainWindow.statusMutex);
        if (!mainWindow.errorText.empty()) return;
        changed = mainWindow.infoText != text;
        mainWindow.infoText = text;
        const int ticks = mainWindow.statusTicks;
        mainWindow.infoSetAt = text.empty() ? 0 : (ticks == 0 ? 1 : ticks);
    }
    if (log && !text.empty()) gf_log(text);
    if (changed) platform::showOnConsole(text);
    gf_requestRedraw(statusBand);
}

void gf_showError(std::string_view text) {
    bool changed = false;
    {
        std::lock_guard lock(mainWindow.statusMutex);
        mainWindow.infoText.clear();
        mainWindow.infoSetAt = 0;
        changed = mainWindow.errorText != text;
        mainWindow.errorText = text;
    }
    gf_log(fmt::format("Error {}", text));
    if (changed && !text.empty()) platform::showOnConsole(fmt::format("Error {}", text));
    gf_requestRedraw(statusBand);
}

void gf_clearStatus() { gf_showStatus("", true); }

void gf_clearError() {
    {
        std::lock_guard lock(mainWindow.statusMutex);
        mainWindow.errorText.clear();
    }
    gf_clearStatus();
}

void gf_statusSecondTick() {
    const int ticks = ++mainWindow.statusTicks;
    {
        // Tested and cleared under one lock, so that a text shown by another thread in
        // between is not taken for the expired one.
        std::lock_guard lock(mainWindow.statusMutex);
        if (mainWindow.infoSetAt == 0 || ticks - mainWindow.infoSetAt < statusClearTicks) return;
        mainWindow.infoText.clear();
        mainWindow.infoSetAt = 0;
    }
    gf_requestRedraw(statusBand);
}

} // namespace kiv

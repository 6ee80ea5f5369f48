/*
 * Gives in-process tests the program's main window or a recording substitute, access to saved
 * settings and the log, and a clock that moves without real waiting. The substitute and the clock
 * each install themselves in process-wide state on construction and take themselves out on
 * destruction, so their lifetimes must enclose the code under test. Settings and log are read from
 * disk on each call, so a test sees only what has been written by then.
 */
#include "support/program_window.hpp"

#include "app/entry.hpp"
#include "core/program_folders.hpp"
#include "core/version.hpp"
#include "platform/files.hpp"
#include "platform/window/testing.hpp"
#include "platform/window/window.hpp"
#include "shared/main_window.hpp"
#include "ui/window_procedure.hpp"

#include <sstream>
#include <stdexcept>
#include <thread>

#include <pugixml.hpp>

namespace kiv::test {

namespace p = platform;

p::HWND createMainWindow() {
    // Unlike openMainWindow, this does not reset the window system first, and it throws on
    // failure.
    lf_registerMainWindowClass(p::GetModuleHandle(nullptr));
    if (!initInstance(p::GetModuleHandle(nullptr), productTag))
        throw std::runtime_error("the main window could not be made");
    return mainWindow.windowHandle.load();
}

MainWindowStandIn::MainWindowStandIn() : previous_(mainWindow.windowHandle.load()) {
    mainWindow.windowHandle = window_.handle();
}

// The old handle is put back before window_ is destroyed, so mainWindow is not left with the
// handle of a window that is gone.
MainWindowStandIn::~MainWindowStandIn() {
    mainWindow.windowHandle = previous_;
}

std::size_t MainWindowStandIn::count(p::UINT message) const {
    p::pumpUntilIdle();
    return window_.received(message).size();
}

bool MainWindowStandIn::waitFor(p::UINT message, std::size_t n, std::chrono::milliseconds limit) const {
    // The count is a total, not what arrives during the call: if two have already come, waiting
    // for n = 2 succeeds at once. To wait for one more, pass count(message) + 1.
    return p::pumpUntil([&] { return window_.received(message).size() >= n; }, limit);
}

std::optional<std::string> savedParameter(std::string_view key) {
    pugi::xml_document document;
    // A file that does not parse also gives nullopt.
    if (!document.load_file(p::nativePath(gf_parametersFilePath()).c_str())) return std::nullopt;
    // The first match wins. A matching element without a value attribute gives an empty string,
    // not nullopt.
    for (const pugi::xml_node parameter : document.child("parameters").children("parameter"))
        if (parameter.attribute("name").as_string() == key)
            return std::string(parameter.attribute("value").as_string());
    return std::nullopt;
}

void writeParameters(const std::vector<std::pair<std::string_view, std::string>>& values) {
    if (!p::exists(gf_dataFolder())) p::createDirectories(gf_dataFolder());
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("parameters");
    for (const auto& [key, value] : values) {
        pugi::xml_node parameter = root.append_child("parameter");
        // The key is copied into a string because a string_view need not end in a null character,
        // which pugixml expects here.
        parameter.append_attribute("name") = std::string(key).c_str();
        parameter.append_attribute("value") = value.c_str();
    }
    if (!document.save_file(p::nativePath(gf_parametersFilePath()).c_str()))
        throw std::runtime_error("cannot write parameters.xml");
}

std::string logText() {
    const std::optional<std::string> content = p::readFile("Log.txt");
    if (!content) return {};
    std::string lines;
    for (const char c : *content)
        if (c != '\r') lines += c;
    return lines;
}

std::size_t countLogLines(std::string_view line) {
    std::istringstream lines(logText());
    std::size_t count = 0;
    // The whole line must match: looking for "abc" does not count "abc def".
    for (std::string text; std::getline(lines, text);)
        if (text == line) ++count;
    return count;
}

bool logHasLine(std::string_view line) {
    return countLogLines(line) > 0;
}

// start_ is read from time_, so time_ must stay declared before it. The clock is installed only in
// the body, when the members are ready for use.
WatchedClock::WatchedClock(SleepHook hook, std::chrono::system_clock::time_point start)
    : hook_(std::move(hook)), time_(start), start_(time_.steadyNow()) {
    p::setClock(this);
}

WatchedClock::~WatchedClock() {
    p::setClock(nullptr);
}

void WatchedClock::sleepFor(std::chrono::nanoseconds duration) {
    // The hook runs before the time moves: during a first sleep of 5 s it sees slept() as 0,
    // afterwards slept() is 5 s.
    if (hook_) hook_(duration);
    time_.advance(duration);
}

std::chrono::nanoseconds WatchedClock::slept() const {
    return time_.steadyNow() - start_;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // Real time is used on purpose here, since an installed WatchedClock would not move by itself.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // One last check catches a condition that came true during the final sleep.
        if (std::chrono::steady_clock::now() > end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string infoText() {
    // The lock is held until the returned copy has been made.
    const std::lock_guard lock(mainWindow.statusMutex);
    return mainWindow.infoText;
}

} // namespace kiv::test

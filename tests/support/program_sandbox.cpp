/*
 * Puts a test at the point where the data folder exists and the log is open, and reads back what
 * was written to the log and the settings file. It builds on Sandbox, whose constructor has
 * already set the machine root and the current folder when the log is opened. Log access rereads
 * the whole file on each call and uses a line count as its mark. Free functions turn settings XML
 * into pairs and back, and open the main window.
 */
#include "support/program_sandbox.hpp"

#include "app/entry.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "core/version.hpp"
#include "platform/files.hpp"
#include "platform/window/testing.hpp"
#include "platform/window/window.hpp"
#include "shared/main_window.hpp"
#include "ui/window_procedure.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sstream>

namespace kiv::test {

ProgramSandbox::ProgramSandbox() {
    platform::createDirectories(gf_dataFolder());
    gf_openLogFile();
}

// The log is closed here, before the base destructor removes the folder tree.
ProgramSandbox::~ProgramSandbox() {
    gf_closeLogFile();
}

// Sandbox::readFile throws when the log cannot be read. A log with fewer than three lines gives an
// empty list.
std::vector<std::string> ProgramSandbox::logLines() const {
    std::istringstream content(readFile(logFileName));
    std::vector<std::string> lines;
    std::string line;
    std::getline(content, line); // the header
    std::getline(content, line); // the machine folder
    while (std::getline(content, line)) {
        // getline removes only the LF; the test for an empty line guards the call of back().
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> ProgramSandbox::logLinesSinceMark() const {
    std::vector<std::string> lines = logLines();
    // The mark is clamped to the current line count, so a log that has become shorter gives an
    // empty list. With a mark of 5 and 8 lines, the last 3 remain.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, lines.size())));
    return lines;
}

void ProgramSandbox::markLog() {
    mark_ = logLines().size();
}

std::string ProgramSandbox::parametersPath() const {
    return gf_parametersFilePath();
}

bool ProgramSandbox::parametersExist() const {
    return platform::exists(gf_parametersFilePath());
}

std::string ProgramSandbox::readParameters() const {
    return readFile(gf_parametersFilePath());
}

void ProgramSandbox::writeParameters(std::string_view content) const {
    writeFile(gf_parametersFilePath(), content);
}

std::vector<std::pair<std::string, std::string>> parameterElements(std::string_view xml) {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(xml.data(), xml.size());
    // EXPECT_TRUE records the failure but does not stop, so the caller still gets whatever
    // elements were parsed.
    EXPECT_TRUE(result) << result.description() << "\n" << xml;
    std::vector<std::pair<std::string, std::string>> elements;
    for (const pugi::xml_node element : document.child("parameters").children("parameter")) {
        const pugi::xml_attribute value = element.attribute("value");
        // An attribute that is present but empty reads as "", which keeps it apart from a missing
        // one.
        elements.emplace_back(element.attribute("name").value(), value ? value.value() : "<none>");
    }
    return elements;
}

std::string parameterValue(std::string_view xml, std::string_view key) {
    for (const auto& [name, value] : parameterElements(xml))
        if (name == key) return value;
    return "<missing>";
}

// Names and values are inserted as they are, so characters special to XML must already be escaped
// by the caller.
std::string parametersFile(const std::vector<std::pair<std::string, std::string>>& elements) {
    std::string xml = "<?xml version=\"1.0\"?>\n<parameters>\n";
    for (const auto& [name, value] : elements)
        xml += "\t<parameter name=\"" + name + "\" value=\"" + value + "\" />\n";
    return xml + "</parameters>\n";
}

platform::HWND openMainWindow() {
    platform::resetWindowSystem();
    const platform::HINSTANCE instance = platform::GetModuleHandle(nullptr);
    lf_registerMainWindowClass(instance);
    // A failure is reported as a null handle, not an exception, so the caller has to check it.
    if (!initInstance(instance, productTag)) return nullptr;
    return mainWindow.windowHandle.load();
}

} // namespace kiv::test

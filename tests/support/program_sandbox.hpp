#pragma once
// A sandbox in which the program has got as far as its settings: the data folder exists
// and Log.txt is open, so that tests can read what was logged and what parameters.xml
// holds. Optionally the main window is open on the calling thread, which then is its GUI
// thread.

#include "platform/window/win_types.hpp"
#include "support/sandbox.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::test {

class ProgramSandbox : public Sandbox {
public:
    ProgramSandbox();
    ~ProgramSandbox();

    // The lines logged since the log was opened (its header and machine line left out),
    // without CR LF.
    std::vector<std::string> logLines() const;
    // The lines logged since the last call of markLog.
    std::vector<std::string> logLinesSinceMark() const;
    void markLog();

    std::string parametersPath() const; // the Windows path of parameters.xml
    bool parametersExist() const;
    std::string readParameters() const;
    void writeParameters(std::string_view content) const;

private:
    std::size_t mark_ = 0;
};

// The `parameter` elements of a parameters.xml text as (name, value) pairs, in document
// order; a missing value attribute reads as "<none>". Fails the test when the text does
// not parse.
std::vector<std::pair<std::string, std::string>> parameterElements(std::string_view xml);

// The value of the first element of the key; "<missing>" when there is none.
std::string parameterValue(std::string_view xml, std::string_view key);

// A parameters.xml with the given elements below a `parameters` root.
std::string parametersFile(const std::vector<std::pair<std::string, std::string>>& elements);

// Registers the main window's class and opens the main window as the program does.
// Resets the window system first. The window's handle, or nullptr when it failed.
platform::HWND openMainWindow();

} // namespace kiv::test

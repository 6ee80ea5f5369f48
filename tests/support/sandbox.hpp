#pragma once
// A fresh stand-in Windows machine and program folder for one test: a temporary folder
// holding machine/ (SKYVANE_MACHINE) and program/ (the current folder while the sandbox
// lives). Everything is removed again at the end.

#include <filesystem>
#include <string>
#include <string_view>

namespace kiv::test {

// Writes a Linux file of a test's fixture, making its folders; raises when it cannot.
void writeNativeFile(const std::filesystem::path& path, std::string_view content);

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path machine() const { return root_ / "machine"; }
    std::filesystem::path program() const { return root_ / "program"; }

    // A file of the program folder or the machine, by Windows text, with its folders made.
    void writeFile(std::string_view windowsPath, std::string_view content) const;
    std::string readFile(std::string_view windowsPath) const;

private:
    std::filesystem::path root_;
    std::filesystem::path previousFolder_;
};

// The lines of a Log.txt text after its header line and the line that names the machine.
std::string logAfterHeader(const std::string& logContent);

// The folder of real files written by others; empty when it is not there.
std::filesystem::path realDataFolder();

} // namespace kiv::test

// Skips the test with a clear message when the folder of real files is absent.
#define SKYVANE_REQUIRE_REALDATA()                                                                     \
    do {                                                                                               \
        if (::kiv::test::realDataFolder().empty()) GTEST_SKIP() << "real data folder absent: "       \
                                                               << SKYVANE_REALDATA_DIR;                \
    } while (false)

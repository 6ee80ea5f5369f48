#include "support/sandbox.hpp"

#include "platform/files.hpp"
#include "platform/machine.hpp"

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace kiv::test {

namespace {
// Tells apart the sandboxes of one process, as the process id does between processes:
// skyvane-test-4711-0, then skyvane-test-4711-1.
std::atomic<int> sandboxCounter{0};
}

Sandbox::Sandbox() {
    root_ = std::filesystem::temp_directory_path() /
            ("skyvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(sandboxCounter++));
    // Process ids are reused, so a run that was killed may have left a folder of this name.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(machine() / "drives" / "C");
    std::filesystem::create_directories(program());
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(program());
    platform::setMachineRoot(machine());
}

Sandbox::~Sandbox() {
    std::error_code ignored;
    // The folder is left before it is removed. The error codes keep the destructor from throwing,
    // even if the previous folder is gone.
    std::filesystem::current_path(previousFolder_, ignored);
    platform::setMachineRoot({});
    std::filesystem::remove_all(root_, ignored);
}

void writeNativeFile(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Flushing here brings out write errors that the stream's destructor would swallow.
    if (!out.flush()) throw std::runtime_error("cannot write test file " + path.string());
}

void Sandbox::writeFile(std::string_view windowsPath, std::string_view content) const {
    writeNativeFile(platform::nativePath(windowsPath), content);
}

std::string Sandbox::readFile(std::string_view windowsPath) const {
    std::ifstream in(platform::nativePath(windowsPath), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read test file " + std::string(windowsPath));
    std::ostringstream content;
    // For an empty file this sets the fail bit of `content`, but str() still returns the empty
    // text.
    content << in.rdbuf();
    return content.str();
}

std::string logAfterHeader(const std::string& logContent) {
    const std::size_t header = logContent.find("\r\n");
    if (header == std::string::npos) return {};
    // The search goes on behind the first CR LF. In "H\r\nM\r\nabc" the line ends are at 1 and 4,
    // so the text from 6, "abc", is returned. With fewer than two line ends the result is empty.
    const std::size_t machine = logContent.find("\r\n", header + 2);
    return machine == std::string::npos ? std::string() : logContent.substr(machine + 2);
}

std::filesystem::path realDataFolder() {
    const std::filesystem::path folder = SKYVANE_REALDATA_DIR;
    std::error_code error;
    // An empty path tells the caller that there is no such folder; an error while looking counts
    // the same.
    return std::filesystem::is_directory(folder, error) ? folder.lexically_normal() : std::filesystem::path();
}

} // namespace kiv::test

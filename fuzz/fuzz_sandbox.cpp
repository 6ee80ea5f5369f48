#include "fuzz_sandbox.hpp"

#include "core/text_files.hpp"
#include "platform/files.hpp"
#include "support/sandbox.hpp"

#include <memory>
#include <sstream>

namespace kiv::fuzz {

void prepareSandbox() {
    // Kept for the life of the process; the sandbox removes its folder at exit.
    static const std::unique_ptr<test::Sandbox> sandbox = std::make_unique<test::Sandbox>();
}

std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

void writeFile(std::string_view windowsPath, std::string_view bytes) {
    test::writeNativeFile(platform::nativePath(windowsPath), bytes);
}

std::vector<std::string> linesOf(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> lines;
    gf_readStreamLines(in, lines);
    return lines;
}

} // namespace kiv::fuzz

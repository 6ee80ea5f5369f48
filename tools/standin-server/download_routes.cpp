#include "download_routes.hpp"

#include <fstream>
#include <iterator>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include <httplib.h>

namespace standin {

namespace {

// The file below `folder` that a request path names; nothing for a path that climbs out
// (a ".." component) or for anything but a regular file.
std::optional<std::filesystem::path> fileBelow(const std::filesystem::path& folder,
                                               const std::string& relative) {
    const std::filesystem::path requested(relative);
    if (requested.is_absolute()) return std::nullopt;
    for (const auto& part : requested)
        if (part == "..") return std::nullopt;
    std::filesystem::path file = folder / requested;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return file;
}

std::optional<std::string> readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// A request is held while the folder holds "<path>.held" beside the file it names (or
// where that file would be), and answered as usual once it is removed: a test lets a
// download stall past a moment of its choosing.
void waitWhileHeld(const std::filesystem::path& folder, const std::string& relative) {
    const std::optional<std::filesystem::path> marker = fileBelow(folder, relative + ".held");
    if (!marker) return;
    std::error_code error;
    while (std::filesystem::exists(*marker, error))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

void addDownloadRoutes(httplib::Server& server, const std::filesystem::path& folder) {
    server.Get(
        R"((.*)/downloads/(.+))", [folder](const httplib::Request& request, httplib::Response& response) {
            waitWhileHeld(folder, request.matches[2].str());
            const std::optional<std::filesystem::path> file = fileBelow(folder, request.matches[2].str());
            const std::optional<std::string> bytes = file ? readBytes(*file) : std::nullopt;
            if (!bytes) {
                response.status = 404;
                response.set_content("not found\n", "text/plain");
                return;
            }
            response.set_content(*bytes, "application/octet-stream");
        });
}

} // namespace standin

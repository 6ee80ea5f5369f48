#include "download_routes.hpp"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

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

} // namespace

void addDownloadRoutes(httplib::Server& server, const std::filesystem::path& folder) {
    server.Get(
        R"((.*)/downloads/(.+))", [folder](const httplib::Request& request, httplib::Response& response) {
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

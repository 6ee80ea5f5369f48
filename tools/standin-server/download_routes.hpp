#pragma once
// The download-server half of the stand-in server: a folder served read-only.
//   GET <prefix>/downloads/<path>  ->  200 with the bytes of FOLDER/<path>
// A missing file, a folder, or a path that would leave FOLDER gives 404.

#include <filesystem>

namespace httplib {
class Server;
}

namespace standin {

void addDownloadRoutes(httplib::Server& server, const std::filesystem::path& folder);

} // namespace standin

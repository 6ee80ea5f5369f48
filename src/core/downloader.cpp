#include "core/downloader.hpp"

#include "core/log.hpp"
#include "core/text_files.hpp"
#include "core/transfer_limits.hpp"
#include "core/zip_archive.hpp"
#include "platform/files.hpp"

#include <cstdlib>
#include <fstream>
#include <optional>

#include <fmt/format.h>

namespace kiv {

namespace {

// The local file of one transfer. Text mode writes each line feed as CR LF, as the
// Windows runtime's text mode does; a line feed needs no look at the block before it.
struct LocalFile {
    std::ofstream out;
    bool text = false;
};

bool lf_writeBlock(LocalFile& file, std::string_view block) {
    if (!file.text) {
        file.out.write(block.data(), static_cast<std::streamsize>(block.size()));
        return file.out.good();
    }
    std::size_t start = 0;
    while (start < block.size()) {
        const std::size_t newline = block.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? block.size() : newline;
        file.out.write(block.data() + start, static_cast<std::streamsize>(end - start));
        if (newline == std::string_view::npos) break;
        file.out.write("\r\n", 2);
        start = newline + 1;
    }
    return file.out.good();
}

// libcurl's write callback: anything but the full count makes libcurl end the transfer
// with a write error.
std::size_t lf_writeToFile(char* data, std::size_t size, std::size_t count, void* userData) {
    const std::size_t bytes = size * count;
    try {
        if (!lf_writeBlock(*static_cast<LocalFile*>(userData), std::string_view(data, bytes))) return 0;
    } catch (...) {
        return 0; // nothing may pass through libcurl's C frames
    }
    return bytes;
}

// A redirect is not followed, so its body is not the file asked for.
bool lf_isRedirect(CURL* handle) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status >= 300 && status < 400;
}

void lf_reportUnzipFailure(std::string_view archiveName, std::string_view reason) {
    gf_logMarked(fmt::format("unzipping {} failed?", archiveName));
    gf_logIndented(reason);
}

// The text of the last file entry of the archive; directories are skipped. Nothing when
// the archive holds no file entry. Raises ZipError when it cannot be opened or read.
std::optional<std::string> lf_readLastFileEntry(std::string_view archiveName) {
    const ZipArchive archive(archiveName);
    std::optional<ZipEntry> last;
    for (ZipEntry& entry : archive.entries())
        if (!entry.isDirectory) last = std::move(entry);
    if (!last) return std::nullopt;
    return archive.readText(*last);
}

// The text of the archive's last file entry; nothing, reported, when the archive cannot be read (the target is removed) or
// holds no file entry (the target stays).
std::optional<std::string> lf_unzipText(std::string_view archiveName, std::string_view target) {
    std::optional<std::string> text;
    try {
        text = lf_readLastFileEntry(archiveName);
    } catch (const ZipError& e) {
        platform::remove(target);
        lf_reportUnzipFailure(archiveName, e.what());
        return std::nullopt;
    }
    if (!text) {
        lf_reportUnzipFailure(archiveName, "the archive holds no file");
        return std::nullopt;
    }
    return text;
}

} // namespace

std::string gf_getDownloadBaseUrl() {
    const char* chosen = std::getenv(downloadBaseVariable);
    std::string base = (chosen != nullptr && *chosen != '\0') ? chosen : defaultDownloadBaseUrl;
    if (base.back() != '/') base += '/';
    return base;
}

std::string gf_getArchiveBaseUrl() {
    return gf_getDownloadBaseUrl() + "P3D/";
}

void gf_closeCurlHandle(CURL* handle) {
    if (handle != nullptr) curl_easy_cleanup(handle);
}

Downloader::Downloader() : handle_(curl_easy_init()) {}

Downloader::Downloader(CURL* handle) : handle_(handle) {}

Downloader::~Downloader() {
    gf_closeCurlHandle(handle_);
}

bool Downloader::download(const std::string& url, const std::string& localPath, bool binary) {
    if (handle_ == nullptr) return false;
    try {
        LocalFile file{platform::openOutputStream(localPath), !binary};
        if (!file.out.is_open()) {
            gf_log(fmt::format("could not open output file: {}", localPath));
            return false;
        }
        curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle_, CURLOPT_USERAGENT, "SKVN");
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, lf_writeToFile);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &file);
        curl_easy_setopt(handle_, CURLOPT_FAILONERROR, 1L);
        char reason[CURL_ERROR_SIZE] = {};
        curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, reason);
        gf_applyTransferLimits(handle_, size_);
        const CURLcode code = curl_easy_perform(handle_);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, nullptr);
        curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, nullptr);
        file.out.close();
        if (code != CURLE_OK) {
            if (code == CURLE_ABORTED_BY_CALLBACK && stop_ != nullptr && stop_->load()) return false;
            if (missingFileIsAnswer_ && code == CURLE_HTTP_RETURNED_ERROR && serverHasNoSuchFile()) return false;
            gf_logMarked(fmt::format("transfer of {} failed: {}", url, gf_transferFailureText(code, reason)));
            return false;
        }
        if (lf_isRedirect(handle_)) {
            gf_logMarked(fmt::format("transfer of {} failed: the server redirects it", url));
            return false;
        }
        // A file that could not be flushed or closed is incomplete, whatever the transfer says.
        return !file.out.fail();
    } catch (const std::exception& e) {
        gf_log(fmt::format("downloader exception: \"{}\", {} => {}", e.what(), url, localPath));
        return false;
    }
}

void Downloader::stopWhen(const std::atomic<bool>& stop) {
    stop_ = &stop;
    if (handle_ != nullptr) gf_stopTransferWhen(handle_, stop);
}

bool Downloader::serverHasNoSuchFile() const {
    const long status = responseCode();
    return status == 404 || status == 410;
}

long Downloader::responseCode() const {
    long code = 0;
    if (handle_ != nullptr) curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::optional<std::string> gf_downloadAndUnzipText(std::string_view archiveName, std::string_view target) {
    std::optional<std::string> text;
    {
        Downloader downloader(curl_easy_init());
        const std::string url = gf_getDownloadBaseUrl() + std::string(archiveName);
        if (downloader.download(url, std::string(archiveName), true))
            text = lf_unzipText(archiveName, target);
        else
            gf_logMarked(fmt::format("downloading {} failed?", archiveName));
    }
    platform::remove(archiveName);
    return text;
}

bool gf_writeUnzippedText(std::string_view archiveName, std::string_view windowsText, std::string_view target) {
    // Written beside the target and renamed over it: a failed write keeps the old target.
    if (platform::writeFileReplacing(target, windowsText)) return true;
    lf_reportUnzipFailure(archiveName, fmt::format("could not write {}", target));
    return false;
}

bool gf_downloadAndUnzip(std::string_view archiveName, std::string_view target) {
    const std::optional<std::string> text = gf_downloadAndUnzipText(archiveName, target);
    return text && gf_writeUnzippedText(archiveName, gf_windowsText(*text), target);
}

bool gf_downloadDbase(std::string_view target) {
    return gf_downloadAndUnzip(dbaseArchive, target);
}

} // namespace kiv

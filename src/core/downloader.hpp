#pragma once
// Downloads from the maker's download server over HTTP(S) with libcurl: one URL into one
// local file (Downloader), and a zip archive whose file entry becomes a local text file
// (gf_downloadAndUnzip).
//
// The server's base address is a constant; SKYVANE_DOWNLOAD_BASE replaces it (tests and
// the demo point it at the stand-in server). Every transfer runs under the limits of
// core/transfer_limits.hpp. libcurl's global initialisation is expected to have been done
// at program start.

#include "core/transfer_limits.hpp"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include <curl/curl.h>

namespace kiv {

inline constexpr const char* defaultDownloadBaseUrl = "https://downloads.skyvane.example/downloads/";
inline constexpr const char* downloadBaseVariable = "SKYVANE_DOWNLOAD_BASE";

// The download server's base URL, ending in '/': SKYVANE_DOWNLOAD_BASE when it is set and
// not empty, else the default.
std::string gf_getDownloadBaseUrl();

// The base URL followed by "P3D/": the archived airport files lie below it.
std::string gf_getArchiveBaseUrl();

// Releases an easy handle; a null handle is ignored.
void gf_closeCurlHandle(CURL* handle);

// Owns one libcurl easy handle for one download operation on one thread.
class Downloader {
public:
    Downloader();                      // a new easy handle; null when libcurl cannot make one
    explicit Downloader(CURL* handle); // takes over the handle, which may be null
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Fetches the URL into the local file (created or truncated). Binary writes the bytes
    // unchanged; text writes every line feed as CR LF. True exactly when the whole body
    // arrived with a success status and the file was written and closed without error;
    // after a failure the file stays as far as it was written.
    bool download(const std::string& url, const std::string& localPath, bool binary);

    // The HTTP status of the last transfer (404 for a file the server does not have); 0
    // when no reply came (refused, timed out, stopped) or there is no handle.
    long responseCode() const;

    // The last transfer's reply was the server's "no such file" (404 or 410).
    bool serverHasNoSuchFile() const;

    // For a caller that asks whether a file is there: the server's "no such file" is its
    // answer, not a problem, so such a failed download logs nothing. Every other failure is
    // logged as before.
    void takeMissingFileAsAnswer() { missingFileIsAnswer_ = true; }

    // The file is small (an airport file): its transfer runs under the small file's
    // whole-transfer limit.
    void expectSmallFile() { size_ = TransferSize::smallFile; }

    // Ends the transfer within a moment of `stop` being set (the flag must outlive the
    // downloads). Such a stop is the program's own doing, not a failure: it logs nothing.
    void stopWhen(const std::atomic<bool>& stop);

private:
    CURL* handle_ = nullptr;
    bool missingFileIsAnswer_ = false;
    TransferSize size_ = TransferSize::any;
    const std::atomic<bool>* stop_ = nullptr;
};

// Downloads the archive (a name relative to the program folder and to the base URL) into
// the program folder, writes the content of its last file entry to the target as text and
// removes the archive again. False when the download fails (an old target stays), when
// the archive cannot be opened or read (the target is removed), when it holds no file
// entry (the target stays as it was) and when the target cannot be written (the old
// target stays). Removing a file raises the file system's error.
bool gf_downloadAndUnzip(std::string_view archiveName, std::string_view target);

// The two halves of gf_downloadAndUnzip, for a caller that works on the text while it is
// written: the download and unzipping give the archive's text as it is stored (line ends
// not yet converted), or nothing on the failures above (an archive that cannot be read
// removes the target); the writing takes the text as gf_windowsText makes it and is false,
// reported, when the target cannot be written.
std::optional<std::string> gf_downloadAndUnzipText(std::string_view archiveName, std::string_view target);
bool gf_writeUnzippedText(std::string_view archiveName, std::string_view windowsText, std::string_view target);

inline constexpr std::string_view dbaseArchive = "dbase.zip";

// gf_downloadAndUnzip of "dbase.zip".
bool gf_downloadDbase(std::string_view target);

} // namespace kiv

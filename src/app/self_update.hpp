#pragma once
// The program's own updates and version housekeeping: a newer version on the download
// server is downloaded and unpacked into install_new_version.exe, the start then stops
// and asks the user to run it; the first start after an update removes the installer and
// switches both scans on. The very first start provides the RealTraffic credential file.

#include "core/downloader.hpp"
#include "core/version.hpp"
#include "core/zip_archive.hpp"

#include <string>

namespace kiv {

inline constexpr const char* installerFileName = "install_new_version.exe";
inline constexpr const char* versionFileUrlPath = "release/version_P3D.json";

// The version in the first line of the version file; 0.0.0 when the download fails or the
// line is no version.
Version gf_downloadVersion(Downloader& downloader, const std::string& url);

// Raises UserErrorException 99 when a newer version is ready to be installed.
void gf_checkForNewVersion();

bool lf_downloadInstaller(const Version& newVersion);
void lf_unzipInstallerEntry(bool& written, const ZipArchive& archive, const ZipEntry& entry);
void lf_writeRtCredentialTemplate();
bool lf_provideRtCredentialFile();

// Runs right after parameters.xml is loaded: first start, version change, credential file.
void gf_checkVersionUpdate();

// A version text that cannot be read is logged and taken as 0.0.0.
Version lf_parseVersionOrZero(const std::string& text, std::string_view where);

} // namespace kiv

#include "app/self_update.hpp"

#include "core/exceptions.hpp"
#include "core/folders.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/text_file.hpp"
#include "traffic/realtraffic/rt_credential.hpp"
#include "shared/control_values.hpp"
#include "shared/status_line.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace kiv {

namespace {

// The first line without its line end. A file written with CR LF comes down in text mode
// with CR CR LF, so every CR at the end goes.
std::string firstLineOf(std::string_view path) {
    const std::optional<std::string> content = platform::readFile(path);
    if (!content) return {};
    std::string line = content->substr(0, content->find('\n'));
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

void switchScanOn(BoolParameter& scan) {
    scan.current = true;
    gf_saveBoolParameter(scan);
    setCheck(scan, true);
}

} // namespace

Version lf_parseVersionOrZero(const std::string& text, std::string_view where) {
    try {
        return gf_parseVersion(text);
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("the version in {} cannot be read, taken as 0.0.0: {}", where, e.what()));
        return {};
    }
}

Version gf_downloadVersion(Downloader& downloader, const std::string& url) {
    if (!downloader.download(url, std::string(versionFile), false)) {
        gf_logMarked(fmt::format("downloading \"{}\" failed", url));
        return {};
    }
    if (!platform::exists(versionFile)) return {};
    const std::string line = firstLineOf(versionFile);
    gf_removeFile(versionFile);
    return lf_parseVersionOrZero(line, url);
}

void gf_checkForNewVersion() {
    Version offered;
    {
        Downloader downloader;
        offered = gf_downloadVersion(downloader, gf_getDownloadBaseUrl() + versionFileUrlPath);
    }
    if (offered == Version{}) {
        gf_logMarked("Program Version file not found?");
        return;
    }
    if (!offered.isNewerThan(programVersion)) return;
    if (!lf_downloadInstaller(offered)) {
        gf_showStatus("The downloading/unzipping of the new version failed? Try manually via murvane website", true);
        return;
    }
    throw UserErrorException(99, fmt::format("New version {} available. Exit here, and run as administrator:   \"{}\"",
                                             offered.toString(),
                                             platform::joinPath(platform::currentFolder(), installerFileName)));
}

bool lf_downloadInstaller(const Version& newVersion) {
    const std::string name = fmt::format("setup_{}_d_v{}.zip", productTag, newVersion.toString());
    bool written = false;
    Downloader downloader;
    if (downloader.download(gf_getDownloadBaseUrl() + "release/" + name, name, true)) {
        gf_log(fmt::format("downloaded {}", name));
        try {
            const ZipArchive archive(name);
            // A folder entry holds no installer: it would leave an empty file behind.
            for (const ZipEntry& entry : archive.entries())
                if (!entry.isDirectory) lf_unzipInstallerEntry(written, archive, entry);
        } catch (const ZipError& e) {
            gf_logMarked(fmt::format("could not open {}", name));
            gf_logIndented(e.what());
        }
    } else {
        gf_showStatus(fmt::format("Downloading program installer file version {} failed", newVersion.toString()), true);
    }
    gf_removeFile(name);
    return written;
}

void lf_unzipInstallerEntry(bool& written, const ZipArchive& archive, const ZipEntry& entry) {
    gf_removeFile(installerFileName);
    std::ofstream out = platform::openOutputStream(installerFileName);
    try {
        archive.streamEntry(entry, [&out](std::string_view chunk) {
            out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            if (!out) throw std::runtime_error("the installer file cannot be written");
        });
        out.close();
        if (out.fail()) throw std::runtime_error("the installer file cannot be closed");
        gf_log(fmt::format("{} unzipped to {}", archive.path(), installerFileName));
        written = true;
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("unzipping error code : {}", e.what()));
        // The entry replaced what an earlier one wrote: no whole installer is left.
        written = false;
        out.close();
        gf_removeFile(installerFileName);
    }
}

void lf_writeRtCredentialTemplate() {
    nlohmann::ordered_json object;
    object["License"] = rtCredentialPlaceholder;
    object["Name"] = "not relevant";
    if (!platform::writeFileReplacing(realTrafficLicenseFile, object.dump())) return;
    gf_log(fmt::format("A RealTraffic license file \"{}\" created to fill in your license", realTrafficLicenseFile));
}

// The first start gives the program folder a key file: the RealTraffic application's, or
// the template. The copy is whole or absent (a cut copy would be an empty key file that
// fails every later start); false when it failed, and the start stays a first start.
bool lf_provideRtCredentialFile() {
    if (platform::exists(realTrafficLicenseFile)) return true;
    const std::string appFile = gf_rtAppCredentialPath();
    if (!platform::exists(appFile)) {
        lf_writeRtCredentialTemplate();
        return true;
    }
    if (!platform::copyFileReplacing(appFile, realTrafficLicenseFile)) {
        gf_logMarked(fmt::format("copying your \"{}\" to here failed", appFile));
        return false;
    }
    gf_log(fmt::format("copied your \"{}\" to here", appFile));
    return true;
}

void gf_checkVersionUpdate() {
    const std::string stored = PROGRAM_VERSION.currentValue();
    if (stored == PROGRAM_VERSION.defaultValue) {
        // The version is stored last: a start cut before it is a first start again.
        if (lf_provideRtCredentialFile()) lf_storeStringParameter(PROGRAM_VERSION, programVersion.toString());
        return;
    }
    const Version previous = lf_parseVersionOrZero(stored, "PROGRAM_VERSION");
    if (previous != programVersion) lf_storeStringParameter(PROGRAM_VERSION, programVersion.toString());
    if (programVersion.isNewerThan(previous)) {
        gf_log(fmt::format("This is a version update from {} -> {}", previous.toString(), programVersion.toString()));
        gf_removeFile(installerFileName);
        switchScanOn(SCAN_LIVERIES);
        switchScanOn(SCAN_AIRPORTS);
        return;
    }
    if (!platform::exists(realTrafficLicenseFile)) lf_writeRtCredentialTemplate();
}

} // namespace kiv

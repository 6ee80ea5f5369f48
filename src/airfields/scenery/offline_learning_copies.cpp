// The scan's last step: the generated airport files of airports that suit offline
// learning are copied into TBLO, for the user to send to the maker. A generated file that
// lies beside a link file is removed once copied: the link names the airport's file.

#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/airportfiles/offline_learning.hpp"
#include "airfields/scenery/airport_scan.hpp"
#include "core/folders.hpp"
#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "shared/main_window.hpp"

#include <fmt/format.h>

namespace kiv {

namespace {

constexpr std::string_view makerContactAddress = "airports@skyvane.example";

std::string inFolder(std::string_view folder, const std::string& name) { return fmt::format("{}\\{}", folder, name); }

void lf_makeTblo() {
    if (!platform::isDirectory(tbloFolder)) platform::createDirectory(tbloFolder);
}

void lf_removeTblo() {
    if (platform::exists(tbloFolder)) platform::removeAll(tbloFolder);
}

void lf_logZipRequest() {
    gf_log("");
    gf_logMarked(fmt::format("zip folder \"{}\\{}\", and mail to \"{}\" please!\n", platform::currentFolder(),
                             tbloFolder, makerContactAddress));
}

// Copies folder\C.xml into TBLO and removes it when folder\C.txt links the airport; false
// when no copy was made.
bool lf_copyToTblo(std::string_view folder, const std::string& icao) {
    const std::string source = inFolder(folder, lf_xmlFileName(icao));
    const std::string target = inFolder(tbloFolder, lf_xmlFileName(icao));
    try {
        platform::copyFile(source, target, true);
    } catch (const std::exception&) {
        return false;
    }
    gf_log(fmt::format("{} copied to {}", icao, target));
    if (platform::exists(inFolder(folder, lf_txtFileName(icao)))) platform::remove(source);
    return true;
}

// The ORBX airports; the number copied.
int lf_copyOrbxAirports(const std::vector<std::string>& codes) {
    lf_makeTblo();
    int copied = 0;
    int unsuitable = 0;
    for (const std::string& icao : codes) {
        if (!lf_isSuitableForOfflineLearning(icao)) {
            ++unsuitable;
            continue;
        }
        if (lf_copyToTblo(myOrbxFolder, icao))
            ++copied;
        else
            gf_logMarked(fmt::format("failed to copy {}", inFolder(myOrbxFolder, lf_xmlFileName(icao))));
    }
    mainWindow.addonScanComplete = static_cast<std::size_t>(copied + unsuitable) == codes.size();
    gf_requestRedraw(infoBand);
    if (copied == 0) {
        gf_log("All your ORBX airports are done, no off line learning needed.");
        lf_removeTblo();
    } else {
        offlineLearningCount = copied;
        lf_logZipRequest();
    }
    return copied;
}

void lf_copyThirdpartyAirports(const std::vector<std::string>& codes, int orbxCopied) {
    lf_makeTblo();
    int copied = 0;
    for (const std::string& icao : codes) {
        if (!lf_isSuitableForOfflineLearning(icao)) continue;
        if (lf_copyToTblo(myThirdpartyFolder, icao))
            ++copied;
        else
            gf_logMarked(fmt::format("\"{}\" failed to copy \"{}\"", inFolder(myThirdpartyFolder, lf_xmlFileName(icao)),
                                     inFolder(tbloFolder, lf_xmlFileName(icao))));
    }
    if (copied > 0) {
        offlineLearningCount += copied;
        lf_logZipRequest();
        return;
    }
    gf_log("All your third party airports are done, no off line learning needed.");
    if (orbxCopied == 0) lf_removeTblo();
}

} // namespace

void lf_copyForOfflineLearning() {
    const std::vector<std::string> thirdparty = gf_listIcaoFiles(myThirdpartyFolder, ".XML");
    const std::vector<std::string> orbx = gf_listIcaoFiles(myOrbxFolder, ".XML");
    mainWindow.addonScanComplete = orbx.empty();
    gf_requestRedraw(infoBand);
    lf_removeTblo();
    int orbxCopied = 0;
    if (!orbx.empty()) orbxCopied = lf_copyOrbxAirports(orbx);
    if (!thirdparty.empty()) lf_copyThirdpartyAirports(thirdparty, orbxCopied);
}

} // namespace kiv

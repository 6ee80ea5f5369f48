/*
 * Settles which simulator installation the program works with. Exactly one detected version gives
 * its setup path to both install path parameters; none or two raise a UserErrorException, except
 * that own folders let the start go on without a detected path. The stock airports path is built
 * from SIM_INSTALL_PATH, so that parameter must be filled before lf_setStockAirportsPath runs.
 */
#include "app/install_detection.hpp"

#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/sim_install.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "shared/control_values.hpp"
#include "shared/status_line.hpp"

#include <string>

#include <fmt/format.h>

namespace kiv {

namespace {

// The stock airport scenery's folder in the simulator's installation.
constexpr std::string_view stockSceneryFolderName = "Scenery";

const std::string noInstallPathText =
    "No P3D install path detected, type full Install Path above, and press Enter";

[[noreturn]] void noInstallPath() {
    ALL_INSTALL_PATH.setCurrent("");
    showStringValue(ALL_INSTALL_PATH);
    throw UserErrorException(151, noInstallPathText);
}

bool usesOwnFolders() {
    for (const auto* folders : {&lfolders, &afolders})
        for (const StringParameter& folder : *folders)
            if (!folder.currentValue().empty()) return true;
    return false;
}

} // namespace

void lf_detectP3dInstallPath() {
    // The sum tells the cases apart: 0 is none, 5 or 6 a single version, 11 both. A single
    // version's sum is also the number handed to gf_getP3dSetupPath.
    const int found = (p3dV5Installed() ? 5 : 0) + (p3dV6Installed() ? 6 : 0);
    if (found == 11)
        throw UserErrorException(
            153, "More than one P3D version detected, type full Install Path to wanted version above and press Enter");
    if (found == 0) {
        gf_showStatus("P3D not detected?", true);
        // One non-empty entry in either folder list is enough; both path parameters then keep
        // their values.
        if (usesOwnFolders()) return;
        noInstallPath();
    }
    gf_log(fmt::format("P3Dv{}detected", found));
    const std::string setupPath = gf_getP3dSetupPath(found);
    // noInstallPath throws, so an empty setup path never overwrites SIM_INSTALL_PATH below.
    if (setupPath.empty()) noInstallPath();
    ALL_INSTALL_PATH.setCurrent(setupPath);
    showStringValue(ALL_INSTALL_PATH);
    lf_storeStringParameter(SIM_INSTALL_PATH, setupPath);
}

void lf_setStockAirportsPath() {
    const std::string path = platform::joinPath(SIM_INSTALL_PATH.currentValue(), stockSceneryFolderName);
    gf_storeStockAirportsPath(path);
    if (!platform::exists(path)) gf_showStatus(fmt::format("Stock airports path does not exist: {}", path), true);
}

} // namespace kiv

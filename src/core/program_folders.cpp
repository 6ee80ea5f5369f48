#include "core/program_folders.hpp"

#include "platform/files.hpp"
#include "platform/machine.hpp"
#include "platform/path.hpp"

namespace kiv {

std::string gf_appDataFolder() { return platform::roamingAppDataFolder(); }

std::string lf_findDataFolder() {
    const std::string appData = gf_appDataFolder();
    if (appData.empty()) return std::string(dataFolderName);
    return platform::joinPath(appData, dataFolderName);
}

const std::string& gf_dataFolder() {
    static const std::string folder = lf_findDataFolder();
    return folder;
}

const std::string& gf_parametersFilePath() {
    static const std::string path = platform::joinPath(gf_dataFolder(), parametersFileName);
    return path;
}

void lf_createFolders() {
    for (const std::string_view folder : createdFolders) {
        // The add-on airport folders are made whenever they are not folders, so that a
        // file of that name in the way is reported by the creation.
        const bool addonFolder = folder == myOrbxFolder || folder == myThirdpartyFolder;
        const bool missing = addonFolder ? !platform::isDirectory(folder) : !platform::exists(folder);
        if (missing) platform::createDirectory(folder);
    }
}

} // namespace kiv

#pragma once
// The program's folders and files. The program folder is the current folder of the
// process (all its names are relative Windows path texts); the data folder SKVN_P3D in
// the user's roaming application-data folder holds parameters.xml.

#include <array>
#include <string>
#include <string_view>

namespace kiv {

// Folders of the program folder.
inline constexpr std::string_view docsFolder = "docs";    // must exist
inline constexpr std::string_view inputFolder = "input";  // must exist
inline constexpr std::string_view myRegcodesFolder = "input\\my_regcodes";
inline constexpr std::string_view outputFolder = "output";
inline constexpr std::string_view outputInfoFolder = "output\\info";
inline constexpr std::string_view outputErrorsFolder = "output\\errors";
inline constexpr std::string_view airportsFolder = "airports";
inline constexpr std::string_view learnedFolder = "airports\\learned";
inline constexpr std::string_view learnedStockFolder = "airports\\learned\\stock";
inline constexpr std::string_view learnedSimaddonFolder = "airports\\learned\\simaddon";
inline constexpr std::string_view learnedThirdpartyFolder = "airports\\learned\\thirdparty";
inline constexpr std::string_view myOrbxFolder = "airports\\my_ORBX";
inline constexpr std::string_view myThirdpartyFolder = "airports\\my_thirdparty";
inline constexpr std::string_view tbloFolder = "TBLO";

// Files of the program folder (Log.txt is logFileName of core/log.hpp).
inline constexpr std::string_view versionFile = "version.json";
inline constexpr std::string_view realTrafficLicenseFile = "RealTraffic.lic";
inline constexpr std::string_view liveriesScannedFile = "output\\LiveriesScanned.xml";
inline constexpr std::string_view myParkAirportsFile = "airports\\my_park_airports.txt";
inline constexpr std::string_view airportsTableFile = "input\\airports_p3d.xml";
inline constexpr std::string_view airportsScanLogFile = "output\\info\\AirportsScanLog.txt";

// Report files of the livery scan, removed before each scan.
inline constexpr std::string_view noFltsimFile = "output\\info\\AircraftCfgWithNoFltsimSection.txt";
inline constexpr std::string_view liveriesSkippedOnPriorityFile = "output\\info\\LiveriesSkippedOnPriority.txt";
inline constexpr std::string_view inlineRegcodesFile = "output\\errors\\InlineRegcodes.txt";
inline constexpr std::string_view invalidAirlinesFile = "output\\errors\\InvalidAirlineCodes.txt";
inline constexpr std::string_view invalidModelsFile = "output\\errors\\InvalidAircraftCodes.txt";
inline constexpr std::string_view modelFixesFile = "output\\errors\\Fixes.txt";
inline constexpr std::string_view invalidCfgFilesFile = "output\\errors\\InvalidAircraftCfgFiles.txt";
inline constexpr std::string_view incompleteSectionsFile = "output\\errors\\IncompleFltsimSections.txt";
// The data base's corrections of scanned liveries.
inline constexpr std::string_view airlineModelConversionsFile = "output\\info\\AirlineModelConversions.txt";

// The data folder's name below the roaming application-data folder, and its settings file.
inline constexpr std::string_view dataFolderName = "SKVN_P3D";
inline constexpr std::string_view parametersFileName = "parameters.xml";
// The RealTraffic application's own folder below the roaming application-data folder.
inline constexpr std::string_view insideSystemsFolderName = "InsideSystems";

// Shared texts.
inline constexpr std::string_view trimCharacters = " \t\n\r";  // trimmed from both ends of a field
inline constexpr std::string_view pluralSuffixText = "s";      // "{} liverie{} read from {}"
inline constexpr std::string_view nameAttribute = "name";      // of `info`, `parameter` and airport entries
inline constexpr std::string_view valueAttribute = "value";

// Names of the entries of the airport files.
inline constexpr std::string_view qfRealEntry = "Qf_real";
inline constexpr std::string_view qfSoftEntry = "Qf_soft";
inline constexpr std::string_view rtTrafficWeekEntry = "RT_traffic_week";
inline constexpr std::string_view numParkposEntry = "num_parkpos";
inline constexpr std::string_view altitudeEntry = "altitude";
inline constexpr std::string_view handmadeEntry = "handmade";
inline constexpr std::string_view publisherEntry = "publisher";
inline constexpr std::string_view airportNameEntry = "airport_name";

// The folders lf_createFolders makes, in the order it makes them: each one's parent comes
// before it, except `input`, which the installation brings.
inline constexpr std::array<std::string_view, 11> createdFolders = {
    outputFolder,          outputInfoFolder,   outputErrorsFolder,    airportsFolder,
    learnedFolder,         learnedStockFolder, learnedSimaddonFolder, learnedThirdpartyFolder,
    myOrbxFolder,          myThirdpartyFolder, myRegcodesFolder,
};

// The user's roaming application-data folder ("C:\Users\pilot\AppData\Roaming"); empty
// when the system cannot give it.
std::string gf_appDataFolder();

// The data folder, computed once: the application-data folder joined with SKVN_P3D, or the
// relative folder SKVN_P3D of the program folder when there is no application-data folder.
const std::string& gf_dataFolder();
// parameters.xml in the data folder, computed once.
const std::string& gf_parametersFilePath();
// The data folder as it is now, not remembered.
std::string lf_findDataFolder();

// Creates the missing folders of createdFolders in their order. my_ORBX and my_thirdparty
// are made whenever they are not folders; the others only when nothing of that name
// exists. Raises the file system's error for a test or creation that fails (also for
// input\my_regcodes when the installation lacks `input`).
void lf_createFolders();

} // namespace kiv

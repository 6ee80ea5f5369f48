#pragma once
// AI add-on discovery: the livery folders that Prepar3D's own registration files for
// add-ons name, for a scan that finds its folders itself. Two files of the installed
// major version are read:
//   - the user's add-ons.cfg (roaming application data): the add-on packages, each a
//     folder whose add-on.xml declares its SimObjects folders;
//   - the machine-wide simobjects.cfg (C:\ProgramData\Lockheed Martin\Prepar3D vN):
//     SimObjects folders listed directly.
// The simulator's own stock folders (SimObjects\Airplanes, ...) and two packages known to
// hold no AI aircraft are left out; so are packages and entries switched off (ACTIVE=false).
// Folders are appended as found: nothing is checked for existence or left out as a
// duplicate (the scan skips folders that do not exist). The scan gives the folders their
// priorities by their position in the list.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// The simulator's own SimObjects categories: a simobjects.cfg path that holds "SimObjects"
// and one of these texts is a stock folder.
inline constexpr std::array<std::string_view, 10> stockSimObjectsCategories = {
    "Airplanes", "Avatars", "Rotorcraft",  "GroundVehicles", "Boats",
    "Animals",   "Misc",    "Submersible", "Weapons",        "Countermeasures",
};

// Packages whose SimObjects are no AI aircraft: a SimObjects folder whose path holds one
// of these texts is not taken.
inline constexpr std::array<std::string_view, 2> skippedAddOnPackages = {
    "Lights Reborn",
    "Aerosoft Geneva Professional",
};

// The registration files of Prepar3D major version `version` ("5" or "6").
std::string lf_userAddOnsCfgPath(std::string_view version);
std::string lf_simObjectsCfgPath(std::string_view version);

// Appends the SimObjects folders of the add-on packages of the user's add-ons.cfg, the
// packages in file order and each package's folders in the order of its add-on.xml.
// Raises nothing: a failure is logged and ends the reading; the folders appended before stay.
void lf_readP3DAddOnsAircraft(std::vector<std::string>& folders);

// Appends the folders of the active entries of simobjects.cfg that are not stock folders,
// in file order (see lf_readSimObjectsPathLine).
// A missing file gives nothing and no log line; a failed existence test raises the file
// layer's error.
void lf_readP3DSimObjectsCfg(std::vector<std::string>& folders);

// One section of add-ons.cfg or simobjects.cfg, as far as discovery reads it:
//   [Package.0]                                  [Entry.7]
//   PATH=D:\AI\Skyvane AI Traffic                 Title=AI Library
//   ACTIVE=true                                   Path=D:\AI Library\SimObjects
//   REQUIRED=false                                Active=True
struct AddOnCfgSection {
    std::string path;     // the PATH key's value, trimmed; empty when the section has none
    std::string pathText; // the same value as written, for the log
    bool active = true;   // false when the section says ACTIVE=false
};

// The sections of the file's lines whose header is "[" + kind + ".N]" (kind and keys in
// any case). Other sections and lines before the first header are ignored; of several
// PATH keys in one section the first counts.
std::vector<AddOnCfgSection> lf_readCfgSections(const std::vector<std::string>& lines, std::string_view kind);

// The package folder's add-on.xml, when it exists: its SimObjects folders are appended.
void lf_exploreAddOnXml(std::string_view packageFolder, std::vector<std::string>& folders);

// The SimObjects folders of one add-on.xml, given as its lines:
//   <SimBase.Document Type="AddOnXml" version="4,0" id="add-on">
//     <AddOn.Name>Skyvane AI Traffic</AddOn.Name>
//     <AddOn.Component>
//       <Category>SimObjects</Category>
//       <Path>SimObjects</Path>
//     </AddOn.Component>
//   </SimBase.Document>
// A relative <Path> lies below the package folder, as the simulator takes it. False when
// the text is no XML document (nothing appended).
bool lf_readAddOnSimObjects(const std::vector<std::string>& lines, std::string_view packageFolder,
                            std::vector<std::string>& folders);

// One simobjects.cfg entry's path. A path that holds "SimObjects" and one of the stock
// categories is a stock folder and not taken; any other is appended, resolved against the
// install folder (SIM_INSTALL_PATH) when relative.
void lf_readSimObjectsPathLine(std::string_view entryPath, std::vector<std::string>& folders);

// `path` itself when it is rooted ("D:\x", "\\server\x", "\x", "D:x"), else below `folder`.
std::string lf_resolveAgainst(std::string_view folder, std::string_view path);

} // namespace kiv

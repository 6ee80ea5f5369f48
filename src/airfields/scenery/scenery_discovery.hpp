#pragma once
// The add-on scenery folders that the simulator knows, for the automatic airport scan:
// the active areas of scenery.cfg and the packages of scenery_add-ons.xml, both in
// C:\ProgramData\Lockheed Martin\Prepar3D v5 (or v6). Both files are read as lines, by
// their byte-order mark, and taken apart line by line:
//
//   [Area.178]
//   Title=Area51
//   Local=Addon Scenery\Area51
//   Active=TRUE
//   Required=FALSE
//   Layer=176
//
//   <Path>D:\Addons\KSEA\Scenery</Path>

#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// The lines of the area being read, while scenery.cfg is read line by line.
struct SceneryCfgState {
    bool inArea = false;
    std::vector<std::string> areaLines;
    std::string installPath;
    std::vector<std::string>* folders = nullptr;
};

// Appends the local folder of every active area of scenery.cfg that is no stock scenery.
void lf_readSceneryCfg(std::vector<std::string>& folders);

// One line of scenery.cfg. A section header ends the area being read (which is then
// evaluated); an [Area.N] header begins the next one. Inside an area, every line but the
// Required, Title and Layer lines is kept, trimmed.
void lf_processSceneryCfgLine(SceneryCfgState& state, const std::string& line);

// Takes the area's Local folder when the area is active.
void lf_evaluateSceneryArea(const std::vector<std::string>& lines, const std::string& installPath,
                            std::vector<std::string>& folders);

// Sets `active` when the line holds "Active" and "True" (in one of their three spellings).
void lf_checkAreaActive(bool& active, std::string_view line);

// Takes the value of a Local line: a relative path is joined to the install path; a stock
// scenery folder or a folder inside the stock airport scenery is not taken.
void lf_takeAreaLocalPath(const std::string& installPath, std::vector<std::string>& folders, std::string_view line);

// Appends the path of every <Path> line of scenery_add-ons.xml, as written.
void lf_readSceneryAddOnsXml(std::vector<std::string>& folders);
void lf_takeSceneryAddOnPath(std::vector<std::string>& folders, std::string_view line);

} // namespace kiv

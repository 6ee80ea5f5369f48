#pragma once
// parameters.xml in the data folder: loaded once per start (missing keys added with their
// defaults, every value logged, the file written back) and afterwards changed one key at
// a time. Every access to the file is serialised, and the file is always replaced whole
// (temporary file, then rename), so two saves never mix and a crash never halves it.
//   <?xml version="1.0"?>
//   <parameters>
//       <parameter name="COLLISION_LIVE_PARKED_GND" value="false" />
//       <parameter name="SIM_TIME" value="false" />
//       ...
//   </parameters>

#include "core/parameters/parameter.hpp"

#include <string>
#include <vector>

namespace kiv {

struct ParameterLists {
    std::vector<BoolParameter*> extraFlags;       // 1
    std::vector<BoolParameter*> flags;            // 2: with check boxes
    std::vector<IntParameter*> hiddenNumbers;     // 3
    std::vector<IntTbParameter*> numbers;         // 4: with edit boxes
    std::vector<StringParameter*> texts;          // 5: the folder keys among them
    std::vector<StringTbParameter*> shownTexts;   // 6: with an edit box
};

// Logs the parameters' opening banner and reads the listed parameters from the file; a
// missing file is written with their defaults, missing keys are added.
void lf_readParametersFile(const ParameterLists& lists);

// Keep one changed value in the file.
void gf_saveBoolParameter(const BoolParameter& parameter);
void gf_saveIntParameter(const IntParameter& parameter);
void gf_saveStringParameter(const StringParameter& parameter);
void lf_storeStringParameter(StringParameter& parameter, std::string_view text);

// Toggles the check box `controlId` of the parent and its parameter and saves it; false
// when the id is not the parameter's.
bool gf_toggleBoolParameter(platform::HWND parent, std::uint16_t controlId, BoolParameter& parameter);

} // namespace kiv

#pragma once
// The eleven settings a learned airport file keeps for its airport, applied to the running
// parameters and their controls when the file is read (parameters.xml is not written):
//   <parameter name="LEARN_SOFT" value="true" />  ...  <parameter name="MAX_LIVE" value="25" />

#include <pugixml.hpp>

namespace kiv {

// Applies the settings in the order LEARN_SOFT, MAX_LIVE, LATERAL_RANGE, AUTO_RANGE,
// PARK_FAKE, WEEK, PARK_SOFT, parking_percentage, INITIAL_LOAD_ONLY, MAX_FIT,
// RT_PARKTRAFFIC_ONLY, logging each value present. An absent MAX_LIVE is -1 (no limit), an
// absent parking_percentage 30; other absent settings stay as they are.
void lf_applyLearnedSettings(const pugi::xml_document& document);

} // namespace kiv

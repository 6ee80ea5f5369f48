#pragma once
// The one writer of airport files. An airport file is an XML document with three
// top-level elements and no enclosing root:
//
//   <?xml version="1.0"?>
//   <meta>
//       <info name="author" value="SKVN_P3D" />  (version, date, copyright follow)
//   </meta>
//   <parameters>
//       <parameter name="airport_name" value="Frankfurt" />
//       <parameter name="publisher" value="stock" />
//       <parameter name="num_parkpos" value="2" />
//       ...
//   </parameters>
//   <parkpositions>
//       <parkpos id="A1" latitude="50.046000" longitude="8.571000" heading="245.0" radius="30.0" cargo="false" ramp="false">
//           <opt reg="D-AIUA" day="1" hh="16,17,18" cs="DLH123:DLH456" />
//           <opt reg="" airl="KLM" type="B738" soft="true" day="3" hh="20" />
//       </parkpos>
//       <parkpos id="A2" radius_change="true" radius="25.0" />
//   </parkpositions>
//
// Mode 0 (learned files) writes the settings the airport keeps and each stand's options;
// mode 1 (files generated from scenery) writes the altitude and full stands without
// options. The file is written to a temporary file and renamed over the old one.

#include "airfields/parking/park_position.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace kiv {

inline constexpr int apfModeLearned = 0;
inline constexpr int apfModeGenerated = 1;

struct ApfRecord {
    std::string icao;
    std::string airport_name;
    std::string BGLpath;                // the scenery file the stands came from (generated files)
    std::string publisher;              // "stock", "simaddon", a publisher's name or "unknown"
    std::int32_t RT_traffic_week = 0;   // carried, never written
    std::int32_t Qf_real = -1;
    std::int32_t Qf_soft = -1;
    std::int32_t altitude = 0;          // ft
    std::vector<ParkPosition> stands;   // exactly the stands to write, in order

    // Builds the document and saves it in place of any file at the path; true when saved.
    // Reads apfHandmade and, in mode 0, the current parameter values.
    bool gf_writeApf(const std::string& path, int mode) const;
    // The document gf_writeApf saves; false when an element could not be appended.
    bool buildDocument(pugi::xml_document& document, int mode) const;
};

bool lf_writeApfParameters(pugi::xml_node document, const ApfRecord& record, int mode);
void writeParkPos(pugi::xml_node parkpositions, const ParkPosition& stand, int mode);
void lf_writeParkPosOption(pugi::xml_node parkpos, const ParkPosOption& option);
bool lf_addIntParameterNode(pugi::xml_node parameters, const std::string& key, std::uint64_t value);

} // namespace kiv

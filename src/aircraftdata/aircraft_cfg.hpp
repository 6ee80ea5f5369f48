#pragma once
// Parsing of one aircraft.cfg or sim.cfg into the liveries it offers. A file holds a
// [General] section with the aircraft's ICAO type and one [fltsim.N] section per livery,
// numbered 0, 1, 2, ...:
//
//   [fltsim.0]
//   title=Skyvane A320 Lufthansa D-AIZA
//   sim=A320
//   model=
//   texture=DLH
//   atc_id=D-AIZA
//   atc_parking_types=GATE
//   atc_parking_codes=DLH
//
//   [General]
//   atc_model=A320
//
// Each livery section is checked key by key; what is wrong or corrected goes into the
// report lists of scan_reports.hpp. Sections whose title an earlier section of the scan
// took are dropped (seenLiveryTitles).
//
// The AI packages of the IVAO network (folders "IVAO_MTL" and "ivao_x-csl") name the type
// in their folder (IVAO_MTL\IVAO_B738\aircraft.cfg) and start each title with it and the
// airline code; they have their own task body.
//
// The two task bodies run on the scan's worker threads, many at once; they share only the
// title set, the report lists and the log, each written under its own mutex.

#include "aircraftdata/livery_data.hpp"

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

using Liveries = std::list<LiveryData>;

// The liveries of one ordinary file in section order. Releases the caller's worker slot
// (gf_releaseWorkerSlot) exactly once on every way out; a standard exception is logged
// and leaves (the file's liveries are lost with it).
Liveries lf_searchLiveriesinFile(std::int32_t priority, const std::string& path);
// The same for a file of an IVAO package.
Liveries lf_searchIvaoLiveriesinFile(std::int32_t priority, const std::string& path);

namespace platform {
class TreeFolder;
}

// The liveries of the configuration file at entry `index` of a folder that a walk has
// listed: read once, and its sections checked against that listing. The file is read by
// its path as lf_searchLiveriesinFile does when it cannot be read here or is UTF-16, and
// always for an IVAO file. Raises what the parsing raises; takes no worker slot.
Liveries lf_liveriesOfListedFile(std::int32_t priority, const platform::TreeFolder& folder, std::size_t index,
                                 bool ivao);

// True when the file's [fltsim.N] headers may be parsed: none at all (the file is listed
// in noFltsimFileLines), or exactly 0, 1, 2, ... in any order. A gap, a repeat or a
// header without a number is reported in invalidCfgFileLines; a number beyond 32 bits is
// only logged.
bool checkFltSimNumbering(const std::vector<std::string>& lines, std::string_view path);

// The file's model code from its first atc_model line (anywhere in the file), known to
// the data base or fixed by it; empty, with a report, when the file must be skipped.
std::string lf_readAtcModel(std::string_view path, const std::vector<std::string>& lines);

// The model code of an IVAO package file from its folder (...\IVAO_MTL\IVAO_B738w\aircraft.cfg
// gives B738); empty, with a report, when there is none the data base knows.
std::string lf_ivaoModelFromPath(std::string_view path);

class CfgFolderListing;

// The livery of one gathered section (its header line first), or none. Drops trailing
// empty and "//" lines from `lines`. `listing` is the listing of the folder that all
// sections of the file share, made once by the file task.
Liveries lf_procesFltSimSection(std::int32_t priority, std::vector<std::string>& lines,
                                const std::string& model, std::string_view path, std::string_view folder,
                                CfgFolderListing& listing);
// The livery of one IVAO section; empty (no airline) when the section gives none.
LiveryData lf_procesIvaoSection(std::int32_t priority, std::vector<std::string>& lines,
                                const std::string& model, std::string_view path, std::string_view folder,
                                CfgFolderListing& listing);

} // namespace kiv

#pragma once
// output\LiveriesScanned.xml: the result of the livery scan, kept so that a normal start
// reads it instead of scanning again. Every start-up, with or without a scan, reads it back
// into scannedLiveries and builds all livery tables from it, once per process.
//   <?xml version="1.0"?>
//   <meta>
//       <info name="author" value="SKVN_P3D" />
//       ...
//   </meta>
//   <liveries>
//       <liv airl="KLM" type="B738" title="Boeing 737-800 KLM PH-BXA" atcid="PH-BXA" />
//       <liv airl="FDX" type="B77L" cargo="true" title="Boeing 777F FedEx" />
//   </liveries>
// cargo is written only for a cargo livery, atcid only when the livery has a registration;
// the priority is not stored (a livery read back has priority 0).

#include "aircraftdata/livery_data.hpp"

#include <atomic>
#include <list>
#include <pugixml.hpp>

namespace kiv {

// Set when lf_processScannedLiveries has built the tables; later start-ups of the process
// keep them. Cleared only with the tables (gf_clearLiveryTables).
extern std::atomic<bool> liveryIndexBuilt;

// Sorts the liveries by gf_liveryBefore, keeping the order of equal ones (as
// std::list::sort does), by sorting a vector of their places and relinking the nodes.
void lf_sortLiveries(std::list<LiveryData>& liveries);

// Writes scannedLiveries (sorted and without duplicates) to the file; nothing for an empty
// list. The file is replaced whole; a failed save is logged, not raised.
void lf_writeScannedLiveries();
// Appends the `liv` element of one livery.
void lf_appendLivElement(pugi::xml_node liveries, const LiveryData& livery);

// Replaces scannedLiveries by the liveries of the file, sorted by airline, model and
// title. Raises UserErrorException 51 (no readable XML), 52 (no top-level `liveries`
// element) or 533 (no `liv` element in it).
void lf_readScannedLiveries();

// Builds every livery table from the file, once per process; afterwards empties
// scannedLiveries. Passes on the exceptions of the reading and of the builders.
void lf_processScannedLiveries();

// Empties the livery tables (the livery index with its model lists, regcodeLiveries and
// specialLiveries) and clears liveryIndexBuilt, so that the next start-up builds them anew
// from a new scan. The similar-model tables and the data base stay. Only while nothing
// uses the tables or holds a view of a title (no injected aircraft, no matching).
void gf_clearLiveryTables();

} // namespace kiv

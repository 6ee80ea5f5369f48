#pragma once
// Where an airport's airport file is: a generated file or a link file of the scan below
// airports\my_thirdparty or airports\my_ORBX, or the archived stock file on the download
// server; and where its learned file is.
//
// A link file (ICAO.txt) holds one line, the archive path of the airport's archived file
// relative to the archive base URL ("archive/thirdparty/Some%20Publisher/EGLL.xml"). Only
// the archive forms are accepted, since the line becomes both a URL and a local path.

#include "airfields/parking/park_position.hpp"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

std::string lf_xmlFileName(const std::string& icao); // "EGLL.xml"
std::string lf_txtFileName(const std::string& icao); // "EGLL.txt"

// Reads the first line of a link file, cut back to its last 'l' (so "….xml  \r" gives
// "….xml", a line without 'l' the empty text), into `link`; false, leaving `link`, when
// the file cannot be opened or has no line.
bool lf_readApfLink(const std::string& path, std::string& link);

// "archive/stock/X.xml", "archive/simaddon/X.xml" or "archive/thirdparty/P/X.xml", where
// X is letters and digits and P one folder name (blanks written %20).
bool lf_isArchivePath(std::string_view path);

// A publisher's name usable as one folder name: no separator, no drive, not only dots.
// The empty name counts (its files lie in the thirdparty folder itself).
bool lf_isFolderName(std::string_view name);

// Whether the server has the airport's archived stock file: empty while the server is
// being asked, which happens on a thread of its own (the call never waits for it); the
// answer is there at a later call. A definite answer (found, or 404 "not on the server")
// is remembered for the airport until the run-time reset, so that the park-airport check,
// which asks every 16 seconds, does not fetch the file each time. A failed transfer
// answers false to the call that takes it and is not remembered: the next call asks
// again. A caller whose own transfer of the file has just failed (`transferJustFailed`)
// takes that for the server's answer, unless one is remembered. Main loop only.
std::optional<bool> lf_existsStockApfOnServer(const std::string& icao, bool transferJustFailed = false);
// A probe is under way and has not answered yet.
bool gf_stockProbeRunning();
// Ends a probe without waiting for its thread; its answer is dropped (leaving the park
// airport whose file it asks for).
void gf_stopStockProbe();
// Stops a running probe, waits for its thread and forgets the remembered answers (the
// run-time reset, and the exit, so that no probe is cut in its download).
void gf_forgetStockProbe();
// Remembers what a download of the airport's stock file made elsewhere told: found, or
// not on the server. Main loop only.
void gf_rememberStockApf(const std::string& icao, bool found);

// The transfer of the stock probe: fetches the airport's archived stock file into
// `localFile`. True when it came, false when the server does not have it (404, 410, which
// is an answer and logs no problem), nothing when the transfer failed or was stopped
// (`stop` set). The local file is left as far as it was written: the caller removes or
// keeps it. Runs on any thread.
std::optional<bool> gf_fetchStockApf(const std::string& icao, const std::string& localFile,
                                     const std::atomic<bool>& stop);

// The local part of the search: a link's archive path, a local path below airports, or
// "" for a link whose line is cut to nothing (the search ends there); nothing when the
// airport has neither, so that only the stock file on the server is left to try. Asks the
// file system only, so it runs on any thread.
std::optional<std::string> gf_findLocalApf(const std::string& icao);

// The airport file to read for the airport: a link's archive path, a local path below
// airports, the stock archive path, or "" when the airport has none; nothing while the
// server is being asked for the stock file (a later call has the answer).
std::optional<std::string> gf_findApf(const std::string& icao);
// Whether the airport has a file; empty while the server is being asked. With
// `stockTransferJustFailed`, as lf_existsStockApfOnServer has it.
std::optional<bool> gf_isApfAvailable(const std::string& icao, bool stockTransferJustFailed = false);

// The learned file of an airport file: archive/stock/EGLL.xml gives
// airports\learned\stock\EGLL.xml; airports\my_ORBX\EGLL.xml gives
// airports\learned\simaddon\EGLL.xml; airports\my_thirdparty\EGLL.xml gives
// airports\learned\thirdparty\<publisher>\EGLL.xml.
std::string gf_learnedApfPath(const std::string& apfPath, const std::string& publisher);

// Fills adjacentIds of every stand with the ids of the stands it overlaps (radii summed
// above 1.1 times the distance), in stand order. The stands must be numbered. The search
// is bounded per stand: where stands crowd one spot, each keeps only its nearest few
// overlapping stands, and two stands are neighbours only when each keeps the other.
void lf_findOverlappingStands(std::vector<ParkPosition>& stands);

} // namespace kiv

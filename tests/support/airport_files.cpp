/*
 * Writes airport files and airport tables as XML text, turns the OpenFlights list into table rows,
 * and drives the loading of a park airport file to its end. The rows that openflightsAirports
 * reads have the form airportTableXml takes, which also writes the demo table. Names, values and
 * airport codes are escaped on the way, while the parking XML and the IATA code go in as given.
 */
#include "support/airport_files.hpp"

#include "airfields/parking/park_apf_loading.hpp"
#include "support/sandbox.hpp"
#include "support/xml_text.hpp"

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include <fmt/format.h>

namespace kiv::test {

namespace {

// The fields of one line of a CSV file whose text fields are quoted.
std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (const char c : line) {
        // Quotes only switch the state and are dropped, so a comma between them stays in its
        // field: 1,"A, B",C gives the three fields 1, A, B and C, the second being "A, B".
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

} // namespace

std::string airportFileXml(const ParameterList& parameters, std::string_view parkpos, bool withMeta) {
    std::string xml = "<?xml version=\"1.0\"?>\n";
    if (withMeta)
        xml += "<meta>\n\t<info name=\"author\" value=\"SKVN_P3D\" />\n\t<info name=\"version\" value=\"10.9.8\" />\n"
               "\t<info name=\"date\" value=\"Jan 02, 2025\" />\n\t<info name=\"copyright\" value=\"test\" />\n</meta>\n";
    xml += "<parameters>\n";
    for (const auto& [name, value] : parameters) {
        xml += "\t<parameter name=\"";
        appendEscaped(xml, name);
        xml += "\" value=\"";
        appendEscaped(xml, value);
        xml += "\" />\n";
    }
    xml += "</parameters>\n";
    if (!parkpos.empty()) xml += fmt::format("<parkpositions>\n{}\n</parkpositions>\n", parkpos);
    return xml;
}

std::string airportTableXml(const std::vector<AirportRow>& rows) {
    std::string xml = "<?xml version=\"1.0\"?>\n<airports>\n";
    for (const AirportRow& row : rows) {
        xml += "\t<airport code=\"";
        appendEscaped(xml, row.code);
        xml += "\"";
        // An airport without an IATA code gets no iata attribute at all, as EDFE in the demo
        // table.
        if (!row.iata.empty()) xml += fmt::format(" iata=\"{}\"", row.iata);
        xml += fmt::format(" lat=\"{:.6f}\" lon=\"{:.6f}\" alt=\"{}\" />\n", row.lat, row.lon, row.alt);
    }
    return xml + "</airports>\n";
}

std::string demoAirportTable() {
    return airportTableXml({{"EDDF", "FRA", 50.033333, 8.570556, 364}, {"EDFE", "", 49.961111, 8.643611, 384}});
}

std::vector<AirportRow> openflightsAirports() {
    std::vector<AirportRow> rows;
    if (realDataFolder().empty()) return rows;
    std::ifstream in(realDataFolder() / "airports" / "openflights" / "airports.dat");
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = csvFields(line);
        // The count is tested first because fields up to index 8 are read below. The null mark \N
        // has two characters, so the length test already drops it.
        if (fields.size() < 9 || fields[5].size() != 4 || fields[5] == "\\N") continue;
        AirportRow row;
        row.code = fields[5];
        row.iata = fields[4] == "\\N" ? "" : fields[4];
        row.lat = std::stod(fields[6]);
        row.lon = std::stod(fields[7]);
        row.alt = std::stod(fields[8]);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string loadParkAirportFile(const std::string& path, ApfInfo& info, QualityFactor& qf) {
    // A text given here is the final answer, and no pass is run after it.
    if (std::optional<std::string> early = gf_startReadingApf(path)) return *early;
    for (;;) {
        if (std::optional<std::string> text = gf_takeApfReading(info, qf)) return *text;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace kiv::test

#pragma once
// Aircraft data bases (dbase.xml, zipped as dbase.zip) for tests, benchmarks and the
// demo. The content is given in plain text; the writer scrambles registrations, airline
// codes and model codes with the program's own scrambler, as the download server's file
// holds them. Raw items let a test put any stored text into a section.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kiv::test {

struct DbaseRegistration {
    std::string registration;
    std::string airline;              // empty: the attribute is left out
    std::string model;                // empty: left out
    std::string operatorAirline;      // empty: left out
    std::optional<std::string> cargo; // the attribute's text as written; nullopt: left out
};

// One item written as given: element name and attributes in their stored form.
struct DbaseRawItem {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
};

struct DbaseContent {
    std::vector<std::string> aircrafts;
    std::vector<std::string> highPerformance;
    std::vector<std::string> heavy;
    std::vector<std::string> large;
    std::vector<std::string> buzjet;
    std::vector<std::string> rotorcraft;
    std::vector<std::string> cargoTypes;
    std::vector<std::vector<std::string>> similarGroups;
    std::vector<std::string> icaoAirlines;
    std::vector<std::string> cargoOperators;
    std::vector<std::string> publishers;                        // one names text per item ("Orbx, ORBX")
    std::vector<std::pair<std::string, std::string>> wingspans; // model, metres text
    std::vector<std::pair<std::string, std::string>> fixes;     // wrong text, model code (plain)
    std::vector<std::string> simaddonAirports;
    std::vector<std::pair<std::string, std::string>> thirdparties; // publisher, airport entries text
    std::vector<DbaseRegistration> registrations;

    std::set<std::string> omittedSections;                     // section names left out entirely
    std::map<std::string, std::vector<DbaseRawItem>> rawItems; // appended to the named section
    std::size_t codesPerItem = 8;                              // code lists are spread over items
};

// The file dbase.xml, sections in the order the program reads them.
std::string dbaseXml(const DbaseContent& content);

// A zip archive holding the file as "dbase.xml".
std::string dbaseZip(const DbaseContent& content);

// Writes folder/dbase.zip (the folder is made when missing) and returns its path.
std::filesystem::path writeDbaseZip(const std::filesystem::path& folder, const DbaseContent& content);

// A small complete data base: KLM, DLH, BAW, EZY, RYR, UAE, a few more and the cargo
// operator FDX; A320, B738, A388, B77W, E190, DH8D, C172, EC35 and their kin, with
// categories, wing spans, similar groups, fixes, airport lists and registrations.
DbaseContent demoDbase();

// demoDbase with `count` further distinct registrations of its airlines and types.
DbaseContent syntheticDbase(std::size_t count);

} // namespace kiv::test

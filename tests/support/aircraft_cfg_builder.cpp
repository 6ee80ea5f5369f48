/*
 * Generates aircraft.cfg texts, the folders that go with them, and data base tables for tests. A
 * specification is turned into text by aircraftCfgText, and writeAircraftFolder writes this text
 * together with the model, texture and flight model files its liveries name. writeAircraftTree
 * repeats that for many generated aircraft and returns their titles. installDbaseTables is
 * separate from the files and replaces the program's tables with given content. All generated
 * values follow from counters, so equal specifications give equal output.
 */
#include "support/aircraft_cfg_builder.hpp"

#include "aircraftdata/dbase.hpp"
#include "support/sandbox.hpp"

#include <fmt/format.h>
#include <set>

namespace kiv::test {

namespace {

namespace fs = std::filesystem;

// Files 0 to 49 go to Group_000, and file 50 opens Group_001.
constexpr std::size_t aircraftPerGroup = 50;

void appendLine(std::string& text, std::string_view line) {
    text += line;
    text += "\r\n";
}

// An empty value leaves the whole line out, so a test can describe a section that lacks the key.
void appendKey(std::string& text, std::string_view key, std::string_view value) {
    if (!value.empty()) appendLine(text, fmt::format("{}={}", key, value));
}

// A given header replaces the complete section line, which allows odd or duplicate numbers;
// otherwise the position in the list is the number.
void appendFltsim(std::string& text, std::size_t index, const FltsimSpec& livery) {
    appendLine(text, livery.header.empty() ? fmt::format("[fltsim.{}]", index) : livery.header);
    appendKey(text, "title", livery.title);
    appendKey(text, "sim", livery.sim);
    // Written even when empty, unlike the keys above, because an empty model or texture names the
    // plain folder "model" or "texture".
    appendLine(text, "model=" + livery.model);
    appendLine(text, "texture=" + livery.texture);
    appendKey(text, "atc_id", livery.atcId);
    appendLine(text, "atc_airline=Skyvane");
    appendKey(text, "atc_parking_types", livery.parkingTypes);
    appendKey(text, "atc_parking_codes", livery.parkingCodes);
    appendLine(text, "ui_manufacturer=Skyvane");
    appendLine(text, "ui_type=AI aircraft");
    appendLine(text, fmt::format("ui_variation={}", livery.title));
    appendLine(text, "description=Generated for the tests");
    // These come before the closing blank line, so they still belong to this livery's section.
    for (const std::string& line : livery.extraLines)
        appendLine(text, line);
    appendLine(text, "");
}

void appendFlightModel(std::string& text, std::size_t lines) {
    static constexpr std::string_view sections[] = {"[WEIGHT_AND_BALANCE]", "[GeneralEngineData]",
                                                    "[airplane_geometry]", "[contact_points]",
                                                    "[flight_tuning]"};
    for (std::size_t i = 0; i < lines; ++i) {
        if (i % 20 == 0) {
            appendLine(text, "");
            appendLine(text, sections[(i / 20) % 5]);
        }
        appendLine(text, fmt::format("value_{} = {}.{}                 // (feet) distance from datum", i,
                                     i * 7 % 97, i % 10));
    }
}

// The file and livery numbers make a title unique within a tree, as in "Skyvane A320 DLH
// 00003-01".
std::string treeTitle(const std::string& model, const std::string& airline, std::size_t file,
                      std::size_t livery) {
    return fmt::format("Skyvane {} {} {:05}-{:02}", model, airline, file, livery);
}

} // namespace

// Liveries come first and [General] follows them, so the atc_model key lands outside the fltsim
// sections.
std::string aircraftCfgText(const AircraftCfgSpec& spec) {
    std::string text;
    appendLine(text, "//***********************************************");
    appendLine(text, "//* AI aircraft written for the Skyvane tests   *");
    appendLine(text, "//***********************************************");
    appendLine(text, "");
    for (std::size_t i = 0; i < spec.liveries.size(); ++i)
        appendFltsim(text, i, spec.liveries[i]);
    appendLine(text, "[General]");
    appendLine(text, "atc_type=Boeing");
    appendKey(text, "atc_model", spec.atcModel);
    appendLine(text, "editable=0");
    appendLine(text, "category=airplane");
    appendFlightModel(text, spec.flightModelLines);
    return text;
}

// Reduces a value to the part before a // comment, without trailing blanks: "long //clean,long"
// gives "long". Without a comment the whole value is kept, and a value that is just a comment
// gives an empty name. Leading blanks stay.
std::string installedName(std::string_view name) {
    name = name.substr(0, name.find("//"));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    return std::string(name);
}

std::string modelFolderName(std::string_view model) {
    const std::string name = installedName(model);
    return name.empty() ? "model" : "model." + name;
}

std::string textureFolderName(std::string_view texture) {
    const std::string name = installedName(texture);
    return name.empty() ? "texture" : "texture." + name;
}

// The text is separate from the specification, so a test can write a damaged or differently
// encoded file while the folders still match the liveries.
void writeAircraftFolderWithText(const fs::path& folder, const AircraftCfgSpec& spec, std::string_view text,
                                 std::string_view fileName) {
    writeNativeFile(folder / fileName, text);
    // Names already written for this aircraft; insert reports true for a new name only, so
    // liveries sharing a model, texture or flight model cause one write.
    std::set<std::string> written;
    for (const FltsimSpec& livery : spec.liveries) {
        const std::string model = modelFolderName(livery.model);
        const std::string texture = textureFolderName(livery.texture);
        if (written.insert(model).second)
            writeNativeFile(folder / model / "model.cfg", "[models]\r\nnormal=aircraft\r\n");
        if (written.insert(texture).second) writeNativeFile(folder / texture / "texture.cfg", "[fltsim]\r\n");
        const std::string flightModel = installedName(livery.sim) + ".air";
        if (written.insert(flightModel).second) writeNativeFile(folder / flightModel, "RIFF");
    }
}

void writeAircraftFolder(const fs::path& folder, const AircraftCfgSpec& spec, std::string_view fileName) {
    writeAircraftFolderWithText(folder, spec, aircraftCfgText(spec), fileName);
}

// Models change from file to file, while airlines run on across files: with 3 liveries per file
// and 4 airlines, the second file starts with the fourth airline. Both lists must hold at least
// one name, since they are indexed by a remainder.
std::vector<std::string> writeAircraftTree(const fs::path& root, const AircraftTreeSpec& spec) {
    std::vector<std::string> titles;
    titles.reserve(spec.files * spec.liveriesPerFile);
    std::size_t next = 0;
    for (std::size_t file = 0; file < spec.files; ++file) {
        AircraftCfgSpec cfg;
        cfg.atcModel = spec.models[file % spec.models.size()];
        cfg.flightModelLines = spec.flightModelLines;
        for (std::size_t i = 0; i < spec.liveriesPerFile; ++i, ++next) {
            const std::string& airline = spec.airlines[next % spec.airlines.size()];
            FltsimSpec livery;
            livery.title = treeTitle(cfg.atcModel, airline, file, i);
            // Even liveries carry a trailing comment, so a reader has to strip it to find the
            // folder model.long.
            livery.model = i % 2 == 0 ? "long //clean,long" : "clean";
            // The livery number gives each livery of a file its own texture folder, such as
            // texture.DLH_00.
            livery.texture = fmt::format("{}_{:02}", airline, i);
            livery.sim = "AI_" + cfg.atcModel;
            livery.parkingCodes = airline;
            livery.parkingTypes = "GATE";
            livery.atcId = fmt::format("SK-{:05}{:02}", file, i);
            cfg.liveries.push_back(std::move(livery));
            // The title is read from the stored copy, because livery itself has just been moved
            // from.
            titles.push_back(cfg.liveries.back().title);
        }
        const fs::path folder =
            root / fmt::format("Group_{:03}", file / aircraftPerGroup) / fmt::format("Aircraft_{:05}", file);
        writeAircraftFolder(folder, cfg);
        // Runs after the folder is written and adds the skins beside texture.cfg, using the same
        // folder name rule.
        for (const FltsimSpec& livery : cfg.liveries)
            for (std::size_t t = 0; t < spec.texturesPerLivery; ++t)
                writeNativeFile(folder / textureFolderName(livery.texture) / fmt::format("skin_{}.dds", t),
                            "DDS ");
    }
    return titles;
}

// Each list fills its own table and no other, so a model listed as heavy must also be among the
// aircrafts to count as known.
void installDbaseTables(const DbaseContent& content) {
    const auto fill = [](TextSet& set, const std::vector<std::string>& codes) {
        set.insert(codes.begin(), codes.end());
    };
    DbaseTables tables;
    fill(tables.knownModels, content.aircrafts);
    fill(tables.highPerfModelSet, content.highPerformance);
    fill(tables.heavyModelSet, content.heavy);
    fill(tables.largeModelSet, content.large);
    fill(tables.buzjetModelSet, content.buzjet);
    fill(tables.rotorcraftModelSet, content.rotorcraft);
    fill(tables.cargoModelSet, content.cargoTypes);
    fill(tables.icaoAirlines, content.icaoAirlines);
    fill(tables.cargoOperators, content.cargoOperators);
    for (const auto& [wrong, model] : content.fixes)
        tables.modelFixes.emplace(wrong, model);
    // Just the exact text "1" marks a cargo registration; anything else, including an empty text,
    // does not.
    for (const DbaseRegistration& entry : content.registrations)
        tables.regcodeTable.append(entry.registration,
                                   {entry.airline, entry.model, entry.operatorAirline, entry.cargo == "1"});
    // Indexing comes once, after the last append, so that it covers all entries. The callback
    // ignores the text it is handed.
    tables.regcodeTable.indexAppended([](std::string_view) {});
    // The tables are completed locally and handed over in one step, so the program is never given
    // a half-filled set.
    gf_installDbaseTables(std::move(tables));
}

} // namespace kiv::test

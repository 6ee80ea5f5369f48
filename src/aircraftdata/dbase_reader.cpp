// Reading dbase.xml into the data-base tables. The file has no single root: each section
// is a top-level element, looked up by name (only the first of a name counts), and holds
// items whose attributes carry the values; codes are scrambled (code_scrambler.hpp), so
// "4;5;" is A320, "YE3XP8" is KLM and "WE9GOV" is PH-BXA:
//
//   <?xml version="1.0" encoding="utf-8"?>
//   <aircrafts>
//       <aircraft types="3;&gt;;,4;5;,4;6;" />
//   </aircrafts>
//   <ICAO_airlines>
//       <ICAO codes="YE3XP8,YEWNP8" />
//   </ICAO_airlines>
//   <wingspans>
//       <wingspan type="4;5;" meters="35.8" />
//   </wingspans>
//   <fixes>
//       <fx wro="A320-214" cor="A320" />
//   </fixes>
//   <thirdpartiesP3D>
//       <thirdpartieP3D pub="Orbx" arpts="EGLC36,KBFI52" />
//   </thirdpartiesP3D>
//   <dbase>
//       <db reg="WE9GOV" airl="YE3XP8" type="5?=&lt;" cargo="0" />
//   </dbase>

#include "aircraftdata/code_scrambler.hpp"
#include "aircraftdata/dbase.hpp"
#include "aircraftdata/dbase_registrations.hpp"
#include "core/downloader.hpp"
#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/strings.hpp"
#include "core/text_files.hpp"
#include "core/xml_helpers.hpp"
#include "platform/files.hpp"
#include "platform/memory.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <pugixml.hpp>

namespace kiv {

namespace {

constexpr std::size_t similarGroupsReserved = 64;
constexpr std::size_t publisherGroupsReserved = 640;
constexpr std::size_t thirdpartyPublishersReserved = 200;

// A wing span in metres to half the span in nautical miles.
constexpr double halfSpanPerMetre_nm = 0.5 * 0.0005399568034557236;

// Collects the values of the comma lists `attribute` of every `item` of the section into
// `target`; raises UserErrorException 61 when the section yields no value.
void lf_readCodeSection(const pugi::xml_document& document, const char* section, TextSet& target,
                        const char* item, const char* attribute) {
    bool found = false;
    for (const pugi::xml_node node : document.child(section).children(item)) {
        for (std::string& value : gf_splitComma(node.attribute(attribute).value())) {
            target.insert(std::move(value));
            found = true;
        }
    }
    if (!found)
        throw UserErrorException(
            61, fmt::format("In an xml file section {} {} {} is empty ", section, item, attribute));
}

void lf_readModelSection(const pugi::xml_document& document, const char* section, TextSet& target,
                         const char* item) {
    TextSet stored;
    lf_readCodeSection(document, section, stored, item, "types");
    for (const std::string& value : stored)
        target.insert(lf_decryptModel(value));
}

void lf_readAirlineSection(const pugi::xml_document& document, const char* section, TextSet& target) {
    TextSet stored;
    lf_readCodeSection(document, section, stored, "ICAO", "codes");
    for (const std::string& value : stored)
        target.insert(lf_decryptAirline(value));
}

void lf_decryptModels(std::vector<std::string>& codes) {
    for (std::string& code : codes)
        code = lf_decryptModel(code);
}

void lf_readSimilarGroups(const pugi::xml_document& document, DbaseTables& tables) {
    tables.similarGroups.reserve(similarGroupsReserved);
    for (const pugi::xml_node node : document.child("similar_types").children("similar")) {
        std::vector<std::string> group = gf_splitComma(node.attribute("types").value());
        lf_decryptModels(group);
        std::sort(group.begin(), group.end());
        tables.similarGroups.push_back(std::move(group));
    }
    tables.similarGroups.shrink_to_fit();
}

std::vector<std::string> lf_splitCommaTrimmed(std::string_view text) {
    return gf_splitComma(text);
}

// Sorted, distinct publisher texts to groups of names, in that order.
void lf_listToGroups(const std::vector<std::string>& texts, std::vector<std::vector<std::string>>& groups) {
    for (const std::string& text : texts)
        groups.push_back(lf_splitCommaTrimmed(text));
}

void lf_readPublishers(const pugi::xml_document& document, std::string_view path, DbaseTables& tables) {
    try {
        std::vector<std::string> texts;
        for (const pugi::xml_node node : document.child("publishers").children("pub"))
            texts.emplace_back(node.attribute("names").value());
        std::sort(texts.begin(), texts.end());
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        tables.publisherGroups.reserve(publisherGroupsReserved);
        lf_listToGroups(texts, tables.publisherGroups);
        tables.publisherGroups.shrink_to_fit();
    } catch (const std::exception& e) {
        throw SysErrorException(
            299, fmt::format("exception {} in reading publishers from \"{}\"", e.what(), path));
    }
}

void lf_readWingspans(const pugi::xml_document& document, std::string_view path, DbaseTables& tables) {
    try {
        bool anyValid = false;
        for (const pugi::xml_node node : document.child("wingspans").children("wingspan")) {
            const std::string model = lf_decryptModel(node.attribute("type").value());
            if (model.empty() || !tables.knownModels.contains(model)) {
                gf_logMarked(fmt::format("wingspan model {} is no valid model, skipped", model));
                continue;
            }
            anyValid = true;
            const double halfSpan_nm = gf_attributeAsDouble(node, "meters") * halfSpanPerMetre_nm;
            tables.halfWingspans.try_emplace(model, halfSpan_nm); // the first span of a model counts
            tables.maxHalfWingspan = std::max(tables.maxHalfWingspan, halfSpan_nm);
        }
        if (anyValid) tables.categoryHalfWingspans = lf_averageWingspans(tables);
    } catch (const std::exception& e) {
        throw SysErrorException(288,
                                fmt::format("exception {} in reading wingspans from \"{}\"", e.what(), path));
    }
}

void lf_readFixes(const pugi::xml_document& document, DbaseTables& tables) {
    for (const pugi::xml_node node : document.child("fixes").children("fx")) {
        const std::string_view wrong = node.attribute("wro").value();
        const std::string_view correct = node.attribute("cor").value();
        if (correct.empty() || !tables.knownModels.contains(correct)) {
            gf_log(fmt::format("wrong fix {}->{}, the latter is not a valid model", wrong, correct));
            continue;
        }
        if (!tables.modelFixes.try_emplace(std::string(wrong), correct).second)
            gf_logMarked(fmt::format("wrong part of fix: \"{}\", already exists, skipped", wrong));
    }
}

void lf_readThirdParties(const pugi::xml_document& document, DbaseTables& tables) {
    tables.thirdpartyAirports.reserve(thirdpartyPublishersReserved);
    for (const pugi::xml_node node : document.child("thirdpartiesP3D").children("thirdpartieP3D"))
        tables.thirdpartyAirports.push_back(
            {node.attribute("pub").value(), gf_splitComma(node.attribute("arpts").value())});
}

// Reads every section of the parsed file into the tables.
void lf_readDbaseDocument(const pugi::xml_document& document, std::string_view path, DbaseTables& tables) {
    lf_readModelSection(document, "aircrafts", tables.knownModels, "aircraft");
    lf_readModelSection(document, "high_performance", tables.highPerfModelSet, "hpf");
    lf_readModelSection(document, "heavy", tables.heavyModelSet, "hvy");
    lf_readModelSection(document, "large", tables.largeModelSet, "lar");
    lf_readModelSection(document, "buzjet", tables.buzjetModelSet, "bzj");
    lf_readModelSection(document, "rotorcraft", tables.rotorcraftModelSet, "rot");
    lf_readModelSection(document, "cargo_types", tables.cargoModelSet, "cargo_type");
    lf_readSimilarGroups(document, tables);
    lf_readAirlineSection(document, "ICAO_airlines", tables.icaoAirlines);
    lf_readAirlineSection(document, "cargo_operators", tables.cargoOperators);
    lf_readPublishers(document, path, tables);
    lf_readWingspans(document, path, tables);
    lf_readFixes(document, tables);
    lf_readCodeSection(document, "simaddonsP3D", tables.simaddonAirports, "simaddonP3D", "arpts");
    lf_readThirdParties(document, tables);
    gf_readRegistrations(document, tables.regcodeTable);
}

void lf_checkParsed(const pugi::xml_parse_result& parsed, std::string_view path) {
    if (!parsed)
        throw UserErrorException(60,
                                 fmt::format("\"{}\" not read because of {}", path, parsed.description()));
}

// Writes the unzipped text to the data-base file on a thread of its own (on this thread
// when none can be started), so that the writing and its flush to disk overlap the reading.
class DbaseFileWriter {
public:
    explicit DbaseFileWriter(const std::string& text) : text_(text) {
        try {
            thread_ = std::thread([this] { written_ = gf_writeUnzippedText(dbaseArchive, text_, dbaseFile); });
        } catch (const std::system_error&) {
            written_ = gf_writeUnzippedText(dbaseArchive, text_, dbaseFile);
        }
    }
    ~DbaseFileWriter() { wait(); }
    DbaseFileWriter(const DbaseFileWriter&) = delete;
    DbaseFileWriter& operator=(const DbaseFileWriter&) = delete;

    bool wait() {
        if (thread_.joinable()) thread_.join();
        return written_;
    }

private:
    const std::string& text_;
    std::thread thread_;
    bool written_ = false;
};

} // namespace

void gf_readDbaseFile(std::string_view path, DbaseTables& tables) {
    // Parsed in place: the text stays with the document, which points into it.
    std::optional<std::string> text = platform::readFile(path);
    pugi::xml_document document;
    pugi::xml_parse_result parsed;
    if (text)
        parsed = document.load_buffer_inplace(text->data(), text->size());
    else
        parsed.status = pugi::status_file_not_found;
    lf_checkParsed(parsed, path);
    lf_readDbaseDocument(document, path, tables);
}

void gf_readDbase() {
    // The parsed document and the texts are gone when this returns: their memory goes back.
    struct ReleaseAtEnd {
        ~ReleaseAtEnd() { platform::releaseFreeMemory(); }
    } const release;
    std::optional<std::string> text = gf_downloadAndUnzipText(dbaseArchive, dbaseFile);
    if (!text) throw SysErrorException(23, "data base could not be read from on-line?");
    // The text is parsed while the file is written. The file's CR LF line ends read as the
    // text's own line feeds, unless the text holds a CR of its own: then the file's text is
    // parsed, so that the document is always the one the file gives. The sections are read
    // only once the file is there, so a file that cannot be written fails the step before
    // anything is read or logged, as when the text was read back from the file.
    pugi::xml_document document;
    pugi::xml_parse_result parsed;
    {
        const std::string fileText = gf_windowsText(*text);
        DbaseFileWriter writer(fileText);
        if (text->find('\r') == std::string::npos)
            parsed = document.load_buffer_inplace(text->data(), text->size());
        else
            parsed = document.load_buffer(fileText.data(), fileText.size());
        if (!writer.wait()) throw SysErrorException(23, "data base could not be read from on-line?");
    }
    lf_checkParsed(parsed, dbaseFile);
    DbaseTables tables;
    lf_readDbaseDocument(document, dbaseFile, tables);
    gf_installDbaseTables(std::move(tables));
    if (platform::exists(dbaseFile)) platform::remove(dbaseFile);
}

} // namespace kiv

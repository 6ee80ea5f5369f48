/*
 * Turns a DbaseContent into the text of dbase.xml and a zip holding it, and supplies a small demo
 * content and a larger synthetic one built upon it. dbaseXml names the sections in a fixed order
 * and hands SectionWriter a callable that adds the generated items of each. The writer decides
 * whether a section appears, adds the raw items behind the generated ones, and at the end writes
 * raw sections nobody asked for. Contents hold readable codes; model, airline and registration
 * codes are encrypted only while the XML is written, whereas publishers, fixes and airport lists
 * stay plain.
 */
#include "support/dbase_writer.hpp"

#include "aircraftdata/code_scrambler.hpp"
#include "support/sandbox.hpp"
#include "support/xml_text.hpp"
#include "support/zip_builder.hpp"

#include <array>
#include <string_view>

namespace kiv::test {

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// Only the values are escaped; item names and attribute names go in as they are and must already
// be valid XML names.
void appendItem(std::string& xml, std::string_view name, const Attributes& attributes) {
    xml += "\t<";
    xml += name;
    for (const auto& [key, value] : attributes) {
        xml += ' ';
        xml += key;
        xml += "=\"";
        appendEscaped(xml, value);
        xml += '"';
    }
    xml += " />\n";
}

// Joins the codes from first up to, but not including, last. Each code is encoded by itself, so
// the commas between them stay readable as separators. An empty range gives an empty text.
template <typename Encode>
std::string joinEncoded(const std::vector<std::string>& codes, std::size_t first, std::size_t last,
                        Encode encode) {
    std::string list;
    for (std::size_t i = first; i < last; ++i) {
        if (i > first) list += ',';
        list += encode(codes[i]);
    }
    return list;
}

// Writes the sections of a document one after another, with the raw items of each.
class SectionWriter {
public:
    explicit SectionWriter(const DbaseContent& content) : content_(content) {
        xml_ = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    }

    // `items` adds the section's generated items through the given item writer.
    template <typename Items> void section(const std::string& name, Items items) {
        // Leaving before the name is recorded drops the raw items of the section too, which is why
        // finish tests the omitted names as well as the written ones.
        if (content_.omittedSections.contains(name)) return;
        xml_ += '<' + name + ">\n";
        items([this](std::string_view item, const Attributes& attributes) {
            appendItem(xml_, item, attributes);
        });
        // Raw items share the element with the generated ones and follow them, so a test can add
        // an odd entry to an otherwise regular section.
        if (const auto raw = content_.rawItems.find(name); raw != content_.rawItems.end())
            for (const DbaseRawItem& item : raw->second)
                appendItem(xml_, item.name, item.attributes);
        xml_ += "</" + name + ">\n";
        written_.insert(name);
    }

    // Raw items of sections that no generated section took.
    std::string finish() {
        // The empty callable adds no generated items, so section writes just the raw ones.
        for (const auto& [name, items] : content_.rawItems)
            if (!written_.contains(name) && !content_.omittedSections.contains(name))
                section(name, [](auto) {});
        // Moves the text out of the writer, so this has to be the last call on it.
        return std::move(xml_);
    }

private:
    // Held by reference: the content must outlive the writer.
    const DbaseContent& content_;
    std::string xml_;
    std::set<std::string> written_;
};

// Gives a callable that splits the codes into items of at most perItem codes; five codes with
// perItem 2 make items of 2, 2 and 1. It keeps a reference to the vector, which must still exist
// when section runs it. perItem must not be 0, or the loop would never advance.
template <typename Encode>
auto codeItems(const std::vector<std::string>& codes, std::size_t perItem, const char* item,
               const char* attribute, Encode encode) {
    return [&codes, perItem, item, attribute, encode](auto add) {
        for (std::size_t first = 0; first < codes.size(); first += perItem) {
            const std::size_t last = std::min(codes.size(), first + perItem);
            add(item, Attributes{{attribute, joinEncoded(codes, first, last, encode)}});
        }
    };
}

std::string encodeModel(const std::string& code) {
    return gf_encryptModel(code);
}
std::string encodeAirline(const std::string& code) {
    return gf_encryptAirline(code);
}
std::string plain(const std::string& text) {
    return text;
}

// An empty airline, model or operator leaves its attribute out. Cargo is tested for being set, not
// for being empty, so a set but empty text still writes the attribute.
Attributes registrationAttributes(const DbaseRegistration& entry) {
    Attributes attributes{{"reg", gf_encryptRegcode(entry.registration)}};
    if (!entry.airline.empty()) attributes.emplace_back("airl", gf_encryptAirline(entry.airline));
    if (!entry.model.empty()) attributes.emplace_back("type", gf_encryptModel(entry.model));
    if (!entry.operatorAirline.empty())
        attributes.emplace_back("opr", gf_encryptAirline(entry.operatorAirline));
    if (entry.cargo) attributes.emplace_back("cargo", *entry.cargo);
    return attributes;
}

} // namespace

std::string dbaseXml(const DbaseContent& c) {
    // Zero is taken as one code per item, because codeItems needs a step above zero.
    const std::size_t n = c.codesPerItem == 0 ? 1 : c.codesPerItem;
    SectionWriter w(c);
    w.section("aircrafts", codeItems(c.aircrafts, n, "aircraft", "types", encodeModel));
    w.section("high_performance", codeItems(c.highPerformance, n, "hpf", "types", encodeModel));
    w.section("heavy", codeItems(c.heavy, n, "hvy", "types", encodeModel));
    w.section("large", codeItems(c.large, n, "lar", "types", encodeModel));
    w.section("buzjet", codeItems(c.buzjet, n, "bzj", "types", encodeModel));
    w.section("rotorcraft", codeItems(c.rotorcraft, n, "rot", "types", encodeModel));
    w.section("cargo_types", codeItems(c.cargoTypes, n, "cargo_type", "types", encodeModel));
    w.section("similar_types", [&](auto add) {
        // Each group becomes one item whatever the number of codes per item, since splitting it
        // would break up the set of similar types.
        for (const auto& group : c.similarGroups)
            add("similar", Attributes{{"types", joinEncoded(group, 0, group.size(), encodeModel)}});
    });
    w.section("ICAO_airlines", codeItems(c.icaoAirlines, n, "ICAO", "codes", encodeAirline));
    w.section("cargo_operators", codeItems(c.cargoOperators, n, "ICAO", "codes", encodeAirline));
    w.section("publishers", [&](auto add) {
        for (const std::string& names : c.publishers)
            add("pub", Attributes{{"names", names}});
    });
    w.section("wingspans", [&](auto add) {
        for (const auto& [model, metres] : c.wingspans)
            add("wingspan", Attributes{{"type", gf_encryptModel(model)}, {"meters", metres}});
    });
    w.section("fixes", [&](auto add) {
        for (const auto& [wrong, correct] : c.fixes)
            add("fx", Attributes{{"wro", wrong}, {"cor", correct}});
    });
    w.section("simaddonsP3D", codeItems(c.simaddonAirports, n, "simaddonP3D", "arpts", plain));
    w.section("thirdpartiesP3D", [&](auto add) {
        for (const auto& [publisher, airports] : c.thirdparties)
            add("thirdpartieP3D", Attributes{{"pub", publisher}, {"arpts", airports}});
    });
    w.section("dbase", [&](auto add) {
        for (const DbaseRegistration& entry : c.registrations)
            add("db", registrationAttributes(entry));
    });
    return w.finish();
}

std::string dbaseZip(const DbaseContent& content) {
    return buildZip({{"dbase.xml", dbaseXml(content)}});
}

std::filesystem::path writeDbaseZip(const std::filesystem::path& folder, const DbaseContent& content) {
    const std::filesystem::path path = folder / "dbase.zip";
    writeNativeFile(path, dbaseZip(content));
    return path;
}

// The lists agree with each other, and changes should keep it so: every model named in a class,
// group, fix or registration is also in aircrafts and has a wingspan, and every airline of a
// registration is in icaoAirlines. C172 is in none of the classes from highPerformance to
// rotorcraft.
DbaseContent demoDbase() {
    DbaseContent c;
    c.aircrafts = {"A319", "A320", "A321", "B737", "B738", "B739", "A388", "B772",
                   "B77W", "B77L", "E190", "DH8D", "C172", "EC35", "C56X", "F16"};
    c.highPerformance = {"F16"};
    c.heavy = {"A388", "B772", "B77W", "B77L"};
    c.large = {"A319", "A320", "A321", "B737", "B738", "B739", "E190", "DH8D"};
    c.buzjet = {"C56X"};
    c.rotorcraft = {"EC35"};
    c.cargoTypes = {"B77L"};
    c.similarGroups = {{"A320", "A319", "A321"}, {"B738", "B737", "B739"}, {"B77W", "B772", "B77L"}};
    c.icaoAirlines = {"KLM", "KLC", "DLH", "BAW", "EZY", "RYR", "UAE", "LOG", "FDX", "PVT"};
    c.cargoOperators = {"FDX"};
    c.publishers = {"Orbx, ORBX, FTX", "Aerosoft, AS", "FlyTampa", "Taxi2Gate, T2G"};
    c.wingspans = {{"A319", "35.8"}, {"A320", "35.8"}, {"A321", "35.8"},  {"B737", "35.8"},
                   {"B738", "35.8"}, {"B739", "35.8"}, {"A388", "79.75"}, {"B772", "60.9"},
                   {"B77W", "64.8"}, {"B77L", "64.8"}, {"E190", "28.72"}, {"DH8D", "28.42"},
                   {"C172", "11.0"}, {"EC35", "10.2"}, {"C56X", "16.98"}, {"F16", "9.96"}};
    c.fixes = {{"A320-214", "A320"}, {"B737-800", "B738"}, {"A380-800", "A388"}, {"B777-300ER", "B77W"}};
    c.simaddonAirports = {"EHAM", "EGLL", "EDDF", "OMDB"};
    c.thirdparties = {{"Orbx", "EGLC36,KBFI52"}, {"FlyTampa", "EHAM210,OMDB180"}};
    // PH-EXA is the one entry with an operator besides its airline. Cargo is "1" just for the two
    // FDX aircraft, whose model B77L is also the one cargo type.
    c.registrations = {
        {"PH-BXA", "KLM", "B738", "", "0"}, {"PH-BXB", "KLM", "B738", "", "0"},
        {"PH-BVA", "KLM", "B77W", "", "0"}, {"PH-EXA", "KLM", "E190", "KLC", "0"},
        {"D-AIZA", "DLH", "A320", "", "0"}, {"D-AIZB", "DLH", "A320", "", "0"},
        {"D-AIMA", "DLH", "A388", "", "0"}, {"G-EUYA", "BAW", "A320", "", "0"},
        {"G-XLEA", "BAW", "A388", "", "0"}, {"G-STBA", "BAW", "B77W", "", "0"},
        {"G-EZTA", "EZY", "A320", "", "0"}, {"G-EZTB", "EZY", "A320", "", "0"},
        {"EI-DWA", "RYR", "B738", "", "0"}, {"EI-DWB", "RYR", "B738", "", "0"},
        {"A6-EDA", "UAE", "A388", "", "0"}, {"A6-EGA", "UAE", "B77W", "", "0"},
        {"G-JECX", "LOG", "DH8D", "", "0"}, {"N851FD", "FDX", "B77L", "", "1"},
        {"N852FD", "FDX", "B77L", "", "1"}, {"D-EFGH", "PVT", "C172", "", "0"},
        {"N172SP", "PVT", "C172", "", "0"}, {"D-HDEF", "PVT", "EC35", "", "0"},
    };
    return c;
}

// Adds count registrations to the demo content, the same ones on each call with the same count.
// Everything follows from the index: 275 gives prefix OH- and serial 27, hence OH-BBAA, with
// airline BAW, model B77W and operator KLC. None of the prefixes occurs in the demo registrations,
// so the two sets cannot collide.
DbaseContent syntheticDbase(std::size_t count) {
    static constexpr std::array<std::string_view, 10> prefixes = {"9H-", "SX-", "OY-", "SE-", "LN-",
                                                                  "OH-", "YR-", "SP-", "OK-", "LZ-"};
    static constexpr std::array<std::string_view, 7> airlines = {"KLM", "DLH", "BAW", "EZY",
                                                                 "RYR", "UAE", "FDX"};
    static constexpr std::array<std::string_view, 8> models = {"A320", "B738", "A388", "B77W",
                                                               "E190", "DH8D", "A321", "B772"};
    DbaseContent c = demoDbase();
    c.registrations.reserve(c.registrations.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string registration(prefixes[i % prefixes.size()]);
        std::size_t serial = i / prefixes.size();
        // Writes the serial in base 26 with the lowest digit first. Four letters make 456976
        // serials per prefix, so registrations repeat only from index 4569760 on.
        for (int letter = 0; letter < 4; ++letter, serial /= 26)
            registration += static_cast<char>('A' + serial % 26);
        // Remainder 6 of 7 is also the place of FDX in the airlines, so exactly the FDX entries
        // are marked as cargo. Changing the length or order of that list would break this link.
        DbaseRegistration entry{std::move(registration), std::string(airlines[i % airlines.size()]),
                                std::string(models[i % models.size()]), "", i % 7 == 6 ? "1" : "0"};
        // Eleven shares no factor with the lengths of the three lists, so the operator turns up
        // with changing prefixes, airlines and models.
        if (i % 11 == 0) entry.operatorAirline = "KLC";
        c.registrations.push_back(std::move(entry));
    }
    return c;
}

} // namespace kiv::test

/*
 * Writes the livery list and the registration file as XML text, and makes up liveries in bulk for
 * them. Text is built in memory by appending; the registration file can then be zipped and written
 * to disk, each step calling the one before. The synthetic data is computed from a running number
 * alone, so repeated runs give the same liveries.
 */
#include "support/livery_files.hpp"

#include "aircraftdata/code_scrambler.hpp"
#include "support/sandbox.hpp"
#include "support/xml_text.hpp"
#include "support/zip_builder.hpp"

#include <fmt/format.h>
#include <string_view>

namespace kiv::test {

namespace {

// Only the value is escaped; the name must already be valid XML.
void appendAttribute(std::string& xml, std::string_view name, std::string_view value) {
    xml += ' ';
    xml += name;
    xml += "=\"";
    appendEscaped(xml, value);
    xml += '"';
}

} // namespace

std::string liveriesScannedXml(const std::vector<LiveryData>& liveries) {
    std::string xml = "<?xml version=\"1.0\"?>\n<meta>\n"
                      "\t<info name=\"author\" value=\"SKVN_P3D\" />\n"
                      "\t<info name=\"version\" value=\"10.9.8\" />\n"
                      "\t<info name=\"date\" value=\"Jan 02, 2025\" />\n"
                      "\t<info name=\"copyright\" value=\"test\" />\n"
                      "</meta>\n<liveries>\n";
    // A rough size per livery that merely saves reallocations; longer titles still fit.
    xml.reserve(xml.size() + liveries.size() * 120);
    for (const LiveryData& livery : liveries) {
        xml += "\t<liv";
        appendAttribute(xml, "airl", livery.airline);
        appendAttribute(xml, "type", livery.model);
        if (livery.cargo) appendAttribute(xml, "cargo", "true");
        appendAttribute(xml, "title", livery.title);
        if (!livery.atcId.empty()) appendAttribute(xml, "atcid", livery.atcId);
        xml += " />\n";
    }
    xml += "</liveries>\n";
    return xml;
}

std::string aigRegcodesXml(const std::vector<AigLivery>& liveries) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AIG-regcodes>\n";
    xml.reserve(xml.size() + liveries.size() * 100);
    for (const AigLivery& livery : liveries) {
        xml += "\t<livery";
        appendAttribute(xml, "title", livery.title);
        std::string stored;
        for (const std::string& registration : livery.registrations) {
            // The comma goes in before each registration but the first. Each one is scrambled on
            // its own, so the commas stay readable as separators.
            if (!stored.empty()) stored += ',';
            stored += gf_encryptRegcode(registration);
        }
        if (!stored.empty()) appendAttribute(xml, "reg", stored);
        // A special that is set but empty is still written, unlike an empty registration list.
        if (livery.special) appendAttribute(xml, "special", *livery.special);
        xml += " />\n";
    }
    xml += "</AIG-regcodes>\n";
    return xml;
}

std::string aigRegcodesZip(const std::vector<AigLivery>& liveries) {
    return buildZip({{"AIG-regcodes.xml", aigRegcodesXml(liveries)}});
}

std::filesystem::path writeAigRegcodesZip(const std::filesystem::path& folder,
                                          const std::vector<AigLivery>& liveries) {
    const std::filesystem::path path = folder / "AIG-regcodes.zip";
    writeNativeFile(path, aigRegcodesZip(liveries));
    return path;
}

// The order matters, since syntheticLiveries picks models by index. The list is built once and
// lives until the program ends, so references to it stay valid.
const std::vector<std::string>& syntheticModels() {
    static const std::vector<std::string> models = {
        "A319", "A320", "A321", "A332", "A333", "A343", "A346", "A359", "A388", "B737", "B738", "B739",
        "B744", "B748", "B752", "B763", "B772", "B77W", "B788", "B789", "E170", "E190", "E195", "CRJ7",
        "CRJ9", "DH8D", "AT72", "C172", "C182", "PA28", "C56X", "CL60", "GLF5", "EC35", "B06",  "F16"};
    return models;
}

// The number itself is part of the text, which keeps registrations distinct: 27 gives "N27BB". The
// limit of 8 characters holds up to 99999.
std::string syntheticRegistration(std::size_t n) {
    return fmt::format("N{}{}{}", n, static_cast<char>('A' + n % 26), static_cast<char>('A' + n / 26 % 26));
}

std::vector<LiveryData> syntheticLiveries(std::size_t count) {
    const std::vector<std::string>& models = syntheticModels();
    std::vector<LiveryData> liveries;
    liveries.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        // Neither 7919 and 2600 nor 31 and the 36 models share a factor, so both picks run through
        // all their values before repeating. Number 1 gives airline 119, written "B19", and model
        // 31, "CL60", hence the title "CL60 B19 livery 1". Titles stay distinct because they end
        // in the number.
        const std::size_t airlineNumber = (n * 7919) % 2600;
        const std::string airline =
            fmt::format("{}{:02}", static_cast<char>('A' + airlineNumber / 100), airlineNumber % 100);
        const std::string& model = models[(n * 31) % models.size()];
        liveries.emplace_back(airline, model, fmt::format("{} {} livery {}", model, airline, n),
                              syntheticRegistration(n), n % 8 == 0);
    }
    return liveries;
}

} // namespace kiv::test

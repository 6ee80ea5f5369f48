// The readers of the registration-code files: the user's text files in input\my_regcodes
// and the downloaded AIG-regcodes.xml.

#include "aircraftdata/code_scrambler.hpp"
#include "aircraftdata/regcode_files.hpp"
#include "core/log.hpp"
#include "core/strings.hpp"
#include "core/text_files.hpp"
#include "core/xml_helpers.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <stdexcept>

namespace kiv {

namespace {

constexpr std::size_t linesReserved = 512;
constexpr std::size_t shortestRegcode = 3;
constexpr std::size_t longestRegcode = 12;
// A line's only registration is taken when its field is shorter than this.
constexpr std::size_t singleRegcodeFieldLimit = 13;
constexpr std::size_t mostFields = 3;
constexpr std::string_view specialMark = "#";
constexpr std::string_view textExtension = ".TXT";

void lf_reportLength(std::string_view text, std::string_view path, bool& faulty) {
    gf_logMarked(fmt::format("wrong regcode length \"{}\" in {}", text, path));
    faulty = true;
}

// The entry's registrations, unscrambled. A registration that cannot be unscrambled (longer
// than the scrambling keys) is reported and the whole entry skipped: without it the entry
// could bind too few registrations, or none and so forbid its title.
bool lf_decryptEntryRegcodes(std::string_view storedList, std::string_view path, RegcodeEntry& entry) {
    for (const std::string& stored : gf_splitCommaToList(storedList)) {
        try {
            entry.registrations.push_back(lf_decryptRegcode(stored));
        } catch (const std::out_of_range& e) {
            gf_logMarked(fmt::format("{}: the registration \"{}\" of \"{}\" cannot be decoded ({}), entry skipped",
                                     path, stored, entry.title, e.what()));
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::string> lf_checkRegcodeLengths(std::string_view path,
                                                const std::vector<std::string>& registrations, bool& faulty) {
    std::vector<std::string> kept;
    kept.reserve(registrations.size());
    for (const std::string& registration : registrations) {
        if (registration.size() >= shortestRegcode && registration.size() <= longestRegcode)
            kept.push_back(registration);
        else
            lf_reportLength(registration, path, faulty);
    }
    return kept;
}

// A user file holds one livery a line:
//   Boeing 737-800 KLM                         do not use this title
//   Boeing 737-800 KLM;PH-BXA                  bound to PH-BXA only, special
//   Boeing 737-800 KLM;PH-BXA, PH-BXB          bound to both
//   Boeing 737-800 KLM;PH-BXA, PH-BXB;#        bound to both, special
void lf_parseRegcodeLine(std::string_view path, std::vector<RegcodeEntry>& entries, bool& faulty,
                         std::string_view line) {
    std::vector<std::string> fields = gf_splitSemicolon(line);
    if (fields.empty()) return;
    if (fields.size() > mostFields) {
        gf_logMarked(fmt::format("{}: wrong format \"{}\"", path, line));
        faulty = true;
        return;
    }
    if (fields.size() == 1) {
        if (!fields.front().empty()) entries.push_back({std::move(fields.front()), {}, false});
        return;
    }
    const std::string& regcodeField = fields[1];
    if (regcodeField.empty()) return;
    const std::list<std::string> split = gf_splitCommaToList(regcodeField);
    if (split.size() == 1) {
        // An empty registration ("title;,") would bind every flight without one.
        if (regcodeField.size() < singleRegcodeFieldLimit && !split.front().empty())
            entries.push_back({std::move(fields.front()), {split.front()}, true});
        else
            lf_reportLength(regcodeField, path, faulty);
        return;
    }
    std::vector<std::string> kept = lf_checkRegcodeLengths(path, {split.begin(), split.end()}, faulty);
    if (kept.empty()) {
        gf_logMarked(fmt::format("{} ; regs empty? ", path));
        return;
    }
    const bool special = fields.size() == mostFields && fields[2] == specialMark;
    entries.push_back({std::move(fields.front()), std::move(kept), special});
}

bool lf_readRegcodeFolder(std::string_view folder, std::vector<RegcodeEntry>& entries) {
    try {
        bool faulty = false;
        for (const platform::FolderEntry& entry : platform::listFolder(folder)) {
            if (entry.type != platform::FileType::regular) continue;
            if (!gf_equalsUppercased(textExtension, platform::fileExtension(entry.name))) continue;
            gf_log(fmt::format("Processing regcodes file \"{}\"", entry.path));
            TextFileLines file{entry.path, {}};
            if (const std::vector<std::string>* lines = file.gf_readTextFileLines(linesReserved))
                for (const std::string& line : *lines)
                    lf_parseRegcodeLine(entry.path, entries, faulty, line);
        }
        gf_log(fmt::format("{} liverie{} read", entries.size(),
                           gf_pluralSuffix(static_cast<int>(entries.size()))));
        return !faulty;
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("Error in reading regcode file {}, what: {}", folder, e.what()));
        return false;
    }
}

// AIG-regcodes.xml, registrations scrambled:
//   <AIG-regcodes>
//       <livery title="Boeing 737-800 KLM" reg="..." special="true" />
//       <livery title="Boeing 737-800 KLM old" />          (do not use this title)
//   </AIG-regcodes>
bool lf_readAigRegcodeXml(std::string_view path, std::vector<RegcodeEntry>& entries) {
    pugi::xml_document document;
    if (!gf_loadXml(document, path)) {
        gf_logMarked(fmt::format("Failed to load {}", path));
        return false;
    }
    for (const pugi::xml_node livery : document.child("AIG-regcodes").children("livery")) {
        RegcodeEntry entry{livery.attribute("title").value(), {}, livery.attribute("special").as_bool()};
        if (entry.title.empty()) continue;
        if (!lf_decryptEntryRegcodes(livery.attribute("reg").value(), path, entry)) continue;
        entries.push_back(std::move(entry));
    }
    lf_rotateLogFiles(path);
    gf_log(fmt::format("{} liverie{} read from {}", entries.size(),
                       gf_pluralSuffix(static_cast<int>(entries.size())), path));
    return true;
}

} // namespace kiv

/*
 * Collects add-on folders from two registration files that share one section format. Both are read
 * into lines and cut into sections by lf_readCfgSections; after that the ways part. A package of
 * add-ons.cfg leads on to its add-on.xml, whose components name the folders, while an entry of
 * simobjects.cfg is itself a folder. Both ways resolve relative paths with lf_resolveAgainst, but
 * against different bases: the package folder or the simulator's install folder. The caller's list
 * is only appended to, so the order of the calls decides the order of the folders.
 */
#include "aircraftdata/addon_discovery.hpp"

#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "core/sim_install.hpp"
#include "core/strings.hpp"
#include "core/text_files.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <fmt/format.h>
#include <pugixml.hpp>

namespace kiv {

namespace {

constexpr std::size_t expectedCfgLines = 4048;
constexpr std::string_view addOnXmlName = "add-on.xml";

using platform::equalsIgnoringCase;

std::string registrationFolder(std::string_view root, std::string_view version) {
    return platform::joinPath(root, fmt::format("Lockheed Martin\\Prepar3D v{}", version));
}

constexpr std::string_view programDataFolder = "C:\\ProgramData";

// Reads a registration file by its byte-order mark; false, with path + " not found!" in
// the log, when it cannot be read.
bool readRegistrationFile(const std::string& path, std::vector<std::string>& lines) {
    // The result tells an unreadable file from an empty one: lines may be empty in both cases.
    lines.reserve(expectedCfgLines);
    if (gf_readExtTextFileToStringVector(path, lines)) return true;
    gf_log(path + " not found!");
    return false;
}

// "[Package.3]" with kind "package": true. The number itself is not checked.
bool isSectionHeaderOfKind(std::string_view trimmed, std::string_view kind) {
    // The length test comes first: front and back need a character, and the substr below needs
    // two.
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return false;
    const std::string_view name = trimmed.substr(1, trimmed.size() - 2);
    // The longer name guarantees that the character after the kind exists. With kind "Package",
    // "Package.3" has its dot at index 7 and passes; "Packages.3" has an "s" there and fails, and
    // "Package" is too short.
    return name.size() > kind.size() && name[kind.size()] == '.' &&
           equalsIgnoringCase(name.substr(0, kind.size()), kind);
}

// Reads "KEY=value" into the section: the first PATH and the ACTIVE switch.
void readSectionKey(std::string_view line, AddOnCfgSection& section, bool& pathSeen) {
    // Only the first equals sign separates, so a value may hold more of them. Lines without one,
    // such as blank lines, are ignored.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string key = gf_trim(line.substr(0, equals));
    const std::string value = gf_trim(line.substr(equals + 1));
    if (equalsIgnoringCase(key, "path") && !pathSeen) {
        section.path = value;
        section.pathText = line.substr(equals + 1);
        // Set even when the value is empty, so after "PATH=" a later PATH in the same section no
        // longer counts.
        pathSeen = true;
    } else if (equalsIgnoringCase(key, "active")) {
        // Only "false" switches off: "ACTIVE=0" or an empty value leaves the section active. Of
        // several ACTIVE keys the last one decides.
        section.active = !equalsIgnoringCase(value, "false");
    }
}

bool isSkippedPackageFolder(std::string_view folder) {
    return std::ranges::any_of(skippedAddOnPackages, [folder](std::string_view name) {
        return folder.find(name) != std::string_view::npos;
    });
}

// A path into one of the simulator's own SimObjects folders, wherever it lies.
bool isStockFolder(std::string_view path) {
    // Both texts are needed: "SimObjects\Misc" is stock, while "D:\Misc\Planes" is not, as it
    // lacks the first.
    if (path.find("SimObjects") == std::string_view::npos) return false;
    return std::ranges::any_of(stockSimObjectsCategories, [path](std::string_view category) {
        return path.find(category) != std::string_view::npos;
    });
}

// A child element by name, case ignored (the simulator is lenient about it).
pugi::xml_node childIgnoringCase(pugi::xml_node parent, std::string_view name) {
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element && equalsIgnoringCase(child.name(), name)) return child;
    // The empty node can be used like any other: it has no children and its text is empty. Callers
    // therefore need no test for a missing element.
    return {};
}

std::string trimmedText(pugi::xml_node element) {
    return gf_trim(element.text().get());
}

// The user's add-ons.cfg: its active packages are explored in file order.
void readAddOnsCfg(std::vector<std::string>& folders) {
    try {
        const std::string path = lf_userAddOnsCfgPath(gf_getP3dMajorVersion());
        gf_log(fmt::format("\nReading {} for AI add-on packages...", path));
        // The list may already hold folders from another source, so only the growth is counted.
        const std::size_t sizeBefore = folders.size();
        std::vector<std::string> lines;
        if (readRegistrationFile(path, lines)) {
            const std::vector<AddOnCfgSection> packages = lf_readCfgSections(lines, "Package");
            // A pass of its own, so that the log lists every path, inactive packages included,
            // before the messages of the exploration start.
            for (const AddOnCfgSection& package : packages)
                if (!package.path.empty()) gf_log(fmt::format("path found:{}", package.pathText));
            for (const AddOnCfgSection& package : packages) {
                if (package.path.empty()) continue;
                if (!package.active)
                    gf_log(fmt::format("   not active, skipped:{}", package.path));
                else
                    lf_exploreAddOnXml(package.path, folders);
            }
        }
        const auto found = static_cast<int>(folders.size() - sizeBefore);
        gf_log(fmt::format("{} AI add-on package{} found", found, gf_pluralSuffix(found)));
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("sys error exception {} in {}, no AI add-on packages found", e.what(),
                                 "lf_readP3DAddOnsAircraft"));
    }
}

} // namespace

std::string lf_userAddOnsCfgPath(std::string_view version) {
    return platform::joinPath(registrationFolder(gf_appDataFolder(), version), "add-ons.cfg");
}

std::string lf_simObjectsCfgPath(std::string_view version) {
    return platform::joinPath(registrationFolder(programDataFolder, version), "simobjects.cfg");
}

void lf_readP3DAddOnsAircraft(std::vector<std::string>& folders) {
    readAddOnsCfg(folders);
}

void lf_readP3DSimObjectsCfg(std::vector<std::string>& folders) {
    const std::string path = lf_simObjectsCfgPath(gf_getP3dMajorVersion());
    // Tested before the read so that the "not found!" line appears only for a file that exists but
    // cannot be read.
    if (!platform::exists(path)) return;
    gf_log(fmt::format("\nReading {} for AI add-on packages...", path));
    const std::size_t sizeBefore = folders.size();
    std::vector<std::string> lines;
    if (readRegistrationFile(path, lines))
        for (const AddOnCfgSection& entry : lf_readCfgSections(lines, "Entry"))
            if (entry.active && !entry.path.empty()) lf_readSimObjectsPathLine(entry.path, folders);
    gf_log(fmt::format("{} AI add-on packages found", folders.size() - sizeBefore));
}

std::vector<AddOnCfgSection> lf_readCfgSections(const std::vector<std::string>& lines,
                                                std::string_view kind) {
    std::vector<AddOnCfgSection> sections;
    bool inSection = false;
    bool pathSeen = false;
    for (const std::string& line : lines) {
        const std::string trimmed = gf_trim(line);
        if (trimmed.starts_with('[')) {
            // Any line that begins with a bracket ends the current section, even a broken header
            // such as "[Package.3". The keys below it are then dropped instead of being added to
            // the section before.
            inSection = isSectionHeaderOfKind(trimmed, kind);
            pathSeen = false;
            if (inSection) sections.emplace_back();
        } else if (inSection) {
            // back() is valid here: inSection becomes true only together with a new element in
            // sections.
            readSectionKey(line, sections.back(), pathSeen);
        }
    }
    return sections;
}

void lf_exploreAddOnXml(std::string_view packageFolder, std::vector<std::string>& folders) {
    const std::string path = platform::joinPath(packageFolder, addOnXmlName);
    if (!platform::exists(path)) return;
    gf_log(fmt::format("   exploring {}", path));
    std::vector<std::string> lines;
    if (!readRegistrationFile(path, lines)) return;
    // By now the file exists and was read, so false can only mean that parsing failed. A valid
    // document that names no folders is no error and gets no message.
    if (!lf_readAddOnSimObjects(lines, packageFolder, folders))
        gf_logMarked(fmt::format("{} is no valid XML, package skipped", path));
}

bool lf_readAddOnSimObjects(const std::vector<std::string>& lines, std::string_view packageFolder,
                            std::vector<std::string>& folders) {
    // The document is put together again with line feeds, so that words on neighbouring lines of a
    // text do not run together.
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    // The lines are UTF-8 whatever the declaration inside says: the reader has converted them.
    pugi::xml_document document;
    // Parsing is complete before the first folder is appended, which is why a failure leaves the
    // list as it was.
    if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
        return false;
    // Without this root element the loop has nothing to visit, and the result is still true.
    const pugi::xml_node root = childIgnoringCase(document, "SimBase.Document");
    for (pugi::xml_node component : root.children()) {
        if (component.type() != pugi::node_element ||
            !equalsIgnoringCase(component.name(), "AddOn.Component"))
            continue;
        if (!equalsIgnoringCase(trimmedText(childIgnoringCase(component, "Category")), "SimObjects"))
            continue;
        const std::string path = trimmedText(childIgnoringCase(component, "Path"));
        if (path.empty()) continue;
        // Resolved before the skip test, so the package's own folder name counts as well:
        // "SimObjects" below "D:\Lights Reborn" is skipped although the path in the XML does not
        // hold that name.
        const std::string folder = lf_resolveAgainst(packageFolder, path);
        if (isSkippedPackageFolder(folder)) continue;
        gf_log(fmt::format("      Simobjects found:{}", folder));
        folders.push_back(folder);
    }
    return true;
}

void lf_readSimObjectsPathLine(std::string_view entryPath, std::vector<std::string>& folders) {
    // The stock test looks at the path as written, before it is resolved, so the name of the
    // install folder has no influence on it.
    if (!isStockFolder(entryPath))
        folders.push_back(lf_resolveAgainst(SIM_INSTALL_PATH.currentValue(), entryPath));
}

std::string lf_resolveAgainst(std::string_view folder, std::string_view path) {
    // The length tests guard the character accesses for empty and one-letter paths. "D:\AI" is
    // rooted by the colon at index 1 and "\AI" by its first character; "AI\SimObjects" is neither
    // and goes below the folder.
    const bool rooted =
        (!path.empty() && platform::isPathSeparator(path.front())) || (path.size() >= 2 && path[1] == ':');
    return rooted ? std::string(path) : platform::joinPath(folder, path);
}

} // namespace kiv

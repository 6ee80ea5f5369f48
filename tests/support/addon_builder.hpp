#pragma once
// Builders of the simulator's add-on registration files, as Prepar3D writes them (CR LF
// line ends): add-ons.cfg, simobjects.cfg and a package's add-on.xml.

#include <string>
#include <string_view>
#include <vector>

namespace kiv::test {

// One [Package.N] or [Entry.N] section.
struct CfgSectionSpec {
    std::string path;
    bool active = true;
};

// [Package.0] PATH= ACTIVE= REQUIRED=false, numbered in the order given.
std::string addOnsCfgText(const std::vector<CfgSectionSpec>& packages);

// [Entry.0] Title= Path= Required=False Active=, numbered in the order given.
std::string simObjectsCfgText(const std::vector<CfgSectionSpec>& entries);

// One <AddOn.Component> with its Category and Path.
struct AddOnComponentSpec {
    std::string category;
    std::string path;
};

// An add-on.xml with the package's name and its components, in the order given.
std::string addOnXmlText(std::string_view name, const std::vector<AddOnComponentSpec>& components);

// The UTF-8 text as a UTF-16 little-endian file with its byte-order mark.
std::string utf16LittleEndianFile(std::string_view utf8Text);

} // namespace kiv::test

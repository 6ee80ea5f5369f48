/*
 * Builds the texts of add-on registration files in memory, leaving it to the caller to write them.
 * Paths and names are inserted exactly as given.
 */
#include "support/addon_builder.hpp"

#include "platform/unicode.hpp"

#include <cstddef>
#include <fmt/format.h>

namespace kiv::test {

// The position in the list becomes the section number, starting at 0, and an empty list gives an
// empty text.
std::string addOnsCfgText(const std::vector<CfgSectionSpec>& packages) {
    std::string text;
    for (std::size_t i = 0; i < packages.size(); ++i)
        text += fmt::format("[Package.{}]\r\nPATH={}\r\nACTIVE={}\r\nREQUIRED=false\r\n\r\n", i,
                            packages[i].path, packages[i].active ? "true" : "false");
    return text;
}

// The flags are capitalised here, unlike those in add-ons.cfg. The first entry is titled "Entry 0"
// in section [Entry.0].
std::string simObjectsCfgText(const std::vector<CfgSectionSpec>& entries) {
    std::string text;
    for (std::size_t i = 0; i < entries.size(); ++i)
        text += fmt::format("[Entry.{}]\r\nTitle=Entry {}\r\nPath={}\r\nRequired=False\r\nActive={}\r\n\r\n",
                            i, i, entries[i].path, entries[i].active ? "True" : "False");
    return text;
}

// Nothing is escaped, so a name or path containing & or < must be passed in its XML form. With no
// components the document holds just the name.
std::string addOnXmlText(std::string_view name, const std::vector<AddOnComponentSpec>& components) {
    std::string text = fmt::format("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                                   "<SimBase.Document Type=\"AddOnXml\" version=\"4,0\" id=\"add-on\">\r\n"
                                   "  <AddOn.Name>{}</AddOn.Name>\r\n",
                                   name);
    for (const AddOnComponentSpec& component : components)
        text += fmt::format("  <AddOn.Component>\r\n    <Category>{}</Category>\r\n    <Path>{}</Path>\r\n"
                            "  </AddOn.Component>\r\n",
                            component.category, component.path);
    text += "</SimBase.Document>\r\n";
    return text;
}

std::string utf16LittleEndianFile(std::string_view utf8Text) {
    // The byte-order mark FF FE, by which a reader recognises the low byte first order.
    std::string bytes = "\xFF\xFE";
    // Each unit gives its low byte and then its high byte: the euro sign, 20AC, becomes AC 20.
    // Characters beyond FFFF arrive as two units and take four bytes.
    for (const char16_t unit : platform::utf8ToUtf16(utf8Text)) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

} // namespace kiv::test

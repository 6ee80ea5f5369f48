#pragma once
// Small XML functions used across the program, and the meta block that the program's
// own XML files carry (who wrote them, in which version, on which day):
//   <meta>
//       <info name="author" value="SKVN_P3D" />
//       <info name="version" value="10.9.8" />
//       <info name="date" value="Jan 02, 2025" />
//       <info name="copyright" value="..." />
//   </meta>

#include <optional>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace kiv {

// Appends <elementName name="..." value="..." />; false when the parent cannot take it.
bool gf_appendNameValueElement(pugi::xml_node parent, const char* elementName, const std::string& name,
                               const std::string& value);

bool gf_writeMetaBlock(pugi::xml_node node);
bool lf_addMetaInfo(pugi::xml_node meta, const std::string& name, const std::string& value);

// True when the entries author, date and version exist; logs "meta data incorrect?" otherwise.
bool gf_checkMetaBlock(const pugi::xml_node& document);
// The value of a meta entry, or nullopt when the entry does not exist.
std::optional<std::string> lf_readMetaInfo(const pugi::xml_node& document, const std::string& name);
std::string gf_metaInfoXPath(const std::string& name);

// The attribute as strtod reads it; 0 when the node or the attribute is missing.
double gf_attributeAsDouble(const pugi::xml_node& node, const char* attributeName);

// Loads an XML file given by its Windows path with the default parse options. A file that
// is not there gives status_file_not_found; one that is there but cannot be read
// status_io_error.
pugi::xml_parse_result gf_loadXml(pugi::xml_document& document, std::string_view path);

// Saves the document with the library's default output, through a temporary file that
// replaces the old one; logs "\"{}\" saved" or "could not save to \"{}\"".
bool gf_saveXml(const pugi::xml_document& document, std::string_view path);

// The document as the library writes it by default (tab indentation, XML declaration, UTF-8).
std::string gf_xmlText(const pugi::xml_document& document);

} // namespace kiv

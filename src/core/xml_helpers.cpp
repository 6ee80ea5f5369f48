/*
 * Builds, checks, loads and saves the program's XML documents on top of pugixml. A meta block is
 * written as info elements with name and value attributes, and found again through an XPath built
 * from the same parameter keys. Loading reads the whole file into memory before parsing; saving
 * builds the whole text first and then hands it to a replacing write. Before the text is built, a
 * walk over the tree decides whether it is indented.
 */
#include "core/xml_helpers.hpp"

#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/time_of_week.hpp"
#include "core/version.hpp"
#include "platform/files.hpp"
#include "platform/numbers.hpp"

#include <sstream>

#include <fmt/format.h>

namespace kiv {

// False for a parent that is neither document nor element, or when pugixml cannot add a part. An
// element already appended stays in the tree even if setting its attributes fails.
bool gf_appendNameValueElement(pugi::xml_node parent, const char* elementName, const std::string& name,
                               const std::string& value) {
    if (parent.type() != pugi::node_document && parent.type() != pugi::node_element) return false;
    pugi::xml_node element = parent.append_child(elementName);
    if (!element) return false;
    return element.append_attribute("name").set_value(name.c_str()) &&
           element.append_attribute("value").set_value(value.c_str());
}

bool lf_addMetaInfo(pugi::xml_node meta, const std::string& name, const std::string& value) {
    return gf_appendNameValueElement(meta, "info", name, value);
}

// Stops at the first entry that fails, leaving the earlier ones in place. If the meta element
// itself could not be added, the first entry fails on the null node.
bool gf_writeMetaBlock(pugi::xml_node node) {
    const pugi::xml_node meta = node.append_child("meta");
    return lf_addMetaInfo(meta, author.key, productTag) &&
           lf_addMetaInfo(meta, version.key, programVersion.toString()) &&
           lf_addMetaInfo(meta, date.key, gf_dateText()) &&
           lf_addMetaInfo(meta, copyright.key, copyright.currentValue());
}

// The path is absolute, so it matches only when meta is the document's root element. The name goes
// into the quotes unescaped and must not contain a single quote.
std::string gf_metaInfoXPath(const std::string& name) {
    return fmt::format("/meta/info[@name='{}']", name);
}

// No value means that the entry is missing; an entry without a value attribute gives the empty
// string, as does an XPath error after it is logged.
std::optional<std::string> lf_readMetaInfo(const pugi::xml_node& document, const std::string& name) {
    try {
        const pugi::xpath_node found = document.select_node(gf_metaInfoXPath(name).c_str());
        if (!found) return std::nullopt;
        return std::string(found.node().attribute("value").value());
    } catch (const pugi::xpath_exception& e) {
        gf_log(e.what());
        return std::string();
    }
}

// Tests only that the three entries exist; their values are not compared with anything.
bool gf_checkMetaBlock(const pugi::xml_node& document) {
    for (const Parameter* entry : {static_cast<const Parameter*>(&author), static_cast<const Parameter*>(&date),
                                   static_cast<const Parameter*>(&version)}) {
        if (!lf_readMetaInfo(document, entry->key)) {
            gf_logMarked("meta data incorrect?");
            return false;
        }
    }
    return true;
}

// A missing node or attribute gives 0, which the caller cannot tell from a stored 0.
double gf_attributeAsDouble(const pugi::xml_node& node, const char* attributeName) {
    if (!node) return 0;
    const pugi::xml_attribute attribute = node.attribute(attributeName);
    if (!attribute) return 0;
    return platform::strtod(attribute.value());
}

namespace {

// Whether something of that name is there, also when its status cannot be read.
bool somethingIsThere(std::string_view path) {
    try {
        return platform::fileType(path) != platform::FileType::notFound;
    } catch (const platform::FileSystemError&) {
        return true;
    }
}

} // namespace

// When the file cannot be read, the document keeps its former content, because only load_buffer
// resets it. The status then tells a missing file from one that is there but unreadable.
pugi::xml_parse_result gf_loadXml(pugi::xml_document& document, std::string_view path) {
    const std::optional<std::string> content = platform::readFile(path);
    if (!content) {
        pugi::xml_parse_result result;
        result.status = somethingIsThere(path) ? pugi::status_io_error : pugi::status_file_not_found;
        return result;
    }
    return document.load_buffer(content->data(), content->size());
}

namespace {

// The library indents every line by its depth, so the indentation of a deeply nested
// document (a damaged or hostile file) grows with the square of its depth. Deeper than
// any file of the program nests, the text is written without indentation, one element a
// line as before, so that writing costs time and memory linear in the document's size.
constexpr int deepestIndentedLevel = 32;

// Returning false from for_each ends the walk, so the flag keeps the value from the first node
// that is too deep. Depth counts from 0 at the document's direct children.
class DepthProbe : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node&) override {
        deeperThanIndented_ = depth() >= deepestIndentedLevel;
        return !deeperThanIndented_;
    }
    bool deeperThanIndented() const { return deeperThanIndented_; }

private:
    bool deeperThanIndented_ = false;
};

bool isNestedDeeperThanIndented(const pugi::xml_document& document) {
    DepthProbe probe;
    // A node is only a handle, so this copies no tree; it gives the non-const object that traverse
    // needs.
    pugi::xml_node root = document;
    root.traverse(probe);
    return probe.deeperThanIndented();
}

} // namespace

std::string gf_xmlText(const pugi::xml_document& document) {
    std::ostringstream text;
    document.save(text, isNestedDeeperThanIndented(document) ? "" : "\t");
    return text.str();
}

// The outcome is logged either way, and the caller learns of a failure only from the return value.
bool gf_saveXml(const pugi::xml_document& document, std::string_view path) {
    if (platform::writeFileReplacing(path, gf_xmlText(document))) {
        gf_log(fmt::format("\"{}\" saved", path));
        return true;
    }
    gf_log(fmt::format("could not save to \"{}\"", path));
    return false;
}

} // namespace kiv

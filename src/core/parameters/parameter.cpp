/*
 * Moves setting values between the XML document and the parameter objects. Reading looks a key up
 * by XPath, falls back to the default when the element is missing, and reports whether it was
 * found, so that the caller can add it. Only the document in memory is changed here; saving it is
 * the caller's part.
 */
#include "core/parameters/parameter.hpp"

#include "core/log.hpp"
#include "core/xml_helpers.hpp"

#include <fmt/format.h>

namespace kiv {

namespace {

// The key's element: the first `parameter` below the root `parameters` whose name is the key.
pugi::xml_node findKeyElement(const pugi::xml_node& document, const std::string& key) {
    return document.select_node(gf_makeParameterXPath(key).c_str()).node();
}

const char* boolText(bool value) { return value ? "true" : "false"; }

} // namespace

std::string gf_makeParameterXPath(const std::string& key) {
    // The key is placed between the quotes as it stands, so it must not contain an apostrophe.
    return fmt::format("/parameters/parameter[@name='{}']", key);
}

bool gf_addBoolParameterNode(pugi::xml_node node, const std::string& key, bool value) {
    return gf_addStringParameterNode(node, key, boolText(value));
}

bool gf_addIntParameterNode(pugi::xml_node node, const std::string& key, std::int32_t value) {
    return gf_addStringParameterNode(node, key, std::to_string(value));
}

bool gf_addStringParameterNode(pugi::xml_node node, const std::string& key, const std::string& value) {
    return gf_appendNameValueElement(node, "parameter", key, value);
}

void ParameterControl::enableControl() const { platform::EnableWindow(window.load(), true); }

// --- BoolParameter ---

bool BoolParameter::readFromXml(const pugi::xml_document& document) {
    const pugi::xml_node element = findKeyElement(document, key);
    if (!element) {
        current = defaultValue;
        logValue();
        return false;
    }
    // An element without a value attribute reads as false, not as the default, and still counts as
    // found.
    current = element.attribute("value").as_bool();
    logValue();
    return true;
}

bool BoolParameter::addDefaultToXml(pugi::xml_node parameters) {
    if (!gf_addBoolParameterNode(parameters, key, defaultValue))
        gf_log(fmt::format("{}adding init xml parameter {} with {} failed!", "===> ", key, boolText(current)));
    // The default takes effect even if the node could not be added; that failure is only logged.
    current = defaultValue;
    logValue();
    return true;
}

void BoolParameter::logValue() const { gf_log(fmt::format("{}={}", key, boolText(current))); }

// --- IntParameter ---

void IntParameter::setValueClamped(std::int64_t value) {
    // With limits 10 and 90, 5 becomes 10, 200 becomes 90 and 50 stays. Comparing in 64 bits
    // before the cast keeps a large value from wrapping into the range.
    if (value < minimum) {
        current = minimum;
    } else if (value > maximum) {
        current = maximum;
    } else {
        current = static_cast<std::int32_t>(value);
    }
}

bool IntParameter::readFromXml(const pugi::xml_document& document, bool logIt) {
    const pugi::xml_node element = findKeyElement(document, key);
    bool found = false;
    if (!element) {
        current = defaultValue;
    } else {
        // as_int gives 0 for a missing or non-numeric value, which is then clamped: with a minimum
        // of 10 the result is 10, not the default. The document keeps its own text.
        setValueClamped(element.attribute("value").as_int());
        found = true;
    }
    if (logIt) logValue();
    return found;
}

bool IntParameter::addDefaultToXml(pugi::xml_node parameters) {
    if (!gf_addIntParameterNode(parameters, key, defaultValue))
        gf_log(fmt::format("{}adding init xml parameter {} with {} failed!", "===> ", key, current.load()));
    current = defaultValue;
    logValue();
    return true;
}

void IntParameter::logValue() const { gf_log(fmt::format("{}={}", key, current.load())); }

// --- StringParameter ---

std::string StringParameter::currentValue() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void StringParameter::setCurrent(std::string_view text) {
    std::lock_guard lock(mutex_);
    current_ = text;
}

bool StringParameter::isFolderParameter() const {
    // This is a substring search, so a key with either word anywhere in it is treated as a folder.
    return key.find("lfolder") != std::string::npos || key.find("afolder") != std::string::npos;
}

bool StringParameter::readFromXml(const pugi::xml_document& document) {
    const pugi::xml_node element = findKeyElement(document, key);
    // Both branches yield a std::string temporary that lives until the call returns, long enough
    // for the view. An element with an empty value gives an empty text, not the default.
    setCurrent(element ? element.attribute("value").value() : defaultValue);
    logValue();
    return static_cast<bool>(element);
}

bool StringParameter::readFolderFromXml(const pugi::xml_document& document) {
    const pugi::xml_node element = findKeyElement(document, key);
    setCurrent(element ? element.attribute("value").value() : defaultValue);
    // Empty folders are left out of the log, but the result still tells whether the element
    // existed.
    if (!currentValue().empty()) logValue();
    return static_cast<bool>(element);
}

bool StringParameter::removeFromXml(pugi::xml_document& document) const {
    pugi::xml_node element = findKeyElement(document, key);
    pugi::xml_node parameters = document.child("parameters");
    // The XPath also matches below a second top-level `parameters`, while child() returns the
    // first one; an element of another parent is left in place.
    if (!element || element.parent() != parameters || !parameters.remove_child(element)) return false;
    gf_log("Parameter " + key + " removed");
    return true;
}

bool StringParameter::addDefaultToXml(pugi::xml_node parameters) {
    if (!gf_addStringParameterNode(parameters, key, defaultValue))
        gf_log(fmt::format("{}adding init xml parameter {} with {} failed!", "===> ", key, currentValue()));
    setCurrent(defaultValue);
    logValue();
    return true;
}

void StringParameter::logValue() const { gf_log(fmt::format("{}={}", key, currentValue())); }

} // namespace kiv

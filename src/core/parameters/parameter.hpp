#pragma once
// The configuration parameter objects. Every setting is one global object that lives for
// the whole run (see parameter_table.hpp): its key, its default, its limits and its
// current value, which every thread reads directly. A setting that the main window shows
// also describes its control (ParameterControl): control id, row, window handle and, for
// an edit box, the procedure the box had before the program subclassed it.
//
// Flag and number values are atomics (one writer at a time, readers on any thread); a
// text value is guarded by a lock of its own and handed out as a copy.

#include "platform/window/window.hpp"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace kiv {

class Parameter {
public:
    explicit Parameter(std::string key) : key(std::move(key)) {}
    virtual ~Parameter() = default;
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    const std::string key;  // the name in parameters.xml and in the log; a button's caption
};

class ParameterControl {
public:
    ParameterControl(std::uint16_t controlId, std::int32_t row) : controlId(controlId), row(row) {}
    virtual ~ParameterControl() = default;

    void enableControl() const;

    const std::uint16_t controlId;  // the child-window id in the main window
    const std::int32_t row;         // y of the control's row in the client area
    std::atomic<platform::HWND> window{nullptr};
    std::atomic<platform::WNDPROC> previousProcedure{nullptr};
};

// Default, minimum, maximum and current value of one parameter.
template <typename T>
class ValueBlock {
public:
    ValueBlock(T defaultValue, T minimum, T maximum)
        : defaultValue(defaultValue), minimum(minimum), maximum(maximum), current(defaultValue) {}

    const T defaultValue;
    const T minimum;
    const T maximum;
    std::atomic<T> current;
};

class BoolParameter : public Parameter, public ParameterControl, public ValueBlock<bool> {
public:
    BoolParameter(std::string key, bool defaultValue, std::uint16_t controlId, std::int32_t row)
        : Parameter(std::move(key)), ParameterControl(controlId, row),
          ValueBlock<bool>(defaultValue, defaultValue, defaultValue) {}

    // Creates the check box at (x, row + 2), checked as the current value says, enabled.
    void createCheckbox(platform::HWND parent, platform::HINSTANCE instance, int x);

    bool readFromXml(const pugi::xml_document& document);
    bool addDefaultToXml(pugi::xml_node parameters);
    void logValue() const;
};

class IntParameter : public Parameter, public ValueBlock<std::int32_t> {
public:
    IntParameter(std::string key, std::int32_t defaultValue, std::int32_t minimum, std::int32_t maximum)
        : Parameter(std::move(key)), ValueBlock<std::int32_t>(defaultValue, minimum, maximum) {}

    // current := value brought into [minimum, maximum]; nothing is saved or logged.
    void setValueClamped(std::int64_t value);

    bool readFromXml(const pugi::xml_document& document, bool logIt);
    bool addDefaultToXml(pugi::xml_node parameters);
    void logValue() const;
};

class IntTbParameter : public IntParameter, public ParameterControl {
public:
    IntTbParameter(std::string key, std::int32_t defaultValue, std::int32_t minimum, std::int32_t maximum,
                   std::uint16_t controlId, std::int32_t row)
        : IntParameter(std::move(key), defaultValue, minimum, maximum), ParameterControl(controlId, row) {}
};

class FloatParameter : public Parameter, public ParameterControl, public ValueBlock<float> {
public:
    FloatParameter(std::string key, float defaultValue, float minimum, float maximum, std::uint16_t controlId,
                   std::int32_t row)
        : Parameter(std::move(key)), ParameterControl(controlId, row),
          ValueBlock<float>(defaultValue, minimum, maximum) {}
};

class StringParameter : public Parameter {
public:
    StringParameter(std::string key, std::string defaultValue)
        : Parameter(std::move(key)), defaultValue(std::move(defaultValue)), current_(this->defaultValue) {}

    std::string currentValue() const;
    void setCurrent(std::string_view text);
    // One of the twenty folder keys ("lfolder0".."lfolder9", "afolder0".."afolder9").
    bool isFolderParameter() const;

    bool readFromXml(const pugi::xml_document& document);
    bool readFolderFromXml(const pugi::xml_document& document);
    bool removeFromXml(pugi::xml_document& document) const;
    bool addDefaultToXml(pugi::xml_node parameters);
    void logValue() const;

    const std::string defaultValue;

private:
    mutable std::mutex mutex_;
    std::string current_;
};

class StringTbParameter : public StringParameter, public ParameterControl {
public:
    StringTbParameter(std::string key, std::string defaultValue, std::uint16_t controlId, std::int32_t row)
        : StringParameter(std::move(key), std::move(defaultValue)), ParameterControl(controlId, row) {}
};

// A push button of the main window, described like a parameter; its key is the caption.
class ButtonControl : public Parameter, public ParameterControl {
public:
    ButtonControl(std::string caption, std::uint16_t controlId, std::int32_t row)
        : Parameter(std::move(caption)), ParameterControl(controlId, row) {}

    // Creates the button at (x, row), `width` by 20 pixels, disabled.
    void createButton(platform::HWND parent, platform::HINSTANCE instance, int x, int width);
};

// The XPath of a key's element: /parameters/parameter[@name='KEY'].
std::string gf_makeParameterXPath(const std::string& key);

// Append one `parameter` element with the attributes name and value; false when the node
// cannot take it.
bool gf_addBoolParameterNode(pugi::xml_node node, const std::string& key, bool value);
bool gf_addIntParameterNode(pugi::xml_node node, const std::string& key, std::int32_t value);
bool gf_addStringParameterNode(pugi::xml_node node, const std::string& key, const std::string& value);

// Creates the edit box of a parameter at (x, row), `width` by 16 pixels, disabled, with
// `procedure` as its window procedure (the box's own is kept as the previous one).
void createEditBox(ParameterControl& control, platform::HWND parent, platform::HINSTANCE instance, int x, int width,
                   int unused, platform::WNDPROC procedure);

} // namespace kiv

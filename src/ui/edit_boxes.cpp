/*
 * Acts on Enter in the edit boxes and turns the typed text into parameter values. Other messages
 * go on to the control's former procedure; on Enter the work is chosen by comparing the
 * parameter's address. Number boxes go through lf_processTbInt or lf_processTbFloat, which read,
 * parse, clamp and store, then write the current value back to the box even after bad input.
 * Follow-up steps, such as raising a request flag or setting a new time shift, run only when these
 * return true. Text boxes are handed to the functions for callsign, destination and install path.
 */
#include "ui/edit_boxes.hpp"

#include "airfields/parking/parking_state.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_file.hpp"
#include "core/parameters/parameter_table.hpp"
#include "platform/unicode.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "ui/aircraft_requests.hpp"
#include "ui/commands.hpp"
#include "shared/control_values.hpp"
#include "shared/status_line.hpp"
#include "ui/time_shift.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

namespace kiv {

namespace p = platform;

std::atomic<bool> matchingDepthRaised{false};

namespace {

// The most characters (UTF-16 units) that a number box gives: its buffer of 511 with the
// terminating null.
constexpr std::size_t numberTextLimit = 510;

bool isEnter(p::UINT message, p::WPARAM wParam) { return message == p::WM_CHAR && wParam == 13; }

p::LRESULT passOn(const ParameterControl& control, p::HWND hwnd, p::UINT message, p::WPARAM wParam,
                  p::LPARAM lParam) {
    return p::CallWindowProc(control.previousProcedure.load(), hwnd, message, wParam, lParam);
}

// The numbers follow the standard stoi and stof rules; their errors carry texts that say
// which conversion failed, the same on every standard library.
int parseInt(const std::string& text) {
    try {
        // stoi reads the leading number and ignores what follows, so "12abc" gives 12; text
        // without a number at the start, such as "abc", throws.
        return std::stoi(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoi argument out of range");
    }
}

float parseFloat(const std::string& text) {
    try {
        return std::stof(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stof argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stof argument out of range");
    }
}

// parking_percentage is not saved on Enter. The time-shift boxes are saved later, when
// gf_setTimeShift splits the total and stores each part.
bool savedOnEnter(const IntTbParameter& parameter) {
    return &parameter != &parking_percentage && &parameter != &TIME_SHIFT_DAYS && &parameter != &TIME_SHIFT_HOURS &&
           &parameter != &TIME_SHIFT_MINS;
}

// Empty text, a same value or a new value; true when the value changed.
bool takeIntText(IntTbParameter& parameter, const std::string& text) {
    if (text.empty()) {
        // Empty text means 0 for parking_percentage, which is neither clamped nor saved; another
        // box goes back to its default. Both count as a change, even if the value was the same
        // before.
        if (&parameter == &parking_percentage) {
            parameter.current = 0;
        } else {
            parameter.setValueClamped(parameter.defaultValue);
            gf_saveIntParameter(parameter);
        }
        return true;
    }
    const int value = parseInt(text);
    // The typed value is compared before clamping. If the maximum is, say, 100 and already set,
    // typing 150 is not the same value, so it is clamped to 100 and still reported as changed.
    if (value == parameter.current) {
        gf_showStatus(fmt::format("Same {} value {}, no changes made", parameter.key, value), true);
        return false;
    }
    parameter.setValueClamped(value);
    if (savedOnEnter(parameter)) gf_saveIntParameter(parameter);
    return true;
}

// MAX_FIT holds n for a shown value of n * 0.5 + 0.5, so 5 is shown as 3.0. MAX_FIT is clamped
// first and the shown value is derived from it, which keeps the two in step.
void setMaxFit(std::int64_t halfHours) {
    MAX_FIT.setValueClamped(halfHours);
    gf_saveIntParameter(MAX_FIT);
    MAX_FIT_FL.current = std::clamp(static_cast<float>(MAX_FIT.current) * 0.5f + 0.5f, MAX_FIT_FL.minimum,
                                    MAX_FIT_FL.maximum);
}

bool takeFloatText(FloatParameter& parameter, const std::string& text) {
    if (text.empty()) {
        setMaxFit(MAX_FIT.defaultValue);
        return true;
    }
    const float value = parseFloat(text);
    if (value == parameter.current) {
        gf_showStatus(fmt::format("Same {} value {}, no changes made", parameter.key, value), true);
        return false;
    }
    const float clamped = std::clamp(value, parameter.minimum, parameter.maximum);
    // Reverses the formula in setMaxFit and rounds to the nearest step: 3.3 gives lround(6.6) - 1
    // = 6, which is shown as 3.5.
    setMaxFit(std::lround(2.0f * clamped) - 1);
    return true;
}

void intEnter(IntTbParameter& parameter) {
    gf_clearStatus();
    if (&parameter == &CUSTOM_MAX_PARK || &parameter == &parking_percentage) {
        if (lf_processTbInt(parameter)) lf_announceParkingResponse();
    } else if (&parameter == &LATERAL_RANGE) {
        if (!lf_processTbInt(parameter)) return;
        parametersChanged = true;
        gf_setTrafficRadius(LATERAL_RANGE.current.load());
    } else if (&parameter == &MAX_LIVE) {
        if (!lf_processTbInt(parameter)) return;
        if (parkingActive) {
            parametersChanged = true;
        } else {
            configuredMaxLive = MAX_LIVE.current.load();
        }
        maxLiveRequested.exchange(true);
    } else if (&parameter == &MATCHING_DEPTH) {
        // Read before lf_processTbInt overwrites it; only a deeper depth raises the flag, and the
        // new depth is stored by then.
        const int before = MATCHING_DEPTH.current;
        if (lf_processTbInt(parameter) && MATCHING_DEPTH.current > before) matchingDepthRaised.exchange(true);
    } else if (&parameter == &TIME_SHIFT_DAYS || &parameter == &TIME_SHIFT_HOURS || &parameter == &TIME_SHIFT_MINS) {
        // One changed box is enough: the total is built from days, hours and minutes together, so
        // 1 day, 2 hours and 30 minutes give 1440 + 120 + 30 = 1590.
        if (lf_processTbInt(parameter))
            gf_setTimeShift(TIME_SHIFT_DAYS.current * 1440 + TIME_SHIFT_HOURS.current * 60 + TIME_SHIFT_MINS.current,
                            false);
    } else {
        lf_processTbInt(parameter);
    }
}

} // namespace

bool lf_processTbInt(IntTbParameter& parameter) {
    bool changed = false;
    std::string text;
    try {
        text = gf_readBoxText(parameter.controlId, numberTextLimit);
        changed = takeIntText(parameter, text);
        if (changed) gf_showStatus(fmt::format("The new {} is {}", parameter.key, parameter.current.load()), false);
    } catch (const p::Utf8ConversionException& e) {
        gf_log(e.what());
    } catch (const std::invalid_argument&) {
        gf_showStatus(fmt::format("invalid input: {}", text), true);
    } catch (const std::exception& e) {
        // A number too large for int ends here: it goes to the log without a status text.
        gf_logMarked(fmt::format("{}: {}, h={} ", "lf_processTbInt", e.what(), text));
    }
    showIntValue(parameter);
    return changed;
}

bool lf_processTbFloat(FloatParameter& parameter) {
    bool changed = false;
    std::string text;
    try {
        text = gf_readBoxText(parameter.controlId, numberTextLimit);
        changed = takeFloatText(parameter, text);
        if (changed)
            gf_showStatus(fmt::format("The new {} is {:.1F}", parameter.key, parameter.current.load()), false);
    } catch (const p::Utf8ConversionException& e) {
        gf_log(e.what());
    } catch (const std::exception& e) {
        gf_log(fmt::format("{}: {}, h={} ", "lf_processTbFloat", e.what(), text));
    }
    showFloatValue(parameter);
    return changed;
}

p::LRESULT lf_intEditProc(IntTbParameter& parameter, p::HWND hwnd, p::UINT message, p::WPARAM wParam,
                          p::LPARAM lParam) {
    if (!isEnter(message, wParam)) return passOn(parameter, hwnd, message, wParam, lParam);
    intEnter(parameter);
    return 0;
}

p::LRESULT lf_maxFitEditProc(p::HWND hwnd, p::UINT message, p::WPARAM wParam, p::LPARAM lParam) {
    if (!isEnter(message, wParam)) return passOn(MAX_FIT_FL, hwnd, message, wParam, lParam);
    gf_clearStatus();
    // Without active parking Enter is swallowed and the typed text stays in the box unread, since
    // the call that would restore the current value is skipped.
    if (parkingActive && lf_processTbFloat(MAX_FIT_FL)) lf_announceParkingResponse();
    return 0;
}

p::LRESULT lf_stringEditProc(StringTbParameter& parameter, p::HWND hwnd, p::UINT message, p::WPARAM wParam,
                             p::LPARAM lParam) {
    if (!isEnter(message, wParam)) return passOn(parameter, hwnd, message, wParam, lParam);
    if (&parameter == &BLOCK_CALLSIGN) {
        lf_processBlockCallsign();
    } else if (&parameter == &DESTINATION) {
        lf_processDestination();
    } else if (&parameter == &ALL_INSTALL_PATH) {
        lf_processInstallPath(lf_readEditText(ALL_INSTALL_PATH.controlId));
    }
    return 0;
}

} // namespace kiv

/*
 * Carries the settings of a learned airport file's XML into the running parameters and their
 * controls. Small readers fetch and log one value each, and the apply functions take those that
 * also need clamping, converting or a new traffic radius. The lateral range has to be applied
 * before the automatic range, which stores the LATERAL_RANGE value it finds as the one to return
 * to.
 */
#include "airfields/airportfiles/learned_settings.hpp"

#include "airfields/airportfiles/apf_reader.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/strings.hpp"
#include "traffic/aircraft/traffic_radius.hpp"
#include "shared/control_values.hpp"
#include "shared/status_line.hpp"

#include <fmt/format.h>

namespace kiv {

namespace {

constexpr std::int32_t defaultParkingPercentage = 30;

void logSetting(const std::string& key, const auto& value) { gf_logIndented(fmt::format("{:24}: {}", key, value)); }

// An absent setting returns before setCheck, so the control is left alone; callers use the result
// to react to a value that was given.
std::optional<bool> readBool(const pugi::xml_document& document, BoolParameter& parameter) {
    const std::optional<bool> value = lf_readBoolParameter(document, parameter.key);
    if (!value) return value;
    setCheck(parameter, *value);
    logSetting(parameter.key, *value ? "true" : "false");
    return value;
}

// Only reads and logs: storing is left to the caller, since each value has its own clamp, setter
// or default.
std::optional<std::int32_t> readInt(const pugi::xml_document& document, const IntParameter& parameter) {
    const std::optional<std::int32_t> value = lf_readIntParameter(document, parameter.key);
    if (value) logSetting(parameter.key, *value);
    return value;
}

void applyLateralRange(const pugi::xml_document& document) {
    const std::optional<std::int32_t> range = readInt(document, LATERAL_RANGE);
    if (!range) return;
    gf_setTrafficRadius(*range);
    showIntValue(LATERAL_RANGE);
    gf_enableControl(LATERAL_RANGE, true);
}

// On: the radius in effect is kept as the user's, the automatic radius takes over. Off:
// the user's radius is in effect again.
void applyAutoRange(const pugi::xml_document& document) {
    const std::optional<bool> autoRange = readBool(document, AUTO_RANGE);
    if (!autoRange) return;
    gf_enableControl(LATERAL_RANGE, false);
    if (*autoRange) {
        // Must be stored before gf_applyAutoRange, or the automatic radius could be kept as the
        // user's.
        configuredLateralRange = LATERAL_RANGE.current.load();
        gf_applyAutoRange();
    } else {
        gf_enableControl(LATERAL_RANGE, true);
        gf_setTrafficRadius(configuredLateralRange.load());
        gf_clearStatus();
    }
    showIntValue(LATERAL_RANGE);
    autoGroundRange = *autoRange && trafficRadiusNm == 10;
}

// Bypasses readInt because its own log line shows the clamped value and the hours, not the raw
// number from the file.
void applyMaxFit(const pugi::xml_document& document) {
    const std::optional<std::int32_t> maxFit = lf_readIntParameter(document, MAX_FIT.key);
    if (!maxFit) return;
    MAX_FIT.setValueClamped(*maxFit);
    // Half hours to hours, plus half an hour: 5 gives 3.0.
    MAX_FIT_FL.current = static_cast<float>(MAX_FIT.current) * 0.5f + 0.5f;
    showFloatValue(MAX_FIT_FL);
    gf_logIndented(fmt::format("{:24}: {} (max number of half hours, is {} hrs decimal)", MAX_FIT.key,
                               MAX_FIT.current.load(), gf_formatNumber(MAX_FIT_FL.current)));
}

} // namespace

void lf_applyLearnedSettings(const pugi::xml_document& document) {
    readBool(document, LEARN_SOFT);
    const std::optional<std::int32_t> maxLive = readInt(document, MAX_LIVE);
    // Assigned even when absent, so that an earlier limit does not stay in effect.
    MAX_LIVE.setValueClamped(maxLive.value_or(-1));
    showIntValue(MAX_LIVE);
    applyLateralRange(document);
    applyAutoRange(document);
    readBool(document, PARK_FAKE);
    readBool(document, WEEK);
    readBool(document, PARK_SOFT);
    parking_percentage.current = readInt(document, parking_percentage).value_or(defaultParkingPercentage);
    showIntValue(parking_percentage);
    readBool(document, INITIAL_LOAD_ONLY);
    applyMaxFit(document);
    readBool(document, RT_PARKTRAFFIC_ONLY);
}

} // namespace kiv

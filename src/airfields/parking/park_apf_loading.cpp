#include "airfields/parking/park_apf_loading.hpp"

#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/airportfiles/apf_reader.hpp"
#include "airfields/airportfiles/learned_files.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_position.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/stand_index.hpp"
#include "core/downloader.hpp"
#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "core/xml_helpers.hpp"
#include "platform/files.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"

#include <fmt/format.h>

namespace kiv {

namespace {

constexpr double noStand_nm = 100.0;
constexpr std::int32_t defaultParkingPercentage = 30;

bool isLocalApfPath(std::string_view path) { return path.size() >= 8 && path.starts_with(airportsFolder); }

void readLearnedFileOf(const std::string& path, ApfInfo& info, QualityFactor& qf) {
    info.learnedPath = gf_learnedApfPath(path, info.publisher);
    if (!info.learnedPath.empty() && platform::exists(info.learnedPath)) {
        lf_readLearned(info.learnedPath, info, parkPositions);
        qf = gf_qualityFactor(parkPositions);
        if (apfHandmade) gf_log("A handmade airport file overruled the archived file!");
        return;
    }
    parking_percentage.current = defaultParkingPercentage;
    gf_enableControl(parking_percentage, false);
    showIntValue(parking_percentage);
    gf_logIndented(fmt::format("{:24}: {}%", parking_percentage.key, defaultParkingPercentage));
}

void numberStands() {
    std::int32_t id = 0;
    for (ParkPosition& stand : parkPositions) stand.standId = ++id;
    lf_findOverlappingStands(parkPositions);
}

void showLoaded(const std::string& path, const ApfInfo& info, QualityFactor qf) {
    const std::size_t count = parkPositions.size();
    mainWindow.standCount = count;
    gf_requestRedraw(statisticsBand);
    numberStands();
    gf_publishStands();
    gf_log(fmt::format("Airport file read from \"{}\" for {}", apfHandmade ? info.learnedPath : path,
                       info.airport_name));
    {
        const std::lock_guard lock(mainWindow.textMutex);
        mainWindow.apfPublisher = info.publisher;
        mainWindow.qfText = gf_formatQf(qf);
    }
    mainWindow.handmadeMark = apfHandmade;
    gf_requestRedraw(statisticsBand);
    gf_logIndented(fmt::format("{:24}: {}", "publisher", info.publisher));
    gf_logIndented(fmt::format("{:24}: {} ft", "altitude", info.altitude));
    gf_logIndented(fmt::format("{:24}: {}", "num_parkpos", count));
    gf_logIndented(fmt::format("{:24}: {}", "quality factor", gf_formatQf(qf)));
    gf_logIndented(fmt::format("{:24}: {}", "RT traffic week", rtTrafficWeek));
    gf_requestRedraw(statisticsBand);
}

void switchParkingOn(const ApfInfo& info) {
    parkingActive = true;
    gf_enableControl(flushStaticButton, true);
    parametersChanged = false;
    {
        const std::lock_guard lock(trafficReader.boxMutex);
        trafficReader.parkElevation = static_cast<double>(info.altitude);
    }
    gf_requestRedraw(statisticsBand);
}

// Steps from loading the file to parking on; raises what the caller handles.
std::string loadFile(const std::string& path, std::string_view localPath, ApfInfo& info, QualityFactor& qf) {
    pugi::xml_document document;
    const pugi::xml_parse_result loaded = gf_loadXml(document, localPath);
    if (!loaded) return fmt::format("{} could not be loaded: {}", path, loaded.description());
    if (!gf_checkMetaBlock(document)) return fmt::format("{} but refused to load, copyright problem", path);
    rtTrafficWeek = lf_readRtTrafficWeek(document).value_or(0);
    info.publisher = lf_readStringParameter(document, std::string(publisherEntry)).value_or("");
    const std::optional<std::int32_t> altitude = lf_readIntParameter(document, std::string(altitudeEntry));
    if (!altitude) throw UserErrorException(65, fmt::format("Parameter {} not found", altitudeEntry));
    info.altitude = *altitude;
    gf_setParkAirportElevation(static_cast<double>(*altitude));
    info.airport_name = lf_readStringParameter(document, std::string(airportNameEntry)).value_or("");
    lf_readUniqueStands(document, parkPositions);
    qf = gf_packQf(lf_readIntParameter(document, std::string(qfRealEntry)).value_or(-1),
                   lf_readIntParameter(document, std::string(qfSoftEntry)).value_or(-1));
    readLearnedFileOf(path, info, qf);
    showLoaded(path, info, qf);
    switchParkingOn(info);
    return parkPositions.empty() ? "no stands found" : "";
}

} // namespace

std::string gf_downloadArchiveFile(const std::string& relativePath, std::string_view localFile) {
    const std::string url = gf_getArchiveBaseUrl() + relativePath;
    Downloader downloader;
    if (downloader.download(url, std::string(localFile), false)) return {};
    std::string message = fmt::format("failed to download: \"{}\"", url);
    gf_log(message);
    return message;
}

std::string gf_readApf(const std::string& path, ApfInfo& info, QualityFactor& qf) {
    if (path.empty()) return fmt::format("{} xml is empty...", "gf_readApf");
    if (gf_parkAirportSnapshot().icao.empty()) return fmt::format("{} no park airport set", "gf_readApf");
    const bool local = isLocalApfPath(path);
    if (!local) {
        std::string failure = gf_downloadArchiveFile(path, parkAirportFile);
        if (!failure.empty()) return failure;
    }
    apfHandmade = false;
    info.learnedPath.clear();
    info.learnedReadInPart = false;
    info.learnedCopyKept = false;
    try {
        return loadFile(path, local ? std::string_view(path) : parkAirportFile, info, qf);
    } catch (const UserErrorException&) {
        throw;
    } catch (const std::exception& e) {
        return fmt::format("{}: {}", "gf_readApf", e.what());
    }
}

double gf_readDestApfForClosestStand(const AirportInfo& airport, const LatLon& position, std::string& standName) {
    try {
        const std::string file = gf_findApf(airport.code);
        if (file.empty()) return noStand_nm;
        const bool local = isLocalApfPath(file);
        if (!local && !gf_downloadArchiveFile(file, destinationAirportFile).empty()) return noStand_nm;
        pugi::xml_document document;
        const pugi::xml_node parkpositions =
            gf_loadXml(document, local ? std::string_view(file) : destinationAirportFile)
                ? document.child("parkpositions")
                : pugi::xml_node();
        if (!parkpositions) {
            if (platform::exists(destinationAirportFile)) platform::remove(destinationAirportFile);
            return noStand_nm;
        }
        double best = noStand_nm;
        for (const pugi::xml_node parkpos : parkpositions.children("parkpos")) {
            const double distance = gf_distanceNm(
                position, {gf_attributeAsDouble(parkpos, "latitude"), gf_attributeAsDouble(parkpos, "longitude")});
            if (best > distance) {
                standName = parkpos.attribute("id").value();
                best = distance;
            }
        }
        return best;
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "gf_readDestApfForClosestStand", e.what()));
        return noStand_nm;
    }
}

} // namespace kiv

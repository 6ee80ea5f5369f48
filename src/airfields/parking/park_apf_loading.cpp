#include "airfields/parking/park_apf_loading.hpp"

#include "airfields/airportfiles/apf_locations.hpp"
#include "airfields/airportfiles/apf_reader.hpp"
#include "airfields/airportfiles/apf_reading.hpp"
#include "airfields/airportfiles/learned_files.hpp"
#include "airfields/parking/park_airport.hpp"
#include "airfields/parking/park_position.hpp"
#include "airfields/parking/parking_state.hpp"
#include "airfields/parking/stand_index.hpp"
#include "core/background_job.hpp"
#include "core/deferred_effects.hpp"
#include "core/downloader.hpp"
#include "core/exceptions.hpp"
#include "core/log.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/program_folders.hpp"
#include "core/transfer_target.hpp"
#include "core/xml_helpers.hpp"
#include "platform/files.hpp"
#include "traffic/realtraffic/rt_api_client.hpp"
#include "shared/control_values.hpp"
#include "shared/main_window.hpp"
#include "shared/parking_controls.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

namespace kiv {

namespace {

constexpr std::int32_t defaultParkingPercentage = 30;

bool isLocalApfPath(std::string_view path) { return path.size() >= 8 && path.starts_with(airportsFolder); }

bool isOnTheGlobe(const ParkPosition& stand) {
    return stand.lat >= -90 && stand.lat <= 90 && stand.lon >= -180 && stand.lon <= 180;
}

// A stand whose position no map has (a broken or hand-edited file) is reported and left
// out: the stand grid and every distance need a real position.
void leaveOutStandsOffTheGlobe(std::vector<ParkPosition>& stands) {
    std::erase_if(stands, [](const ParkPosition& stand) {
        if (isOnTheGlobe(stand)) return false;
        gf_logMarked(fmt::format("stand {} lies off the globe (latitude {}, longitude {}), left out", stand.name,
                                 stand.lat, stand.lon));
        return true;
    });
}

void useDefaultParkingPercentage() {
    parking_percentage.current = defaultParkingPercentage;
    gf_enableControl(parking_percentage, false);
    showIntValue(parking_percentage);
    gf_logIndented(fmt::format("{:24}: {}%", parking_percentage.key, defaultParkingPercentage));
}

void readLearnedFileOf(const std::string& path, ApfReading& reading) {
    ApfInfo& info = reading.info;
    info.learnedPath = gf_learnedApfPath(path, info.publisher);
    if (!info.learnedPath.empty() && platform::exists(info.learnedPath)) {
        lf_readLearned(info.learnedPath, reading);
        leaveOutStandsOffTheGlobe(reading.stands);
        reading.qf = gf_qualityFactor(reading.stands);
        if (reading.handmade) gf_log("A handmade airport file overruled the archived file!");
        return;
    }
    gf_onMainLoop(useDefaultParkingPercentage);
}

// Everything the reading of an airport file gives, for the main loop to take over.
struct ApfLoad {
    ApfReading reading;
    bool opened = false;   // the file was there to load (downloaded when archived)
    bool complete = false; // read to the end: the stands are loaded and parking goes on
    std::string text;      // "" on success, else the text to show
    std::optional<UserErrorException> userError;
};

// The stands are numbered 1..n in list order, the order they keep in parkPositions, and
// find their neighbours.
void numberStands(std::vector<ParkPosition>& stands) {
    std::int32_t id = 0;
    for (ParkPosition& stand : stands) stand.standId = ++id;
    lf_findOverlappingStands(stands);
}

// Steps from loading the file to the numbered stands with their neighbours, into plain
// records; raises what the caller handles.
void readFile(const std::string& path, std::string_view localPath, ApfLoad& load) {
    ApfReading& reading = load.reading;
    pugi::xml_document document;
    const pugi::xml_parse_result loaded = gf_loadXml(document, localPath);
    if (!loaded) {
        load.text = fmt::format("{} could not be loaded: {}", path, loaded.description());
        return;
    }
    if (!gf_checkMetaBlock(document)) {
        load.text = fmt::format("{} but refused to load, copyright problem", path);
        return;
    }
    reading.rtTrafficWeek = lf_readRtTrafficWeek(document).value_or(0);
    reading.info.publisher = lf_readStringParameter(document, std::string(publisherEntry)).value_or("");
    const std::optional<std::int32_t> altitude = lf_readIntParameter(document, std::string(altitudeEntry));
    if (!altitude) throw UserErrorException(65, fmt::format("Parameter {} not found", altitudeEntry));
    reading.info.altitude = *altitude;
    reading.altitudeRead = true;
    reading.info.airport_name = lf_readStringParameter(document, std::string(airportNameEntry)).value_or("");
    lf_readUniqueStands(document, reading.stands);
    leaveOutStandsOffTheGlobe(reading.stands);
    reading.qf = gf_packQf(lf_readIntParameter(document, std::string(qfRealEntry)).value_or(-1),
                           lf_readIntParameter(document, std::string(qfSoftEntry)).value_or(-1));
    readLearnedFileOf(path, reading);
    numberStands(reading.stands);
    load.complete = true;
}

// Off the main loop: the download of an archived file, the file and its learned file read
// into plain records, the stands numbered with their neighbours; the log lines and the
// main loop's steps are recorded in their order.
ApfLoad readApf(const std::string& path, const std::atomic<bool>& stop) {
    ApfLoad load;
    EffectRecorder record(load.reading.effects);
    const bool local = isLocalApfPath(path);
    if (!local) {
        load.text = gf_downloadArchiveFile(path, parkAirportFile, &stop);
        if (!load.text.empty()) return load;
    }
    load.opened = true;
    try {
        readFile(path, local ? std::string_view(path) : parkAirportFile, load);
    } catch (const UserErrorException& e) {
        load.userError = e;
    } catch (const std::exception& e) {
        load.text = fmt::format("{}: {}", "gf_readApf", e.what());
    }
    return load;
}

BackgroundJob<ApfLoad> readingJob;

void showLoaded(const std::string& path, const ApfInfo& info, QualityFactor qf) {
    const std::size_t count = parkPositions.size();
    mainWindow.standCount = count;
    gf_requestRedraw(statisticsBand);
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
    gf_logIndented(fmt::format("{:24}: {}", "RT traffic week", rtTrafficWeek.load()));
    gf_requestRedraw(statisticsBand);
}

void switchParkingOn(const ApfInfo& info) {
    parkingActive = true;
    // The parking step that loaded the airport gives the button back when its placing ends.
    if (!parkingRunning) gf_enableControl(flushStaticButton, true);
    parametersChanged = false;
    {
        const std::lock_guard lock(trafficReader.boxMutex);
        trafficReader.parkElevation = static_cast<double>(info.altitude);
    }
    gf_requestRedraw(statisticsBand);
}

// On the main loop: the values read so far become the park airport's, the recorded lines
// and steps are carried out in their order, and a file read to the end switches parking on.
std::string takeOver(ApfLoad& load, const std::string& path, ApfInfo& info, QualityFactor& qf) {
    if (load.opened) {
        apfHandmade = load.reading.handmade;
        info = load.reading.info;
        if (load.reading.rtTrafficWeek) rtTrafficWeek = *load.reading.rtTrafficWeek;
        if (load.reading.altitudeRead) gf_setParkAirportElevation(static_cast<double>(info.altitude));
        if (load.reading.qf) qf = *load.reading.qf;
        std::move(load.reading.stands.begin(), load.reading.stands.end(), std::back_inserter(parkPositions));
    }
    load.reading.effects.apply();
    if (load.userError) throw *load.userError;
    if (!load.complete) return load.text;
    showLoaded(path, info, qf);
    switchParkingOn(info);
    return parkPositions.empty() ? "no stands found" : "";
}

std::string readingPath; // the file being read, for the log lines of its take-over

} // namespace

std::string gf_downloadArchiveFile(const std::string& relativePath, std::string_view localFile,
                                   const std::atomic<bool>* stop) {
    const std::string url = gf_getArchiveBaseUrl() + relativePath;
    Downloader downloader;
    if (stop != nullptr) downloader.stopWhen(*stop);
    downloader.expectSmallFile();
    if (downloader.download(url, std::string(localFile), false)) return {};
    std::string message = fmt::format("failed to download: \"{}\"", url);
    gf_log(message);
    return message;
}

std::optional<std::string> gf_startReadingApf(const std::string& path) {
    if (path.empty()) return fmt::format("{} xml is empty...", "gf_readApf");
    if (gf_parkAirportSnapshot().icao.empty()) return fmt::format("{} no park airport set", "gf_readApf");
    readingJob.stop();
    readingPath = path;
    readingJob.start([path](const std::atomic<bool>& stop) { return readApf(path, stop); });
    return std::nullopt;
}

std::optional<std::string> gf_takeApfReading(ApfInfo& info, QualityFactor& qf) {
    std::optional<ApfLoad> load = readingJob.takeResult();
    if (!load) return std::nullopt;
    return takeOver(*load, readingPath, info, qf);
}

bool gf_readingApf() { return readingJob.busy(); }

void gf_stopReadingApf() { readingJob.stop(); }

void gf_stopReadingApfAndWait() { readingJob.stopAndJoin(); }

NearestStand gf_readDestApfForClosestStand(const AirportInfo& airport, const LatLon& position,
                                           const std::atomic<bool>& stop) {
    NearestStand nearest;
    try {
        const std::optional<std::string> localFile = gf_findLocalApf(airport.code);
        if (localFile && localFile->empty()) return nearest;
        const bool local = localFile && isLocalApfPath(*localFile);
        if (!local) {
            // An archived file, named by a link or the stock file: a failed transfer counts
            // as no file and leaves no part of one.
            TransferTarget temporary{std::string(destinationAirportFile)};
            if (localFile) {
                if (!gf_downloadArchiveFile(*localFile, temporary.path(), &stop).empty()) return nearest;
            } else {
                nearest.stockFileAsked = true;
                nearest.stockFileFound = gf_fetchStockApf(airport.code, temporary.path(), stop);
                if (!nearest.stockFileFound.value_or(false)) return nearest;
            }
            temporary.keep();
        }
        pugi::xml_document document;
        const pugi::xml_node parkpositions =
            gf_loadXml(document, local ? std::string_view(*localFile) : destinationAirportFile)
                ? document.child("parkpositions")
                : pugi::xml_node();
        if (!parkpositions) {
            if (platform::exists(destinationAirportFile)) platform::remove(destinationAirportFile);
            return nearest;
        }
        for (const pugi::xml_node parkpos : parkpositions.children("parkpos")) {
            const double distance = gf_distanceNm(
                position, {gf_attributeAsDouble(parkpos, "latitude"), gf_attributeAsDouble(parkpos, "longitude")});
            if (nearest.distance_nm > distance) {
                nearest.standName = parkpos.attribute("id").value();
                nearest.distance_nm = distance;
            }
        }
        return nearest;
    } catch (const std::exception& e) {
        gf_logMarked(fmt::format("{}: {}", "gf_readDestApfForClosestStand", e.what()));
        nearest.distance_nm = noStand_nm;
        nearest.standName.clear();
        return nearest;
    }
}

} // namespace kiv

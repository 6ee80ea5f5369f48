#pragma once
// One installed AI livery, as the livery scan finds it in an aircraft.cfg [fltsim.N]
// section and as LiveriesScanned.xml keeps it.

#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_set>
#include <string>

namespace kiv {

struct LiveryData {
    std::string airline;  // ICAO airline code; "PVT" private, "ZZZ" generic
    std::string model;    // ICAO type code the data base knows
    std::string title;    // the title the simulator creates the aircraft by
    std::string atcId;    // registration, or empty
    std::int32_t priority = 0;  // 1 (highest) .. 10 of the livery folder; 0 when read from the list file
    bool cargo = false;

    LiveryData() = default;
    // The record of the list file, from its stored fields.
    LiveryData(std::string airline, std::string model, std::string title, std::string atcId, bool cargo)
        : airline(std::move(airline)), model(std::move(model)), title(std::move(title)), atcId(std::move(atcId)),
          cargo(cargo) {}

    // Equal airline, model, title, registration and cargo flag; the priority is not compared.
    bool isSameLivery(const LiveryData& other) const;
};

// The order of the livery list: by airline, then model, then title.
bool gf_liveryBefore(const LiveryData& a, const LiveryData& b);

// The liveries of the current scan or list file, in the order the walk found them.
extern std::list<LiveryData> scannedLiveries;

// The titles taken by the current scan: a title is accepted once.
class SeenLiveryTitles {
public:
    // True when the title was new and is now taken.
    bool insert(const std::string& title);
    void clear();
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::unordered_set<std::string> titles_;
};

extern SeenLiveryTitles seenLiveryTitles;

} // namespace kiv

#include "aircraftdata/livery_data.hpp"

namespace kiv {

std::list<LiveryData> scannedLiveries;
SeenLiveryTitles seenLiveryTitles;

bool gf_liveryBefore(const LiveryData& a, const LiveryData& b) {
    if (a.airline != b.airline) return a.airline < b.airline;
    if (a.model != b.model) return a.model < b.model;
    return a.title < b.title;
}

LiveryData LiveryData::fromScan(std::int32_t priority, std::string airline, std::string model, bool notCargo,
                                std::string title, std::string atcId) {
    LiveryData livery;
    if (!seenLiveryTitles.insert(title)) return livery;
    livery.airline = std::move(airline);
    livery.model = std::move(model);
    livery.title = std::move(title);
    livery.atcId = std::move(atcId);
    livery.priority = priority;
    livery.cargo = !notCargo;
    return livery;
}

bool LiveryData::isSameLivery(const LiveryData& other) const {
    return airline == other.airline && model == other.model && title == other.title && atcId == other.atcId &&
           cargo == other.cargo;
}

bool SeenLiveryTitles::insert(const std::string& title) {
    std::lock_guard lock(mutex_);
    return titles_.insert(title).second;
}

void SeenLiveryTitles::clear() {
    std::lock_guard lock(mutex_);
    titles_.clear();
}

std::size_t SeenLiveryTitles::size() const {
    std::lock_guard lock(mutex_);
    return titles_.size();
}

} // namespace kiv

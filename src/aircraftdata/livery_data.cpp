/*
 * Stores the scanned liveries and the titles already seen, and compares liveries; a mutex guards
 * the titles, while the list has no lock here.
 */
#include "aircraftdata/livery_data.hpp"

namespace kiv {

std::list<LiveryData> scannedLiveries;
SeenLiveryTitles seenLiveryTitles;

// Liveries differing only in atcId or cargo rank as equal here, though isSameLivery tells them
// apart.
bool gf_liveryBefore(const LiveryData& a, const LiveryData& b) {
    if (a.airline != b.airline) return a.airline < b.airline;
    if (a.model != b.model) return a.model < b.model;
    return a.title < b.title;
}

bool LiveryData::isSameLivery(const LiveryData& other) const {
    return airline == other.airline && model == other.model && title == other.title && atcId == other.atcId &&
           cargo == other.cargo;
}

bool SeenLiveryTitles::insert(const std::string& title) {
    // Lookup and insertion share one lock, so of several threads offering the same title one gets
    // true.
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

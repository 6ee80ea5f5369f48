/*
 * Stores registrations and their record texts in one shared character buffer, finds them through a
 * hash index, and answers lookups that allow for a missing dash. Loading takes two steps: append
 * and appendUnindexed only queue entries, and indexAppended then makes them visible to find,
 * contains, entry and size. On top of that, gf_findRegcodeRecord builds the possible spellings of
 * a registration and asks regcodeTable for each until one is held. The buffer may move when it
 * grows, so internal views are short-lived and lookups return copies.
 */
#include "aircraftdata/regcode_table.hpp"

#include "aircraftdata/dbase.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace kiv {

namespace {

constexpr std::size_t minPrefixedLength = 5;
constexpr std::size_t minSlotCount = 16;
constexpr std::size_t prefetchDistance = 16;  // entries ahead whose index slot is fetched early
constexpr std::size_t expectedTextBytes = 18; // "PH-BXA", "KLM", "B738" and an operator now and then

std::uint64_t lf_hash(std::string_view registration) {
    return std::hash<std::string_view>{}(registration);
}
std::uint32_t lf_tag(std::uint64_t hash) {
    return static_cast<std::uint32_t>(hash >> 32);
}

// The registration with a dash after its first `prefixLength` characters.
std::string lf_withDashAfter(std::string_view registration, std::size_t prefixLength) {
    std::string spelling;
    spelling.reserve(registration.size() + 1);
    spelling.append(registration.substr(0, prefixLength))
        .append(1, '-')
        .append(registration.substr(prefixLength));
    return spelling;
}

template <typename Field> std::string lf_recordText(std::string_view registration, Field field) {
    const std::optional<RegcodeRecord> record = gf_findRegcodeRecord(registration);
    return record ? (*record).*field : std::string();
}

} // namespace

RegcodeTable::RegcodeTable(std::initializer_list<RegcodeTableEntry> entries) {
    reserve(entries.size());
    for (const RegcodeTableEntry& entry : entries)
        append(entry.registration, entry.record);
    indexAppended([](std::string_view) {});
}

void RegcodeTable::reserve(std::size_t count) {
    entries_.reserve(count);
    texts_.reserve(count * expectedTextBytes);
    growSlotsFor(count);
}

void RegcodeTable::growSlotsFor(std::size_t count) {
    std::size_t slotCount = std::max(minSlotCount, slots_.size());
    // For 100 entries the size doubles from 16 to 256, as 128 slots give 384 < 400. For 96 entries
    // 128 suffice, exactly three quarters full. The free quarter is what ends a probe in slotOf.
    while (slotCount * 3 < count * 4)
        slotCount *= 2;
    if (slotCount > slots_.size()) rebuildIndex(slotCount);
}

std::string_view RegcodeTable::registrationOf(const Entry& entry) const {
    return std::string_view(texts_).substr(entry.offset, entry.registrationSize);
}

// The texts have no separators, so each start is the sum of the sizes before it: in PH-BXAKLMB738,
// with sizes 6, 3, 4 and 0, the model begins 3 characters after the registration's end.
RegcodeRecord RegcodeTable::recordOf(const Entry& entry) const {
    const std::string_view texts = std::string_view(texts_).substr(entry.offset + entry.registrationSize);
    return {std::string(texts.substr(0, entry.airlineSize)),
            std::string(texts.substr(entry.airlineSize, entry.modelSize)),
            std::string(texts.substr(entry.airlineSize + entry.modelSize, entry.operatorSize)), entry.cargo};
}

// Needs a power-of-two slots_ with at least one free slot, or the loop might never end. Probing
// may stop at the first free slot because no single slot is ever freed again.
std::size_t RegcodeTable::slotOf(std::string_view registration, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = lf_tag(hash);
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const Slot& candidate = slots_[slot];
        if (candidate.entry == 0) return slot;
        // Comparing the tag first spares the jump to the entry and its text when the high halves
        // of the hashes differ.
        if (candidate.tag == tag && registrationOf(entries_[candidate.entry - 1]) == registration)
            return slot;
    }
}

void RegcodeTable::rebuildIndex(std::size_t slotCount) {
    slots_.assign(slotCount, Slot{});
    for (std::size_t index = 0; index < indexed_; ++index) {
        const std::string_view registration = registrationOf(entries_[index]);
        const std::uint64_t hash = lf_hash(registration);
        slots_[slotOf(registration, hash)] = {static_cast<std::uint32_t>(index + 1), lf_tag(hash)};
    }
}

void RegcodeTable::append(std::string_view registration, const RegcodeRecord& record) {
    // The offset is the buffer's size before the texts are added, so the entry is made first.
    // Offsets of 32 bits limit the buffer to 4 GiB.
    entries_.push_back(
        {static_cast<std::uint32_t>(texts_.size()), static_cast<std::uint32_t>(registration.size()),
         static_cast<std::uint32_t>(record.airline.size()), static_cast<std::uint32_t>(record.model.size()),
         static_cast<std::uint32_t>(record.operatorAirline.size()), record.cargo});
    texts_.append(registration).append(record.airline).append(record.model).append(record.operatorAirline);
}

void RegcodeTable::appendUnindexed(const RegcodeTable& other) {
    const auto base = static_cast<std::uint32_t>(texts_.size());
    // The whole buffer is copied, so one shift fits all entries: offset 6 in the other table
    // becomes 1006 when this buffer held 1000 characters.
    texts_.append(other.texts_);
    entries_.reserve(entries_.size() + other.entries_.size() - other.indexed_);
    for (std::size_t index = other.indexed_; index < other.entries_.size(); ++index) {
        Entry entry = other.entries_[index];
        entry.offset += base;
        entries_.push_back(entry);
    }
}

// Each entry is indexed before the next is looked up, so duplicates within the batch are found as
// well as those of older entries. Appending A, A, B to an empty table keeps A at position 0,
// reports the second A and moves B from position 2 to 1.
void RegcodeTable::indexAppended(const std::function<void(std::string_view registration)>& duplicate) {
    growSlotsFor(entries_.size());
    const std::size_t mask = slots_.size() - 1;

    const std::size_t first = indexed_;
    std::vector<std::uint64_t> hashes(entries_.size() - first);
    for (std::size_t i = 0; i < hashes.size(); ++i)
        hashes[i] = lf_hash(registrationOf(entries_[first + i]));
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        if (i + prefetchDistance < hashes.size())
            __builtin_prefetch(&slots_[hashes[i + prefetchDistance] & mask]);
        const Entry entry = entries_[first + i];
        Slot& slot = slots_[slotOf(registrationOf(entry), hashes[i])];
        if (slot.entry != 0) {
            // The registration is a view into this table's buffer, so the callback must copy it to
            // keep it and must not append to the table.
            duplicate(registrationOf(entry));
            continue;
        }
        entries_[indexed_] = entry; // kept entries close up behind dropped ones
        slot = {static_cast<std::uint32_t>(++indexed_), lf_tag(hashes[i])};
    }
    entries_.resize(indexed_);
}

std::optional<RegcodeRecord> RegcodeTable::find(std::string_view registration) const {
    // A table that was never reserved or indexed has no slots, and slotOf cannot run on it.
    if (slots_.empty()) return std::nullopt;
    const Slot& slot = slots_[slotOf(registration, lf_hash(registration))];
    if (slot.entry == 0) return std::nullopt;
    return recordOf(entries_[slot.entry - 1]);
}

bool RegcodeTable::contains(std::string_view registration) const {
    return !slots_.empty() && slots_[slotOf(registration, lf_hash(registration))].entry != 0;
}

RegcodeTableEntry RegcodeTable::entry(std::size_t index) const {
    if (index >= indexed_) throw std::out_of_range("regcode table entry out of range");
    const Entry& stored = entries_[index];
    return {std::string(registrationOf(stored)), recordOf(stored)};
}

// DABCD gives DA-BCD, D-ABCD and DABCD; N12345 and D-ABCD give only themselves.
std::vector<std::string> gf_regcodeCandidates(std::string_view registration) {
    std::vector<std::string> spellings;
    if (registration.size() >= minPrefixedLength && registration.front() != 'N' &&
        registration.find('-') == std::string_view::npos) {
        spellings.reserve(3);
        spellings.push_back(lf_withDashAfter(registration, 2));
        spellings.push_back(lf_withDashAfter(registration, 1));
    }
    spellings.emplace_back(registration);
    return spellings;
}

bool gf_lookupRegcode(std::string_view spelling, std::optional<RegcodeRecord>& record) {
    std::optional<RegcodeRecord> stored = regcodeTable.find(spelling);
    if (!stored) return false;
    record = std::move(stored);
    return true;
}

std::optional<RegcodeRecord> gf_findRegcodeRecord(std::string_view registration) {
    std::optional<RegcodeRecord> record;
    if (registration.empty()) return record;
    // Stops at the first hit, so the two-letter prefix wins when the table holds both DA-BCD and
    // D-ABCD.
    for (const std::string& spelling : gf_regcodeCandidates(registration))
        if (gf_lookupRegcode(spelling, record)) break;
    return record;
}

std::string gf_regcodeAirline(std::string_view registration) {
    return lf_recordText(registration, &RegcodeRecord::airline);
}

std::string gf_regcodeModel(std::string_view registration) {
    return lf_recordText(registration, &RegcodeRecord::model);
}

std::string gf_regcodeOperator(std::string_view registration) {
    return lf_recordText(registration, &RegcodeRecord::operatorAirline);
}

std::string lf_privateRegcodeInTitle(std::string_view title) {
    // A plain, case-sensitive substring search, so a registration inside a longer word counts too.
    for (const std::string& registration : privateShortRegcodes)
        if (title.find(registration) != std::string_view::npos) return registration;
    return {};
}

} // namespace kiv

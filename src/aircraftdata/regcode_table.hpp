#pragma once
// The registration table of the data base: per registration of a real aircraft its
// airline, type, operating airline and cargo use. Filled once by gf_readDbase and only
// read afterwards, so lookups may run on any thread without a lock.
//
// Registrations often come without the dash after their nationality prefix ("DABCD" for
// "D-ABCD"), so every lookup tries the spellings of gf_regcodeCandidates in order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv {

struct RegcodeRecord {
    std::string airline;         // "PVT" marks a private aircraft
    std::string model;           // ICAO type designator
    std::string operatorAirline; // operating airline (opr); empty when none is given
    bool cargo = false;

    friend bool operator==(const RegcodeRecord&, const RegcodeRecord&) = default;
};

struct RegcodeTableEntry {
    std::string registration;
    RegcodeRecord record;
};

// A hash table from registration (compared exactly) to record, filled once with a few
// hundred thousand entries and kept for the life of the process. The texts of all entries
// lie in one buffer and the entries in one vector, in the order they were added; an
// open-addressing index (linear probing) finds them by hash. Lookups give copies.
//
// Entries are added in bulk: append them in order, then index them. Indexing them together
// lets it fetch the index slots ahead, which a table of this size needs to be filled fast.
class RegcodeTable {
public:
    RegcodeTable() = default;
    RegcodeTable(std::initializer_list<RegcodeTableEntry> entries); // the first of a registration counts

    // Room for `count` entries without growing.
    void reserve(std::size_t count);

    // Adds an entry that lookups find once it is indexed.
    void append(std::string_view registration, const RegcodeRecord& record);

    // Appends the entries of a table that was only appended to, in their order.
    void appendUnindexed(const RegcodeTable& other);

    // Indexes the entries appended since the last indexing, in order: an entry whose
    // registration the table holds already is dropped, and its registration handed to
    // `duplicate`.
    void indexAppended(const std::function<void(std::string_view registration)>& duplicate);

    // The record of exactly this registration.
    std::optional<RegcodeRecord> find(std::string_view registration) const;
    bool contains(std::string_view registration) const;

    std::size_t size() const { return indexed_; }
    bool empty() const { return indexed_ == 0; }
    // Entry `index` of those added, in the order they were added.
    RegcodeTableEntry entry(std::size_t index) const;

private:
    // Where the texts of one entry lie in the buffer: registration, airline, model and
    // operator, one after the other.
    struct Entry {
        std::uint32_t offset = 0;
        std::uint32_t registrationSize = 0;
        std::uint32_t airlineSize = 0;
        std::uint32_t modelSize = 0;
        std::uint32_t operatorSize = 0;
        bool cargo = false;
    };
    struct Slot {
        std::uint32_t entry = 0; // index of the entry + 1; 0: free
        std::uint32_t tag = 0;   // high half of the registration's hash
    };

    std::string_view registrationOf(const Entry& entry) const;
    RegcodeRecord recordOf(const Entry& entry) const;
    // The slot that holds the registration, or the free slot where it belongs.
    std::size_t slotOf(std::string_view registration, std::uint64_t hash) const;
    // At least enough slots to keep `count` entries at most three quarters full.
    void growSlotsFor(std::size_t count);
    void rebuildIndex(std::size_t slotCount);

    std::string texts_;
    std::vector<Entry> entries_;
    std::vector<Slot> slots_; // a power of two in size, at most three quarters full
    std::size_t indexed_ = 0; // entries_ beyond these wait for indexAppended
};

// Registration, exactly as the data base spells it, to its record (owned by the data-base
// tables, see aircraftdata/dbase.hpp).
extern const RegcodeTable& regcodeTable;

// The spellings to try, in order: for a registration of 5 or more characters that does
// not start with 'N' and holds no '-', first the two-letter prefix with a dash
// ("DA-BCD"), then the one-letter prefix with a dash ("D-ABCD"); always, last, the
// registration itself.
std::vector<std::string> gf_regcodeCandidates(std::string_view registration);

// When the table holds exactly this spelling: copies its record into `record` and returns
// true; otherwise leaves `record` alone and returns false.
bool gf_lookupRegcode(std::string_view spelling, std::optional<RegcodeRecord>& record);

// The record of the first spelling that the table holds; empty for an empty registration.
std::optional<RegcodeRecord> gf_findRegcodeRecord(std::string_view registration);

// A text of the record gf_findRegcodeRecord finds; empty when there is none.
std::string gf_regcodeAirline(std::string_view registration);
std::string gf_regcodeModel(std::string_view registration);
std::string gf_regcodeOperator(std::string_view registration);

// A registration of a private aircraft (airline "PVT", at most 4 characters) that occurs
// in the title; the empty text when none does. With several, the first in the table's
// own order.
std::string lf_privateRegcodeInTitle(std::string_view title);

} // namespace kiv

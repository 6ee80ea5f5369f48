// The registrations of dbase.xml, one db item each (scrambled as code_scrambler.hpp says):
//
//   <dbase>
//       <db reg="WE9GOV" airl="YE3XP8" type="5?=&lt;" cargo="0" />
//       <db reg="WE9JOV" airl="YE3XP8" type=";95?" opr="YEWNP8" cargo="0" />
//   </dbase>
//
// A data base holds a few hundred thousand items. Walking them in the parsed document is
// bound by memory, so the items are read in chunks on several threads, each chunk into a
// table of its own; the chunks are then joined in document order and indexed at once.

#include "aircraftdata/dbase_registrations.hpp"

#include "aircraftdata/code_scrambler.hpp"
#include "core/log.hpp"

#include <algorithm>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

namespace kiv {

namespace {

constexpr std::size_t minItemsPerChunk = 16384;
constexpr std::size_t maxChunks = 8;

// The attribute texts of one db item, as stored; a missing attribute is the empty text.
struct StoredRegistration {
    const char* reg = nullptr;
    const char* airl = nullptr;
    const char* type = nullptr;
    const char* opr = nullptr;
    const char* cargo = nullptr;
};

// The field of a db attribute's name; nullptr for any other name.
const char** lf_storedField(StoredRegistration& stored, const char* name) {
    switch (name[0]) {
    case 'r':
        return std::strcmp(name, "reg") == 0 ? &stored.reg : nullptr;
    case 'a':
        return std::strcmp(name, "airl") == 0 ? &stored.airl : nullptr;
    case 't':
        return std::strcmp(name, "type") == 0 ? &stored.type : nullptr;
    case 'o':
        return std::strcmp(name, "opr") == 0 ? &stored.opr : nullptr;
    case 'c':
        return std::strcmp(name, "cargo") == 0 ? &stored.cargo : nullptr;
    default:
        return nullptr;
    }
}

// One walk over the item's attributes instead of a search per name; of a repeated name
// the first counts.
StoredRegistration lf_storedRegistration(const pugi::xml_node node) {
    StoredRegistration stored;
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const char** field = lf_storedField(stored, attribute.name());
        if (field != nullptr && *field == nullptr) *field = attribute.value();
    }
    for (const char** field : {&stored.reg, &stored.airl, &stored.type, &stored.opr, &stored.cargo})
        if (*field == nullptr) *field = "";
    return stored;
}

// True when the text starts with '1', 'T', 't', 'Y' or 'y' ("1", "True", "yes").
bool lf_isCargoText(const char* text) {
    switch (text[0]) {
    case '1':
    case 'T':
    case 't':
    case 'Y':
    case 'y':
        return true;
    default:
        return false;
    }
}

std::string lf_decryptAirlineIfAny(std::string_view stored) {
    return stored.empty() ? std::string() : lf_decryptAirline(stored);
}

// One chunk of items and what reading it gave.
struct Chunk {
    std::size_t first = 0;
    std::size_t last = 0;
    RegcodeTable table;         // appended to, not indexed
    std::exception_ptr failure; // the first failure; the items after it are not read
};

void lf_readChunk(const std::vector<pugi::xml_node>& items, Chunk& chunk) {
    try {
        chunk.table.reserve(chunk.last - chunk.first);
        for (std::size_t index = chunk.first; index < chunk.last; ++index) {
            const StoredRegistration stored = lf_storedRegistration(items[index]);
            const std::string registration = lf_decryptRegcode(stored.reg);
            const RegcodeRecord record{lf_decryptAirlineIfAny(stored.airl), lf_decryptModel(stored.type),
                                       lf_decryptAirlineIfAny(stored.opr), lf_isCargoText(stored.cargo)};
            // No lookup asks for an empty registration; a record under it would answer
            // callers that look up an aircraft without registration. Its values are still
            // unscrambled above, so that a bad one ends the reading as anywhere else.
            if (registration.empty()) continue;
            chunk.table.append(registration, record);
        }
    } catch (...) {
        chunk.failure = std::current_exception();
    }
}

std::vector<Chunk> lf_splitIntoChunks(std::size_t itemCount) {
    const std::size_t threads = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    const std::size_t count =
        std::clamp<std::size_t>(itemCount / minItemsPerChunk, 1, std::min(threads, maxChunks));
    std::vector<Chunk> chunks(count);
    for (std::size_t c = 0; c < count; ++c) {
        chunks[c].first = itemCount * c / count;
        chunks[c].last = itemCount * (c + 1) / count;
    }
    return chunks;
}

// Reads every chunk, the first on this thread and the others on threads of their own; a
// chunk whose thread cannot be started is read here as well.
void lf_readChunks(const std::vector<pugi::xml_node>& items, std::vector<Chunk>& chunks) {
    std::vector<std::jthread> workers;
    std::vector<Chunk*> unstarted;
    for (std::size_t c = 1; c < chunks.size(); ++c) {
        try {
            workers.emplace_back([&items, &chunk = chunks[c]] { lf_readChunk(items, chunk); });
        } catch (const std::system_error&) {
            unstarted.push_back(&chunks[c]);
        }
    }
    lf_readChunk(items, chunks.front());
    for (Chunk* chunk : unstarted)
        lf_readChunk(items, *chunk);
}

} // namespace

void gf_readRegistrations(const pugi::xml_document& document, RegcodeTable& table) {
    std::vector<pugi::xml_node> items;
    for (const pugi::xml_node node : document.child("dbase").children("db"))
        items.push_back(node);
    std::vector<Chunk> chunks = lf_splitIntoChunks(items.size());
    lf_readChunks(items, chunks);

    // The items before the first failure count as read: their repeated registrations are
    // logged before the failure ends the reading.
    table.reserve(table.size() + items.size());
    std::exception_ptr failure;
    for (const Chunk& chunk : chunks) {
        table.appendUnindexed(chunk.table);
        failure = chunk.failure;
        if (failure) break;
    }
    table.indexAppended([](std::string_view registration) {
        gf_log(fmt::format("regcode {} already exists", registration));
    });
    if (failure) std::rethrow_exception(failure);
}

} // namespace kiv

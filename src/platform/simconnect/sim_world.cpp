/*
 * Runs a small simulated world from a Scenario and reports what happens in it as SimConnect
 * messages. Each frame sets the time, fires the events that are due, moves the user aircraft along
 * its path and queues messages for the subscriptions; once a second the periodic data requests are
 * answered and the other aircraft are traced. The public methods take the mutex and then call
 * helpers that do not lock, so a helper must not call back into a public method. Messages collect
 * in pending_, and settle waits until they are gone. Object data is written and read through
 * definitions, lists of named variables that variable and setVariable map to the fields of an
 * object.
 */
#include "platform/simconnect/sim_world.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>

#include <fmt/format.h>

namespace kiv::platform::sim {

namespace {

// The mean radius, for an Earth taken as a sphere.
constexpr double earthRadius_m = 6371000.0;
constexpr double pi = std::numbers::pi;

// Great-circle distance by the haversine formula, from degrees. One degree of latitude gives about
// 111195 m.
double distance_m(double lat1, double lon1, double lat2, double lon2) {
    const double toRad = pi / 180;
    const double dLat = (lat2 - lat1) * toRad;
    const double dLon = (lon2 - lon1) * toRad;
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * toRad) * std::cos(lat2 * toRad) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root slightly above 1 for points on opposite sides of the globe, where
    // asin would return NaN.
    return 2 * earthRadius_m * std::asin(std::min(1.0, std::sqrt(a)));
}

// The number of bytes applyDataBlock steps over for an item; the default covers the 64 bit types.
std::size_t itemSize(SIMCONNECT_DATATYPE type) {
    switch (type) {
    case SIMCONNECT_DATATYPE_INT32:
    case SIMCONNECT_DATATYPE_FLOAT32: return 4;
    case SIMCONNECT_DATATYPE_STRING32: return 32;
    default: return 8;
    }
}

const char* typeName(SIMCONNECT_DATATYPE type) {
    switch (type) {
    case SIMCONNECT_DATATYPE_INT32: return "INT32";
    case SIMCONNECT_DATATYPE_INT64: return "INT64";
    case SIMCONNECT_DATATYPE_FLOAT32: return "FLOAT32";
    case SIMCONNECT_DATATYPE_FLOAT64: return "FLOAT64";
    case SIMCONNECT_DATATYPE_STRING32: return "STRING32";
    case SIMCONNECT_DATATYPE_STRINGV: return "STRINGV";
    default: return "INVALID";
    }
}

// Copies the raw bytes of the value, so T must be trivially copyable. A char[32] is deduced as an
// array and goes in whole, not as a pointer.
template <class T> void append(std::vector<std::byte>& bytes, const T& value) {
    const auto* raw = reinterpret_cast<const std::byte*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// A CSV field, quoted when it holds a comma, a quote or a line break.
std::string csvField(std::string_view text) {
    // Quotes inside are doubled: Say "hi" becomes "Say ""hi""". A text without special characters
    // is returned as it is.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

World::World(Scenario scenario, Timing timing) : scenario_(std::move(scenario)), timing_(timing) {
    // Kept apart from the scenario, because frame rate events and setFrameRate change it later.
    frameRate_ = scenario_.frameRate;
    // runTimedEvents walks the list once with an index and relies on this order. The stable sort
    // keeps events of the same time in the order in which they were given.
    std::stable_sort(scenario_.events.begin(), scenario_.events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.t_s < b.t_s; });
    ObjectState user;
    user.id = userObjectId;
    user.title = scenario_.user.title;
    user.tail = "USER";
    user.lat = scenario_.user.lat;
    user.lon = scenario_.user.lon;
    user.altitude_ft = scenario_.user.altitude_ft.value_or(scenario_.groundElevation_ft);
    // Objects hold their heading in radians, while scenario, path and trace use degrees.
    user.heading = scenario_.user.heading_deg * pi / 180;
    user.userOnGround = scenario_.user.onGround;
    objects_[userObjectId] = user;
    // Needs the user object stored just above. It puts the aircraft on its path before the first
    // frame, so a path overrides the fixed position.
    followUserPath();
}

World::~World() = default;

// ---------------------------------------------------------------- driving the world

bool World::tick() {
    {
        // Held for the frame only: settle takes the mutex itself, so it must be free again by
        // then.
        const Lock lock(mutex_);
        frame();
    }
    return settle();
}

// Stops at the first tick that does not settle, so after false fewer than count frames may have
// run.
bool World::ticks(int count) {
    for (int i = 0; i < count; ++i)
        if (!tick()) return false;
    return true;
}

// The mutex is free while waiting. An empty queue alone is not enough, since the last message may
// have been taken out but still be in dispatch. Returns false when the limit passes first.
bool World::settle(std::chrono::milliseconds limit) {
    Lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return pending_.empty() && !dispatching_; });
}

void World::frame() {
    ++frames_;
    // In virtual time a frame is a hundredth of a second, whatever the frame rate: frame 250 is at
    // 2.5 s. Computed from the count instead of added up, so no rounding error builds up.
    if (timing_ == Timing::virtualTicks) now_s_ = static_cast<double>(frames_) / 100.0;
    // Runs before the frame messages are built, so a frame rate event that is due now already
    // shows in them.
    runTimedEvents();
    followUserPath();
    for (const auto& [name, id] : subscriptions_) {
        if (name != "FRAME") continue;
        Message message = makeMessage<SIMCONNECT_RECV_EVENT_FRAME>(SIMCONNECT_RECV_ID_EVENT_FRAME);
        auto* record = reinterpret_cast<SIMCONNECT_RECV_EVENT_FRAME*>(message.words.data());
        record->uGroupID = SIMCONNECT_UNUSED;
        record->uEventID = id;
        record->fFrameRate = static_cast<float>(frameRate_);
        record->fSimSpeed = 1.0f;
        queue(std::move(message));
    }
    // Every hundredth frame completes a virtual second. On real time catchUpRealTime decides this
    // instead, as the number of frames in a second varies there.
    if (timing_ == Timing::virtualTicks && frames_ % 100 == 0) secondWork();
}

void World::secondWork() {
    // A request whose object is gone is passed over without an answer, but stays in the list.
    for (const PeriodicRequest& request : everySecond_) {
        if (const ObjectState* object = find(request.objectId))
            queueObjectData(SIMCONNECT_RECV_ID_SIMOBJECT_DATA, request.requestId, request.defineId, *object, 0, 1);
    }
    for (const auto& [id, object] : objects_)
        if (id != userObjectId) trace("position", object);
}

// Several events can fall due in one frame and then run one after the other. The index moves past
// each, so none runs twice.
void World::runTimedEvents() {
    while (nextTimedEvent_ < scenario_.events.size() && scenario_.events[nextTimedEvent_].t_s <= now_s_)
        runEvent(scenario_.events[nextTimedEvent_++]);
}

// Serves both the scenario's timed events and the methods that trigger an event directly. The time
// in the record is not looked at here.
void World::runEvent(const TimedEvent& event) {
    switch (event.kind) {
    // Queued whether or not anything is subscribed, as are exceptions; the SIM and POSITIONCHANGED
    // events reach subscribers only.
    case EventKind::quit: queue(makeMessage<SIMCONNECT_RECV>(SIMCONNECT_RECV_ID_QUIT)); break;
    case EventKind::pause:
    case EventKind::unpause:
        // Clients see a pause as the SIM event with 0 and its end as the same event with 1. frame
        // does not test paused_, so the world's time runs on.
        paused_ = event.kind == EventKind::pause;
        queueSystemEvent("SIM", paused_ ? 0 : 1);
        break;
    case EventKind::flightLoaded: {
        Message message = makeMessage<SIMCONNECT_RECV_EVENT_FILENAME>(SIMCONNECT_RECV_ID_EVENT_FILENAME);
        auto* record = reinterpret_cast<SIMCONNECT_RECV_EVENT_FILENAME*>(message.words.data());
        for (const auto& [name, id] : subscriptions_)
            if (name == "FLIGHTLOADED") record->uEventID = id;
        std::snprintf(record->szFileName, sizeof record->szFileName, "%s", "Stand-in Flight.fxml");
        queue(std::move(message));
        break;
    }
    case EventKind::positionChanged: queueSystemEvent("POSITIONCHANGED", 0); break;
    case EventKind::exception: queueException(event.number, 0, 0); break;
    case EventKind::frameRate: frameRate_ = event.value; break;
    }
}

// Passes the user aircraft along its timed points, holding the last one.
void World::followUserPath() {
    const std::vector<PathPoint>& path = scenario_.user.path;
    // Without a path the aircraft stays where the constructor or moveUser put it.
    if (path.empty()) return;
    ObjectState& user = objects_[userObjectId];
    // Finds the first point later than now, which needs the points in order of time. Of two points
    // with the same time, the later one in the list wins.
    std::size_t next = 0;
    while (next < path.size() && path[next].t_s <= now_s_) ++next;
    // Before the first point and after the last, a and b are the same point, so span and f are 0
    // and the aircraft stands still there.
    const PathPoint& a = path[next == 0 ? 0 : next - 1];
    const PathPoint& b = path[std::min(next, path.size() - 1)];
    const double span = b.t_s - a.t_s;
    // With points at 0 s and 10 s and the time at 2.5 s, f is 0.25: headings of 80 and 100 degrees
    // give 85. The test of span avoids a division by zero.
    const double f = span > 0 ? std::clamp((now_s_ - a.t_s) / span, 0.0, 1.0) : 0.0;
    user.lat = a.lat + (b.lat - a.lat) * f;
    user.lon = a.lon + (b.lon - a.lon) * f;
    user.altitude_ft = a.altitude_ft + (b.altitude_ft - a.altitude_ft) * f;
    user.heading = (a.heading_deg + (b.heading_deg - a.heading_deg) * f) * pi / 180;
    // A flag has no value in between, so it changes over halfway between the two points.
    user.userOnGround = f < 0.5 ? a.onGround : b.onGround;
    // Metres over 1852 are nautical miles, seconds over 3600 are hours: 1852 m in 60 s make 60
    // knots. A held aircraft has speed 0.
    user.groundSpeed_kt = span > 0 && next < path.size()
                              ? distance_m(a.lat, a.lon, b.lat, b.lon) / 1852.0 / (span / 3600.0)
                              : 0.0;
}

// On real time the world's frames and seconds follow the steady clock since the open.
void World::catchUpRealTime() {
    // Without a connection the world stands still, as its time counts from the open.
    if (timing_ != Timing::realTime || connection_ == 0) return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - openedAt_).count();
    int caughtUp = 0;
    // Runs at most five frames in a call. The counter reaches 6 only when a sixth frame is due as
    // well, which is how the test after the loop tells a world still behind from one that has just
    // caught up.
    while (static_cast<double>(frames_ + 1) / frameRate_ <= elapsed && caughtUp++ < 5) {
        const long long second = static_cast<long long>(now_s_);
        // frame sets the time only for virtual ticks, so it must be set here first. The + 1 is the
        // frame about to run, which frame then counts.
        now_s_ = static_cast<double>(frames_ + 1) / frameRate_;
        frame();
        // Due when the whole second changes: at 30 frames a second, frame 30 moves the time to 1.0
        // and triggers it.
        if (static_cast<long long>(now_s_) > second) secondWork();
    }
    // A world that fell far behind (a stalled client) skips the frames it missed.
    if (caughtUp > 5) frames_ = static_cast<long long>(elapsed * frameRate_);
}

// ---------------------------------------------------------------- faults and events

void World::failCall(std::string_view call, int times) {
    const Lock lock(mutex_);
    // A second call with the same name replaces the earlier count and does not add to it.
    failing_[std::string(call)] = times;
}

void World::clearFailures() {
    const Lock lock(mutex_);
    failing_.clear();
}

void World::raiseException(DWORD number, DWORD sendId, DWORD index) {
    const Lock lock(mutex_);
    queueException(number, sendId, index);
}

void World::setFrameRate(double framesPerSecond) {
    const Lock lock(mutex_);
    frameRate_ = framesPerSecond;
}

// Takes effect at once and leaves the scenario's schedule alone, as do pause, loadFlight and
// changeUserPosition.
void World::quit() {
    const Lock lock(mutex_);
    runEvent({now_s_, EventKind::quit, 0, 0});
}

void World::pause(bool paused) {
    const Lock lock(mutex_);
    runEvent({now_s_, paused ? EventKind::pause : EventKind::unpause, 0, 0});
}

void World::loadFlight() {
    const Lock lock(mutex_);
    runEvent({now_s_, EventKind::flightLoaded, 0, 0});
}

// Only announces a change; the position itself is set by moveUser, which in turn sends no event.
void World::changeUserPosition() {
    const Lock lock(mutex_);
    runEvent({now_s_, EventKind::positionChanged, 0, 0});
}

void World::moveUser(double lat, double lon, double altitude_ft, bool onGround) {
    const Lock lock(mutex_);
    // Without this the next frame would put the aircraft back on its path.
    scenario_.user.path.clear();
    ObjectState& user = objects_[userObjectId];
    user.lat = lat;
    user.lon = lon;
    user.altitude_ft = altitude_ft;
    user.userOnGround = onGround;
}

// Lasts only without a path, since followUserPath sets the speed anew in each frame.
void World::setUserGroundSpeed(double knots) {
    const Lock lock(mutex_);
    objects_[userObjectId].groundSpeed_kt = knots;
}

DWORD World::addForeignAircraft(const std::string& title, const std::string& tail, double lat, double lon,
                                double altitude_ft) {
    const Lock lock(mutex_);
    ObjectState object;
    object.id = nextObjectId_++;
    object.title = title;
    object.tail = tail;
    object.lat = lat;
    object.lon = lon;
    object.altitude_ft = altitude_ft;
    // Takes the default height without looking up the title among the scenario's static CG
    // heights.
    object.staticCg_ft = scenario_.staticCgDefault_ft;
    objects_[object.id] = object;
    queueAddRemove("OBJECTADDED", object.id);
    return object.id;
}

void World::removeObject(DWORD id) {
    const Lock lock(mutex_);
    removeLocked(id);
}

void World::sendMessage(DWORD recvId) {
    const Lock lock(mutex_);
    queue(makeMessage<SIMCONNECT_RECV>(recvId));
}

void World::removeLocked(DWORD id) {
    const auto found = objects_.find(id);
    // The user aircraft cannot be removed, and an unknown id is ignored without an exception
    // message.
    if (found == objects_.end() || id == userObjectId) return;
    // Must come before the erase, which ends the life of the object being traced.
    trace("removed", found->second);
    objects_.erase(found);
    queueAddRemove("OBJECTREMOVED", id);
}

// ---------------------------------------------------------------- what the world holds

std::optional<ObjectState> World::object(DWORD id) const {
    const Lock lock(mutex_);
    const auto found = objects_.find(id);
    if (found == objects_.end()) return std::nullopt;
    return found->second;
}

std::optional<ObjectState> World::objectByTail(std::string_view tail) const {
    const Lock lock(mutex_);
    for (const auto& [id, object] : objects_)
        if (object.tail == tail && id != userObjectId) return object;
    return std::nullopt;
}

std::vector<DWORD> World::aiObjectIds() const {
    const Lock lock(mutex_);
    std::vector<DWORD> ids;
    for (const auto& [id, object] : objects_)
        if (id != userObjectId) ids.push_back(id);
    return ids;
}

std::vector<CallRecord> World::calls() const {
    const Lock lock(mutex_);
    return calls_;
}

void World::clearCalls() {
    const Lock lock(mutex_);
    calls_.clear();
}

std::vector<std::string> World::subscribedEvents() const {
    const Lock lock(mutex_);
    std::vector<std::string> names;
    for (const auto& [name, id] : subscriptions_) names.push_back(fmt::format("{}={}", name, id));
    return names;
}

std::vector<std::string> World::definitionItems(DWORD defineId) const {
    const Lock lock(mutex_);
    std::vector<std::string> items;
    const auto found = definitions_.find(defineId);
    // An unknown definition gives an empty list, the same as one without items.
    if (found == definitions_.end()) return items;
    for (const Item& item : found->second) items.push_back(fmt::format("{}|{}|{}", item.name, item.units, typeName(item.type)));
    return items;
}

int World::opens() const {
    const Lock lock(mutex_);
    return opens_;
}

int World::closes() const {
    const Lock lock(mutex_);
    return closes_;
}

bool World::connected() const {
    const Lock lock(mutex_);
    return connection_ != 0;
}

double World::time_s() const {
    const Lock lock(mutex_);
    return now_s_;
}

// ---------------------------------------------------------------- messages

void World::queue(Message message) {
    pending_.push_back(std::move(message));
}

void World::queueException(DWORD number, DWORD sendId, DWORD index) {
    Message message = makeMessage<SIMCONNECT_RECV_EXCEPTION>(SIMCONNECT_RECV_ID_EXCEPTION);
    auto* record = reinterpret_cast<SIMCONNECT_RECV_EXCEPTION*>(message.words.data());
    record->dwException = number;
    record->dwSendID = sendId;
    record->dwIndex = index;
    queue(std::move(message));
}

// One message for each subscription of that name, each with its own event id; without a
// subscription nothing is queued.
void World::queueSystemEvent(std::string_view name, DWORD data) {
    for (const auto& [subscribed, id] : subscriptions_) {
        if (subscribed != name) continue;
        Message message = makeMessage<SIMCONNECT_RECV_EVENT>(SIMCONNECT_RECV_ID_EVENT);
        auto* record = reinterpret_cast<SIMCONNECT_RECV_EVENT*>(message.words.data());
        record->uGroupID = SIMCONNECT_UNUSED;
        record->uEventID = id;
        record->dwData = data;
        queue(std::move(message));
    }
}

void World::queueAddRemove(std::string_view name, DWORD objectId) {
    for (const auto& [subscribed, id] : subscriptions_) {
        if (subscribed != name) continue;
        Message message = makeMessage<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>(SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE);
        auto* record = reinterpret_cast<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE*>(message.words.data());
        record->uGroupID = SIMCONNECT_UNUSED;
        record->uEventID = id;
        // The data field carries the id of the object that came or went.
        record->dwData = objectId;
        record->eObjType = SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT;
        queue(std::move(message));
    }
}

void World::queueObjectData(DWORD recvId, DWORD requestId, DWORD defineId, const ObjectState& object, DWORD entry,
                            DWORD outOf) {
    const std::vector<std::byte> block = dataBlock(defineId, object);
    const SIMCONNECT_RECV_SIMOBJECT_DATA layout{};
    // Where the data begins in the record, measured on an instance because offsetof is guaranteed
    // only for standard-layout types.
    const auto header = static_cast<std::size_t>(reinterpret_cast<const std::byte*>(&layout.dwData) -
                                                 reinterpret_cast<const std::byte*>(&layout));
    // The record already has some room from dwData on, so only what goes beyond it is added. If
    // the data began at byte 40 of a 44 byte record, a block of 100 bytes would need 96 more. The
    // test keeps the unsigned subtraction from wrapping round for a small block.
    const std::size_t extra = header + block.size() > sizeof(SIMCONNECT_RECV_SIMOBJECT_DATA)
                                  ? header + block.size() - sizeof(SIMCONNECT_RECV_SIMOBJECT_DATA)
                                  : 0;
    Message message = makeMessage<SIMCONNECT_RECV_SIMOBJECT_DATA>(recvId, extra);
    // The exact length, which for a small block is less than the whole record. dwSize below must
    // say the same.
    message.size = static_cast<DWORD>(header + block.size());
    auto* record = reinterpret_cast<SIMCONNECT_RECV_SIMOBJECT_DATA*>(message.words.data());
    record->dwSize = message.size;
    record->dwRequestID = requestId;
    record->dwObjectID = object.id;
    record->dwDefineID = defineId;
    record->dwentrynumber = entry;
    record->dwoutof = outOf;
    // Counts the items of the definition, not the bytes.
    record->dwDefineCount = static_cast<DWORD>(definitions_[defineId].size());
    std::memcpy(reinterpret_cast<std::byte*>(message.words.data()) + header, block.data(), block.size());
    queue(std::move(message));
}

// The reply block of a definition: its items in order, without padding.
std::vector<std::byte> World::dataBlock(DWORD defineId, const ObjectState& object) const {
    std::vector<std::byte> bytes;
    const auto found = definitions_.find(defineId);
    // An unknown definition gives an empty block, so its reply is the header alone.
    if (found == definitions_.end()) return bytes;
    for (const Item& item : found->second) {
        switch (item.type) {
        case SIMCONNECT_DATATYPE_FLOAT64: append(bytes, variable(object, item.name)); break;
        case SIMCONNECT_DATATYPE_FLOAT32: append(bytes, static_cast<float>(variable(object, item.name))); break;
        // The casts to whole numbers drop the fraction: 2.9 becomes 2.
        case SIMCONNECT_DATATYPE_INT64: append(bytes, static_cast<std::int64_t>(variable(object, item.name))); break;
        case SIMCONNECT_DATATYPE_INT32: append(bytes, static_cast<std::int32_t>(variable(object, item.name))); break;
        case SIMCONNECT_DATATYPE_STRING32: {
            char text[32] = {};
            const std::string value = textVariable(object, item.name);
            // Copies at most 31 bytes, so that the last of the zeroed 32 always ends the text.
            std::memcpy(text, value.data(), std::min<std::size_t>(value.size(), 31));
            append(bytes, text);
            break;
        }
        default: {
            // Text of variable length, written with its closing zero. The next item follows
            // directly, so its offset depends on this text.
            const std::string value = textVariable(object, item.name);
            const auto* raw = reinterpret_cast<const std::byte*>(value.c_str());
            bytes.insert(bytes.end(), raw, raw + value.size() + 1);
            break;
        }
        }
    }
    return bytes;
}

void World::applyDataBlock(DWORD defineId, ObjectState& object, const std::byte* data, std::size_t size) {
    std::size_t offset = 0;
    for (const Item& item : definitions_[defineId]) {
        const std::size_t bytes = itemSize(item.type);
        // Items are applied while they fit completely. With three FLOAT64 items and 20 bytes, the
        // first two are set and the third, which would end at 24, is left alone.
        if (offset + bytes > size) return;
        double value = 0;
        if (item.type == SIMCONNECT_DATATYPE_FLOAT64) {
            // Copied instead of read through a cast pointer, since an unpadded block need not be
            // aligned for a double.
            std::memcpy(&value, data + offset, 8);
        } else if (item.type == SIMCONNECT_DATATYPE_INT64) {
            std::int64_t whole = 0;
            std::memcpy(&whole, data + offset, 8);
            value = static_cast<double>(whole);
        }
        setVariable(object, item.name, value);
        offset += bytes;
    }
}

// The user aircraft carries a flag; for other objects the height decides, with one foot of
// tolerance. On terrain at 364 ft with a static CG of 9 ft, an aircraft counts as on the ground up
// to 374 ft.
bool World::onGround(const ObjectState& object) const {
    if (object.id == userObjectId) return object.userOnGround;
    return object.altitude_ft - scenario_.groundElevation_ft <= object.staticCg_ft + 1;
}

// Gives the value in the unit the object holds, radians for the heading; the units named in a
// definition play no part. The name must match exactly.
double World::variable(const ObjectState& o, const std::string& name) const {
    const double terrain = scenario_.groundElevation_ft;
    if (name == "PLANE LATITUDE") return o.lat;
    if (name == "PLANE LONGITUDE") return o.lon;
    if (name == "PLANE PITCH DEGREES") return o.pitch;
    if (name == "PLANE BANK DEGREES") return o.bank;
    if (name == "PLANE HEADING DEGREES TRUE") return o.heading;
    if (name == "PLANE ALTITUDE") return o.altitude_ft;
    if (name == "VERTICAL SPEED") return o.verticalSpeed_fps;
    if (name == "AIRSPEED TRUE") return o.trueAirspeed_kt;
    if (name == "PLANE ALT ABOVE GROUND") return o.altitude_ft - terrain;
    if (name == "GROUND ALTITUDE") return terrain;
    if (name == "GROUND VELOCITY") return o.groundSpeed_kt;
    if (name == "SIM ON GROUND") return onGround(o) ? 1 : 0;
    if (name == "STATIC CG TO GROUND") return o.staticCg_ft;
    if (name == "STATIC PITCH") return o.staticPitch;
    // The clock starts at noon: 90.7 s into the run it reads 43290. The date is fixed at day 172
    // of 2026, 21 June.
    if (name == "ZULU TIME") return 12 * 3600 + std::floor(now_s_);
    if (name == "ZULU DAY OF YEAR") return 172;
    if (name == "ZULU YEAR") return 2026;
    // Finds what setVariable stored under a name without a field of its own; a name never written
    // reads as 0.
    const auto found = o.numbers.find(name);
    return found == o.numbers.end() ? 0.0 : found->second;
}

std::string World::textVariable(const ObjectState& object, const std::string& name) const {
    if (name == "TITLE") return object.title;
    if (name == "ATC ID") return object.tail;
    // Only the user aircraft has a model; other objects give an empty text, as does an unknown
    // name.
    if (name == "ATC MODEL") return object.id == userObjectId ? scenario_.user.atcModel : std::string();
    return {};
}

// A write to a name that variable computes, such as GROUND ALTITUDE, lands in numbers and does not
// change what is read back.
void World::setVariable(ObjectState& o, const std::string& name, double value) {
    if (name == "PLANE LATITUDE") o.lat = value;
    else if (name == "PLANE LONGITUDE") o.lon = value;
    else if (name == "PLANE PITCH DEGREES") o.pitch = value;
    else if (name == "PLANE BANK DEGREES") o.bank = value;
    else if (name == "PLANE HEADING DEGREES TRUE") o.heading = value;
    else if (name == "PLANE ALTITUDE") o.altitude_ft = value;
    else if (name == "VERTICAL SPEED") o.verticalSpeed_fps = value;
    else if (name == "AIRSPEED TRUE") o.trueAirspeed_kt = value;
    else o.numbers[name] = value;
}

// Also accepts the SimConnect constant for the user object. The pointer leads into objects_ and
// must not be used once that object is removed.
ObjectState* World::find(DWORD id) {
    if (id == SIMCONNECT_OBJECT_ID_USER) id = userObjectId;
    const auto found = objects_.find(id);
    return found == objects_.end() ? nullptr : &found->second;
}

// A call about an object that does not exist is answered by exception 3.
bool World::objectKnown(DWORD id, DWORD /*requestId*/) {
    if (find(id) != nullptr) return true;
    // packetId_ goes along as the send id, by which a client can tell which of its calls failed.
    queueException(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, packetId_, 1);
    return false;
}

// ---------------------------------------------------------------- trace

void World::openTrace() {
    const char* path = std::getenv("SKYVANE_SIM_TRACE");
    // No trace without a path. The test for an open file matters on a repeated call: opening again
    // would truncate what has been written so far.
    if (path == nullptr || *path == '\0' || trace_.is_open()) return;
    trace_.open(path, std::ios::binary | std::ios::trunc);
    trace_ << "time_s,event,object_id,title,tail,lat,lon,altitude_ft,heading_deg,on_ground\n" << std::flush;
}

void World::trace(std::string_view event, const ObjectState& o) {
    // Callers need not ask whether tracing is on; without an open file this does nothing.
    if (!trace_.is_open()) return;
    // Flushed line by line, so that the rows can be read while the world runs and are not lost in
    // a buffer if the process ends abruptly.
    trace_ << fmt::format("{:.2f},{},{},{},{},{:.6f},{:.6f},{:.1f},{:.1f},{}\n", now_s_, event, o.id, csvField(o.title),
                          csvField(o.tail), o.lat, o.lon, o.altitude_ft, o.heading * 180 / pi, onGround(o) ? 1 : 0)
           << std::flush;
}

} // namespace kiv::platform::sim

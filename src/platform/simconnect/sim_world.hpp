#pragma once
// The simulator stand-in: an in-process world that answers the SimConnect calls of
// simconnect.hpp as the simulator does.
//  - The user aircraft is object 1; AI objects are created from a title, with the create
//    call's tail number as their ATC ID, and hold the position, attitude and events last
//    set. The terrain is flat; an AI object is on the ground when its altitude is within
//    its static CG height + 1 ft of the terrain.
//  - Creation is answered by ObjectAdded; a title the scenario lists as unknown by exception
//    22 with the create's packet id; the 1001st object by exception 11; a removal by
//    ObjectRemoved; a call about an object that does not exist by exception 3.
//  - The "Sim" subscription is answered at once with the flight's state; then come frame
//    events, the one-second replies and the data replies, laid out byte for byte by the
//    data definitions the client registered.
// Tests install a world on virtual time and drive it a frame at a time (one frame per
// main-loop pass, the one-second work every 100 frames); tick() returns only when the
// client has dispatched everything the frame produced. SKYVANE_SIM_SCENARIO instead makes
// the first SimConnect_Open start the scenario file's world on real time.
// SKYVANE_SIM_TRACE names a CSV file the world writes from its first open on:
//   time_s,event,object_id,title,tail,lat,lon,altitude_ft,heading_deg,on_ground

#include "platform/simconnect/sim_scenario.hpp"
#include "platform/simconnect/simconnect.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::platform::sim {

inline constexpr DWORD userObjectId = 1;
inline constexpr std::size_t maxObjects = 1000; // AI objects; one more is refused with exception 11

// One object of the world as tests see it. Angles are radians, heights feet, speeds knots.
struct ObjectState {
    DWORD id = 0;
    std::string title;
    std::string tail; // the ATC ID
    double lat = 0, lon = 0, altitude_ft = 0, pitch = 0, bank = 0, heading = 0;
    double verticalSpeed_fps = 0, trueAirspeed_kt = 0, groundSpeed_kt = 0;
    double staticCg_ft = 9, staticPitch = 0;
    bool userOnGround = true;                 // the user aircraft's own flag
    bool released = false;                    // AI control released by the client
    std::map<std::string, DWORD> eventValues; // simulator event name -> value last received
    std::map<std::string, double> numbers;    // other variables set by the client
};

// One call the client made, as the world received it: "SimConnect_AIRemoveObject 12 105".
struct CallRecord {
    std::string text;
};

enum class Timing { virtualTicks, realTime };

class World {
public:
    explicit World(Scenario scenario, Timing timing = Timing::virtualTicks);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- driving the world (tests, virtual time) ---
    // One frame (one main-loop pass); every 100th also does the one-second work. Returns
    // when the client has dispatched what is queued; false when it did not within 5 s.
    bool tick();
    bool ticks(int count);
    // Waits until the client has dispatched every queued message.
    bool settle(std::chrono::milliseconds limit = std::chrono::seconds(5));

    // --- faults and events ---
    // The named call ("SimConnect_CallDispatch", ...) fails `times` times (-1: always).
    void failCall(std::string_view call, int times = -1);
    void clearFailures();
    void raiseException(DWORD number, DWORD sendId = 0, DWORD index = 0);
    void setFrameRate(double framesPerSecond);
    void quit();
    void pause(bool paused);
    void loadFlight();          // a file-name message, as a newly loaded flight sends
    void changeUserPosition();  // the "PositionChanged" event
    // The user aircraft jumps or moves (its path, if any, is dropped).
    void moveUser(double lat, double lon, double altitude_ft, bool onGround);
    void setUserGroundSpeed(double knots);
    // An aircraft that the simulator itself or another program created.
    DWORD addForeignAircraft(const std::string& title, const std::string& tail, double lat, double lon,
                             double altitude_ft);
    void removeObject(DWORD id);
    // A bare message with only the given id, as a newer simulator may send.
    void sendMessage(DWORD recvId);

    // --- what the world holds ---
    std::optional<ObjectState> object(DWORD id) const;
    std::optional<ObjectState> objectByTail(std::string_view tail) const;
    std::vector<DWORD> aiObjectIds() const;
    std::vector<CallRecord> calls() const; // every call since the last clearCalls
    void clearCalls();
    std::vector<std::string> subscribedEvents() const; // system event names in subscription order
    std::vector<std::string> definitionItems(DWORD defineId) const; // "NAME|unit|type" in order
    int opens() const;
    int closes() const;
    bool connected() const;
    double time_s() const; // seconds since the connection opened

    // --- the SimConnect calls (simconnect.cpp forwards here) ---
    HRESULT open(SIMCONNECT_HANDLE* handle, const char* name);
    HRESULT close(SIMCONNECT_HANDLE handle);
    HRESULT callDispatch(SIMCONNECT_HANDLE handle, DispatchProc dispatch, void* context);
    HRESULT subscribe(SIMCONNECT_HANDLE handle, DWORD eventId, const char* name);
    HRESULT unsubscribe(SIMCONNECT_HANDLE handle, DWORD eventId);
    HRESULT addToDefinition(SIMCONNECT_HANDLE handle, DWORD defineId, const char* datum, const char* units,
                            SIMCONNECT_DATATYPE type);
    HRESULT clearDefinition(SIMCONNECT_HANDLE handle, DWORD defineId);
    HRESULT mapEvent(SIMCONNECT_HANDLE handle, DWORD eventId, const char* name);
    HRESULT addToGroup(SIMCONNECT_HANDLE handle, DWORD groupId, DWORD eventId, BOOL maskable);
    HRESULT setGroupPriority(SIMCONNECT_HANDLE handle, DWORD groupId, DWORD priority);
    HRESULT requestData(SIMCONNECT_HANDLE handle, DWORD requestId, DWORD defineId, DWORD objectId,
                        SIMCONNECT_PERIOD period);
    HRESULT requestDataByType(SIMCONNECT_HANDLE handle, DWORD requestId, DWORD defineId, DWORD radius_m,
                              SIMCONNECT_SIMOBJECT_TYPE type);
    HRESULT setData(SIMCONNECT_HANDLE handle, DWORD defineId, DWORD objectId, DWORD unitSize, const void* data);
    HRESULT transmitEvent(SIMCONNECT_HANDLE handle, DWORD objectId, DWORD eventId, DWORD data, DWORD groupId);
    HRESULT createAircraft(SIMCONNECT_HANDLE handle, const char* title, const char* tail,
                           const SIMCONNECT_DATA_INITPOSITION& position, DWORD requestId);
    HRESULT lastPacketId(SIMCONNECT_HANDLE handle, DWORD* packetId);
    HRESULT releaseControl(SIMCONNECT_HANDLE handle, DWORD objectId, DWORD requestId);
    HRESULT removeAi(SIMCONNECT_HANDLE handle, DWORD objectId, DWORD requestId);
    HRESULT setFlightPlan(SIMCONNECT_HANDLE handle, DWORD objectId, const char* path, DWORD requestId);

private:
    struct Item {
        std::string name; // upper case
        std::string units;
        SIMCONNECT_DATATYPE type;
    };
    struct PeriodicRequest {
        DWORD requestId, defineId, objectId;
    };
    struct Message {
        std::vector<std::uint64_t> words; // 8-byte aligned storage of the record
        DWORD size = 0;
    };
    using Lock = std::unique_lock<std::mutex>;

    // Every call: false (and the call fails) when the handle is not the open connection or
    // the call is set to fail; otherwise counts one packet and records the call.
    // True when the call is set to fail this time.
    bool failsNow(std::string_view call);
    bool accept(const Lock& lock, SIMCONNECT_HANDLE handle, std::string_view call, const std::string& args);
    void queue(Message message);
    // A zeroed record of the type with its header filled, and room for extra bytes.
    template <class Record> static Message makeMessage(DWORD id, std::size_t extraBytes = 0) {
        Message message;
        message.size = static_cast<DWORD>(sizeof(Record) + extraBytes);
        message.words.assign((message.size + 7) / 8, 0);
        auto* record = ::new (static_cast<void*>(message.words.data())) Record{};
        record->dwSize = message.size;
        record->dwVersion = 1;
        record->dwID = id;
        return message;
    }
    void queueException(DWORD number, DWORD sendId, DWORD index);
    void queueSystemEvent(std::string_view name, DWORD data);
    void queueAddRemove(std::string_view name, DWORD objectId);
    void queueObjectData(DWORD recvId, DWORD requestId, DWORD defineId, const ObjectState& object, DWORD entry,
                         DWORD outOf);
    std::vector<std::byte> dataBlock(DWORD defineId, const ObjectState& object) const;
    void applyDataBlock(DWORD defineId, ObjectState& object, const std::byte* data, std::size_t size);
    double variable(const ObjectState& object, const std::string& name) const;
    std::string textVariable(const ObjectState& object, const std::string& name) const;
    void setVariable(ObjectState& object, const std::string& name, double value);
    bool onGround(const ObjectState& object) const;
    ObjectState* find(DWORD id);
    bool objectKnown(DWORD id, DWORD requestId);

    void frame();      // one frame of the world's time
    void secondWork(); // periodic replies and trace positions
    void runTimedEvents();
    void runEvent(const TimedEvent& event);
    void followUserPath();
    void catchUpRealTime();
    void openTrace();
    void trace(std::string_view event, const ObjectState& object);
    void removeLocked(DWORD id);

    Scenario scenario_;
    Timing timing_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Message> pending_;
    bool dispatching_ = false;

    std::map<DWORD, ObjectState> objects_;
    DWORD nextObjectId_ = 10;
    std::uintptr_t connection_ = 0; // the open connection's handle value; 0: none
    std::uintptr_t lastConnection_ = 0;
    bool quitDelivered_ = false;
    int opens_ = 0, closes_ = 0;
    std::vector<std::pair<std::string, DWORD>> subscriptions_; // system event name, client id
    std::map<DWORD, std::vector<Item>> definitions_;
    std::map<DWORD, std::string> clientEvents_;
    std::vector<PeriodicRequest> everySecond_;
    DWORD packetId_ = 0;
    std::map<std::string, int, std::less<>> failing_;
    std::vector<CallRecord> calls_;

    double now_s_ = 0;      // seconds since the connection opened
    long long frames_ = 0;  // frames since the connection opened
    double frameRate_;
    bool paused_ = false;
    std::size_t nextTimedEvent_ = 0;
    std::chrono::steady_clock::time_point openedAt_{};
    std::ofstream trace_;
};

// The world the SimConnect calls reach: the one a test installed, else the scenario file's
// (started on real time at the first call of SimConnect_Open), else none.
void installWorld(World* world);
World* currentWorld();

} // namespace kiv::platform::sim

#pragma once
// What the sample gameplay library counts, for tests: the context answers position 0 with
// kSampleStatsId by returning its record (no reference involved). Only tests use it; the
// program never asks.
#include <atomic>
#include <cstdint>

#include "GameCore/InterfaceId.h"
#include "GameCore/ScriptSystem.h"

namespace GameCoreSample
{
inline constexpr GameCore::InterfaceId kSampleStatsId{0x53414D504C450001ull, 0x53414D504C450002ull};

// The map sizes the set-up's "MAPSIZE_*" names give; a set-up without a size, or with one
// not listed, plays the default map (MAPSIZE_SMALL's).
struct SampleMapSizeRow
{
    const char* name;
    int32_t width;
    int32_t height;
};
inline constexpr SampleMapSizeRow kSampleMapSizes[] = {
    {"MAPSIZE_SMALL", 80, 50},
    {"MAPSIZE_STANDARD", 112, 70},
    {"MAPSIZE_LARGE", 160, 100},
};
constexpr int32_t kDefaultMapWidth = 80;
constexpr int32_t kDefaultMapHeight = 50;
constexpr int32_t kDefaultPlotCount = kDefaultMapWidth * kDefaultMapHeight;
// The default map's sea: the plots of these columns and rows (inclusive), west of the units'
// land. Other sizes scale it with the map.
constexpr int32_t kSeaWest = 22;
constexpr int32_t kSeaEast = 33;
constexpr int32_t kSeaSouth = 14;
constexpr int32_t kSeaNorth = 36;
constexpr int32_t kPlayerCount = 2;
constexpr int32_t kUnitsPerPlayer = 3;
constexpr int32_t kCitiesPerPlayer = 2;
constexpr int32_t kDistrictsPerPlayer = 2;
constexpr int32_t kMaxVisibilityCalls = 2 * kDefaultPlotCount;
// Context position 42's answer when the state it reads back differs from what 41 wrote.
constexpr int32_t kStateMismatch = 9;

struct VisibilityCall
{
    int32_t playerId;
    int32_t plotIndex;
    int32_t delta;
};

struct SampleStats
{
    // Contexts created since the library was loaded.
    std::atomic<int32_t> contextsCreated{0};
    // References handed out and not yet released, over every sub-interface.
    std::atomic<int32_t> liveReferences{0};
    // Context position 62: calls, and those made on a thread named "Game Core".
    std::atomic<int32_t> updateCalls{0};
    std::atomic<int32_t> updateCallsOnGameCoreThread{0};
    std::atomic<uint32_t> lastUpdateThreadId{0};
    // Game object position 4: calls, and those made while host services 5 answered true.
    std::atomic<int32_t> stepCalls{0};
    std::atomic<int32_t> stepCallsUnderLock{0};
    std::atomic<int32_t> endGameCalls{0};
    std::atomic<int32_t> restoreVisualStateCalls{0};
    std::atomic<int32_t> visibilityCacheCalls{0};
    std::atomic<int32_t> refreshCacheCalls{0};
    std::atomic<int32_t> pushCalls{0};
    std::atomic<int32_t> lastPushPosition{0};
    // Context positions 32, 39, 41 and 42, and the reads that matched what was written.
    std::atomic<int32_t> configurationCalls{0};
    std::atomic<int32_t> prepareLoadCalls{0};
    std::atomic<int32_t> writeStateCalls{0};
    std::atomic<int32_t> readStateCalls{0};
    std::atomic<int32_t> stateMatches{0};
    // Visibility position 12, in call order.
    std::atomic<int32_t> visibilityCallCount{0};
    VisibilityCall visibilityCalls[kMaxVisibilityCalls];
    // Context position 33 (host step) and 34 (update object handed out).
    std::atomic<int32_t> hostSteps{0};
    std::atomic<int32_t> updateObjectRequests{0};
    // Answers tests set: context 48, update object 2, and every update entry's 3-5 and 6.
    std::atomic<bool> worldBuilder{false};
    std::atomic<bool> hasWork{false};
    std::atomic<bool> entryDeciding{true};
    std::atomic<bool> entryHotseatTurn{false};
    // Context 36.
    std::atomic<bool> reducedPresentation{false};
    // Context 35 and 61.
    std::atomic<int32_t> gamesStarted{0};
    std::atomic<int32_t> gamesAnnounced{0};
    // Context position 50 (the host's tuner is set up).
    std::atomic<int32_t> tunerReadyCalls{0};
    // The map database (context 49): positions 5 to 9, the maps 6 recognised, and context 37.
    std::atomic<int32_t> mapWrites{0};
    std::atomic<int32_t> mapLoadCalls{0};
    std::atomic<int32_t> mapsRecognised{0};
    std::atomic<int32_t> mapLoadedCalls{0};
    std::atomic<int32_t> mapMetaDataCalls{0};
    std::atomic<int32_t> mapDoneCalls{0};
    std::atomic<int32_t> loadedConfigurationRequests{0};
    // Test answer: position 6 refuses every map.
    std::atomic<bool> refuseMaps{false};
    // Turn-state answers (positions 9 to 12) and every player's positions 5 and 6.
    std::atomic<int32_t> currentTurn{2};
    std::atomic<double> elapsedPhaseTime{0.0};
    std::atomic<uint32_t> dynamicTurnTime{0};
    std::atomic<int32_t> turnPlayer{0};
    std::atomic<bool> playerTurnActive{true};
    std::atomic<bool> playerEndedTurn{false};
    // Context positions 54 and 55: messages received (each is also traced).
    std::atomic<int32_t> messagesWithData{0};
    std::atomic<int32_t> messagesWithoutData{0};
    // Where units (unit position 6) and cities (city position 6) stand: -9999 off the map
    // until a test places them. Unit position 7 (left out of the UI's cycle), 16 (ready) and
    // the map's answer at the unit's plot (map position 11) come from these too.
    std::atomic<int32_t> unitX[kPlayerCount][kUnitsPerPlayer] = {{-9999, -9999, -9999}, {-9999, -9999, -9999}};
    std::atomic<int32_t> unitY[kPlayerCount][kUnitsPerPlayer] = {{-9999, -9999, -9999}, {-9999, -9999, -9999}};
    std::atomic<bool> unitExcluded[kPlayerCount][kUnitsPerPlayer] = {};
    std::atomic<bool> unitReady[kPlayerCount][kUnitsPerPlayer] = {};
    std::atomic<int32_t> unitMapAnswer[kPlayerCount][kUnitsPerPlayer] = {};
    std::atomic<int32_t> cityX[kPlayerCount][kCitiesPerPlayer] = {{-9999, -9999}, {-9999, -9999}};
    std::atomic<int32_t> cityY[kPlayerCount][kCitiesPerPlayer] = {{-9999, -9999}, {-9999, -9999}};
    // Context positions 8 and 9: player operations received and asked about (the last
    // player, operation, parameter count and test flag), and the answer position 9 gives.
    std::atomic<int32_t> operationRequests{0};
    std::atomic<int32_t> operationQueries{0};
    std::atomic<int32_t> lastOperationPlayer{-1};
    std::atomic<int32_t> lastOperation{0};
    std::atomic<int32_t> lastOperationParameterCount{-1};
    std::atomic<int32_t> lastOperationTest{-1};
    std::atomic<bool> canStartOperation{true};
    // Plot positions 8 and 9 asked. A plot has a city where a city of cityX/cityY stands; its
    // first type index is -1 in row 0, 1000 + x (no name) in row 1 and x below; its second is
    // 3 in rows 0 and 1 except at x 0, -1 otherwise.
    std::atomic<int32_t> plotTypeQueries{0};
};

// The sample's use of the program's gameplay script system (host services position 2): the
// context answers position 0 with kSampleScriptsId by returning this object.
inline constexpr GameCore::InterfaceId kSampleScriptsId{0x53414D504C450003ull, 0x53414D504C450004ull};

struct ScriptProbeResult
{
    // Lock held (position 23) while the sequence ran.
    bool locked = false;
    // The argument list: count and the kinds of its values (int, float, text, bool, object).
    uint32_t count = 0;
    uint32_t kinds[5] = {};
    // Positions 12 and 17.
    bool gameEventRan = true;
    bool luaEventReturned = false;
    // Objects of the list destroyed with it.
    int32_t objectsDestroyed = 0;
};

class SampleScripts
{
public:
    // The object host services gave the sample with the services (null before).
    virtual GameCore::IGameCoreScriptSystem* ScriptSystem() = 0;
    // On a thread of its own, joined before it returns: Lock; an argument list of Int 7,
    // Float 2.5, "probe", true and one object; the GameEvents call of gameEvent; CallLuaEvent
    // kind 0 of luaEvent with the list; the list destroyed; CollectGarbage(null); one Log
    // line "Sample script probe <count>"; Unlock.
    virtual void RunFromOwnThread(const char* gameEvent, const char* luaEvent, ScriptProbeResult* result) = 0;

protected:
    ~SampleScripts() = default;
};
} // namespace GameCoreSample

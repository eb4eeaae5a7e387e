// The sample gameplay library: a fixed world (a map that wraps in X, of the size the set-up's
// "MAPSIZE_*" gives, 80 x 50 by default, two players, a few units, cities and districts) that answers every position
// the program calls, and writes what it is asked to a trace for tests.
//
// Environment, read when a context is created:
//   AUREVANT_SAMPLE_TRACE         file the trace lines are appended to ("<what>\t<thread>")
//   AUREVANT_SAMPLE_UPDATE_MS     length of each update step (context 62), default 0
//   AUREVANT_SAMPLE_LOCK_MS       how long each update step holds the GC lock, default 0
//   AUREVANT_SAMPLE_LOCAL_PLAYER  local player id, default 0
//   AUREVANT_SAMPLE_OBSERVER      local observer id, default -1
//   AUREVANT_SAMPLE_RUNNING       0 reports the game as not running, default 1
//   AUREVANT_SAMPLE_LOG_FILE      log file each update step writes to through the host
//   AUREVANT_SAMPLE_LOG_LINES     lines per update step, default 0
//   AUREVANT_SAMPLE_MESSAGES      fixture of messages the update steps send (MessagePlayer.h)
//   AUREVANT_SAMPLE_PRESENTED     player the game object presents (position 23), default 0
//
// The world the message queries see (on the default map; other sizes scale the halves and rows):
// plot (x, y) is owned by player 0 for x < 40, player 1 for x >= 40 and nobody in rows 45 and up; its appeal is (7x +
// y) mod 50. Player p is in era p (its type index, 0 "ERA_ANCIENT"); the type interface turns an era's index into its
// type hash (MakeHash of its name) and any other index into index + 0x100. Faith answers (100p + 1, 100p + 2), the
// treasury (100p + 11, 100p + 12); player 1 has no treasury. Unit u has type index 20 + u
// ("UNIT_WALKER", "UNIT_RIDER", "UNIT_BOATMAN"), unit 1 a second type 3 ("UNIT_RIDER_ELITE"),
// value 10u + 5, operation value 77 + u; unit 2 carries the marker. The unit commands let
// unit 0 (result list {5, 9}) and unit 1 (a list of 64-bit values) promote, not unit 2.
// District d of player p has type 30 + d, city {p, 2, d}, plot (10 + d, 20 + p), data byte
// 0x40 + d, damage 2 * kind; its buildings have type index 7 (a wonder, hash 0x62F1B509) in
// district 0 and 8 elsewhere; a city the messages found gets its centre district (SampleCity.h).
// The park at a plot lists plots 0, 81, 162 (40 plots at x 40, none at x 77); park {0, 70, 5}
// lists plots 0 and 81.
// What the game's reports read (fixed point is 24.8): player 0 is human, both are major;
// player p scores 100 + 10p, yields (10y + p) + 0.5 per turn for yield y, holds gold 50p + 25
// and faith 5p + 2.25, has envoys 2 + p and sends one to each other player. Of its four
// technologies 0 and 1 are known and 2 is researched; of its three civics 0 is known and 1 is
// progressed. City c has population 3 + c, food 2 + c, production 4 + c and one specialty
// district; city 0 builds building 7, city 1 has no queue. Unit 0 is civilian, the others
// military. Statistic s has id 100 + s and the value s + p + turn. A plot carries an
// improvement where (x + y) mod 5 is 0.
// Once the host announces a started game (context 61), the turn loop of TurnLoop.h runs and
// the gameplay scripts that mods registered run in a gameplay context of the game's own,
// dropped when the game ends (context 7).
// and read at each call:
//   AUREVANT_SAMPLE_DATABASE_CHECK 0 fails the gameplay database check (context 65), default 1
//
// Built with hidden visibility and without GNU unique symbols, and with no thread_local
// objects, so that unloading it really unmaps it; nothing but the two entry points is
// exported.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Database/Database.h"
#include "GameCore/DataObjects.h"
#include "GameCore/GameContext.h"
#include "GameCore/GameCore_Hash.h"
#include "GameCore/HostServices.h"
#include "GameCore/LogFiles.h"
#include "GameCore/ScriptSystem.h"
#include "Database/Database.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "GameCore/Sample/SampleStats.h"
#include "Platform/Memory.h"
#include "LuaVM/LuaVM.h"
#include "MessagePlayer.h"
#include "SampleWorld.h"
#include "SampleCity.h"
#include "SampleRoutes.h"
#include "SampleMap.h"
#include "SampleMapSize.h"
#include "SampleVisibility.h"
#include "TurnLoop.h"

namespace GameCore
{
// The program's marker, taken by name; weak, so that a host without it still loads the library
// (its scripts then get unmarked tables).
[[gnu::weak]] void MarkDataObject(lua_State* state, int index, DataObjectKind kind, uint64_t id);
} // namespace GameCore

namespace
{
using namespace GameCore;
using namespace GameCoreSample;

SampleStats g_Stats;

// The trace file stays open while its path stays the same: the world view asks about every
// plot, and an open and a close for each line made the trace most of a game's set-up.
struct TraceFile
{
    std::mutex lock;
    int fd = -1;
    char path[4096] = "";
} g_TraceFile;

void Trace(const char* what)
{
    const char* path = std::getenv("AUREVANT_SAMPLE_TRACE");
    if (!path || !*path)
        return;
    char name[16] = "?";
    pthread_getname_np(pthread_self(), name, sizeof name);
    char line[128];
    const int n = std::snprintf(line, sizeof line, "%s\t%s\n", what, name);
    if (n <= 0)
        return;
    const size_t size = static_cast<size_t>(n < static_cast<int>(sizeof line) ? n : sizeof line - 1);
    constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
    std::lock_guard<std::mutex> hold(g_TraceFile.lock);
    if (g_TraceFile.fd < 0 || std::strcmp(g_TraceFile.path, path) != 0)
    {
        if (g_TraceFile.fd >= 0)
            ::close(g_TraceFile.fd);
        g_TraceFile.fd = -1;
        g_TraceFile.path[0] = '\0';
        const size_t length = std::strlen(path);
        if (length >= sizeof g_TraceFile.path)
        {
            // Too long to keep: open for this line alone.
            const int fd = ::open(path, kFlags, 0644);
            if (fd >= 0)
            {
                ssize_t written = ::write(fd, line, size);
                (void)written;
                ::close(fd);
            }
            return;
        }
        g_TraceFile.fd = ::open(path, kFlags, 0644);
        if (g_TraceFile.fd < 0)
            return;
        std::memcpy(g_TraceFile.path, path, length + 1);
    }
    ssize_t written = ::write(g_TraceFile.fd, line, size);
    (void)written;
}

void CloseTrace()
{
    std::lock_guard<std::mutex> hold(g_TraceFile.lock);
    if (g_TraceFile.fd >= 0)
        ::close(g_TraceFile.fd);
    g_TraceFile.fd = -1;
    g_TraceFile.path[0] = '\0';
}

int32_t EnvInt(const char* name, int32_t fallback)
{
    const char* text = std::getenv(name);
    return text && *text ? static_cast<int32_t>(std::strtol(text, nullptr, 10)) : fallback;
}

bool IsGameCoreThread()
{
    char name[16] = "";
    pthread_getname_np(pthread_self(), name, sizeof name);
    return std::strcmp(name, "Game Core") == 0;
}

// The tables the connection shows, or -1 when the query fails.
int32_t CountTables(Database::IDatabaseConnection1* connection)
{
    Database::DatabaseQuery* query = connection->Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table'");
    if (!query)
        return -1;
    const int32_t count = query->Step() ? query->GetColumnInt(0) : -1;
    query->Release();
    return count;
}

// The database's own quick check answers "ok" on its first row.
bool QuickCheck(Database::IDatabaseConnection1* connection)
{
    Database::DatabaseQuery* query = connection->Prepare("PRAGMA quick_check");
    if (!query)
        return false;
    const char* text = query->Step() ? query->GetColumnText(0) : nullptr;
    const bool ok = text && std::strcmp(text, "ok") == 0;
    query->Release();
    return ok;
}

// After each message the player sends: what the host still holds of the sample's objects.
void TraceReferences()
{
    char line[32];
    std::snprintf(line, sizeof line, "refs %d", int(g_Stats.liveReferences.load()));
    Trace(line);
}

// "<prefix><file name>" of a tuner script path (ASCII names only; others show '?').
void TraceTunerScript(const char* prefix, const char16_t* path)
{
    std::string line = prefix;
    const char16_t* name = path;
    for (const char16_t* p = path; p && *p; ++p)
        if (*p == u'/')
            name = p + 1;
    for (const char16_t* p = name; p && *p && line.size() < 100; ++p)
        line.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    Trace(line.c_str());
}

void SleepMs(int32_t milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Marks the library's own load and unload in the trace.
struct ModuleLifetime
{
    ModuleLifetime() { Trace("static-init"); }
    ~ModuleLifetime()
    {
        Trace("static-dtor");
        CloseTrace();
    }
} g_Lifetime;

// A counted sub-interface: each reference handed out counts once in liveReferences.
template <typename Interface> class Counted : public Interface
{
public:
    void* Query(const InterfaceId&) override { return nullptr; }
    void Release() override
    {
        m_References.fetch_sub(1, std::memory_order_relaxed);
        g_Stats.liveReferences.fetch_sub(1, std::memory_order_relaxed);
    }
    Interface* HandOut()
    {
        m_References.fetch_add(1, std::memory_order_relaxed);
        g_Stats.liveReferences.fetch_add(1, std::memory_order_relaxed);
        return this;
    }

private:
    std::atomic<int32_t> m_References{0};
};

class Plot final : public Counted<IPlot>
{
public:
    int32_t GetOwner() override { return GetSampleMapSize().OwnerAt(x, y); }
    int32_t GetAppeal() override { return (7 * x + y) % 50; }
    int32_t GetImprovementType() override { return (x + y) % 5; }
    int32_t GetImprovementOwner() override { return GetOwner(); }
    // The map of SampleMap.h; its rivers flow 4 (their own side) with the crossing toward
    // direction 2.
    bool IsLake() override { return IsSampleLake(x, y); }
    bool IsCliff(int32_t edge) override { return IsSampleCliff(x, y, edge); }
    bool IsRiver(int32_t edge) override { return IsSampleRiver(x, y, edge); }
    int32_t GetRiverFlow(int32_t edge) override { return IsRiver(edge) ? 4 : 0; }
    bool IsRiverCrossing(int32_t direction) override { return direction == 2 && IsSampleRiver(x, y, 1); }
    int32_t GetFeaturePlots(uint16_t* plots, int32_t capacity) override
    {
        return SampleFeaturePlots(x, y, plots, capacity);
    }
    int32_t GetImprovementValue() override { return x % 2; }
    uint8_t GetImprovementByte() override { return static_cast<uint8_t>(y); }
    bool HasCity() override
    {
        for (int32_t p = 0; p < kPlayerCount; ++p)
            for (int32_t c = 0; c < kCitiesPerPlayer; ++c)
                if (g_Stats.cityX[p][c].load() == x && g_Stats.cityY[p][c].load() == y)
                    return true;
        return false;
    }
    int32_t GetFirstTypeIndex() override
    {
        g_Stats.plotTypeQueries.fetch_add(1);
        return y == 0 ? -1 : (y == 1 ? 1000 + x : x);
    }
    int32_t GetSecondTypeIndex() override
    {
        g_Stats.plotTypeQueries.fetch_add(1);
        return y <= 1 && x != 0 ? 3 : -1;
    }
    void GetOwnershipRecord(PlotOwnershipRecord* record, int32_t) override
    {
        if (!record)
            return;
        record->cityId = x % 2;
        record->districtId = y % 2;
        // A plot the game laid a route on holds a district only where a city centre stands.
        if (int32_t type = 0; SampleRoutes::Get().Find(x, y, type))
            record->districtId = CityCentres::Get().DistrictAt(x, y, record->districtId) ? record->districtId : -1;
        record->owner = static_cast<int8_t>(GetOwner());
        record->flag = 1;
    }
    void GetTerrainRecord(PlotTerrainRecord* record, int32_t) override
    {
        if (!record)
            return;
        record->featureType = static_cast<int16_t>(SampleFeatureAt(x, y));
        record->resourceType = static_cast<int16_t>(y % 4);
        record->routeType = 1;
        record->typeIndex = static_cast<uint8_t>(SampleTerrainAt(x, y));
        record->flags = 0x6;
        // A laid route has its own type and is neither pillaged nor a bridge (flag bits 1 and 2).
        if (int32_t type = 0; SampleRoutes::Get().Find(x, y, type))
        {
            record->routeType = type;
            record->flags = 0;
        }
    }
    // The plots interface hands out pointers to these.
    int32_t x = 0;
    int32_t y = 0;
};

class Unit final : public Counted<IUnit>
{
public:
    void PushToLua(lua_State* state) override
    {
        g_Stats.pushCalls.fetch_add(1);
        g_Stats.lastPushPosition.store(26);
        lua_pushinteger(state, id);
    }
    int32_t GetTypeIndex() override { return 20 + id; }
    int32_t GetSecondTypeIndex() override { return id == 1 ? 3 : -1; }
    int32_t GetUnitValue() override { return 10 * id + 5; }
    bool IsMilitary() override { return id != 0; }
    bool IsMarked() override { return id == 2; }
    int32_t GetOperationValue() override
    {
        Trace("q unit 20");
        return 77 + id;
    }
    void GetOperationParameters(Data::TypedVariantMap* parameters) override
    {
        if (!parameters)
            return;
        parameters->SetInt(0xCBCB6FB5u, 1);
        parameters->SetInt(0xF6DDB036u, 2);
        parameters->SetInt(0x72206D37u, 3);
    }
    void GetMovementRecord(UnitMovementRecord* record, int32_t) override
    {
        Trace("q unit 22");
        if (record)
            record->activity = 0xAC000000u + static_cast<uint32_t>(id);
    }
    ComponentRef GetComponentRef() override { return {static_cast<int16_t>(owner), kComponentUnit, id}; }
    PlotCoordinates GetPlotCoordinates() override
    {
        return {g_Stats.unitX[Owner()][Slot()].load(), g_Stats.unitY[Owner()][Slot()].load()};
    }
    bool IsExcludedFromCycle() override { return g_Stats.unitExcluded[Owner()][Slot()].load(); }
    bool IsReadyToAct() override { return g_Stats.unitReady[Owner()][Slot()].load(); }
    int32_t id = 0;
    int32_t owner = 0;

private:
    int32_t Owner() const { return owner >= 0 && owner < kPlayerCount ? owner : 0; }
    int32_t Slot() const { return id >= 0 && id < kUnitsPerPlayer ? id : 0; }
};

class ProductionQueue final : public Counted<ICityProductionQueue>
{
public:
    int32_t GetCurrentBuilding() override { return 7; }
    int32_t GetCurrentUnit() override { return -1; }
    int32_t GetCurrentDistrict() override { return -1; }
    int32_t GetCurrentProject() override { return -1; }
};

class City final : public Counted<ICity>
{
public:
    int32_t GetPopulation() override { return 3 + id; }
    int32_t GetYieldPerTurn(int32_t yield) override
    {
        return yield == 0 ? (2 + id) << 8 : yield == 1 ? (4 + id) << 8 : 0;
    }
    int32_t GetSpecialtyDistrictCount(bool, bool, bool) override { return 1; }
    ICityProductionQueue* GetProductionQueue() override { return id == 0 ? queue.HandOut() : nullptr; }
    ProductionQueue queue;
    void PushToLua(lua_State* state) override
    {
        g_Stats.pushCalls.fetch_add(1);
        g_Stats.lastPushPosition.store(16);
        lua_pushinteger(state, id);
    }
    int32_t GetId() override { return id; }
    int32_t GetOwner() override { return owner; }
    PlotCoordinates GetPlotCoordinates() override
    {
        const int32_t o = owner >= 0 && owner < kPlayerCount ? owner : 0;
        const int32_t c = id >= 0 && id < kCitiesPerPlayer ? id : 0;
        return {g_Stats.cityX[o][c].load(), g_Stats.cityY[o][c].load()};
    }
    int32_t id = 0;
    int32_t owner = 0;
};

class District final : public Counted<IDistrict>
{
public:
    int32_t GetDistrictType() override { return IsCentre() ? kCityCentreDistrictType : 30 + id; }
    const ComponentRef* GetCity(ComponentRef* scratch) override
    {
        if (scratch)
            *scratch = {static_cast<int16_t>(owner), kComponentCity, IsCentre() ? Centre().city : id};
        return scratch;
    }
    const int32_t* GetPlotXY(int32_t* scratch) override
    {
        const CityCentre centre = IsCentre() ? Centre() : CityCentre{id, 10 + id, 20 + owner};
        if (scratch)
        {
            scratch[0] = centre.x;
            scratch[1] = centre.y;
        }
        return scratch;
    }
    // The fixed districts, and the centres of founded cities.
    bool IsPresent() const
    {
        CityCentre centre{};
        return !IsCentre() || CityCentres::Get().Find(owner, id, centre);
    }
    int32_t GetDamage(int32_t kind) override { return 2 * kind; }
    void GetDataRecord(DistrictDataRecord* record, int32_t) override
    {
        if (record)
            record->value = static_cast<uint8_t>(0x40 + id);
    }
    void GetBuildingTypeIndex(BuildingTypeQuery* query) override
    {
        if (query)
            query->typeIndex = query->district.id == 0 ? 7 : 8;
    }
    int32_t owner = 0;
    void PushToLua(lua_State* state) override
    {
        g_Stats.pushCalls.fetch_add(1);
        g_Stats.lastPushPosition.store(24);
        lua_pushinteger(state, id);
    }
    int32_t id = 0;

private:
    // The slots after the fixed districts hold the centres of founded cities.
    bool IsCentre() const { return id >= kDistrictsPerPlayer; }
    CityCentre Centre() const
    {
        CityCentre centre{id - kDistrictsPerPlayer, -9999, -9999};
        CityCentres::Get().Find(owner, id, centre);
        return centre;
    }
};

template <typename Object, int32_t Count> class Collection final : public Counted<ICollection>
{
public:
    Collection()
    {
        for (int32_t i = 0; i < Count; ++i)
            objects[i].id = i;
    }
    IObject* Find(int32_t objectId) override
    {
        if (objectId < 0 || objectId >= Count || !IsPresent(objects[objectId]))
            return nullptr;
        return objects[objectId].HandOut();
    }
    // Walked in id order; a cursor is the object itself.
    int32_t GetCount() override { return Count; }
    const void* Begin() override { return &objects[0]; }
    const void* Next(const void* cursor) override { return static_cast<const Object*>(cursor) + 1; }
    const void* End() override { return &objects[Count]; }
    IObject* GetAt(const void* cursor) override
    {
        const auto* object = static_cast<const Object*>(cursor);
        if (object < &objects[0] || object >= &objects[Count] || !IsPresent(*object))
            return nullptr;
        return objects[object - &objects[0]].HandOut();
    }
    Object objects[Count];

private:
    // Objects that come and go answer whether they are there; the rest always are.
    static bool IsPresent(const Object& object)
    {
        if constexpr (requires { object.IsPresent(); })
            return object.IsPresent();
        return true;
    }
};

// Faith or treasury: position 3 is traced before position 2 when the host keeps the order.
class PlayerValues final : public Counted<IPlayerValues>
{
public:
    const int32_t* GetFirstValue(int32_t* scratch) override
    {
        Trace("q values 2");
        if (scratch)
            *scratch = first;
        return scratch;
    }
    const int32_t* GetSecondValue(int32_t* scratch) override
    {
        Trace("q values 3");
        if (scratch)
            *scratch = second;
        return scratch;
    }
    int32_t first = 0;
    int32_t second = 0;
};

// AUREVANT_SAMPLE_AT_WAR_WITH, when set, names the one player every other player is at war with.
class Diplomacy final : public Counted<IPlayerDiplomacy>
{
public:
    bool IsAtWarWith(int32_t other) override
    {
        const int32_t enemy = EnvInt("AUREVANT_SAMPLE_AT_WAR_WITH", -1);
        return enemy != -1 && other != id && (other == enemy || id == enemy);
    }
    int32_t GetEnvoyCount() override { return 2 + id; }
    int32_t GetEnvoysTowards(int32_t other) override { return other != id ? 1 : 0; }
    int32_t id = 0;
};

class Technologies final : public Counted<IPlayerTechnologies>
{
public:
    int32_t GetCount() override { return 4; }
    void FillKnown(uint8_t* known, int32_t count) override
    {
        for (int32_t i = 0; known && i < count; ++i)
            known[i] = i < 2 ? 1 : 0;
    }
    int32_t GetResearchCount() override { return 1; }
    int32_t GetResearch(int32_t index) override { return index == 0 ? 2 : -1; }
};

class Civics final : public Counted<IPlayerCivics>
{
public:
    int32_t GetCount() override { return 3; }
    void FillKnown(uint8_t* known, int32_t count) override
    {
        for (int32_t i = 0; known && i < count; ++i)
            known[i] = i == 0 ? 1 : 0;
    }
    int32_t GetProgressingCivic() override { return 1; }
};

class Religion final : public Counted<IPlayerReligion>
{
};

class Player final : public Counted<IPlayer>
{
public:
    // The player's era index: player n is in era n; AUREVANT_SAMPLE_ERA, when set, gives every
    // player that index.
    int32_t GetTypeIndex() override { return EnvInt("AUREVANT_SAMPLE_ERA", id); }
    bool IsTurnActive() override { return g_Stats.playerTurnActive.load(); }
    bool HasEndedTurn() override { return g_Stats.playerEndedTurn.load(); }
    bool IsPresent() override { return true; }
    bool IsActive() override { return true; }
    IPlayerValues* GetFaith() override { return faith.HandOut(); }
    IPlayerValues* GetTreasury() override { return id == 1 ? nullptr : treasury.HandOut(); }
    IPlayerDiplomacy* GetDiplomacy() override { return diplomacy.HandOut(); }
    int32_t GetId() override { return id; }
    bool IsHuman() override { return id == 0; }
    bool IsMajor() override { return true; }
    int32_t GetScore() override { return 100 + 10 * id; }
    int32_t GetYieldPerTurn(int32_t yield) override { return ((10 * yield + id) << 8) + 128; }
    int32_t GetGoldBalance() override { return (50 * id + 25) << 8; }
    int32_t GetFaithBalance() override { return ((5 * id + 2) << 8) + 64; }
    IPlayerTechnologies* GetTechnologies() override { return technologies.HandOut(); }
    IPlayerCivics* GetCivics() override { return civics.HandOut(); }
    IPlayerReligion* GetReligion() override { return religion.HandOut(); }
    Technologies technologies;
    Civics civics;
    Religion religion;
    void SetId(int32_t playerId)
    {
        id = playerId;
        diplomacy.id = playerId;
        for (District& district : districts.objects)
            district.owner = playerId;
        for (Unit& unit : units.objects)
            unit.owner = playerId;
        for (City& city : cities.objects)
            city.owner = playerId;
        faith.first = 100 * id + 1;
        faith.second = 100 * id + 2;
        treasury.first = 100 * id + 11;
        treasury.second = 100 * id + 12;
    }
    int32_t id = 0;
    PlayerValues faith;
    PlayerValues treasury;
    Diplomacy diplomacy;
    ICollection* GetUnits() override { return units.HandOut(); }
    ICollection* GetCities() override { return cities.HandOut(); }
    ICollection* GetDistricts() override { return districts.HandOut(); }

    Collection<Unit, kUnitsPerPlayer> units;
    Collection<City, kCitiesPerPlayer> cities;
    Collection<District, kDistrictsPerPlayer + kCitiesPerPlayer> districts;
};

// The turn state answers what tests set in the stats.
class TurnState final : public Counted<ITurnState>
{
public:
    int32_t GetCurrentTurn() override { return g_Stats.currentTurn.load(); }
    double GetElapsedPhaseTime(int32_t playerId) override
    {
        char line[48];
        std::snprintf(line, sizeof line, "turn 10 %d", int(playerId));
        Trace(line);
        return g_Stats.elapsedPhaseTime.load();
    }
    uint32_t GetDynamicTurnTime(int32_t playerId) override
    {
        char line[48];
        std::snprintf(line, sizeof line, "turn 11 %d", int(playerId));
        Trace(line);
        return g_Stats.dynamicTurnTime.load();
    }
    int32_t GetTurnPlayer() override { return g_Stats.turnPlayer.load(); }
};

class Players final : public Counted<IPlayers>
{
public:
    Players()
    {
        for (int32_t i = 0; i < kPlayerCount; ++i)
            players[i].SetId(i);
    }
    void Prepare(bool prepared) override { m_bPrepared = prepared; }
    void RefreshCaches(bool, bool) override { g_Stats.refreshCacheCalls.fetch_add(1); }
    IPlayer* GetPlayer(int32_t playerId) override
    {
        return playerId >= 0 && playerId < kPlayerCount ? players[playerId].HandOut() : nullptr;
    }
    uint32_t GetCacheVersion() override { return 1; }
    bool HasPlayer(int32_t playerId) override { return playerId >= 0 && playerId < kPlayerCount; }

    Player players[kPlayerCount];

private:
    bool m_bPrepared = false;
};

class Map final : public Counted<IMap>
{
public:
    Map() { Resize({kDefaultMapWidth, kDefaultMapHeight}); }
    // The host hands the configuration over before it asks about plots; the plots stay where
    // they are while the size does not change.
    void Resize(SampleMapSize size)
    {
        if (size == m_Size && !plots.empty())
            return;
        m_Size = size;
        plots = std::vector<Plot>(static_cast<size_t>(size.PlotCount()));
        for (int32_t i = 0; i < size.PlotCount(); ++i)
        {
            plots[i].x = i % size.width;
            plots[i].y = i / size.width;
        }
    }
    SampleMapSize Size() const { return m_Size; }
    IObject* GetPlotByIndex(int32_t index) override
    {
        return index >= 0 && index < m_Size.PlotCount() ? plots[index].HandOut() : nullptr;
    }
    IObject* GetPlot(int32_t x, int32_t y) override
    {
        if (y < 0 || y >= m_Size.height)
            return nullptr;
        x = ((x % m_Size.width) + m_Size.width) % m_Size.width; // wraps in X
        return plots[y * m_Size.width + x].HandOut();
    }
    IObject* GetAdjacentPlot(int32_t x, int32_t y, int32_t direction) override
    {
        // Odd rows are shifted right by half a plot.
        static constexpr int32_t kEven[6][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
        static constexpr int32_t kOdd[6][2] = {{1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, 0}, {0, 1}};
        if (direction < 0 || direction > 5)
            return nullptr;
        const int32_t(*step)[2] = (y & 1) ? kOdd : kEven;
        return GetPlot(x + step[direction][0], y + step[direction][1]);
    }
    int32_t GetPlotKey(int32_t x, int32_t y) override
    {
        return x >= 0 && x < m_Size.width && y >= 0 && y < m_Size.height ? y * m_Size.width + x : -1;
    }
    // Steps on the grid, without the wrap: the larger of the two differences.
    int32_t GetPlotDistance(PlotCoordinates from, PlotCoordinates to) override
    {
        const int64_t dx = std::llabs(int64_t(to.x) - from.x);
        const int64_t dy = std::llabs(int64_t(to.y) - from.y);
        return static_cast<int32_t>(std::min<int64_t>(std::max(dx, dy), INT32_MAX));
    }
    int32_t QueryComponentAt(ComponentRef component, int32_t, int32_t) override
    {
        if (component.type != kComponentUnit || component.playerId < 0 || component.playerId >= kPlayerCount ||
            component.id < 0 || component.id >= kUnitsPerPlayer)
            return -1;
        return g_Stats.unitMapAnswer[component.playerId][component.id].load();
    }
    IOpaque* GetPathInterface() override { return path.HandOut(); }
    IOpaque* GetAuxiliaryInterface() override { return auxiliary.HandOut(); }
    void GetMapRecord(MapRecord* record) override
    {
        if (!record)
            return;
        std::memset(record, 0, sizeof *record);
        record->width = m_Size.width;
        record->height = m_Size.height;
        record->plotCount = m_Size.PlotCount();
        record->wrapX = 1;
        record->wrapY = 0;
    }

    std::vector<Plot> plots;
    Counted<IOpaque> path;
    Counted<IOpaque> auxiliary;

private:
    SampleMapSize m_Size{};
};

class Plots final : public Counted<IPlots>
{
public:
    explicit Plots(Map& map) : m_rMap(map) {}
    IPlot* GetPlot(int32_t x, int32_t y) override { return static_cast<IPlot*>(m_rMap.GetPlot(x, y)); }
    const int32_t* GetPlotXY(int32_t index) override
    {
        return index >= 0 && index < m_rMap.Size().PlotCount() ? &m_rMap.plots[index].x : nullptr;
    }
    const int32_t* GetNeighbourXY(const int32_t* xy, int32_t direction) override
    {
        if (!xy)
            return nullptr;
        IObject* plot = m_rMap.GetAdjacentPlot(xy[0], xy[1], direction);
        if (!plot)
            return nullptr;
        const int32_t* at = &static_cast<Plot*>(plot)->x;
        plot->Release();
        return at;
    }

private:
    Map& m_rMap;
};

class UnitCommands final : public Counted<IUnitCommands>
{
public:
    bool CanStartCommand(ComponentRef* unit, uint32_t command, Data::TypedVariantMap*, uint8_t,
                         Data::TypedVariantMap* result) override
    {
        Trace("q commands 2");
        if (!unit || command != 0xB4EDD43Fu || !result || unit->id < 0 || unit->id > 1)
            return false;
        if (unit->id == 0)
        {
            const int32_t list[2] = {5, 9};
            result->SetData(0x315247E7u, Data::dvt_Int32, list, sizeof list[0], 2, Data::VF_Owned);
        }
        else
        {
            const int64_t list[1] = {5};
            result->SetData(0x315247E7u, Data::dvt_Int32, list, sizeof list[0], 1, Data::VF_Owned);
        }
        return true;
    }
};

class NationalParks final : public Counted<INationalParks>
{
public:
    bool FindParkAt(const int32_t* xy, NationalParkQuery* query) override
    {
        if (!xy || !query || xy[0] == 77)
            return false;
        Fill(query, xy[0] == 40 ? 40 : 3);
        query->park = {0, 70, 5};
        return true;
    }
    bool FindParkPlots(const ComponentRef* park, NationalParkQuery* query) override
    {
        if (!park || !query || park->id != 5)
            return false;
        Fill(query, 2);
        return true;
    }
    // AUREVANT_SAMPLE_PARK_PLOTS=n: one park of player 1 along the first row, n plots long.
    int32_t GetParkCount() override { return EnvInt("AUREVANT_SAMPLE_PARK_PLOTS", 0) > 0 ? 1 : 0; }
    bool GetPark(int32_t index, NationalParkQuery* query) override
    {
        const int32_t plots = std::min(EnvInt("AUREVANT_SAMPLE_PARK_PLOTS", 0), GetSampleMapSize().width);
        if (index != 0 || plots <= 0 || !query)
            return false;
        query->plots = static_cast<int32_t*>(Platform::Allocate(static_cast<size_t>(plots) * sizeof(int32_t)));
        if (!query->plots)
            return false;
        for (int32_t i = 0; i < plots; ++i)
            query->plots[i] = i;
        query->count = query->capacity = static_cast<uint32_t>(plots);
        query->park = {1, 70, 9};
        return true;
    }

private:
    // The list comes from the executable's allocator: the host frees it.
    static void Fill(NationalParkQuery* query, uint32_t count)
    {
        query->plots = static_cast<int32_t*>(Platform::Allocate(count * sizeof(int32_t)));
        if (!query->plots)
            return;
        for (uint32_t i = 0; i < count; ++i)
            query->plots[i] = static_cast<int32_t>(i) * (GetSampleMapSize().width + 1);
        query->count = count;
        query->capacity = count;
    }
};

class RouteValues final : public Counted<IRouteValues>
{
public:
    uint8_t GetRouteByte(int32_t x, int32_t y) override { return static_cast<uint8_t>(x + y); }
    // A laid route names no connections: it joins every neighbouring route.
    uint64_t GetRouteValue(int32_t x, int32_t y) override
    {
        int32_t type = 0;
        return SampleRoutes::Get().Find(x, y, type) ? 0u : 0x1122334400000000ull + static_cast<uint32_t>(x);
    }
};

class Visibility final : public Counted<IVisibility>
{
public:
    bool IsRevealed(int32_t playerId, int32_t plotIndex) override { return m_Seen.IsRevealed(playerId, plotIndex); }
    bool IsVisible(int32_t playerId, int32_t plotIndex) override { return m_Seen.IsVisible(playerId, plotIndex); }
    void ChangeVisibility(int32_t playerId, int32_t plotIndex, int32_t delta) override
    {
        const int32_t slot = g_Stats.visibilityCallCount.fetch_add(1);
        if (slot < kMaxVisibilityCalls)
            g_Stats.visibilityCalls[slot] = {playerId, plotIndex, delta};
        m_Seen.Change(playerId, plotIndex, delta);
    }
    SampleVisibility& Seen() { return m_Seen; }

private:
    SampleVisibility m_Seen;
};

struct PlayerRecord
{
    int32_t playerId;
    int32_t team;
};

class PlayerRecords final : public Counted<IPlayerRecordTable>
{
public:
    PlayerRecords()
    {
        for (int32_t i = 0; i < kPlayerCount; ++i)
            records[i] = {i, i};
    }
    const void* GetRecord(int32_t playerId) override
    {
        return playerId >= 0 && playerId < kPlayerCount ? &records[playerId] : nullptr;
    }
    PlayerRecord records[kPlayerCount];
};

class ScriptBridge final : public Counted<IScriptBridge>
{
public:
    explicit ScriptBridge(Players& players) : m_rPlayers(players) {}
    // One function of the sample rules, so hosts can see the registration reach scripts.
    void InstallLuaFunctions(lua_State* state, int32_t tableIndex) override
    {
        if (!state)
            return;
        if (tableIndex < 0 && tableIndex > LUA_REGISTRYINDEX)
            tableIndex = lua_gettop(state) + tableIndex + 1;
        if (!lua_istable(state, tableIndex))
            return;
        lua_pushcfunction(state, &SampleRulesVersion);
        lua_setfield(state, tableIndex, "SampleRulesVersion");
        lua_pushcfunction(state, &SampleUnit);
        lua_setfield(state, tableIndex, "SampleUnit");
        lua_pushcfunction(state, &SamplePlot);
        lua_setfield(state, tableIndex, "SamplePlot");
    }
    // The unit's 64-bit id: its component reference (player, type, id) packed high to low.
    static uint64_t UnitObjectId(int32_t owner, int32_t unit)
    {
        return (static_cast<uint64_t>(static_cast<uint16_t>(owner)) << 48) |
               (static_cast<uint64_t>(static_cast<uint16_t>(kComponentUnit)) << 32) | static_cast<uint32_t>(unit);
    }
    // SampleUnit(owner, id): the unit table {owner, id} (what position 6 reads back), marked as
    // a unit; nothing for a unit outside the sample.
    static int SampleUnit(lua_State* state)
    {
        const double owner = lua_isnumber(state, 1) ? lua_tonumber(state, 1) : -1;
        const double unit = lua_isnumber(state, 2) ? lua_tonumber(state, 2) : -1;
        if (!(owner >= 0 && owner < kPlayerCount && unit >= 0 && unit < kUnitsPerPlayer))
            return 0;
        const int32_t o = static_cast<int32_t>(owner);
        const int32_t u = static_cast<int32_t>(unit);
        lua_createtable(state, 0, 2);
        lua_pushinteger(state, o);
        lua_setfield(state, -2, "owner");
        lua_pushinteger(state, u);
        lua_setfield(state, -2, "id");
        if (&MarkDataObject != nullptr)
            MarkDataObject(state, -1, DataObjectKind::Unit, UnitObjectId(o, u));
        return 1;
    }
    // SamplePlot(index): the plot table {index, x, y}, marked as a plot keyed by its index;
    // nothing off the map.
    static int SamplePlot(lua_State* state)
    {
        const double index = lua_isnumber(state, 1) ? lua_tonumber(state, 1) : -1;
        const SampleMapSize size = GetSampleMapSize();
        if (!(index >= 0 && index < size.PlotCount()))
            return 0;
        const int32_t i = static_cast<int32_t>(index);
        lua_createtable(state, 0, 3);
        lua_pushinteger(state, i);
        lua_setfield(state, -2, "index");
        lua_pushinteger(state, i % size.width);
        lua_setfield(state, -2, "x");
        lua_pushinteger(state, i / size.width);
        lua_setfield(state, -2, "y");
        if (&MarkDataObject != nullptr)
            MarkDataObject(state, -1, DataObjectKind::Plot, static_cast<uint64_t>(i));
        return 1;
    }
    static int SampleRulesVersion(lua_State* state)
    {
        lua_pushinteger(state, kSampleRulesVersion);
        return 1;
    }
    static constexpr int kSampleRulesVersion = 1;
    // Kind 0 names a unit of player 0 by its id; the other kinds are not in the sample.
    IObject* GetLuaObject0(lua_State* state, int32_t index) override
    {
        if (!state || !lua_isnumber(state, index))
            return nullptr;
        return m_rPlayers.players[0].units.Find(static_cast<int32_t>(lua_tointeger(state, index)));
    }
    IObject* GetLuaObject1(lua_State*, int32_t) override { return nullptr; }
    // Kind 2 (position 6) names a unit by a table {owner = player, id = unit id}.
    IObject* GetLuaObject2(lua_State* state, int32_t index) override
    {
        if (!state || !lua_istable(state, index))
            return nullptr;
        lua_getfield(state, index, "owner");
        lua_getfield(state, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index, "id");
        const bool numbers = lua_isnumber(state, -1) && lua_isnumber(state, -2);
        const double owner = numbers ? lua_tonumber(state, -2) : -1;
        const double unit = numbers ? lua_tonumber(state, -1) : -1;
        lua_pop(state, 2);
        if (!(owner >= 0 && owner < kPlayerCount && unit >= 0 && unit < kUnitsPerPlayer))
            return nullptr;
        return m_rPlayers.players[static_cast<int32_t>(owner)].units.Find(static_cast<int32_t>(unit));
    }
    // Kinds 3 and 4 (positions 7 and 8) name a city by {owner = player, city = id} and a
    // district by {owner = player, district = id}.
    IObject* GetLuaObject3(lua_State* state, int32_t index) override
    {
        return FindComponent(state, index, "city", kComponentCity, kCitiesPerPlayer);
    }
    IObject* GetLuaObject4(lua_State* state, int32_t index) override
    {
        return FindComponent(state, index, "district", kComponentDistrict, kCitiesPerPlayer);
    }

private:
    class Component final : public Counted<IScriptComponent>
    {
    public:
        ComponentRef GetComponentRef() override { return ref; }
        ComponentRef ref{};
    };

    IObject* FindComponent(lua_State* state, int32_t index, const char* field, int16_t type, int32_t count)
    {
        if (!state || !lua_istable(state, index))
            return nullptr;
        const int table = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
        lua_getfield(state, table, "owner");
        lua_getfield(state, table, field);
        const bool numbers = lua_isnumber(state, -1) && lua_isnumber(state, -2);
        const double owner = numbers ? lua_tonumber(state, -2) : -1;
        const double id = numbers ? lua_tonumber(state, -1) : -1;
        lua_pop(state, 2);
        if (!(owner >= 0 && owner < kPlayerCount && id >= 0 && id < count))
            return nullptr;
        Component& component =
            m_Components[type == kComponentCity ? 0 : 1][static_cast<int32_t>(owner)][static_cast<int32_t>(id)];
        component.ref = {static_cast<int16_t>(owner), type, static_cast<int32_t>(id)};
        return component.HandOut();
    }

    Component m_Components[2][kPlayerCount][kCitiesPerPlayer];
    Players& m_rPlayers;
};

// One per player; all answers come from the test knobs.
class UpdateEntry final : public Counted<IUpdateEntry>
{
public:
    void SetPlayer(int32_t player) { m_iPlayer = player; }
    int32_t GetPlayerId() override { return m_iPlayer; }
    bool IsSelected() override { return true; }
    bool IsActive() override { return true; }
    bool IsDeciding() override { return g_Stats.entryDeciding.load(); }
    bool IsHotseatTurn() override { return g_Stats.entryHotseatTurn.load(); }

private:
    int32_t m_iPlayer = -1;
};

class UpdateObject final : public Counted<IUpdateObject>
{
public:
    UpdateObject()
    {
        for (int32_t i = 0; i < kPlayerCount; ++i)
            m_Entries[i].SetPlayer(i);
    }
    bool HasWork() override { return g_Stats.hasWork.load(); }
    IUpdateEntry* GetEntry(int32_t index) override
    {
        if (index < 0 || index >= kPlayerCount)
            return nullptr;
        return static_cast<IUpdateEntry*>(m_Entries[index].HandOut());
    }

private:
    UpdateEntry m_Entries[kPlayerCount];
};

// Every conversion adds 0x100, so tests see that the value went through the library.
// Four entries, the third without a name.
class ColorList final : public Counted<IColorList>
{
public:
    int32_t GetCount() override { return 4; }
    const char* GetName(int32_t index) override
    {
        static constexpr const char* kNames[] = {"PLAIN", "GREY", nullptr, "MISSING"};
        return index >= 0 && index < 4 ? kNames[index] : nullptr;
    }
};

// Names by kind; the last era has none (the host then keeps its index).
struct SampleTypeList
{
    const char* const* names;
    int32_t count;
};

SampleTypeList SampleTypes(int32_t kind)
{
    static constexpr const char* kEras[] = {"ERA_ANCIENT",    "ERA_CLASSICAL", "ERA_MEDIEVAL", "ERA_RENAISSANCE",
                                            "ERA_INDUSTRIAL", "ERA_MODERN",    nullptr};
    static constexpr const char* kFeatures[] = {"FEATURE_FOREST", "FEATURE_JUNGLE", "FEATURE_MARSH",
                                                "FEATURE_AUREVANT_SPIRE", "FEATURE_AUREVANT_MERE"};
    static constexpr const char* kImprovements[] = {"IMPROVEMENT_FARM", "IMPROVEMENT_MINE", "IMPROVEMENT_PASTURE",
                                                    "IMPROVEMENT_CAMP", "IMPROVEMENT_QUARRY"};
    static constexpr const char* kResources[] = {"RESOURCE_IRON", "RESOURCE_HORSES", "RESOURCE_WHEAT", "RESOURCE_FISH"};
    static constexpr const char* kDistricts[] = {"DISTRICT_CITY_CENTER", "DISTRICT_CAMPUS"};
    static constexpr const char* kBuildings[] = {"BUILDING_MONUMENT", "BUILDING_LIBRARY", "BUILDING_WALLS",
                                                 "BUILDING_AUREVANT_BEACON"};
    static constexpr const char* kRoutes[] = {"ROUTE_ANCIENT_ROAD", "ROUTE_RAILROAD"};
    static constexpr const char* kPeople[] = {"AUREVANT_FIRST", "AUREVANT_SECOND"};
    static constexpr const char* kGoodyHuts[] = {"GOODYHUT_GOLD", "GOODYHUT_SCOUTS"};
    static constexpr const char* kLeaders[] = {"LEADER_FIRST", "LEADER_SECOND"};
    static constexpr const char* kUnits[] = {"UNIT_SETTLER", "UNIT_WARRIOR", "UNIT_SCOUT"};
    static constexpr const char* kWeapons[] = {"WMD_NUCLEAR_DEVICE", "WMD_THERMONUCLEAR_DEVICE"};
    switch (kind)
    {
    case kGameplayResources:
        return {kResources, 4};
    case kGameplayDistricts:
        return {kDistricts, 2};
    case kGameplayBuildings:
        return {kBuildings, 4};
    case kGameplayRoutes:
        return {kRoutes, 2};
    case kGameplayPeople:
        return {kPeople, 2};
    case kGameplayEras:
        return {kEras, 7};
    case kGameplayTerrains:
        return {SampleTerrainNames(), SampleTerrainCount()};
    case kGameplayFeatures:
        return {kFeatures, 5};
    case kGameplayImprovements:
        return {kImprovements, 5};
    case kGameplayGoodyHuts:
        return {kGoodyHuts, 2};
    case kGameplayLeaders:
        return {kLeaders, 2};
    case kGameplayUnits:
        return {kUnits, 3};
    case kGameplayWeapons:
        return {kWeapons, 2};
    default:
        return {nullptr, 0};
    }
}

class GameplayTypes final : public Counted<GameplayTypeCatalog>
{
public:
    int32_t GetTypeCount(int32_t kind) override { return SampleTypes(kind).count; }
    uint32_t GetTypeHash(int32_t kind, int32_t index) override
    {
        const char* name = GetTypeName(kind, index);
        return name ? MakeHash(name) : (InRange(kind, index) ? static_cast<uint32_t>(index) + 1 : 0u);
    }
    const char* GetTypeName(int32_t kind, int32_t index) override
    {
        return InRange(kind, index) ? SampleTypes(kind).names[index] : nullptr;
    }

private:
    static bool InRange(int32_t kind, int32_t index) { return index >= 0 && index < SampleTypes(kind).count; }
};

// The eras in catalogue order, unless AUREVANT_SAMPLE_ERA_ORDER=reverse.
class Eras final : public Counted<IEras>
{
public:
    void FillEraOrder(int32_t* indices, int32_t count) override
    {
        const bool reverse = std::getenv("AUREVANT_SAMPLE_ERA_ORDER") &&
                             std::strcmp(std::getenv("AUREVANT_SAMPLE_ERA_ORDER"), "reverse") == 0;
        for (int32_t i = 0; indices && i < count; ++i)
            indices[i] = reverse ? count - 1 - i : i;
    }
};

class TypeNames final : public Counted<ITypeNames>
{
public:
    static constexpr uint32_t kOffset = 0x100;
    uint32_t ConvertTurnTimerType(uint32_t value) override { return value + kOffset; }
    uint32_t ConvertDifficultyType(uint32_t value) override { return value + kOffset; }
    uint32_t ConvertGameSpeedType(uint32_t value) override { return value + kOffset; }
    // An era's index is its type hash, as the catalogue gives it; other values keep the offset.
    uint32_t ConvertEraType(uint32_t value) override
    {
        const char* era =
            value < uint32_t(SampleTypes(kGameplayEras).count) ? SampleTypes(kGameplayEras).names[value] : nullptr;
        return era ? MakeHash(era) : value + kOffset;
    }
    uint32_t GetBuildingTypeHash(int32_t index) override
    {
        return index == 7 ? 0x62F1B509u : static_cast<uint32_t>(index) + kOffset;
    }
    const char* GetSecondTypeName(int32_t index) override { return index == 3 ? "UNIT_RIDER_ELITE" : nullptr; }
    // Asked with a player's type index, which is its era's here.
    const char* GetPlayerTypeName(int32_t index) override
    {
        static constexpr const char* kNames[] = {"PLAYER_NORTH", "PLAYER_SOUTH"};
        return index >= 0 && index < 2 ? kNames[index] : nullptr;
    }
    const char* GetUnitTypeName(int32_t index) override
    {
        static constexpr const char* kNames[] = {"UNIT_WALKER", "UNIT_RIDER", "UNIT_BOATMAN"};
        return index >= 20 && index < 23 ? kNames[index - 20] : nullptr;
    }
    // Index n is "TYPE_n" with the key "LOC_TYPE_n_NAME"; indexes from 1000 on are unknown.
    bool GetTypeName(uint32_t index, char* out, uint32_t capacity) override
    {
        return index < 1000 && Format(out, capacity, "TYPE_%u", index);
    }
    bool GetTypeTextKey(uint32_t index, char* out, uint32_t capacity) override
    {
        return index < 1000 && Format(out, capacity, "LOC_TYPE_%u_NAME", index);
    }

private:
    static bool Format(char* out, uint32_t capacity, const char* format, uint32_t index)
    {
        const int n = out ? std::snprintf(out, capacity, format, index) : -1;
        return n > 0 && static_cast<uint32_t>(n) < capacity;
    }
};

// The library's saved state: AUREVANT_SAMPLE_STATE_BYTES bytes, the first
// AUREVANT_SAMPLE_STATE_RANDOM of them pseudo-random (a fixed xorshift), the rest lines of text,
// so tests see both what compresses badly and what compresses well.
uint8_t StateByte(uint64_t index, uint64_t randomBytes, uint64_t& random)
{
    if (index < randomBytes)
    {
        random ^= random << 13;
        random ^= random >> 7;
        random ^= random << 17;
        return static_cast<uint8_t>(random >> 24);
    }
    static constexpr char kLine[] = "the river turns west past the old mill and the stone bridge\n";
    return static_cast<uint8_t>(kLine[(index - randomBytes) % (sizeof kLine - 1)]);
}

constexpr uint64_t kStateSeed = 0x9E3779B97F4A7C15ull;
// The host's turn-complete message (context 55): ends the player's turn in a running game.
constexpr uint32_t kTurnCompleteMessage = 0x2CC9A6B5u;
constexpr uint64_t kStateBlock = 65536;

// Drives the program's script system the way the library's own update thread does.
class Scripts final : public SampleScripts
{
public:
    IGameCoreScriptSystem* ScriptSystem() override { return m_pScripts; }
    void Connect(IHostServices* host)
    {
        // A context made by another host's script system is that system's to drop.
        m_pScripts = host ? host->GetScriptSystem() : nullptr;
        m_pGameplay = nullptr;
    }

    void RunFromOwnThread(const char* gameEvent, const char* luaEvent, ScriptProbeResult* result) override
    {
        if (!m_pScripts || !result)
            return;
        std::thread worker([&] { Run(gameEvent, luaEvent, *result); });
        worker.join();
    }

    // A started game runs the gameplay scripts that mods registered, in one gameplay context
    // of its own; a script that fails is reported by the host and the rest still run.
    void RunGameplayScripts();
    // The game is over: its gameplay context goes.
    void DropGameplayScripts()
    {
        if (!m_pScripts || !m_pGameplay)
            return;
        m_pScripts->Lock();
        m_pScripts->DestroyContext(m_pGameplay);
        m_pGameplay = nullptr;
        m_pScripts->Unlock();
    }

private:
    struct Probe final : ScriptArgumentObject
    {
        explicit Probe(ScriptProbeResult& result) : m_rResult(result) {}
        ~Probe() override { ++m_rResult.objectsDestroyed; }
        ScriptProbeResult& m_rResult;
    };

    void Run(const char* gameEvent, const char* luaEvent, ScriptProbeResult& result)
    {
        pthread_setname_np(pthread_self(), "Game Core");
        IGameCoreScriptSystem* scripts = m_pScripts;
        scripts->Lock();
        result.locked = true;
        ITypedDataVariantParameters* list = scripts->CreateEmptyArgumentList();
        if (list)
        {
            list->PushInt(7);
            list->PushFloat(2.5f);
            list->PushString("probe!", 5);
            list->PushBool(true);
            list->PushObject(new Probe(result));
            result.count = list->GetCount();
            for (uint32_t i = 0; i < 5; ++i)
                result.kinds[i] = list->GetValueKind(i);
            bool answer = false;
            result.gameEventRan = scripts->CallGameEvent(gameEvent, list, &answer);
            result.luaEventReturned = scripts->CallLuaEvent(0, luaEvent, list);
            scripts->DestroyArgumentList(list);
        }
        scripts->CollectGarbage(nullptr);
        scripts->Log("Sample script probe %u", result.count);
        scripts->Unlock();
    }

    IGameCoreScriptSystem* m_pScripts = nullptr;
    lua_State* m_pGameplay = nullptr;
};

class Context;

// The UTF-8 form of a wide path; empty when it is not valid UTF-16.
std::string NarrowPath(const char16_t* path)
{
    std::string out;
    for (size_t i = 0; path && path[i]; ++i)
    {
        uint32_t c = path[i];
        if (c >= 0xD800 && c <= 0xDBFF && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (path[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            return std::string();
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
            out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        else
            out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                    static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

void Scripts::RunGameplayScripts()
{
    DropGameplayScripts();
    if (!m_pScripts)
        return;
    // The paths come from the host's modding data under its own lock, which the host also takes
    // before the script lock: they are read first, never while the script lock is held.
    std::vector<std::u16string> paths;
    for (uint32_t i = 0, count = m_pScripts->GetGameplayScriptCount(); i < count; ++i)
    {
        const char16_t* path = m_pScripts->GetGameplayScriptPath(i);
        if (!path)
            break;
        paths.emplace_back(path);
    }
    if (paths.empty())
        return;
    m_pScripts->Lock();
    m_pGameplay = m_pScripts->CreateContext("GameplayScripts");
    for (size_t i = 0; m_pGameplay && i < paths.size(); ++i)
    {
        const bool ran = m_pScripts->LoadFile(m_pGameplay, paths[i].c_str());
        m_pScripts->Log(ran ? "Gameplay script ran: %s" : "Gameplay script failed: %s",
                        NarrowPath(paths[i].c_str()).c_str());
    }
    m_pScripts->Unlock();
}

// The sample's map: the three tables the host reads or writes, and its own SampleMap table,
// which is how it recognises a map of its own.
constexpr const char* kSampleMapSchema = "CREATE TABLE MetaData (Name TEXT NOT NULL, Value);"
                                         "CREATE TABLE ModProperties (Name TEXT NOT NULL, Value);"
                                         "CREATE TABLE GameConfig (ID TEXT NOT NULL, Value TEXT);"
                                         "CREATE TABLE SampleMap (Width INTEGER NOT NULL, Height INTEGER NOT NULL);"
                                         "INSERT INTO ModProperties (Name, Value) VALUES ('DBVersion', 3);";

class MapDatabase final : public Counted<IMapDatabase>
{
public:
    Database::IDatabaseConnection1* WriteMapDatabase(const char16_t* path) override
    {
        g_Stats.mapWrites.fetch_add(1);
        Trace("map 5");
        const std::string name = NarrowPath(path);
        if (name.empty())
            return nullptr;
        Database::IDatabaseConnection1* connection =
            Database::CreateConnection(name.c_str(), Database::kReadWrite | Database::kCreate, nullptr);
        const SampleMapSize size = GetSampleMapSize();
        char sizeRow[96];
        std::snprintf(sizeRow, sizeof sizeRow, "INSERT INTO SampleMap (Width, Height) VALUES (%d, %d);",
                      int(size.width), int(size.height));
        if (connection && (!connection->ExecuteScript(kSampleMapSchema) || !connection->ExecuteScript(sizeRow)))
        {
            connection->Release();
            return nullptr;
        }
        return connection;
    }
    bool LoadMapDatabase(const char16_t* path) override
    {
        g_Stats.mapLoadCalls.fetch_add(1);
        const std::string name = NarrowPath(path);
        Database::IDatabaseConnection1* connection =
            name.empty() ? nullptr : Database::CreateConnection(name.c_str(), Database::kReadOnly, nullptr);
        bool known = false;
        if (connection)
        {
            if (Database::DatabaseQuery* query = connection->Prepare("SELECT Width, Height FROM SampleMap"))
            {
                const SampleMapSize size = GetSampleMapSize();
                known = query->Step() && query->GetColumnInt(0) == size.width && query->GetColumnInt(1) == size.height;
                query->Release();
            }
            connection->Release();
        }
        known = known && !g_Stats.refuseMaps.load();
        if (known)
            g_Stats.mapsRecognised.fetch_add(1);
        Trace(known ? "map 6 yes" : "map 6 no");
        return known;
    }
    void OnMapLoaded() override
    {
        Trace("map 7");
        g_Stats.mapLoadedCalls.fetch_add(1);
    }
    void OnMetaDataWritten() override
    {
        Trace("map 8");
        g_Stats.mapMetaDataCalls.fetch_add(1);
    }
    void OnMapDatabaseDone() override
    {
        Trace("map 9");
        g_Stats.mapDoneCalls.fetch_add(1);
    }
};

class GameStatistics final : public Counted<IGameStatistics>
{
public:
    int32_t GetStatisticId(int32_t statistic) override
    {
        return statistic >= 0 && statistic < kGameStatisticCount ? 100 + statistic : -1;
    }
    int32_t GetValue(int32_t statisticId, int32_t playerId, int32_t turn) override
    {
        return (statisticId - 100 + playerId + turn) << 8;
    }
};

class MapPlots final : public Counted<IMapPlots>
{
public:
    int32_t GetPlotCount() override { return GetSampleMapSize().PlotCount(); }
    int32_t GetPlotOwner(int32_t index) override
    {
        const SampleMapSize size = GetSampleMapSize();
        if (index < 0 || index >= size.PlotCount())
            return -1;
        return size.OwnerAt(index % size.width, index / size.width);
    }
    bool HasImprovement(int32_t index) override
    {
        const SampleMapSize size = GetSampleMapSize();
        return index >= 0 && index < size.PlotCount() && (index % size.width + index / size.width) % 5 == 0;
    }
};

class GameObject final : public Counted<IGameObject>
{
public:
    explicit GameObject(Context& context) : m_rContext(context) {}
    void UpdateStep() override;
    int32_t GetPresentedPlayerId() override { return EnvInt("AUREVANT_SAMPLE_PRESENTED", 0); }
    IRouteValues* GetRouteValues() override { return static_cast<IRouteValues*>(m_Routes.HandOut()); }
    INationalParks* GetNationalParks() override { return static_cast<INationalParks*>(m_Parks.HandOut()); }
    IGameStatistics* GetGameStatistics() override { return m_Statistics.HandOut(); }
    IMapPlots* GetMapPlots() override { return m_MapPlots.HandOut(); }
    int32_t GetTurn() override;
    bool IsTurnEnding() override { return EnvInt("AUREVANT_SAMPLE_TURN_ENDING", 0) != 0; }
    // Every player can act unless the test feed says otherwise.
    bool CanPlayerActNow(int32_t) override { return EnvInt("AUREVANT_SAMPLE_CANNOT_ACT", 0) == 0; }
    // Idle between update steps unless the test feed says it is busy.
    bool IsBusy() override { return EnvInt("AUREVANT_SAMPLE_GAME_BUSY", 0) != 0; }
    int32_t GetLocalPlayer() override;

private:
    Context& m_rContext;
    RouteValues m_Routes;
    NationalParks m_Parks;
    GameStatistics m_Statistics;
    MapPlots m_MapPlots;
};

class Context final : public GameContext
{
public:
    Context()
        : m_Plots(m_Map), m_GameObject(*this), m_ScriptBridge(m_Players),
          m_iUpdateMs(EnvInt("AUREVANT_SAMPLE_UPDATE_MS", 0)), m_iLockMs(EnvInt("AUREVANT_SAMPLE_LOCK_MS", 0)),
          m_iLocalPlayer(EnvInt("AUREVANT_SAMPLE_LOCAL_PLAYER", 0)),
          m_iObserver(EnvInt("AUREVANT_SAMPLE_OBSERVER", -1)), m_bRunning(EnvInt("AUREVANT_SAMPLE_RUNNING", 1) != 0),
          m_iLogLines(EnvInt("AUREVANT_SAMPLE_LOG_LINES", 0))
    {
        // Each context starts on the default map until a set-up names another.
        SetSampleMapSize(m_Map.Size());
        if (const char* file = std::getenv("AUREVANT_SAMPLE_LOG_FILE"))
        {
            size_t i = 0;
            for (; file[i] && i + 1 < sizeof m_LogFileName / sizeof m_LogFileName[0]; ++i)
                m_LogFileName[i] = static_cast<unsigned char>(file[i]);
            m_LogFileName[i] = 0;
        }
        if (const char* messages = std::getenv("AUREVANT_SAMPLE_MESSAGES"); messages && *messages)
            if (!m_Messages.Load(messages, &Trace))
                Trace("player no file");
        // The units the fixture puts on the map take their turn steps east.
        m_Messages.SetUnitObserver(&TurnLoop::NoteUnitPlot, &m_TurnLoop);
        CityCentres::Get().Clear();
        CityCentres::Get().SetTrace(&Trace);
        m_Messages.SetCityObserver(&CityCentres::OnCityAdded, &CityCentres::Get());
        m_Messages.SetSkippedCityHook(&ReportSavedCities, this);
        SampleRoutes::Get().Clear();
        m_Messages.SetRouteObserver(&SampleRoutes::OnRouteLaid, &SampleRoutes::Get());
        // What the fixture reveals is kept, so a save and its load show it.
        m_Visibility.Seen().Reset(m_iLocalPlayer);
        m_Messages.SetVisibilityObserver(&SampleVisibility::NoteLocal, &m_Visibility.Seen());
        m_Messages.SetStandingObserver(&SampleWorld::OnStanding, &m_World);
    }

    // Gives back what the host was handed a reference to.
    void Disconnect()
    {
        if (m_pLogFileSet)
        {
            m_pLogFileSet->Release();
            m_pLogFileSet = nullptr;
        }
        m_pSharedLog = nullptr;
    }

    void Destroy()
    {
        Disconnect();
        if (m_pHost)
        {
            m_pHost->Release();
            m_pHost = nullptr;
        }
    }

    IHostServices* Host() const { return m_pHost; }

    // The map is the size the set-up names: a new game's configuration or a loaded one's.
    void TakeMapSize(const Data::TypedVariantMap* root)
    {
        const SampleMapSize size = MapSizeOfConfiguration(root);
        SetSampleMapSize(size);
        m_Map.Resize(size);
    }
    const TurnLoop& GetTurnLoop() const { return m_TurnLoop; }

    void* Query(const InterfaceId& id) override
    {
        if (id == kSampleScriptsId)
            return static_cast<SampleScripts*>(&m_Scripts);
        return id == kSampleStatsId ? &g_Stats : nullptr;
    }
    void Release() override { Trace("ctx 1"); }
    bool HasScriptInterface() override { return true; }
    void Initialize() override { Trace("ctx 4"); }
    void RunTunerScript(const char16_t* path) override { TraceTunerScript("ctx 51 ", path); }
    void ResetTunerScript(const char16_t* path) override { TraceTunerScript("ctx 52 ", path); }
    void EndGame() override
    {
        Trace("ctx 7");
        g_Stats.endGameCalls.fetch_add(1);
        m_TurnLoop.Stop();
        m_Scripts.DropGameplayScripts();
    }
    void RequestPlayerOperation(int32_t playerId, int32_t operation, Data::TypedVariantMap* parameters) override
    {
        g_Stats.operationRequests.fetch_add(1);
        NoteOperation(playerId, operation, parameters, -1);
    }
    bool CanStartPlayerOperation(int32_t playerId, int32_t operation, Data::TypedVariantMap* parameters,
                                 bool testOnly) override
    {
        g_Stats.operationQueries.fetch_add(1);
        NoteOperation(playerId, operation, parameters, testOnly ? 1 : 0);
        return g_Stats.canStartOperation.load();
    }
    static void NoteOperation(int32_t playerId, int32_t operation, Data::TypedVariantMap* parameters, int32_t test)
    {
        g_Stats.lastOperationPlayer.store(playerId);
        g_Stats.lastOperation.store(operation);
        g_Stats.lastOperationParameterCount.store(parameters ? static_cast<int32_t>(parameters->GetCount()) : -1);
        g_Stats.lastOperationTest.store(test);
    }
    void SetHostServices(IHostServices* services) override
    {
        Trace("ctx 10");
        if (m_pHost)
            m_pHost->Release();
        m_pHost = services && services->Query(kBaseInterfaceId) ? services : nullptr;
        m_Messages.RegisterDirtyKeys(m_pHost);
        m_Scripts.Connect(m_pHost);
    }
    IScriptBridge* GetScriptBridge() override { return static_cast<IScriptBridge*>(m_ScriptBridge.HandOut()); }
    int32_t GetPlayerCount() override { return kPlayerCount; }
    int32_t GetLocalPlayerId() override { return m_iLocalPlayer; }
    int32_t GetLocalObserverId() override { return m_iObserver; }
    IGameObject* GetGameObject() override { return static_cast<IGameObject*>(m_GameObject.HandOut()); }
    ITurnState* GetTurnState() override { return m_TurnState.HandOut(); }
    IPlayers* GetPlayers() override { return static_cast<IPlayers*>(m_Players.HandOut()); }
    IPlots* GetPlots() override { return static_cast<IPlots*>(m_Plots.HandOut()); }
    IUnitCommands* GetUnitCommands() override { return static_cast<IUnitCommands*>(m_UnitCommands.HandOut()); }
    IMap* GetMap() override { return static_cast<IMap*>(m_Map.HandOut()); }
    IPlayer* GetPlayer(int32_t playerId) override { return m_Players.GetPlayer(playerId); }
    ITypeNames* GetTypeNames() override { return static_cast<ITypeNames*>(m_TypeNames.HandOut()); }
    IEras* GetEras() override { return static_cast<IEras*>(m_Eras.HandOut()); }
    GameplayTypeCatalog* GetGameplayTypes() override { return static_cast<GameplayTypeCatalog*>(m_Types.HandOut()); }
    IVisibility* GetVisibility() override { return static_cast<IVisibility*>(m_Visibility.HandOut()); }
    IPlayerRecordTable* GetPlayerRecords() override
    {
        return static_cast<IPlayerRecordTable*>(m_PlayerRecords.HandOut());
    }
    void RestoreVisualState() override { g_Stats.restoreVisualStateCalls.fetch_add(1); }
    void UpdateVisibilityCache(ComponentRef, int32_t) override { g_Stats.visibilityCacheCalls.fetch_add(1); }
    void ApplyCacheUpdate(const int32_t* values) override
    {
        char line[80];
        std::snprintf(line, sizeof line, "ctx 46 %d %d %d %d", int(values[0]), int(values[1]), int(values[2]),
                      int(values[3]));
        Trace(line);
    }
    bool Connect(bool connected) override
    {
        Trace(connected ? "ctx 47 1" : "ctx 47 0");
        if (!connected)
        {
            Disconnect();
            return true;
        }
        if (m_pHost && !m_pLogFileSet)
        {
            ILogFileSet* set = m_pHost->GetLogFileSet();
            m_pLogFileSet = set && set->Query(kBaseInterfaceId) ? set : nullptr;
        }
        return true;
    }
    bool IsWorldBuilder() override
    {
        return g_Stats.worldBuilder.load() || EnvInt("AUREVANT_SAMPLE_WORLDBUILDER", 0) != 0;
    }
    void HostStep(int32_t value, bool isHost) override
    {
        (void)value;
        (void)isHost;
        g_Stats.hostSteps.fetch_add(1);
    }
    void StartGame() override
    {
        Trace("ctx 35");
        g_Stats.gamesStarted.fetch_add(1);
    }
    // Runs of the sanitizer build ask for it from outside, where building and baking the
    // world view's terrain would take most of their time.
    bool WantsReducedPresentation() override
    {
        return g_Stats.reducedPresentation.load() || EnvInt("AUREVANT_SAMPLE_REDUCED_PRESENTATION", 0) != 0;
    }
    IColorList* GetColorList() override { return static_cast<IColorList*>(m_ColorList.HandOut()); }
    void SetSyncRandomSeed(uint32_t seed) override
    {
        char line[32];
        std::snprintf(line, sizeof line, "ctx 56 %u", seed);
        Trace(line);
        m_TurnLoop.SetSeed(seed);
    }
    void ConfigureGame(Data::TypedVariantMap*) override { Trace("ctx 57"); }
    void ConfigureMap(Data::TypedVariantMap* store) override
    {
        Trace("ctx 58");
        TakeMapSize(store);
    }
    void ConfigurePlayers(Data::TypedVariantMap*) override { Trace("ctx 59"); }
    void ConfigureFinal(Data::TypedVariantMap*) override { Trace("ctx 60"); }
    void OnGameStarted(bool loaded) override
    {
        Trace(loaded ? "ctx 61 1" : "ctx 61 0");
        g_Stats.gamesAnnounced.fetch_add(1);
        // A loaded game keeps what its saved state revealed, and its cities; a new game founds
        // its cities from the messages again.
        if (!loaded)
        {
            m_Visibility.Seen().Reset(m_iLocalPlayer);
            m_bReportCities.store(false);
            m_Messages.SkipCities(false);
            m_bLoadedWorld.store(false);
            m_bReportWorld.store(false);
            m_World.Clear();
        }
        m_TurnLoop.Start(loaded, m_iLocalPlayer);
        m_Scripts.RunGameplayScripts();
    }
    IUpdateObject* GetUpdateObject() override
    {
        g_Stats.updateObjectRequests.fetch_add(1);
        return static_cast<IUpdateObject*>(m_UpdateObject.HandOut());
    }
    void SetConfiguration(const Data::TypedVariantMap* root) override
    {
        m_pConfiguration = root;
        Trace(root ? "ctx 32 map" : "ctx 32 null");
        if (root)
            TakeMapSize(root);
        g_Stats.configurationCalls.fetch_add(1);
    }
    // The map's configuration is the one the host handed at 32, kept as the library's own.
    const Data::TypedVariantMap* GetLoadedConfiguration() override
    {
        g_Stats.loadedConfigurationRequests.fetch_add(1);
        Trace("ctx 37");
        if (!m_pConfiguration)
            return nullptr;
        m_pLoadedConfiguration = std::make_unique<Data::TypedVariantMap>(*m_pConfiguration);
        return m_pLoadedConfiguration.get();
    }
    IMapDatabase* GetMapDatabase() override { return static_cast<IMapDatabase*>(m_MapDatabase.HandOut()); }
    void PrepareLoadStep(int32_t value) override
    {
        char line[32];
        std::snprintf(line, sizeof line, "ctx 39 %d", int(value));
        Trace(line);
        g_Stats.prepareLoadCalls.fetch_add(1);
    }
    int32_t WriteState(IStateOutput* output) override
    {
        g_Stats.writeStateCalls.fetch_add(1);
        const uint64_t total = static_cast<uint64_t>(EnvInt("AUREVANT_SAMPLE_STATE_BYTES", 4096));
        const uint64_t randomBytes = static_cast<uint64_t>(EnvInt("AUREVANT_SAMPLE_STATE_RANDOM", 0));
        uint64_t random = kStateSeed;
        std::vector<uint8_t> block(kStateBlock);
        for (uint64_t done = 0; output && done < total;)
        {
            const uint64_t n = std::min(kStateBlock, total - done);
            for (uint64_t i = 0; i < n; ++i)
                block[i] = StateByte(done + i, randomBytes, random);
            if (!output->Write(block.data(), n))
                return 1;
            done += n;
        }
        // A game in progress adds its turn record (and its cities, when it has any).
        if (output && m_TurnLoop.IsRunning() &&
            (!m_TurnLoop.WriteRecord(output) || !m_Visibility.Seen().WriteRecord(output) ||
             !CityCentres::Get().WriteRecord(output) || !m_World.WriteRecord(output, m_TurnLoop.MapUnits())))
            return 1;
        return 0;
    }
    int32_t ReadState(IStateInput* input) override
    {
        g_Stats.readStateCalls.fetch_add(1);
        const uint64_t total = static_cast<uint64_t>(EnvInt("AUREVANT_SAMPLE_STATE_BYTES", 4096));
        const uint64_t randomBytes = static_cast<uint64_t>(EnvInt("AUREVANT_SAMPLE_STATE_RANDOM", 0));
        uint64_t random = kStateSeed;
        std::vector<uint8_t> block(kStateBlock);
        for (uint64_t done = 0; done < total;)
        {
            const uint64_t n = std::min(kStateBlock, total - done);
            if (!input || input->Read(block.data(), n) != n)
                return kStateMismatch;
            for (uint64_t i = 0; i < n; ++i)
                if (block[i] != StateByte(done + i, randomBytes, random))
                    return kStateMismatch;
            done += n;
        }
        TurnLoop::SavedTurn turn{};
        const int32_t turnRecord = TurnLoop::ReadRecord(input, turn);
        if (turnRecord < 0)
        {
            Trace("ctx 42 damaged turn record");
            return kStateMismatch;
        }
        // Saves from before the visibility record end after the turn record. Neither record is
        // taken unless both read.
        if (turnRecord > 0 && m_Visibility.Seen().ReadRecord(input) < 0)
        {
            Trace("ctx 42 damaged visibility record");
            return kStateMismatch;
        }
        std::vector<CityNote> cities;
        if (turnRecord > 0 && CityCentres::ReadRecord(input, cities) < 0)
        {
            Trace("ctx 42 damaged city record");
            return kStateMismatch;
        }
        // Cities may be absent: the world's record is told by its own magic.
        SavedWorld world;
        const int32_t worldRecord = turnRecord > 0 ? SampleWorld::ReadRecord(input, world) : 0;
        if (worldRecord < 0)
        {
            Trace("ctx 42 damaged world record");
            return kStateMismatch;
        }
        if (turnRecord > 0)
        {
            m_TurnLoop.TakeRecord(turn);
            // A loaded game is what was saved: its cities come from here, not from the
            // fixture's messages, which would found them a second time.
            // They are told once, where the fixture first founds a city (so what the game
            // replays after it, its walls say, finds them), or at the next update step.
            CityCentres::Get().Restore(cities);
            m_Messages.SkipCities(true);
            m_bReportCities.store(true);
            // With the rest of the world saved too, the fixture is not played again at all:
            // the units, routes and buildings come from here, told at the next update step.
            if (worldRecord > 0)
            {
                for (const UnitPlotNote& unit : world.units)
                    m_TurnLoop.NoteUnitPlot(unit);
                m_World.Restore(world);
                m_SavedWorld = std::move(world);
                m_bLoadedWorld.store(true);
                m_bReportWorld.store(true);
            }
        }
        g_Stats.stateMatches.fetch_add(1);
        return 0;
    }
    bool IsTunerReady() override
    {
        g_Stats.tunerReadyCalls.fetch_add(1);
        return false;
    }
    // "ctx 54 <type> <player> <first boolean of the map, or -1>".
    void SendMessage(uint32_t messageType, int32_t playerId, Data::TypedVariantMap* data) override
    {
        g_Stats.messagesWithData.fetch_add(1);
        int flag = -1;
        if (data)
            for (const auto& entry : data->GetEntries())
                if (entry.second.m_eType == Data::dvt_Bool)
                {
                    flag = entry.second.m_Value.m_Payload.m_bValue ? 1 : 0;
                    break;
                }
        char line[64];
        std::snprintf(line, sizeof line, "ctx 54 %08x %d %d", messageType, int(playerId), flag);
        Trace(line);
    }
    void SendMessageNoData(uint32_t messageType, int32_t playerId) override
    {
        g_Stats.messagesWithoutData.fetch_add(1);
        char line[48];
        std::snprintf(line, sizeof line, "ctx 55 %08x %d", messageType, int(playerId));
        Trace(line);
        if (messageType == kTurnCompleteMessage)
            m_TurnLoop.EndTurn(playerId);
    }
    void RunUpdateStep() override
    {
        Trace("ctx 62 begin");
        g_Stats.updateCalls.fetch_add(1);
        if (IsGameCoreThread())
            g_Stats.updateCallsOnGameCoreThread.fetch_add(1);
        g_Stats.lastUpdateThreadId.store(static_cast<uint32_t>(::gettid()));
        if (m_iLockMs > 0 && m_pHost)
        {
            m_pHost->LockGameCore();
            SleepMs(m_iLockMs);
            m_pHost->UnlockGameCore();
        }
        SleepMs(m_iUpdateMs);
        // The saved cities are told where the fixture founds a city, or once it has nothing left.
        if (!m_Messages.IsEmpty() && !m_bLoadedWorld.load())
            m_Messages.PlayFrame(m_pHost, &TraceReferences);
        if (m_Messages.IsDone() || m_bLoadedWorld.load())
            ReportSavedCities(this, m_pHost);
        if (m_pHost && m_bReportWorld.exchange(false))
            SampleWorld::Report(m_pHost, m_SavedWorld, m_iLocalPlayer);
        if (m_TurnLoop.Step(m_pHost) > 0)
        {
            char turn[32];
            std::snprintf(turn, sizeof turn, "turn %d", int(m_TurnLoop.GetTurn()));
            Trace(turn);
        }
        if (m_iLogLines > 0 && m_pLogFileSet && m_LogFileName[0])
        {
            if (!m_pSharedLog)
                m_pSharedLog = m_pLogFileSet->Open(m_LogFileName, 0, nullptr);
            for (int32_t i = 0; m_pSharedLog && i < m_iLogLines; ++i)
                m_pSharedLog->Printf("sample line %04d from the update step of the sample library", i);
        }
        Trace("ctx 62 end");
    }
    bool IsGameRunning() override { return m_bRunning; }
    void SetGameplayDatabase(Database::IDatabaseConnection1* connection) override
    {
        m_pDatabase = connection;
        char line[48];
        if (connection)
            std::snprintf(line, sizeof line, "ctx 64 tables %d", CountTables(connection));
        else
            std::snprintf(line, sizeof line, "ctx 64 none");
        Trace(line);
    }
    bool CheckGameplayDatabase(Database::IDatabaseConnection1* connection) override
    {
        const bool ok = connection && QuickCheck(connection) && EnvInt("AUREVANT_SAMPLE_DATABASE_CHECK", 1) != 0;
        Trace(ok ? "ctx 65 yes" : "ctx 65 no");
        return ok;
    }

private:
    Players m_Players;
    Map m_Map;
    Plots m_Plots;
    UnitCommands m_UnitCommands;
    Visibility m_Visibility;
    PlayerRecords m_PlayerRecords;
    GameObject m_GameObject;
    ScriptBridge m_ScriptBridge;
    TurnState m_TurnState;
    UpdateObject m_UpdateObject;
    TypeNames m_TypeNames;
    Eras m_Eras;
    GameplayTypes m_Types;
    ColorList m_ColorList;
    MessagePlayer m_Messages;
    // The saved state gave the cities (ReadState) and the host has not been told them yet.
    std::atomic<bool> m_bReportCities{false};
    static void ReportSavedCities(void* context, IHostServices* host)
    {
        if (static_cast<Context*>(context)->m_bReportCities.exchange(false))
            CityCentres::Get().ReportAll(host);
    }
    // The rest of what stands on the map; a loaded game with its record plays no fixture and
    // tells the saved world once.
    SampleWorld m_World;
    SavedWorld m_SavedWorld;
    std::atomic<bool> m_bLoadedWorld{false};
    std::atomic<bool> m_bReportWorld{false};
    MapDatabase m_MapDatabase;
    TurnLoop m_TurnLoop;
    const Data::TypedVariantMap* m_pConfiguration = nullptr;
    std::unique_ptr<Data::TypedVariantMap> m_pLoadedConfiguration;
    Scripts m_Scripts;
    IHostServices* m_pHost = nullptr;
    ILogFileSet* m_pLogFileSet = nullptr;
    ILogFile* m_pSharedLog = nullptr;
    // Only read inside the host's calls that pass it.
    Database::IDatabaseConnection1* m_pDatabase = nullptr;
    char16_t m_LogFileName[128] = {};
    int32_t m_iUpdateMs;
    int32_t m_iLockMs;
    int32_t m_iLocalPlayer;
    int32_t m_iObserver;
    bool m_bRunning;
    int32_t m_iLogLines;
};

int32_t GameObject::GetLocalPlayer()
{
    return m_rContext.GetLocalPlayerId();
}

// The test feed wins; otherwise a running game's own turn.
int32_t GameObject::GetTurn()
{
    if (const char* text = std::getenv("AUREVANT_SAMPLE_TURN"); text && *text)
        return EnvInt("AUREVANT_SAMPLE_TURN", 1);
    return m_rContext.GetTurnLoop().IsRunning() ? m_rContext.GetTurnLoop().GetTurn() : 1;
}

void GameObject::UpdateStep()
{
    g_Stats.stepCalls.fetch_add(1);
    if (IHostServices* host = m_rContext.Host(); host && host->IsGameCoreLockedByCurrentThread())
        g_Stats.stepCallsUnderLock.fetch_add(1);
}
} // namespace

extern "C" __attribute__((visibility("default"))) GameCore::GameContext* DllCreateGameContext()
{
#if GAMECORE_SAMPLE_NULL_CREATE
    Trace("create null");
    return nullptr;
#else
    Context* context = new (std::nothrow) Context;
    if (!context)
        return nullptr;
    const int32_t created = g_Stats.contextsCreated.fetch_add(1) + 1;
    char line[32];
    std::snprintf(line, sizeof line, "create %d", created);
    Trace(line);
    return context;
#endif
}

#if !GAMECORE_SAMPLE_NO_DESTROY
extern "C" __attribute__((visibility("default"))) void DllDestroyGameContext(GameCore::GameContext* context)
{
    Trace("destroy");
    if (!context)
        return;
    Context* sample = static_cast<Context*>(context);
    sample->Destroy();
    delete sample;
}
#endif

// The sample gameplay library: a fixed world (an 80 x 50 map that wraps in X, two players,
// a few units, cities and districts) that answers every position the program calls, and
// writes what it is asked to a trace for tests.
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
// and read at each call:
//   AUREVANT_SAMPLE_DATABASE_CHECK 0 fails the gameplay database check (context 65), default 1
//
// Built with hidden visibility and without GNU unique symbols, and with no thread_local
// objects, so that unloading it really unmaps it; nothing but the two entry points is
// exported.
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "GameCore/GameContext.h"
#include "GameCore/HostServices.h"
#include "GameCore/LogFiles.h"
#include "Database/Database.h"
#include "GameCore/Sample/SampleStats.h"
#include "LuaVM/LuaVM.h"

namespace
{
using namespace GameCore;
using namespace GameCoreSample;

SampleStats g_Stats;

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
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    ssize_t written =
        ::write(fd, line, static_cast<size_t>(n < static_cast<int>(sizeof line) ? n : sizeof line - 1));
    (void)written;
    ::close(fd);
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
    Database::DatabaseQuery* query =
        connection->Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table'");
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

void SleepMs(int32_t milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Marks the library's own load and unload in the trace.
struct ModuleLifetime
{
    ModuleLifetime() { Trace("static-init"); }
    ~ModuleLifetime() { Trace("static-dtor"); }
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

class Plot final : public Counted<IObject>
{
public:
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
    int32_t id = 0;
};

class City final : public Counted<ICity>
{
public:
    void PushToLua(lua_State* state) override
    {
        g_Stats.pushCalls.fetch_add(1);
        g_Stats.lastPushPosition.store(16);
        lua_pushinteger(state, id);
    }
    int32_t id = 0;
};

class District final : public Counted<IDistrict>
{
public:
    void PushToLua(lua_State* state) override
    {
        g_Stats.pushCalls.fetch_add(1);
        g_Stats.lastPushPosition.store(24);
        lua_pushinteger(state, id);
    }
    int32_t id = 0;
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
        if (objectId < 0 || objectId >= Count)
            return nullptr;
        return objects[objectId].HandOut();
    }
    Object objects[Count];
};

class Player final : public Counted<IPlayer>
{
public:
    ICollection* GetUnits() override { return units.HandOut(); }
    ICollection* GetCities() override { return cities.HandOut(); }
    ICollection* GetDistricts() override { return districts.HandOut(); }

    Collection<Unit, kUnitsPerPlayer> units;
    Collection<City, kCitiesPerPlayer> cities;
    Collection<District, kDistrictsPerPlayer> districts;
};

class Players final : public Counted<IPlayers>
{
public:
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
    Map()
    {
        for (int32_t i = 0; i < kPlotCount; ++i)
        {
            plots[i].x = i % kMapWidth;
            plots[i].y = i / kMapWidth;
        }
    }
    IObject* GetPlotByIndex(int32_t index) override
    {
        return index >= 0 && index < kPlotCount ? plots[index].HandOut() : nullptr;
    }
    IObject* GetPlot(int32_t x, int32_t y) override
    {
        if (y < 0 || y >= kMapHeight)
            return nullptr;
        x = ((x % kMapWidth) + kMapWidth) % kMapWidth; // wraps in X
        return plots[y * kMapWidth + x].HandOut();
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
    IOpaque* GetPathInterface() override { return path.HandOut(); }
    IOpaque* GetAuxiliaryInterface() override { return auxiliary.HandOut(); }
    void GetMapRecord(MapRecord* record) override
    {
        if (!record)
            return;
        std::memset(record, 0, sizeof *record);
        record->width = kMapWidth;
        record->height = kMapHeight;
        record->plotCount = kPlotCount;
        record->wrapX = 1;
        record->wrapY = 0;
    }

    Plot plots[kPlotCount];
    Counted<IOpaque> path;
    Counted<IOpaque> auxiliary;
};

class Visibility final : public Counted<IVisibility>
{
public:
    void ChangeVisibility(int32_t playerId, int32_t plotIndex, int32_t delta) override
    {
        const int32_t slot = g_Stats.visibilityCallCount.fetch_add(1);
        if (slot < kMaxVisibilityCalls)
            g_Stats.visibilityCalls[slot] = {playerId, plotIndex, delta};
    }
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
    IObject* GetLuaObject2(lua_State*, int32_t) override { return nullptr; }
    IObject* GetLuaObject3(lua_State*, int32_t) override { return nullptr; }
    IObject* GetLuaObject4(lua_State*, int32_t) override { return nullptr; }

private:
    Players& m_rPlayers;
};

// Every conversion adds 0x100, so tests see that the value went through the library.
class TypeNames final : public Counted<ITypeNames>
{
public:
    static constexpr uint32_t kOffset = 0x100;
    uint32_t ConvertTurnTimerType(uint32_t value) override { return value + kOffset; }
    uint32_t ConvertDifficultyType(uint32_t value) override { return value + kOffset; }
    uint32_t ConvertGameSpeedType(uint32_t value) override { return value + kOffset; }
    uint32_t ConvertEraType(uint32_t value) override { return value + kOffset; }
};

class Context;

class GameObject final : public Counted<IGameObject>
{
public:
    explicit GameObject(Context& context) : m_rContext(context) {}
    void UpdateStep() override;
    int32_t GetLocalPlayer() override;

private:
    Context& m_rContext;
};

class Context final : public GameContext
{
public:
    Context()
        : m_GameObject(*this), m_ScriptBridge(m_Players), m_iUpdateMs(EnvInt("AUREVANT_SAMPLE_UPDATE_MS", 0)),
          m_iLockMs(EnvInt("AUREVANT_SAMPLE_LOCK_MS", 0)),
          m_iLocalPlayer(EnvInt("AUREVANT_SAMPLE_LOCAL_PLAYER", 0)),
          m_iObserver(EnvInt("AUREVANT_SAMPLE_OBSERVER", -1)),
          m_bRunning(EnvInt("AUREVANT_SAMPLE_RUNNING", 1) != 0),
          m_iLogLines(EnvInt("AUREVANT_SAMPLE_LOG_LINES", 0))
    {
        if (const char* file = std::getenv("AUREVANT_SAMPLE_LOG_FILE"))
        {
            size_t i = 0;
            for (; file[i] && i + 1 < sizeof m_LogFileName / sizeof m_LogFileName[0]; ++i)
                m_LogFileName[i] = static_cast<unsigned char>(file[i]);
            m_LogFileName[i] = 0;
        }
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

    void* Query(const InterfaceId& id) override { return id == kSampleStatsId ? &g_Stats : nullptr; }
    void Release() override { Trace("ctx 1"); }
    bool HasScriptInterface() override { return true; }
    void EndGame() override
    {
        Trace("ctx 7");
        g_Stats.endGameCalls.fetch_add(1);
    }
    void SetHostServices(IHostServices* services) override
    {
        Trace("ctx 10");
        if (m_pHost)
            m_pHost->Release();
        m_pHost = services && services->Query(kBaseInterfaceId) ? services : nullptr;
    }
    IScriptBridge* GetScriptBridge() override
    {
        return static_cast<IScriptBridge*>(m_ScriptBridge.HandOut());
    }
    int32_t GetPlayerCount() override { return kPlayerCount; }
    int32_t GetLocalPlayerId() override { return m_iLocalPlayer; }
    int32_t GetLocalObserverId() override { return m_iObserver; }
    IGameObject* GetGameObject() override { return static_cast<IGameObject*>(m_GameObject.HandOut()); }
    IOpaque* GetTurnState() override { return static_cast<IOpaque*>(m_TurnState.HandOut()); }
    IPlayers* GetPlayers() override { return static_cast<IPlayers*>(m_Players.HandOut()); }
    IMap* GetMap() override { return static_cast<IMap*>(m_Map.HandOut()); }
    IPlayer* GetPlayer(int32_t playerId) override { return m_Players.GetPlayer(playerId); }
    ITypeNames* GetTypeNames() override { return static_cast<ITypeNames*>(m_TypeNames.HandOut()); }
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
    bool IsWorldBuilder() override { return false; }
    bool IsTunerReady() override
    {
        g_Stats.tunerReadyCalls.fetch_add(1);
        return false;
    }
    void SendMessage(uint32_t, int32_t, Data::TypedVariantMap*) override {}
    void SendMessageNoData(uint32_t, int32_t) override {}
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
    Visibility m_Visibility;
    PlayerRecords m_PlayerRecords;
    GameObject m_GameObject;
    ScriptBridge m_ScriptBridge;
    Counted<IOpaque> m_TurnState;
    TypeNames m_TypeNames;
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

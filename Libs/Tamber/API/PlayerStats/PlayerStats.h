#pragma once
// The player statistics API: the signed-in player's statistics groups, cached per player,
// merged with the service's group definitions by version, refreshed with the service's
// values, and ticked once a second from the SDK timer.
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "Tamber/API/DataServiceApi.h"
#include "Tamber/API/PlayerStats/GroupList.h"
#include "Tamber/API/PlayerStats/PlayerStatsSettings.h"
#include "Tamber/API/PlayerStats/ValueCountPair.h"
#include "Tamber/Framework/Map.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

class PlayerStats : public DataServiceApi, public HeapSingleton<PlayerStats> {
public:
    using PlayerStatQueue = playerstats::PlayerStatQueue;
    using Group = playerstats::Group;
    using GroupProperty = playerstats::GroupProperty;
    using GroupList = playerstats::GroupList;
    using FlushSettings = playerstats::FlushSettings;
    using Settings = playerstats::Settings;
    using ValueCountPair = playerstats::ValueCountPair;

    // What every entry of the command table runs: flags, request id, completion, the
    // argument Container and the results Container (either may be null).
    using Implementation = int32_t (PlayerStats::*)(uint32_t flags, int32_t requestId, Completion callback,
                                                     Container* arguments, Container* results);
    struct CommandRow {
        int32_t id;
        const char* name;
        Implementation handler;
    };
    static const CommandRow kCommands[12];
    static constexpr int32_t kApiId = 16;
    // The owner id of the API's one-second timer.
    static constexpr int32_t kTimerId = 16;
    static constexpr uint64_t kTickMs = 1000;

    static const DataServiceRow kRow;

    PlayerStats();
    ~PlayerStats() override;

    static void registerApi();

    // Arms the timer, then registers the handlers.
    int32_t init(Container& clientInfo) override;
    void deinit() override;
    void onLoggedOn(bool isCached) override;
    void onLoggedOff() override;
    void onFailedLogon() override;
    void onServiceDefsRetrieved(bool isConfigOnly) override;
    void onClientConfig(Container* config) override;
    int32_t runCommand(int32_t type, int32_t requestId, uint32_t flags, Container* params, Container* results,
                       Completion callback) override;

    // Commands (the table's signature). The ones not built yet answer 0 after their gate.
    int32_t getServerConfig(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                            Container* results);
    int32_t getValues(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                      Container* results);
    int32_t pendingCommand(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                           Container* results);

    // Stat-values builders: {group: {stat: {"value", "count"}}}. 0, -103 or -109.
    static Container* getOrCreateSubContainer(Container* parent, const char* name);
    static int32_t addStatGroup(Container* values, const char* groupName);
    static int32_t addStatValue(Container* values, const char* groupName, const char* statName, double value);
    static int32_t addStatValue(Container* values, const char* groupName, const char* statName, double value,
                                int64_t count);
    static int32_t addStatValue(Container* values, const char* groupName, const char* statName, int64_t value);

    // The timer's callback: ticks and re-arms only while the instance exists and is
    // initialised; never makes an instance.
    static void onTimer();
    // One tick: the refresh verdicts of every group, then _refreshGroups.
    void _tick();
    // Asks for the values of the due groups (and of the tolerated ones with them).
    void _refreshGroups(const std::vector<std::pair<string, Group::TickResult>>& verdicts);

    // The merge of a "configs.generate" answer: 0, -1 when some entry failed, -102 (nothing
    // changed) when the answer holds no "result" or "statGroups" container.
    int32_t _parseServerConfig(Container& response);
    // A "values.get" answer applied through the stats' setServerValue: 0, or -102 without
    // a "result" container.
    int32_t _parseValues(Container& response);
    bool _loadCache();

    GroupList& groupList() { return m_groupList; }
    Settings& settings() { return m_settings; }

private:
    // The gate of every command: true when the caller runs the implementation now; false
    // with the call's answer in result (queued 101, or refused).
    bool _queueCommand(int32_t index, uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                       Container* results, bool busy, int32_t& result);
    // The end of every command: the result to a caller on its own thread.
    int32_t _endCommand(int32_t index, uint32_t flags, int32_t requestId, int32_t result, Container* results,
                        Completion callback);
    int32_t _restCall(int32_t requestId, Container& message, Container& response, bool valuesOrAdmin);
    int32_t _getServerConfig(Container& response);
    int32_t _getValues(int32_t requestId, const std::vector<string>& ids, Container* results);
    void _logon(const char* line, bool reportInvalidAccount);

    map<int32_t, string> m_adminActions;
    GroupList m_groupList;
    Settings m_settings;
    // Cleared by deinit (under the tick lock) so a tick in progress ends before it goes on.
    std::atomic<bool> m_timerLive{false};
};

} // namespace tamber

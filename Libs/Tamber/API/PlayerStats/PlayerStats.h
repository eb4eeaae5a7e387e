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
#include "Tamber/Framework/CommandTable.h"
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
    using CommandRow = tamber::CommandRow<Implementation>;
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

    // Commands (the table's signature).
    // Folds {"values": {group: {stat: {"value", "count"}}}} into the groups' stats: 0 when
    // some group took values, 3 when none did, -103 without "values". Like every command, a
    // call queued from another thread passes its input itself ({group: ...}): the queue holds
    // a copy of it under "values".
    int32_t QueueStats(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                       Container* results);
    // Sends every dirty stat of the groups that may flush ("values.set"): 2 sent (or nothing to
    // send), 3 no group may flush, -1 not online or a request failed.
    int32_t FlushQueue(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                       Container* results);
    // Sends the resets that are still marked ("values.reset"): 0 or 3, -1 when not online.
    int32_t flushReset(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                       Container* results);
    // Writes the local state to the cache file only: 0.
    int32_t FlushLocalOnlyQueue(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                                Container* results);
    // Resets whole groups ("values" {} or a group's {}) or named stats to given values, on the
    // client at once and on the service.
    int32_t resetValues(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                        Container* results);
    // The group administration pass-throughs: the service's answer into results.
    int32_t adminCreateGroup(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                             Container* results);
    int32_t adminUpdateGroup(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                             Container* results);
    int32_t adminGetGroup(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                          Container* results);
    int32_t adminFindGroup(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                           Container* results);
    int32_t adminRemoveGroup(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                             Container* results);
    int32_t getServerConfig(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                            Container* results);
    int32_t getValues(uint32_t flags, int32_t requestId, Completion callback, Container* arguments, Container* results);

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
    // One tick: per group the pending resets, the flush decision and the refresh verdict;
    // then the resets and the flush are queued, and the due groups refreshed.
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
    int32_t _queueStats(Container* arguments);
    int32_t _queueStat(Group& group, Container& values);
    int32_t _flushQueue(int32_t requestId);
    int32_t _flushGroupQueue(int32_t requestId, const string& groupId);
    int32_t _resetValues(Container* arguments, int32_t requestId);
    int32_t _flushReset(int32_t requestId);
    int32_t _flushGroupReset(int32_t requestId, const string& groupId);
    bool _saveCache();
    // Telemetry events of stats, built while a group's stats were walked and queued once the
    // walk (and the list's lock) is over: intake may feed stats again.
    static void _emitTelemetryEvents(std::vector<Container*>& events);

    GroupList& groupList() { return m_groupList; }
    Settings& settings() { return m_settings; }

    // The sign-on API's view of the player: login state, account type, and the id the
    // player's cache entries are keyed by (first-party local id, else first-party id).
    static int32_t _loginState();
    static int32_t _accountType();
    static string _playerId();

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
    int32_t _adminRequest(int32_t index, uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                          Container* results);
    // The groups a reset call names (all that allow it for an empty list), with their entries.
    void _getResettableGroups(Container& values, std::vector<std::pair<string, Container*>>& groups);
    void _resetGroupValues(Group& group, std::vector<Container*>& events);
    bool _resetNamedValues(Group& group, Container& entry, Container& sentValues, std::vector<string>& named,
                           std::vector<Container*>& events);
    void _clearResetMarks(const string& groupName, bool wholeGroup, const std::vector<string>& named);
    void _logon(const char* line, bool reportInvalidAccount);

    map<int32_t, string> m_adminActions;
    GroupList m_groupList;
    Settings m_settings;
    // Cleared by deinit (under the tick lock) so a tick in progress ends before it goes on.
    std::atomic<bool> m_timerLive{false};
};

} // namespace tamber

#pragma once
// Decides, for each telemetry event about to leave the machine, whether it may be sent now
// and under which names and channels, from the active ruleset of the telemetry
// configuration, and remembers when each event name was last sent. One per process, main
// thread only.
#include "App/Online/Telemetry/Config.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace App::OmbrelLive::Telemetry
{
// When an event name was last sent.
class Event
{
public:
    virtual ~Event() = default;
    void Record(int32_t turn, int64_t time)
    {
        m_LastTurn = turn;
        m_LastTime = time;
    }
    int32_t GetLastTurn() const { return m_LastTurn; }
    void SetLastTurn(int32_t turn) { m_LastTurn = turn; }
    int64_t GetLastTime() const { return m_LastTime; }
    void SetLastTime(int64_t time) { m_LastTime = time; }
    // The header line only, through the debug print.
    virtual void PrintDetails(int32_t level, bool skipHeader) const;

private:
    int32_t m_LastTurn = 0;
    int64_t m_LastTime = 0;
};

class Manager
{
public:
    // True when the first ruleset ranks below the second.
    using RulesetOrder = bool (*)(const Config::Ruleset& a, const Config::Ruleset& b);

    // Creates the manager from the text, or returns the one there is (ignoring the text).
    static Manager* Create(const char* text, size_t length);
    static void Destroy();
    static Manager* Get();

    // Forgets the send records and loads the text; the ruleset of greatest priority becomes
    // active. False, with none active, when the text does not load.
    bool Initialize(const char* text, size_t length);
    // The last ruleset after a stable sort by the order (key order among equals); without
    // an order the one of greatest priority. True when a ruleset is active.
    bool SelectActiveRuleset(RulesetOrder order);
    bool ShouldSendByKey(uint64_t key, const char* name, int32_t turn);
    bool ShouldSend(const char* name, int32_t turn);
    void RecordSentByKey(uint64_t key, const char* name, int32_t turn);
    void RecordSent(const char* name, int32_t turn);
    bool ClearSendRecords();
    bool ResetSendRecords();
    const Config::Ruleset* GetActiveRuleset() const { return m_ActiveRuleset; }
    void GetRulesets(std::vector<Config::Ruleset*>& out) const { m_Config->GetRulesets(out); }
    void GetSendTargets(const char* name, std::vector<const Config::SendableObject*>& out) const;
    Config::Instance& GetConfig() { return *m_Config; }
    // The active ruleset's name and the configuration, through the debug print.
    void PrintDetails(int32_t level, bool skipHeader) const;

private:
    Manager();

    std::unique_ptr<Config::Instance> m_Config;
    const Config::Ruleset* m_ActiveRuleset = nullptr;
    std::map<uint64_t, std::unique_ptr<Event>> m_SendRecords;
};
} // namespace App::OmbrelLive::Telemetry

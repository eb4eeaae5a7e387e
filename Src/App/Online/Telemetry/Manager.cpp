#include "App/Online/Telemetry/Manager.h"

#include "Platform/Time.h"

#include <algorithm>

namespace App::OmbrelLive::Telemetry
{
namespace
{
std::unique_ptr<Manager>& Instance()
{
    static std::unique_ptr<Manager> manager;
    return manager;
}

bool PassesTurnRules(const Config::Event& event, int32_t turn)
{
    if (event.GetTurnMin() != -1 && turn < event.GetTurnMin())
        return false;
    if (event.GetTurnMax() != -1 && turn > event.GetTurnMax())
        return false;
    // An interval of 0 or below has no meaning (it would divide by zero): no interval.
    const int32_t interval = event.GetTurnInterval();
    if (interval > 0)
        return (static_cast<int64_t>(turn) - 2) % interval == 0;
    return true;
}
} // namespace

Manager::Manager() : m_Config(std::make_unique<Config::Instance>())
{
}

Manager* Manager::Create(const char* text, size_t length)
{
    if (!Instance())
    {
        Instance().reset(new Manager());
        Instance()->Initialize(text, length);
    }
    return Instance().get();
}

void Manager::Destroy()
{
    Instance().reset();
}

Manager* Manager::Get()
{
    return Instance().get();
}

bool Manager::Initialize(const char* text, size_t length)
{
    ClearSendRecords();
    m_ActiveRuleset = nullptr;
    if (!m_Config->LoadText(text, length))
        return false;
    return SelectActiveRuleset(nullptr);
}

bool Manager::SelectActiveRuleset(RulesetOrder order)
{
    if (!order)
    {
        m_ActiveRuleset = m_Config->GetHighestPriorityRuleset();
        return m_ActiveRuleset != nullptr;
    }
    std::vector<Config::Ruleset*> rulesets;
    m_Config->GetRulesets(rulesets);
    std::stable_sort(rulesets.begin(), rulesets.end(),
                     [order](const Config::Ruleset* a, const Config::Ruleset* b) { return order(*a, *b); });
    if (!rulesets.empty())
        m_ActiveRuleset = rulesets.back();
    return m_ActiveRuleset != nullptr;
}

bool Manager::ShouldSendByKey(uint64_t key, const char* /*name*/, int32_t turn)
{
    if (!m_ActiveRuleset)
        return true;
    const Config::Event* event = m_ActiveRuleset->FindEventByKey(key);
    if (!event)
        return m_ActiveRuleset->IsBlacklist();
    if (!event->IsEnabled())
        return false;
    const bool turnRules = PassesTurnRules(*event, turn);
    const auto record = m_SendRecords.find(key);
    if (record == m_SendRecords.end())
        return turnRules;
    const int64_t now = Platform::GetTime();
    bool timeRules = true;
    if (event->GetTimeInterval() != -1)
        timeRules = now - event->GetTimeInterval() - record->second->GetLastTime() >= 0;
    if (event->GetDateStart() != -1 && now < event->GetDateStart())
        timeRules = false;
    if (event->GetDateEnd() != -1 && now > event->GetDateEnd())
        timeRules = false;
    return turnRules && timeRules;
}

bool Manager::ShouldSend(const char* name, int32_t turn)
{
    return ShouldSendByKey(Config::KeyOf(name), name, turn);
}

void Manager::RecordSentByKey(uint64_t key, const char* /*name*/, int32_t turn)
{
    const int64_t now = Platform::GetTime();
    std::unique_ptr<Event>& record = m_SendRecords[key];
    if (!record)
        record = std::make_unique<Event>();
    record->Record(turn, now);
}

void Manager::RecordSent(const char* name, int32_t turn)
{
    RecordSentByKey(Config::KeyOf(name), name, turn);
}

bool Manager::ClearSendRecords()
{
    m_SendRecords.clear();
    return true;
}

bool Manager::ResetSendRecords()
{
    m_SendRecords.clear();
    return true;
}

void Manager::GetSendTargets(const char* name, std::vector<const Config::SendableObject*>& out) const
{
    if (!m_ActiveRuleset)
        return;
    if (const Config::Event* event = m_ActiveRuleset->FindEvent(name))
        event->GetSendTargets(out);
}
} // namespace App::OmbrelLive::Telemetry

// The bridge from telemetry events to player statistics: each field that an event definition
// maps to a stat becomes one QueueStats call of its own, made before sampling decides.
#include "Tamber/API/Telemetry/Telemetry.h"

#include "Tamber/API/PlayerStats/PlayerStats.h"
#include "Tamber/Framework/ConditionEvaluator.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/ThreadManager.h"

namespace tamber {

namespace {

// Whether the entry applies to the event: no condition, or one (a container or its JSON
// text) that holds.
bool conditionHolds(Container& entry, Container& event)
{
    Container::iterator condition = entry.find(staticstring::literal("emitOnCondition"));
    if (condition == Container::end())
        return true;
    if (condition->isOfType(Container::T_Container)) {
        Container* rule = condition->AsContainer();
        return rule != nullptr && conditions::Evaluator(*rule, event).evaluate();
    }
    if (condition->isOfType(Container::T_String) && !condition->AsString().empty()) {
        Container rule;
        return rule.parseJson(condition->AsString().c_str()) && conditions::Evaluator(rule, event).evaluate();
    }
    return true;
}

// The stat-values form of one field: {groupName: {statName: {"value": v}}}; false for an event
// member of another type than integer, real or bool.
bool statValue(Container& values, const string& groupName, const string& statName, Container::Node& member)
{
    if (PlayerStats::addStatGroup(&values, groupName.c_str()) != 0)
        return false;
    if (member.isOfType(Container::T_Int))
        return PlayerStats::addStatValue(&values, groupName.c_str(), statName.c_str(), member.toInt64()) == 0;
    if (member.isOfType(Container::T_Real))
        return PlayerStats::addStatValue(&values, groupName.c_str(), statName.c_str(), member.toDouble()) == 0;
    if (member.isOfType(Container::T_Bool))
        return PlayerStats::addStatValue(&values, groupName.c_str(), statName.c_str(),
                                         int64_t{member.toInt64() != 0 ? 1 : 0}) == 0;
    return false;
}

} // namespace

void Telemetry::_reportStats(const string& name, Container& event)
{
    PlayerStats* stats = HeapSingleton<PlayerStats>::peekInstance();
    if (stats == nullptr || m_activeEvents == nullptr)
        return;
    Container* definition = nullptr;
    Container* reports = nullptr;
    if (m_activeEvents->findContainer(staticstring(name.c_str()), definition) == Container::end() ||
        definition == nullptr ||
        definition->findContainer(staticstring::literal("reportStats"), reports) == Container::end() ||
        reports == nullptr)
        return;
    const bool onCommandThread = ThreadManager::isOfType(TT_ThreadCommand);
    for (Container::iterator it = reports->begin(); it != Container::end(); ++it) {
        Container* entry = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (entry == nullptr)
            continue;
        string groupId;
        Container* fields = nullptr;
        if (entry->findString(staticstring::literal("statGroupId"), groupId) == Container::end() ||
            entry->findContainer(staticstring::literal("fields"), fields) == Container::end() || fields == nullptr)
            continue;
        string groupName;
        {
            ScopedLock hold(stats->groupList().lock());
            PlayerStats::Group* group = stats->groupList().findGroup(groupId);
            if (group == nullptr)
                continue;
            groupName = group->m_name;
        }
        if (!conditionHolds(*entry, event))
            continue;
        for (Container::iterator field = fields->begin(); field != Container::end(); ++field) {
            Container* mapping = field->isOfType(Container::T_Container) ? field->AsContainer() : nullptr;
            string from;
            string to;
            if (mapping == nullptr ||
                mapping->findString(staticstring::literal("fromTelemetry"), from) == Container::end() ||
                mapping->findString(staticstring::literal("toStats"), to) == Container::end())
                continue;
            {
                ScopedLock hold(stats->groupList().lock());
                PlayerStats::Group* group = stats->groupList().findGroup(groupId);
                if (group == nullptr || !group->m_queue.hasStat(to))
                    continue;
            }
            Container::iterator member = event.find(staticstring(from.c_str()));
            if (member == Container::end())
                continue;
            Container values;
            if (!statValue(values, groupName, to, **member))
                continue;
            // On the command thread the call runs at once on {"values": V}. Elsewhere it is
            // queued, and the queue wraps its own copy of V under "values": the report outlives
            // this call without holding on to the bridge's containers.
            if (onCommandThread) {
                Container parameters;
                Container* held = Container::createCopy(values);
                if (held == nullptr || parameters.insert(staticstring::literal("values"), held) == Container::end()) {
                    Container::destroy(held);
                    continue;
                }
                stats->QueueStats(kCallQueued, Context::GetInstance().nextRequestId(), nullptr, &parameters, nullptr);
            } else {
                stats->QueueStats(kCallQueued, Context::GetInstance().nextRequestId(), nullptr, &values, nullptr);
            }
        }
    }
}

} // namespace tamber

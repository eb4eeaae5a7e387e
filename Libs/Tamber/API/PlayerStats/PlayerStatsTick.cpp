// The one-second tick, on the timer thread. It only decides: the resets, the flush and the
// values refresh it finds due are queued on the command thread. The scan holds the group
// list's lock, so each group's flush bookkeeping is seen whole by the commands.
#include "Tamber/API/PlayerStats/PlayerStats.h"

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/TimeUtility.h"

namespace tamber {

namespace {

template <typename T> bool anyReset(map<string, PlayerStat<T>>& stats)
{
    using Map = map<string, PlayerStat<T>>;
    for (typename Map::node_t* node = stats.begin(); node != nullptr; node = Map::next(node))
        if (node->value.m_isReset)
            return true;
    return false;
}

} // namespace

void PlayerStats::_tick()
{
    const int64_t now = Utility::getTime();
    std::vector<std::pair<string, Group::TickResult>> verdicts;
    bool resetPending = false;
    bool flushPending = false;
    ScopedLock hold(m_groupList.lock());
    for (auto* node = m_groupList.m_groupMap.begin(); node != nullptr; node = GroupList::GroupMap::next(node)) {
        Group& group = node->value;
        PlayerStatQueue& queue = group.m_queue;
        if (!resetPending && queue.size() > 0)
            resetPending = anyReset(queue.m_integerStats) || anyReset(queue.m_realStats);
        FlushSettings& flush = group.m_property.m_flushSettings;
        if (queue.hasDirtyStats())
            flush.m_msSinceLastFlush += kTickMs;
        if (flush.shouldFlush(m_settings, now)) {
            if (queue.size() > 0)
                flushPending = true;
            flush.restart();
        }
        verdicts.emplace_back(group.m_id, group.tickResult(now, m_settings.groupRefreshToleranceInSeconds));
    }
    if (resetPending)
        flushReset(kCallsOwnFlags, Context::GetInstance().nextRequestId(), nullptr, nullptr, nullptr);
    if (flushPending)
        FlushQueue(kCallsOwnFlags, Context::GetInstance().nextRequestId(), nullptr, nullptr, nullptr);
    _refreshGroups(verdicts);
}

void PlayerStats::_refreshGroups(const std::vector<std::pair<string, Group::TickResult>>& verdicts)
{
    const int64_t now = Utility::getTime();
    bool anyDue = false;
    for (const auto& verdict : verdicts)
        anyDue = anyDue || verdict.second == Group::TR_RefreshDue;
    if (!anyDue)
        return;
    Container ids;
    ids.m_isArray = 1;
    {
        ScopedLock hold(m_groupList.lock());
        for (const auto& [id, verdict] : verdicts) {
            if (verdict == Group::TR_NoRefresh)
                continue;
            ids.pushBackString(id.c_str());
            if (Group* group = m_groupList.findGroup(id))
                group->m_lastRefresh = now;
        }
    }
    if (ids.size() == 0)
        Asserter::fail("groupsContainer->size()", __LINE__, __FILE__, "%s", "");
    if (_loginState() != 1)
        return;
    getValues(kCallsOwnFlags, Context::GetInstance().nextRequestId(), nullptr, &ids, nullptr);
}

} // namespace tamber

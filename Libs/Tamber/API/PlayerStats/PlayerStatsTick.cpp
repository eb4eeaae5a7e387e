// The one-second tick. For now it decides only which groups are due for a values refresh;
// the flush and reset decisions join it with the queueing and flushing of values.
#include "Tamber/API/PlayerStats/PlayerStats.h"

#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/SSO/SSO_API.h"

namespace tamber {

void PlayerStats::_tick()
{
    const int64_t now = Utility::getTime();
    std::vector<std::pair<string, Group::TickResult>> verdicts;
    ScopedLock hold(m_groupList.lock());
    for (auto* node = m_groupList.m_groupMap.begin(); node != nullptr; node = GroupList::GroupMap::next(node))
        verdicts.emplace_back(node->value.m_id,
                              node->value.tickResult(now, m_settings.groupRefreshToleranceInSeconds));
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
    const SSO_API* signOn = HeapSingleton<SSO_API>::peekInstance();
    if (signOn == nullptr || signOn->getLoginState() != 1)
        return;
    getValues(kCallsOwnFlags, Context::GetInstance().nextRequestId(), nullptr, &ids, nullptr);
}

} // namespace tamber

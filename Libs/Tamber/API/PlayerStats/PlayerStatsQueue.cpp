// Queueing: stat values folded into the groups' stats, a user-defined sum stat made where a
// group takes custom fields.
#include "Tamber/API/PlayerStats/PlayerStats.h"

#include <type_traits>

#include "Platform/NumberConversion.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/LogMask.h"
#include "Tamber/Framework/Logger.h"

namespace tamber {

namespace {

// Hands one value to the stat, together with its count when the pair carries one. The caller has
// already turned the value into the stat's own type T, so pair is read here just for the count.
template <typename T> void fold(PlayerStat<T>& stat, const char* name, T value, const PlayerStats::ValueCountPair& pair)
{
    // The log format must fit its argument, %f for a double and %d for an int, so T picks the
    // branch at compile time. The cast to int32_t touches the logged copy alone; the stat gets the
    // value at full width.
    constexpr bool real = std::is_floating_point_v<T>;
    if (pair.hasCount()) {
        if constexpr (real)
            Logger::log(0, "Queuing stat=[%s] with value=[%f] and count=[%d]", name, value,
                        static_cast<int32_t>(pair.m_count));
        else
            Logger::log(0, "Queuing stat=[%s] with value=[%d] and count=[%d]", name, static_cast<int32_t>(value),
                        static_cast<int32_t>(pair.m_count));
        stat.queueValueWithCount(value, pair.m_count);
        return;
    }
    if constexpr (real)
        Logger::log(0, "Queuing stat=[%s] with value=[%f]", name, value);
    else
        Logger::log(0, "Queuing stat=[%s] with value=[%d]", name, static_cast<int32_t>(value));
    stat.queueValue(value);
}

} // namespace

int32_t PlayerStats::QueueStats(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                                Container* results)
{
    if (arguments != nullptr)
        arguments->setOwner(Container::kOwnedBySdk);
    int32_t result = 0;
    // A false return ends the call with the code _queueCommand left in result; neither the stats
    // nor _endCommand are reached then.
    if (!_queueCommand(0, flags, requestId, callback, arguments, results, false, result))
        return result;
    result = _queueStats(arguments);
    return _endCommand(0, flags, requestId, result, results, callback);
}

// Answers -111 when the API is not registered, -103 when the arguments hold no "values", 0 when at
// least one group took its entry and 3 when none did. An unknown group is skipped and the others
// still go on.
int32_t PlayerStats::_queueStats(Container* arguments)
{
    if (!APIManager::GetInstance().isApiRegistered(kApiId))
        return -111;
    Container* values = nullptr;
    if (arguments == nullptr || arguments->findContainer(staticstring::literal("values"), values) == Container::end() ||
        values == nullptr)
        return -103;
    bool accepted = false;
    // Held over the whole loop, because _queueStat takes no lock itself and works on a Group that
    // belongs to the list.
    ScopedLock hold(m_groupList.lock());
    for (Container::iterator it = values->begin(); it != Container::end(); ++it) {
        Container* groupValues = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (groupValues == nullptr)
            continue;
        const string name(it.key().c_str());
        Group* group = m_groupList.findGroupByName(name);
        if (group == nullptr) {
            Logger::log(2, "Ignoring _queueStats with StatGroup name=[%s] because it is an unknown StatGroup",
                        name.c_str());
            continue;
        }
        // A 0 says that the group allows setting, not that a stat was folded: entries skipped
        // inside _queueStat do not change its answer.
        if (_queueStat(*group, *groupValues) == 0)
            accepted = true;
    }
    return accepted ? 0 : 3;
}

int32_t PlayerStats::_queueStat(Group& group, Container& values)
{
    Logger::log(0, "PlayerStats::_queueStat PlayerId: %s", Utility::shownId(_playerId().c_str()).c_str());
    if (!group.isAllowSet()) {
        Logger::log(0, "Ignoring queueStat on group=[%s] since isAllowSet is false.", group.m_name.c_str());
        return 3;
    }
    PlayerStatQueue& queue = group.m_queue;
    bool queued = false;
    for (Container::iterator it = values.begin(); it != Container::end(); ++it) {
        const string statName(it.key().c_str());
        if (!queue.hasStat(statName)) {
            if (group.m_property.m_supportCustomFields <= 0) {
                Logger::log(2, "Could not find stat=[%s] in the available schema. Ignoring it.", statName.c_str());
                continue;
            }
            Logger::log(0, "Creating stat=[%s] in group=[%s]", statName.c_str(), group.m_name.c_str());
            queue.addUserDefinedStat(statName);
            // Execution goes on after a failed assertion; a stat that is still missing ends in the
            // last branch below and is skipped.
            if (!queue.hasStat(statName))
                Asserter::fail("queue.hasStat( statName.c_str() )", __LINE__, __FILE__, "%s", "");
        }
        Container* valueCount = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        if (valueCount == nullptr) {
            Asserter::fail("valueCount", __LINE__, __FILE__, "%s", "");
            Logger::log(
                2,
                "Invalid (missing) Container passed to PlayerStats::_queueStat for group=[%s] and stat=[%s]- Ignoring.",
                group.m_name.c_str(), statName.c_str());
            continue;
        }
        ValueCountPair pair;
        if (!pair.fromContainer(*valueCount)) {
            Logger::log(2,
                        "Invalid Container passed to PlayerStats::_queueStat for group=[%s] and stat=[%s]- Ignoring.",
                        group.m_name.c_str(), statName.c_str());
            continue;
        }
        PlayerStat<double>* real = queue.findReal(statName);
        PlayerStat<int64_t>* integer = queue.findInteger(statName);
        // The value's own type wins where it can: a real goes to the real stat if there is one, an
        // integer to the integer stat. Otherwise the other kind takes it. With just an integer
        // stat of that name, 2.9 is folded as 2 and -2.9 as -2; with just a real stat, 3 is folded
        // as 3.0.
        const bool toReal = pair.m_isReal ? real != nullptr : integer == nullptr;
        if (toReal && real != nullptr) {
            fold(*real, statName.c_str(), pair.realValue(), pair);
        } else if (integer != nullptr) {
            // A real reaches an integer stat truncated toward zero (clamped at the 64-bit range).
            const int64_t value = pair.m_isReal ? Platform::ClampToInt64(pair.m_value.real) : pair.m_value.integer;
            fold(*integer, statName.c_str(), value, pair);
        } else {
            Asserter::fail("always", __LINE__, __FILE__, "%s", "");
            continue;
        }
        queued = true;
    }
    if (queued) {
        m_groupList.setInsertionEpoch(true);
        m_groupList.setCacheDirty(true);
        // Goes up by one for a call that folded something into the group, not by the number of
        // stats: three stats in one call add 1.
        ++group.m_property.m_flushSettings.m_statsAccumulated;
    }
    return 0;
}

} // namespace tamber

// Resets: whole groups back to their defaults or named stats to given values, at once on the
// client and then on the service ("values.reset"); a reset the service has not taken keeps
// its mark, and the tick's flushReset sends it later.
#include "Tamber/API/PlayerStats/PlayerStats.h"

#include <type_traits>

#include "Platform/NumberConversion.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/LogMask.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Rest/Message.h"

namespace tamber {

namespace {

// Builds the telemetry entry for a stat that has just been reset, or returns null when the stat
// names no event or a container could not be had. The caller owns what comes back: it goes into
// the events list, which _resetValues either emits or destroys.
template <typename T> Container* resetEvent(const PlayerStat<T>& stat)
{
    const string& name = stat.m_settings.clientEmitEventOnReset;
    if (name.empty())
        return nullptr;
    Container* event = Container::create();
    if (event == nullptr)
        return nullptr;
    event->insertString(staticstring::literal("eventName"), name.c_str());
    const staticstring key(stat.m_name.c_str());
    // The entry as a flush would send it: for a sum or average the difference, 0 right after a reset.
    const bool difference = stat.m_psat == PSAT_Sum || stat.m_psat == PSAT_Average;
    // After a reset local and server values are equal, so a sum set to 50 reports 50 - 50 = 0,
    // while a stat that is neither sum nor average reports 50 itself.
    const T value = difference ? static_cast<T>(stat.m_localValue - stat.m_serverValue) : stat.m_localValue;
    if (stat.m_psat == PSAT_Average) {
        // An average travels as two elements, value first and count second, the same order
        // _parseValues reads them in.
        Container* pair = Container::create();
        // The pair joins the event before it is filled. If that fails the event does not own it,
        // so both have to be destroyed one by one.
        if (pair == nullptr || event->insert(key, pair) == Container::end()) {
            Container::destroy(pair);
            Container::destroy(event);
            return nullptr;
        }
        if constexpr (std::is_floating_point_v<T>)
            pair->pushBackDouble(value);
        else
            pair->pushBackI64(value);
        pair->pushBackI64(stat.m_localCount - stat.m_serverCount);
    } else if constexpr (std::is_floating_point_v<T>) {
        event->insertDouble(key, value);
    } else {
        event->insertI64(key, value);
    }
    return event;
}

// Works on one stat of a whole-group reset; the caller holds the list's lock. The mark it leaves
// stays until _clearResetMarks or confirmMarked takes it off.
template <typename T> void resetToDefault(PlayerStat<T>& stat, const string& groupName, std::vector<Container*>& events)
{
    // Local and server sides get the same value and the same count, so no difference is left over
    // from before the reset. With a default of 100 both sides read 100, not 0.
    stat.m_localValue = stat.m_serverValue = stat.m_defaultValue;
    stat.m_localCount = stat.m_serverCount = 0;
    stat.m_hasLocalValue = stat.m_hasServerValue = true;
    stat.m_isDirty = false;
    // The entry is built from the stat's current fields, so this has to follow the assignments
    // above; earlier it would report the values from before the reset.
    if (Container* event = resetEvent(stat))
        events.push_back(event);
    stat.m_isReset = true;
    if constexpr (std::is_floating_point_v<T>)
        Logger::log(0, "PlayerStats::_resetGroupValues - Resetting group=[%s], stat=[%s] back to default=[%f]",
                    groupName.c_str(), stat.m_name.c_str(), stat.m_defaultValue);
    else
        Logger::log(0, "PlayerStats::_resetGroupValues - Resetting group=[%s], stat=[%s] back to default=[%d]",
                    groupName.c_str(), stat.m_name.c_str(), static_cast<int32_t>(stat.m_defaultValue));
}

// The counterpart of resetToDefault for a stat the caller names: the pair supplies the value,
// converted to the stat's type T. It too runs under the list's lock and leaves the reset mark for
// the service call to clear.
template <typename T>
void resetTo(PlayerStat<T>& stat, const string& groupName, const PlayerStats::ValueCountPair& pair,
             std::vector<Container*>& events)
{
    T value;
    // A real stat takes an integer as a real, and an integer stat takes a real cut toward zero and
    // clamped to the 64-bit range, so 7.9 is stored as 7.
    if constexpr (std::is_floating_point_v<T>)
        value = pair.realValue();
    else
        value = pair.m_isReal ? Platform::ClampToInt64(pair.m_value.real) : pair.m_value.integer;
    // A count has meaning for averages alone. Value 12 with count 3 makes an average hold 12 and
    // 3, but a sum 12 and 0; an average given without a count gets 0 as well.
    const int64_t count = stat.m_psat == PSAT_Average && pair.hasCount() ? pair.m_count : 0;
    stat.m_localValue = stat.m_serverValue = value;
    stat.m_localCount = stat.m_serverCount = count;
    stat.m_hasLocalValue = stat.m_hasServerValue = true;
    if constexpr (std::is_floating_point_v<T>)
        Logger::log(
            0, "PlayerStats::_resetValues - Resetting group=[%s], stat=[%s] back to specific value=[%f] and count=[%d]",
            groupName.c_str(), stat.m_name.c_str(), value, static_cast<int32_t>(count));
    else
        Logger::log(
            0, "PlayerStats::_resetValues - Resetting group=[%s], stat=[%s] back to specific value=[%d] and count=[%d]",
            groupName.c_str(), stat.m_name.c_str(), static_cast<int32_t>(value), static_cast<int32_t>(count));
    if (Container* event = resetEvent(stat))
        events.push_back(event);
    stat.m_isReset = true;
}

// The caller's value in the caller's type; an average's as [value, count].
bool putCallerValue(Container& into, const staticstring& key, bool average, const PlayerStats::ValueCountPair& pair)
{
    if (average) {
        Container* both = Container::create();
        if (both == nullptr)
            return false;
        // The type of the pair decides the form here, not the type of the stat: 7.9 goes into the
        // message as 7.9 even where the integer stat holds 7 locally.
        if (pair.m_isReal)
            both->pushBackDouble(pair.m_value.real);
        else
            both->pushBackI64(pair.m_value.integer);
        // A missing count goes out as 0, matching what resetTo has stored for the same stat.
        both->pushBackI64(pair.hasCount() ? pair.m_count : 0);
        // Once inserted, the two-element container belongs to into; it is destroyed here just when
        // the insert failed.
        if (into.insert(key, both) == Container::end()) {
            Container::destroy(both);
            return false;
        }
        return true;
    }
    if (pair.m_isReal)
        into.insertDouble(key, pair.m_value.real);
    else
        into.insertI64(key, pair.m_value.integer);
    return true;
}

// Takes the marks off and leaves the values alone, since the local reset has already made both
// sides equal. confirmMarked, used for a late reset, copies the values too.
template <typename T> void clearMarks(map<string, PlayerStat<T>>& stats)
{
    using Map = map<string, PlayerStat<T>>;
    for (typename Map::node_t* node = stats.begin(); node != nullptr; node = Map::next(node))
        node->value.m_isReset = false;
}

// Stops at the first marked stat; _flushReset uses it to pick the groups worth a request. An empty
// map has none.
template <typename T> bool anyMarked(map<string, PlayerStat<T>>& stats)
{
    using Map = map<string, PlayerStat<T>>;
    for (typename Map::node_t* node = stats.begin(); node != nullptr; node = Map::next(node))
        if (node->value.m_isReset)
            return true;
    return false;
}

// The marked stats' local values into values; whether every stat was marked. False in ok
// when a container could not be had.
template <typename T> bool addMarked(map<string, PlayerStat<T>>& stats, Container& values, bool& marked, bool& ok)
{
    using Map = map<string, PlayerStat<T>>;
    // Starts true, so an empty map counts as fully marked. That lets a group with stats of one
    // kind alone still qualify as a whole-group reset.
    bool all = true;
    for (typename Map::node_t* node = stats.begin(); node != nullptr; node = Map::next(node)) {
        PlayerStat<T>& stat = node->value;
        if (!stat.m_isReset) {
            // One unmarked stat is enough to rule out a whole-group reset, but the walk goes on
            // because the marked ones still have to be collected. With two of three stats marked,
            // values gets two entries and the answer is false.
            all = false;
            continue;
        }
        // Set to true and not cleared here, so one flag can be passed through the integer map and
        // then the real map.
        marked = true;
        const staticstring key(stat.m_name.c_str());
        if (stat.m_psat == PSAT_Average) {
            Container* pair = Container::create();
            if (pair == nullptr || values.insert(key, pair) == Container::end()) {
                Container::destroy(pair);
                // The walk ends with values half filled. The container stays with the caller, who
                // has to look at ok before using it or the returned answer.
                ok = false;
                return all;
            }
            if constexpr (std::is_floating_point_v<T>)
                pair->pushBackDouble(stat.m_localValue);
            else
                pair->pushBackI64(stat.m_localValue);
            pair->pushBackI64(stat.m_localCount);
        } else if constexpr (std::is_floating_point_v<T>) {
            values.insertDouble(key, stat.m_localValue);
        } else {
            values.insertI64(key, stat.m_localValue);
        }
    }
    return all;
}

// Runs after the service has taken a late reset: the server side of each marked stat becomes the
// local side, and both the mark and the dirty flag go. Stats without a mark keep all their fields.
// The caller holds the list's lock.
template <typename T> void confirmMarked(map<string, PlayerStat<T>>& stats)
{
    using Map = map<string, PlayerStat<T>>;
    for (typename Map::node_t* node = stats.begin(); node != nullptr; node = Map::next(node)) {
        PlayerStat<T>& stat = node->value;
        if (!stat.m_isReset)
            continue;
        stat.m_isReset = false;
        stat.m_serverValue = stat.m_localValue;
        stat.m_serverCount = stat.m_localCount;
        stat.m_hasServerValue = true;
        stat.m_isDirty = false;
    }
}

} // namespace

int32_t PlayerStats::resetValues(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                                 Container* results)
{
    int32_t result = 0;
    // On false the call is over for now and result already holds the answer, so nothing has been
    // reset at this point.
    if (!_queueCommand(6, flags, requestId, callback, arguments, results, true, result))
        return result;
    result = _resetValues(arguments, requestId);
    return _endCommand(6, flags, requestId, result, results, callback);
}

// Fills groups with name and entry pairs for the groups that allow a reset. It takes the lock
// itself and lets go on return, so it hands out names and not Group pointers, and _resetValues
// looks each one up again. The entries point into the caller's values, which must outlive the
// list.
void PlayerStats::_getResettableGroups(Container& values, std::vector<std::pair<string, Container*>>& groups)
{
    groups.clear();
    ScopedLock hold(m_groupList.lock());
    // Named groups and all groups are told apart by whether values has entries. With "a" given as
    // an empty container and "b" naming one stat, a is reset whole and b in that stat; with no
    // entries at all, each group that permits it is reset whole.
    if (!values.empty()) {
        for (Container::iterator it = values.begin(); it != Container::end(); ++it) {
            Container* entry = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
            if (entry == nullptr)
                continue;
            const string name(it.key().c_str());
            Group* group = m_groupList.findGroupByName(name);
            if (group == nullptr)
                Logger::log(2, "Can't find group=[%s], ignoring.", name.c_str());
            else if (!group->m_property.m_allowResetValues)
                Logger::log(0, "Group=[%s] cannot be reset. No Permission. Ignoring.", group->m_name.c_str());
            else
                groups.emplace_back(name, entry);
        }
        // Leaves even if none of the named groups could be reset, so a call with unknown names
        // does not spill over into resetting all of them.
        return;
    }
    for (auto* node = m_groupList.m_groupMap.begin(); node != nullptr; node = GroupList::GroupMap::next(node)) {
        // The null entry is what tells _resetValues to reset the group whole.
        if (node->value.m_property.m_allowResetValues)
            groups.emplace_back(node->key, nullptr);
        else
            Logger::log(0, "Group=[%s] cannot be reset. No Permission. Ignoring.", node->value.m_name.c_str());
    }
}

// Covers both maps, since a group's stats are split by number type. The lock must already be held,
// and the events collected become the caller's to emit or destroy.
void PlayerStats::_resetGroupValues(Group& group, std::vector<Container*>& events)
{
    using Reals = PlayerStatQueue::RealMap;
    using Integers = PlayerStatQueue::IntegerMap;
    for (auto* node = group.m_queue.m_realStats.begin(); node != nullptr; node = Reals::next(node))
        resetToDefault(node->value, group.m_name, events);
    for (auto* node = group.m_queue.m_integerStats.begin(); node != nullptr; node = Integers::next(node))
        resetToDefault(node->value, group.m_name, events);
}

// The named stats of a reset call, back to the caller's values; false when the message cannot take one.
bool PlayerStats::_resetNamedValues(Group& group, Container& entry, Container& sentValues, std::vector<string>& named,
                                    std::vector<Container*>& events)
{
    for (Container::iterator it = entry.begin(); it != Container::end(); ++it) {
        const string statName(it.key().c_str());
        Container* given = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
        // A bad entry is logged and passed over; it does not fail the call, and the remaining
        // stats are still reset.
        if (given == nullptr) {
            Logger::log(
                2,
                "PlayerStats::_resetValues - Ignoring stat entry for group=[%s], stat=[%s] since the Container is invalid.",
                group.m_name.c_str(), statName.c_str());
            continue;
        }
        ValueCountPair pair;
        if (!pair.fromContainer(*given)) {
            Logger::log(
                2,
                "PlayerStats::_resetValues - Ignore stat entry for group=[%s], stat=[%s] since the Container is invalid.",
                group.m_name.c_str(), statName.c_str());
            continue;
        }
        PlayerStat<double>* real = group.m_queue.findReal(statName);
        // The real map is asked first and the integer map just when that finds nothing. The type
        // of the given value plays no part in choosing the stat, unlike in _queueStat.
        PlayerStat<int64_t>* integer = real == nullptr ? group.m_queue.findInteger(statName) : nullptr;
        if (real == nullptr && integer == nullptr) {
            Logger::log(2, "PlayerStats::_resetValues - Unknown statName [%s] in statGroup [%s]. Ignoring.",
                        statName.c_str(), group.m_name.c_str());
            continue;
        }
        const bool average = (real != nullptr ? real->m_psat : integer->m_psat) == PSAT_Average;
        if (real != nullptr)
            resetTo(*real, group.m_name, pair, events);
        else
            resetTo(*integer, group.m_name, pair, events);
        // The local reset has been done by now. If the message cannot take the value, the stat
        // keeps its new value and its mark, and _resetValues answers -109.
        if (!putCallerValue(sentValues, staticstring(statName.c_str()), average, pair))
            return false;
        // Records just the stats that reached the message, so that _clearResetMarks does not clear
        // the mark of a stat the service was never told about.
        named.push_back(statName);
    }
    return true;
}

// The reset marks of what the service took.
void PlayerStats::_clearResetMarks(const string& groupName, bool wholeGroup, const std::vector<string>& named)
{
    // The lock was free during the request, so the group is looked up afresh by name and may be
    // gone, in which case there is nothing to clear.
    ScopedLock hold(m_groupList.lock());
    Group* group = m_groupList.findGroupByName(groupName);
    if (group == nullptr)
        return;
    if (wholeGroup) {
        clearMarks(group->m_queue.m_integerStats);
        clearMarks(group->m_queue.m_realStats);
        return;
    }
    for (const string& statName : named) {
        // Same order as in _resetNamedValues, real before integer, so the mark is taken off the
        // very stat that was reset.
        if (PlayerStat<double>* real = group->m_queue.findReal(statName))
            real->m_isReset = false;
        else if (PlayerStat<int64_t>* integer = group->m_queue.findInteger(statName))
            integer->m_isReset = false;
    }
}

// Resets and sends one group after the other and stops at the first request that fails. With
// groups a, b and c and a failure at b, a is confirmed, b is reset locally and keeps its marks,
// and c has not been touched. Missing "values" gives -103, while an empty one asks for all groups.
int32_t PlayerStats::_resetValues(Container* arguments, int32_t requestId)
{
    Container* values = nullptr;
    if (arguments == nullptr || arguments->findContainer(staticstring::literal("values"), values) == Container::end() ||
        values == nullptr)
        return -103;
    Message message("stats", "values.reset", 1, requestId);
    message.setTokenSelector(10);
    std::vector<std::pair<string, Container*>> groups;
    _getResettableGroups(*values, groups);
    // Having no group to reset is no error: the loop below does not run and the answer is 0.
    if (groups.empty())
        Logger::log(0, "PlayerStats::_resetValues - Not a single group can be reset.");
    for (const auto& [groupName, entry] : groups) {
        // One message for the call: each group gets fresh "params" and "values".
        Container* params = message.params();
        Container* sentValues = Container::create();
        if (params == nullptr || sentValues == nullptr) {
            Container::destroy(sentValues);
            return -109;
        }
        // The message is reused, so the statGroupId of the group before has to go before the next
        // one is written.
        params->clear(Container::kOwnedBySdk, false);
        message.erase(staticstring::literal("values"));
        // From here on the message owns sentValues, which is why the later returns do not destroy
        // it.
        if (message.insert(staticstring::literal("values"), sentValues) == Container::end()) {
            Container::destroy(sentValues);
            return -109;
        }
        const bool wholeGroup = entry == nullptr || entry->empty();
        std::vector<string> named;
        std::vector<Container*> events;
        {
            // Covers the local change alone. The block ends before the events are emitted and the
            // request is made, so the list is not locked while the call waits for the service.
            ScopedLock hold(m_groupList.lock());
            Group* group = m_groupList.findGroupByName(groupName);
            // The group may have gone since the names were collected; it is then skipped without a
            // request.
            if (group == nullptr)
                continue;
            params->insertString(staticstring::literal("statGroupId"), group->m_id.c_str());
            if (wholeGroup) {
                _resetGroupValues(*group, events);
            } else if (!_resetNamedValues(*group, *entry, *sentValues, named, events)) {
                // The events are still plain pointers owned by this function, so leaving early
                // means destroying them by hand.
                for (Container* event : events)
                    Container::destroy(event);
                return -109;
            }
        }
        // Telemetry follows the local reset and does not wait for the service, so the events go
        // out even when the request then fails.
        _emitTelemetryEvents(events);
        Container response;
        const int32_t sent = _restCall(requestId, message, response, true);
        // Set before the result is looked at, because a failed request also leaves reset values
        // and marks that belong in the cache.
        m_groupList.setCacheDirty(true);
        // The marks of a group the service did not take stay for the tick's flushReset.
        if (sent < 0)
            return sent;
        _clearResetMarks(groupName, wholeGroup, named);
    }
    return 0;
}

int32_t PlayerStats::flushReset(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                                Container* results)
{
    int32_t result = 0;
    if (!_queueCommand(2, flags, requestId, callback, arguments, results, true, result))
        return result;
    Logger::log(0, "PlayerStats::flushReset PlayerId: %s", Utility::shownId(_playerId().c_str()).c_str());
    // Without login state 1 no request is made and the answer is -1; the marks stay for a later
    // tick.
    result = _loginState() == 1 ? _flushReset(requestId) : -1;
    // Marking and saving are done whatever the outcome, so the cache follows both the marks taken
    // off and those that remain.
    m_groupList.setCacheDirty(true);
    _saveCache();
    return _endCommand(2, flags, requestId, result, results, callback);
}

int32_t PlayerStats::_flushReset(int32_t requestId)
{
    // The ids are gathered under the lock and the requests made after it is released;
    // _flushGroupReset locks again for itself and finds each group by id.
    std::vector<string> marked;
    {
        ScopedLock hold(m_groupList.lock());
        for (auto* node = m_groupList.m_groupMap.begin(); node != nullptr; node = GroupList::GroupMap::next(node)) {
            PlayerStatQueue& queue = node->value.m_queue;
            // Groups without stats are left out, since _flushGroupReset would answer -103 for them
            // and turn the whole flush into a failure.
            if (queue.size() > 0 && (anyMarked(queue.m_integerStats) || anyMarked(queue.m_realStats)))
                marked.push_back(node->value.m_id);
        }
    }
    // The value 3 stands for nothing to flush, and it is what comes back when no group is marked.
    int32_t result = 3;
    for (const string& id : marked) {
        const int32_t r = _flushGroupReset(requestId, id);
        // A failure is not covered up by a later success, though a later failure replaces it.
        // Results 0, -5, 0 give -5, and -5, -7 give -7; without failures the last result counts.
        if (!(result < 0 && r >= 0))
            result = r;
    }
    if (result == 3)
        Logger::log(0, "PlayerStats::_flushReset - Nothing to flush");
    return result;
}

// Sends the marked stats of one group and confirms them once the service has taken them. Values
// are collected under the lock, the request runs without it, and the lock is taken again to
// confirm. Until the message takes values, each early return has to destroy it.
int32_t PlayerStats::_flushGroupReset(int32_t requestId, const string& groupId)
{
    Message message("stats", "values.reset", 1, requestId);
    message.setTokenSelector(2);
    Container* values = Container::create();
    if (values == nullptr || message.params() == nullptr) {
        Container::destroy(values);
        return -109;
    }
    bool marked = false;
    bool ok = true;
    bool all = true;
    {
        ScopedLock hold(m_groupList.lock());
        Group* group = m_groupList.findGroup(groupId);
        // The group was removed after its id was collected, so there is nothing left to send and
        // this is no failure.
        if (group == nullptr) {
            Container::destroy(values);
            return 0;
        }
        PlayerStatQueue& queue = group->m_queue;
        if (queue.m_groupId.empty())
            Asserter::fail("groupId.size( ) > 0", __LINE__, __FILE__, "%s", "");
        message.params()->insertString(staticstring::literal("statGroupId"), queue.m_groupId.c_str());
        if (queue.size() == 0) {
            Container::destroy(values);
            return -103;
        }
        all = addMarked(queue.m_integerStats, *values, marked, ok);
        // The call has to stand before && all. The other way round, one unmarked integer stat
        // would make all false, the call would be skipped, and the marked real stats would be
        // missing from the message.
        all = addMarked(queue.m_realStats, *values, marked, ok) && all;
    }
    // A partly filled container is not sent. The marks are untouched, so the next flush starts
    // again from the full set.
    if (!ok) {
        Container::destroy(values);
        return -109;
    }
    // The marks may have been cleared between _flushReset's look and this one; no request is made
    // then.
    if (!marked) {
        Container::destroy(values);
        return 0;
    }
    // A whole group reset goes without "values".
    if (all || message.insert(staticstring::literal("values"), values) == Container::end())
        Container::destroy(values);
    Container response;
    const int32_t result = _restCall(requestId, message, response, true);
    // Leaving before confirmMarked keeps the marks, which is what makes the next tick try again.
    if (result < 0)
        return result;
    ScopedLock hold(m_groupList.lock());
    if (Group* group = m_groupList.findGroup(groupId)) {
        confirmMarked(group->m_queue.m_integerStats);
        confirmMarked(group->m_queue.m_realStats);
    }
    return result;
}

} // namespace tamber

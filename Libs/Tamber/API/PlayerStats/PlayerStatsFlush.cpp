// Flushing: the dirty stats of the groups that may flush sent as "values.set", each group's
// answer reconciled with what was sent, and the local state saved.
#include "Tamber/API/PlayerStats/PlayerStats.h"

#include <type_traits>

#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/LogMask.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Rest/Message.h"

namespace tamber {

namespace {

// Integers are subtracted as unsigned, where overflow wraps; signed overflow would be undefined
// behaviour. Because total() wraps the same way, adding a difference back to the server's integer
// value gives the local value again, even past the range.
template <typename T> T difference(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>)
        return a - b;
    else
        return static_cast<T>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

template <typename T> T total(T a, T b)
{
    if constexpr (std::is_floating_point_v<T>)
        return a + b;
    else
        return static_cast<T>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// What a dirty stat has waiting to be sent.
template <typename T> struct Entry {
    T value = 0;
    // Stays 0 for every type but PSAT_Average, the one type that sends a count.
    int64_t count = 0;
};

// Sums and averages send what was added since the server's last known state, the other types send
// the local value itself. A sum with local 15 and server 10 gives 5; an average with local 30 over
// 3 and server 20 over 2 gives value 10, count 1; any other type with local 15 gives 15.
template <typename T> Entry<T> entryOf(const PlayerStat<T>& stat)
{
    switch (stat.m_psat) {
    case PSAT_Sum:
        return {difference(stat.m_localValue, stat.m_serverValue), 0};
    case PSAT_Average:
        return {difference(stat.m_localValue, stat.m_serverValue), difference(stat.m_localCount, stat.m_serverCount)};
    default:
        return {stat.m_localValue, 0};
    }
}

// The entry under the key: the number, or for an average the array of value and count.
template <typename T>
bool putEntry(Container& into, const staticstring& key, PlayerStatAggregationType type, const Entry<T>& entry)
{
    // The old entry goes first, so that a later stat of the same name replaces an earlier one.
    // _flushGroupQueue relies on this when an integer and a real stat share a name.
    into.erase(key);
    if (type == PSAT_Average) {
        Container* pair = Container::create();
        if (pair == nullptr)
            return false;
        if constexpr (std::is_floating_point_v<T>)
            pair->pushBackDouble(entry.value);
        else
            pair->pushBackI64(entry.value);
        pair->pushBackI64(entry.count);
        // A pair that could not be inserted still belongs to this function and is destroyed here.
        if (into.insert(key, pair) == Container::end()) {
            Container::destroy(pair);
            return false;
        }
        return true;
    }
    if constexpr (std::is_floating_point_v<T>)
        return into.insertDouble(key, entry.value) != Container::end();
    else
        return into.insertI64(key, entry.value) != Container::end();
}

// One stat as it went out: the flush confirms exactly this, whatever was folded in since.
template <typename T> struct Sent {
    // The stat is found again by name once the answer is in. The list's lock is not held during
    // the request, so a pointer to the stat could not be kept.
    string name;
    PlayerStatAggregationType type;
    Entry<T> entry;
};

// The stat's telemetry event with its entry; null for no event name.
template <typename T>
Container* telemetryEvent(const PlayerStat<T>& stat, const string& eventName, const Entry<T>& entry)
{
    if (eventName.empty())
        return nullptr;
    Container* event = Container::create();
    // A failure to build the event also gives null, which addFlushValues treats like a missing
    // event name: the stat is flushed without an event.
    if (event == nullptr)
        return nullptr;
    event->insertString(staticstring::literal("eventName"), eventName.c_str());
    if (!putEntry(*event, staticstring(stat.m_name.c_str()), stat.m_psat, entry)) {
        Container::destroy(event);
        return nullptr;
    }
    return event;
}

template <typename T>
bool addFlushValues(Container& values, map<string, PlayerStat<T>>& stats, std::vector<Sent<T>>& sent,
                    std::vector<Container*>& events)
{
    using Map = map<string, PlayerStat<T>>;
    // On false, values, sent and events may be partly filled. The caller then gives up the whole
    // group and destroys both the values and the events gathered so far.
    for (typename Map::node_t* node = stats.begin(); node != nullptr; node = Map::next(node)) {
        PlayerStat<T>& stat = node->value;
        if (!stat.m_isDirty) {
            Logger::log(0, "Skipping stat=[%s] because it is not dirty", stat.m_name.c_str());
            continue;
        }
        const Entry<T> entry = entryOf(stat);
        const staticstring key(stat.m_name.c_str());
        // A user-defined stat goes out wrapped in its operation, as {stat: {operation: entry}},
        // where the others go out as {stat: entry}.
        if (stat.m_settings.isUserDefined) {
            const char* operation = aggregationTypeToString(stat.m_psat);
            Container* wrapped = Container::create();
            if (wrapped == nullptr || !putEntry(*wrapped, staticstring(operation), stat.m_psat, entry)) {
                Container::destroy(wrapped);
                return false;
            }
            // putEntry cleared the key only inside the wrapper, so the stat's own key has to be
            // cleared here.
            values.erase(key);
            if (values.insert(key, wrapped) == Container::end()) {
                Container::destroy(wrapped);
                return false;
            }
            Logger::log(0, "Flushing stat=[%s] with user defined operation=[%s]", stat.m_name.c_str(), operation);
        } else {
            if (!putEntry(values, key, stat.m_psat, entry))
                return false;
            Logger::log(0, "Flushing stat=[%s]", stat.m_name.c_str());
        }
        // Recorded only once the entry is in the request, with the very numbers that went out,
        // because markFlushed moves the server side by them.
        sent.push_back({stat.m_name, stat.m_psat, entry});
        if (Container* event = telemetryEvent(stat, stat.m_settings.clientEmitEventOnSet, entry))
            events.push_back(event);
    }
    return true;
}

// The server side of each sent stat moves by what was sent; a value folded in since keeps
// the stat dirty for the next flush. Whether any stat was confirmed.
template <typename T> bool markFlushed(map<string, PlayerStat<T>>& stats, const std::vector<Sent<T>>& sent)
{
    bool confirmed = false;
    for (const Sent<T>& one : sent) {
        auto* node = stats.find(one.name, true);
        // The stat may have gone while the lock was released; then there is nothing to confirm.
        if (node == nullptr)
            continue;
        PlayerStat<T>& stat = node->value;
        switch (one.type) {
        case PSAT_Sum:
            stat.m_serverValue = total(stat.m_serverValue, one.entry.value);
            break;
        case PSAT_Average:
            stat.m_serverValue = total(stat.m_serverValue, one.entry.value);
            stat.m_serverCount = total(stat.m_serverCount, one.entry.count);
            break;
        default:
            // These types sent the value itself and not a difference, so it replaces the server's
            // value.
            stat.m_serverValue = one.entry.value;
            break;
        }
        stat.m_hasServerValue = true;
        stat.m_isDirty = !stat.valuesAgree();
        confirmed = true;
    }
    return confirmed;
}

// For events that were built but not handed to telemetry: the vector owns them until then.
void destroyAll(std::vector<Container*>& events)
{
    for (Container* event : events)
        Container::destroy(event);
    events.clear();
}

} // namespace

void PlayerStats::_emitTelemetryEvents(std::vector<Container*>& events)
{
    // Peeks for the instance and accepts that there is none; the events are then destroyed here,
    // since nobody else will take them.
    Telemetry* telemetry = HeapSingleton<Telemetry>::peekInstance();
    for (Container* event : events) {
        if (telemetry == nullptr) {
            Container::destroy(event);
            continue;
        }
        // Telemetry takes the event over, whatever it answers.
        telemetry->QueueEvent(event, kCallQueued, Context::GetInstance().nextRequestId(), nullptr);
    }
    // By now each event was either handed over or destroyed, so the pointers must not be used
    // again.
    events.clear();
}

int32_t PlayerStats::FlushQueue(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                                Container* results)
{
    int32_t result = 0;
    if (!_queueCommand(1, flags, requestId, callback, arguments, results, true, result))
        return result;
    // When no group may flush, nothing is sent. Unsent stats only mark the cache dirty, and the
    // call answers 3.
    if (!m_groupList.hasServerFlushGroup()) {
        if (m_groupList.hasDirtyStats())
            m_groupList.setCacheDirty(true);
        result = 3;
    } else {
        result = -1;
        Logger::log(0, "PlayerStats::FlushQueue PlayerId: %s", Utility::shownId(_playerId().c_str()).c_str());
        // Not being logged in ends the test before _flushQueue runs, so no request is made and -1
        // stands. Any result of 0 or more becomes 2, including the 3 that _flushQueue gives when
        // it had nothing to send.
        if (_loginState() == 1 && _flushQueue(requestId) >= 0)
            result = 2;
    }
    // What could not be sent stays due for the period rule, not only for new values.
    m_groupList.keepStrandedStatsDue();
    // Runs on both paths above, after the stats were confirmed or kept, so the saved state
    // includes the outcome of this flush. Its own success does not change the result.
    _saveCache();
    return _endCommand(1, flags, requestId, result, results, callback);
}

int32_t PlayerStats::_flushQueue(int32_t requestId)
{
    // Only the ids are gathered under the lock, since the requests below run without it. Each
    // group is looked up again by id, and one that has gone meanwhile is skipped.
    std::vector<string> dirty;
    {
        ScopedLock hold(m_groupList.lock());
        for (auto* node = m_groupList.m_groupMap.begin(); node != nullptr; node = GroupList::GroupMap::next(node))
            if (node->value.m_queue.hasDirtyStats())
                dirty.push_back(node->value.m_id);
    }
    // Stays 3 when no group is dirty or every dirty one is skipped.
    int32_t result = 3;
    for (const string& id : dirty) {
        bool allowed = false;
        string name;
        {
            ScopedLock hold(m_groupList.lock());
            Group* group = m_groupList.findGroup(id);
            if (group == nullptr)
                continue;
            allowed = group->m_property.m_allowServerFlush;
            name = group->m_name;
        }
        if (!allowed) {
            Logger::log(0, "PlayerStats::_flushQueue skipping group %s due to server flush disabled", name.c_str());
            // The skipped stats remain dirty, and marking the cache keeps them in line for saving.
            m_groupList.setCacheDirty(true);
            continue;
        }
        const int32_t r = _flushGroupQueue(requestId, id);
        // A failure is not covered by a later success, but a later failure replaces it: -1 then 0
        // gives -1, and -1 then -102 gives -102. One failed group does not stop the others from
        // being sent.
        if (!(result < 0 && r >= 0))
            result = r;
    }
    if (result == 3)
        Logger::log(0, "PlayerStats::_flushQueue - Nothing to flush");
    return result;
}

namespace {

// Every stat sent is confirmed once by the answer, and the answer confirms nothing else; -102
// where it does not.
int32_t checkConfirmedStats(Container& values, Container& answer, int32_t result)
{
    // The answer's names, each with a flag telling whether a sent stat has matched it. Names still
    // unflagged at the end were not asked for.
    std::vector<std::pair<string, bool>> confirmed;
    for (Container::iterator it = answer.begin(); it != Container::end(); ++it)
        confirmed.emplace_back(string(it.key().c_str()), false);
    for (Container::iterator it = values.begin(); it != Container::end(); ++it) {
        const string name(it.key().c_str());
        auto found = confirmed.begin();
        while (found != confirmed.end() && !(found->first == name))
            ++found;
        if (found == confirmed.end()) {
            Logger::log(
                3,
                "PlayerStats::_flushQueue: Asked to set stat=[%s] but server did not update it according to its response.",
                name.c_str());
            result = -102;
        } else if (!found->second) {
            found->second = true;
        } else {
            Logger::log(
                2,
                "PlayerStats::_flushQueue: Server responded twice with stat=[%s] as being set. Ignoring second occurence.",
                name.c_str());
        }
    }
    for (const auto& [name, answeredOnce] : confirmed) {
        if (answeredOnce)
            continue;
        Logger::log(3, "PlayerStats::_flushQueue: Server said it updated stat=[%s] but it was never asked to.",
                    name.c_str());
        result = -102;
    }
    return result;
}

} // namespace

// Works in three steps: the request is built under the lock, sent without it, and the answer is
// reconciled under the lock again. Stats may change during the middle step, which is why the sent
// entries are kept in their own lists.
int32_t PlayerStats::_flushGroupQueue(int32_t requestId, const string& groupId)
{
    Message message("stats", "values.set", 1, requestId);
    message.setTokenSelector(2);
    Container* values = Container::create();
    if (values == nullptr || message.params() == nullptr) {
        Container::destroy(values);
        return -109;
    }
    std::vector<Sent<int64_t>> sentIntegers;
    std::vector<Sent<double>> sentReals;
    std::vector<Container*> events;
    {
        ScopedLock hold(m_groupList.lock());
        Group* group = m_groupList.findGroup(groupId);
        // The group may have gone since _flushQueue looked it up; 3 means there was nothing to
        // flush.
        if (group == nullptr) {
            Container::destroy(values);
            return 3;
        }
        PlayerStatQueue& queue = group->m_queue;
        if (queue.m_groupId.empty())
            Asserter::fail("groupId.size() > 0", __LINE__, __FILE__, "%s", "");
        message.params()->insertString(staticstring::literal("statGroupId"), queue.m_groupId.c_str());
        // Integers go first and reals second into the same container, so on a shared name the real
        // stat's entry is the one left in the request.
        if (!addFlushValues(*values, queue.m_integerStats, sentIntegers, events) ||
            !addFlushValues(*values, queue.m_realStats, sentReals, events)) {
            Container::destroy(values);
            destroyAll(events);
            return -109;
        }
    }
    // A real stat of the same name took the integer one's place in the request.
    for (auto it = sentIntegers.begin(); it != sentIntegers.end();) {
        bool shadowed = false;
        for (const Sent<double>& real : sentReals)
            shadowed = shadowed || real.name == it->name;
        it = shadowed ? sentIntegers.erase(it) : it + 1;
    }
    // From here on the message owns values. The pointer is read again by checkConfirmedStats at
    // the end, so the message has to live until then.
    if (message.insert(staticstring::literal("values"), values) == Container::end()) {
        Container::destroy(values);
        destroyAll(events);
        return -109;
    }
    // The request is built and the walk is over: intake may now feed these stats again.
    _emitTelemetryEvents(events);

    Container response;
    int32_t result = _restCall(requestId, message, response, true);
    ScopedLock hold(m_groupList.lock());
    // Nothing is marked as flushed after a failed call, so the stats stay dirty, and the cache is
    // marked so that they can be saved.
    if (result < 0) {
        if (m_groupList.hasDirtyStats())
            m_groupList.setCacheDirty(true);
        return result;
    }
    // An answer whose "result" is not an object is no answer to this request: nothing is
    // confirmed and the stats go again.
    Container::iterator answered = response.find(staticstring::literal("result"));
    // Only a "result" that is present with the wrong shape stops here, before any stat is marked.
    // An answer without the key goes on and gets its -102 further down.
    if (answered != Container::end() && (!answered->isOfType(Container::T_Container) ||
                                         answered->AsContainer() == nullptr || answered->AsContainer()->isArray())) {
        Logger::log(2, "PlayerStats::_flushQueue: result of type=[%d] is no answer; the stats stay dirty",
                    answered->getType());
        return -102;
    }
    // Looked up afresh, because a pointer from before the request may no longer be valid.
    Group* group = m_groupList.findGroup(groupId);
    if (group != nullptr) {
        // Two separate statements, so that both maps are handled: with the calls joined by ||, a
        // confirmed integer stat would keep the real ones from being marked.
        const bool integers = markFlushed(group->m_queue.m_integerStats, sentIntegers);
        const bool reals = markFlushed(group->m_queue.m_realStats, sentReals);
        if (integers || reals)
            m_groupList.setCacheDirty(true);
    }
    Container* result_ = nullptr;
    // The marks made above stay: a -102 from here or from checkConfirmedStats reports the mismatch
    // without making the stats dirty again.
    if (response.findContainer(staticstring::literal("result"), result_) == Container::end() || result_ == nullptr)
        return -102;
    return checkConfirmedStats(*values, *result_, result);
}

int32_t PlayerStats::FlushLocalOnlyQueue(uint32_t flags, int32_t requestId, Completion callback, Container* arguments,
                                         Container* results)
{
    int32_t result = 0;
    if (!_queueCommand(3, flags, requestId, callback, arguments, results, false, result))
        return result;
    Logger::log(0, "PlayerStats::FlushLocalOnlyQueue PlayerId: %s", Utility::shownId(_playerId().c_str()).c_str());
    // Whether the save succeeded is not passed on; the command answers 0 either way.
    _saveCache();
    return _endCommand(3, flags, requestId, 0, results, callback);
}

bool PlayerStats::_saveCache()
{
    const int32_t type = _accountType();
    // Cache entries are keyed by the player's id, so for account types 1 and 2 an empty id refuses
    // the save. Other account types skip this check.
    if ((type == 1 || type == 2) && m_groupList.cachePlayerId().empty()) {
        Asserter::fail("!cachePlayerId.empty()", __LINE__, __FILE__, "%s", "");
        return false;
    }
    return CacheManager::GetInstance().saveCache("");
}

} // namespace tamber

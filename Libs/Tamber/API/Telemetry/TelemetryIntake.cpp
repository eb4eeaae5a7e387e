// Intake: an event recognised by its name, sampled, admitted by priority and filed, wrapped,
// under its session key.
#include <iterator>
#include <new>

#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Random.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/TextTests.h"
#include "Tamber/Framework/TimeUtility.h"

namespace tamber {

namespace {

const char* const kFile = "TelemetryIntake.cpp";

void assertName(const string& name, const char* emptyText, const char* idText)
{
    if (name.empty())
        Asserter::fail(emptyText, __LINE__, kFile, "%s", "");
    else if (Utility::isValidID(name))
        Asserter::fail(idText, __LINE__, kFile, "%s", "");
}

// The draw of the sampling rule: 0 to 100 inclusive, 15 bits as the C library's generator.
double sampleDraw()
{
    return static_cast<double>(Random::below(32768)) / 32767.0 * 100.0;
}

} // namespace

int32_t Telemetry::QueueEvent(Container* event, uint32_t flags, int32_t requestId, const string* sessionId)
{
    if (event == nullptr)
        return -103;
    event->setOwner(Container::kOwnedBySdk);
    if (!APIManager::GetInstance().isApiRegistered(TAMBER_API_Telemetry)) {
        Container::destroy(event);
        return -111;
    }
    if (requestId == 0)
        requestId = Context::GetInstance().nextRequestId();
    if (!onCommandThread() && (flags & kCallQueued) != 0)
        return queueForCommandThread(event, flags, requestId, sessionId);

    int64_t flushBuffer = -1;
    int32_t result = 0;
    {
        ScopedLock hold(m_lock);
        if (m_logEventQueueing)
            logIntake(*event, false, flags, requestId);
        if (m_activeEvents == nullptr) {
            Container::destroy(event);
            return -111;
        }
        EventInfo* info = _getEventInfo(*event);
        if (info == nullptr) {
            Container::destroy(event);
            return -100;
        }
        _reportStats(info->m_name, *event);
        const string sessionKey = sessionId != nullptr && !sessionId->empty() ? *sessionId : string("BEST");
        result = _queueEvent(*info, event, sessionKey);
        if (result != 0)
            Container::destroy(event);
        else if (_shouldFlush(*info->m_buffer))
            flushBuffer = info->m_bufferId;
    }
    // Outside the lock: the exchange must not hold up intake on other threads.
    if (flushBuffer >= 0)
        FlushQueue(flags, requestId, nullptr, flushBuffer, nullptr);
    return result;
}

int32_t Telemetry::queueInternalEvent(Container* event)
{
    if (event == nullptr)
        return -103;
    Telemetry* telemetry = HeapSingleton<Telemetry>::getInstance();
    if (telemetry == nullptr) {
        Container::destroy(event);
        return -109;
    }
    return telemetry->QueueEvent(event, kCallsOwnFlags, Context::GetInstance().nextRequestId(), nullptr);
}

void Telemetry::logIntake(Container& event, bool queued, uint32_t flags, int32_t requestId)
{
    string name;
    if (event.findString(keys::k_eventName, name) == Container::end())
        name = string("UNKNOWN");
    if (queued)
        Logger::log(0, "Telemetry::QueueEvent(%08x): Command %d Queued:%s", flags, requestId, name.c_str());
    else
        Logger::log(0, "Telemetry::QueueEvent(%08x): Queued: %s", flags, name.c_str());
    assertName(name, "name.length( )", "!Utility::isValidID( name )");
}

int32_t Telemetry::queueForCommandThread(Container* event, uint32_t flags, int32_t requestId, const string* sessionId)
{
    if (m_logEventQueueing)
        logIntake(*event, true, flags, requestId);
    Container* params = Container::create();
    if (params == nullptr) {
        Container::destroy(event);
        return -109;
    }
    if (params->insert(staticstring::literal("eventParams"), event) == Container::end()) {
        Container::destroy(event);
        Container::destroy(params);
        return -109;
    }
    params->insertString(staticstring::literal("sessionId"), sessionId != nullptr ? sessionId->c_str() : "");
    // The queue deletes the parameters, the event with them, when it refuses the command.
    return queue(kCommandQueueEvent, requestId, flags, params, nullptr, nullptr, false);
}

Telemetry::EventInfo* Telemetry::_getEventInfo(Container& event)
{
    string name;
    if (event.findString(keys::k_eventName, name) == Container::end())
        return nullptr;
    auto known = m_eventInfos.find(name);
    if (known != m_eventInfos.end())
        return known->second;
    Container* definition = nullptr;
    if (m_activeEvents->findContainer(staticstring(name.c_str()), definition) == Container::end())
        return nullptr;
    auto bufferName = m_eventBufferNames.find(name);
    if (bufferName == m_eventBufferNames.end())
        return nullptr;
    auto bufferId = m_bufferIdsByName.find(bufferName->second);
    // An index outside the three buffers leaves the event without one.
    if (bufferId == m_bufferIdsByName.end() || bufferId->second < 0 || bufferId->second >= kBufferCount)
        return nullptr;

    auto* info = new (std::nothrow) EventInfo();
    if (info == nullptr)
        return nullptr;
    int64_t priority = 0;
    info->m_priority = definition->findI64(staticstring::literal("priority"), priority) != Container::end()
                           ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(priority)))
                           : -1;
    info->m_name = name;
    auto sampled = definition->find(staticstring::literal("percentSampled"));
    info->m_percentSampled = sampled != Container::end() && sampled->hasValue() ? sampled->toDouble() : 100.0;
    info->m_buffer = &m_buffers[bufferId->second];
    definition->findString(staticstring::literal("eventDefId"), info->m_eventDefId);
    info->m_bufferId = bufferId->second;
    m_eventInfos.emplace(name, info);
    return info;
}

int32_t Telemetry::_queueEvent(EventInfo& info, Container* event, const string& sessionKey)
{
    EventBuffer& target = *info.m_buffer;
    if (m_limitsEnabled) {
        const double percent = info.m_percentSampled;
        // Not a number fails both comparisons and is rejected, as a negative share is.
        const bool kept = percent >= 100.0 || (percent >= 0.0 && percent > sampleDraw());
        if (!kept) {
            if (m_logEventStats) {
                Logger::log(0, "Dropping Event due to sampling: [%s]", info.m_name.c_str());
                assertName(info.m_name, "eventInfo.m_name.length( )", "!Utility::isValidID( eventInfo.m_name )");
            }
            ++target.m_filteredEvents;
            return 5;
        }
    }
    const int64_t size = TelemetryBuffers::memorySize(*event);
    // A buffer sent only by its period needs the byte bound between ticks.
    const bool evictionAllowed = (target.m_flags & TelemetryBuffers::kFlushPeriodically) != 0;
    if (!_makeRoom(target, sessionKey, size, info, evictionAllowed)) {
        if (m_logEventStats)
            Logger::log(0, "Dropping Event due to priority: [%s]", info.m_name.c_str());
        ++target.m_filteredEvents;
        return 6;
    }

    // While nothing can be sent the buffer must not grow without bound; what would pass the
    // cap is refused and counted.
    if (!canSend() && static_cast<uint64_t>(target.m_queuedBytes) + static_cast<uint64_t>(size) >
                          static_cast<uint64_t>(TelemetryBuffers::kHardCapBytes)) {
        if (m_logEventStats)
            Logger::log(0, "Dropping Event, the buffer is full while the service is unreachable: [%s]",
                        info.m_name.c_str());
        ++target.m_droppedEvents;
        return 6;
    }

    Container* wrapper = Container::create();
    if (wrapper == nullptr)
        return -109;
    ++m_sequenceNumber;
    // Wrapping arithmetic: the clocks come from outside and must not overflow a signed sum.
    const uint64_t occurredOn = static_cast<uint64_t>(Utility::getTime()) + static_cast<uint64_t>(m_serverTime) -
                                static_cast<uint64_t>(m_configAppliedAt);
    wrapper->insertString(staticstring::literal("eventDefId"), info.m_eventDefId.c_str());
    wrapper->insertI64(staticstring::literal("occurredOn"), static_cast<int64_t>(occurredOn));
    wrapper->insertI64(staticstring::literal("priority"), info.m_priority);
    wrapper->insertI64(staticstring::literal("sequenceNumber"), static_cast<int64_t>(m_sequenceNumber));
    if (wrapper->insert(staticstring::literal("eventData"), event) == Container::end()) {
        Container::destroy(wrapper);
        return -109;
    }
    const int64_t wrapperSize = TelemetryBuffers::memorySize(*wrapper);
    target.m_queue[sessionKey][info.m_priority].push_back(PriorityEvent{info.m_priority, wrapper, wrapperSize});
    ++target.m_queuedCount;
    ++target.m_eventsSinceFlush;
    ++target.m_totalEvents;
    target.m_queuedBytes =
        static_cast<int64_t>(static_cast<uint64_t>(target.m_queuedBytes) + static_cast<uint64_t>(wrapperSize));
    if (target.m_eventsSinceFlush > target.m_maxInQueue)
        target.m_maxInQueue = target.m_eventsSinceFlush;
    if (m_logEventQueueing)
        Logger::log(0, "Buffer Size: %d ", static_cast<int32_t>(target.m_queuedBytes));
    return 0;
}

bool Telemetry::_makeRoom(EventBuffer& target, const string& sessionKey, int64_t size, const EventInfo& info,
                          bool evictionAllowed)
{
    const uint64_t bound = static_cast<uint64_t>(target.m_maxBufferBytes);
    const uint64_t wanted = static_cast<uint64_t>(size);
    if (static_cast<uint64_t>(target.m_queuedBytes) + wanted < bound)
        return true;
    if (!evictionAllowed || !m_limitsEnabled)
        return true;
    if (wanted > bound)
        return false;
    auto session = target.m_queue.find(sessionKey);
    if (session == target.m_queue.end() || session->second.empty())
        return false;
    TelemetryBuffers::PriorityQueue& priorities = session->second;
    auto node = std::prev(priorities.end());
    if (info.m_priority >= node->first)
        return false;

    uint64_t freed = 0;
    int64_t evicted = 0;
    for (;;) {
        std::vector<PriorityEvent>& events = node->second;
        while (freed < wanted && !events.empty()) {
            PriorityEvent& newest = events.back();
            freed += static_cast<uint64_t>(newest.m_size);
            ++evicted;
            Container::destroy(newest.m_event);
            events.pop_back();
        }
        if (freed >= wanted || !events.empty())
            break;
        const bool first = node == priorities.begin();
        auto next = first ? priorities.end() : std::prev(node);
        priorities.erase(node);
        if (first || next->first <= info.m_priority)
            break;
        node = next;
    }
    target.m_queuedCount -= evicted;
    target.m_queuedBytes = static_cast<int64_t>(static_cast<uint64_t>(target.m_queuedBytes) - freed);
    target.m_droppedEvents += evicted;
    return true;
}

} // namespace tamber

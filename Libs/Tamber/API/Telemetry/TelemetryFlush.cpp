// Delivery: when a buffer is sent, the "events.insert" batch built from its filed wrappers, the
// kept batch of a retryable failure, the answer's revocations, and the tick that drives it.
// The lock covers building a batch and the bookkeeping after its answer, never the exchange,
// so intake on another thread does not wait for the network.
#include <limits>

#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Asserter.h"
#include "Tamber/Framework/CommonFace.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/LogMessage.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Session/Session.h"

namespace tamber {

namespace {

const char* const kCaller = "tamber::Telemetry::_flushQueue";
constexpr int32_t kTokenSelectorPlayer = 10;
constexpr uint32_t kFlushRequestFlags = 17;
// The retry count comes from the service: without a delay, a huge one would hold the calling
// thread for as many exchanges. Past this many in one call the batch waits for the tick.
constexpr int32_t kMaxRetriesInOneCall = 4;

staticstring key(const char* text)
{
    return staticstring::literal(text);
}

Container* childObject(Container& parent, const char* name)
{
    Container* child = nullptr;
    parent.findContainer(key(name), child);
    return child;
}

// Seconds from the service as milliseconds: never overflows, and a negative value counts as
// zero so that a due test cannot wrap.
uint64_t toMilliseconds(int64_t seconds)
{
    if (seconds <= 0)
        return 0;
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    const uint64_t value = static_cast<uint64_t>(seconds);
    return value > kMax / 1000 ? kMax : value * 1000;
}

uint64_t grow(uint64_t timer, uint64_t elapsed)
{
    const uint64_t sum = timer + elapsed;
    return sum < timer ? std::numeric_limits<uint64_t>::max() : sum;
}

int64_t countOf(Container& payload)
{
    Container* requests = childObject(payload, "requests");
    return requests != nullptr ? static_cast<int64_t>(requests->size()) : 0;
}

int64_t eventsOf(Container& payload)
{
    int64_t total = 0;
    Container* requests = childObject(payload, "requests");
    if (requests == nullptr)
        return 0;
    for (auto at = requests->begin(); at != Container::end(); ++at) {
        Container* request = (*at)->isOfType(Container::T_Container) ? (*at)->AsContainer() : nullptr;
        Container* values = request != nullptr ? childObject(*request, "values") : nullptr;
        if (values != nullptr)
            total += static_cast<int64_t>(values->size());
    }
    return total;
}

} // namespace

bool Telemetry::canSend() const
{
    const PortvaneClient* discovery = HeapSingleton<PortvaneClient>::peekInstance();
    return discovery != nullptr && discovery->state() == PortvaneClient::kStateServiceDefsRetrieved &&
           !m_restUrl.empty();
}

bool Telemetry::_shouldFlush(EventBuffer& buffer)
{
    const PortvaneClient* discovery = HeapSingleton<PortvaneClient>::peekInstance();
    if (discovery == nullptr || discovery->state() != PortvaneClient::kStateServiceDefsRetrieved)
        return false;
    const bool sizeBits =
        (buffer.m_flags & (TelemetryBuffers::kFlushAtQueueSize | TelemetryBuffers::kFlushAtQueueMemSize)) != 0;
    if (buffer.m_flushAtQueueSize == 0 && buffer.m_flushAtQueueMemSizeBytes == 0 && sizeBits)
        return true;
    if (buffer.m_flushAtQueueSize > 0 && (buffer.m_flags & TelemetryBuffers::kFlushAtQueueSize) != 0 &&
        buffer.m_queuedCount >= buffer.m_flushAtQueueSize) {
        if (m_logEventQueueing)
            Logger::log(0, "Flush due to queue size greater than %d. Current Queue Size:%d",
                        static_cast<int32_t>(buffer.m_flushAtQueueSize), static_cast<int32_t>(buffer.m_queuedCount));
        return true;
    }
    if (buffer.m_flushAtQueueMemSizeBytes > 0 && (buffer.m_flags & TelemetryBuffers::kFlushAtQueueMemSize) != 0 &&
        buffer.m_queuedBytes >= buffer.m_flushAtQueueMemSizeBytes) {
        if (m_logEventQueueing)
            Logger::log(0, "Flush due to queue mem size greater than %d. Current Queue Mem Size:%d",
                        static_cast<int32_t>(buffer.m_flushAtQueueMemSizeBytes),
                        static_cast<int32_t>(buffer.m_queuedBytes));
        return true;
    }
    if (buffer.m_queuedBytes >= TelemetryBuffers::kHardCapBytes) {
        if (m_logEventQueueing)
            Logger::log(0, "Flush due to memsize greater than %dMb. MemSize:%dMb", 1,
                        static_cast<int32_t>(buffer.m_queuedBytes >> 20));
        return true;
    }
    return false;
}

const char* Telemetry::_getBufferTypeName(int64_t bufferId)
{
    switch (bufferId) {
    case -1:
        return "internal";
    case -2:
        return "app";
    case -3:
        return "business";
    default:
        return "unknown";
    }
}

int32_t Telemetry::FlushQueue(uint32_t flags, int32_t requestId, Completion callback, int64_t bufferId,
                              const string* sessionKey)
{
    const bool registered = APIManager::GetInstance().isApiRegistered(TAMBER_API_Telemetry);
    if (registered && requestId == 0)
        requestId = Context::GetInstance().nextRequestId();
    {
        ScopedLock hold(m_lock);
        ++m_flushes;
        m_lastFlush.flags = flags;
        m_lastFlush.requestId = requestId;
        m_lastFlush.bufferId = bufferId;
        m_lastFlush.text = sessionKey != nullptr ? *sessionKey : string("");
    }
    if (!registered)
        return -111;
    if (!onCommandThread()) {
        if ((flags & kCallQueued) != 0) {
            Logger::log(0, "Telemetry::FlushQueue(%08x): Command %d Queued", flags, requestId);
            Container* params = Container::create();
            if (params == nullptr)
                return -109;
            // A queued flush covers every session key of the buffer.
            params->insertI64(key("bufferID"), bufferId);
            return queue(kCommandFlush, requestId, flags, params, nullptr, callback, true);
        }
        Logger::log(0, "Telemetry::FlushQueue(%08x)", flags);
    }

    if (bufferId >= kBufferCount) {
        Asserter::fail("bufferID < TELEMETRY_MAX_NUMBER_OF_BUFFERS", __LINE__, "TelemetryFlush.cpp", "%s", "");
        return deliver(kCommandFlush, requestId, flags, -103, nullptr, callback);
    }

    int32_t answer = 0;
    if (!canSend()) {
        // Nothing leaves the buffers while the service cannot be reached; they wait for it.
        Logger::log(2, "Telemetry::FlushQueue: the telemetry service is not reachable, events kept");
        answer = -107;
    } else if (bufferId >= 0) {
        const int32_t result = _flushQueue(requestId, m_buffers[bufferId], sessionKey);
        answer = result >= 0 ? result : -1;
    } else {
        const char* typeName = bufferId == -5 ? nullptr : _getBufferTypeName(bufferId);
        int32_t count = 0;
        int32_t ok = 0;
        int32_t last = 0;
        for (int32_t i = 0; i < kBufferCount; ++i) {
            if (typeName != nullptr) {
                ScopedLock hold(m_lock);
                if (m_buffers[i].m_type != string(typeName))
                    continue;
            }
            ++count;
            last = _flushQueue(requestId, m_buffers[i], sessionKey);
            if (last >= 0)
                ++ok;
        }
        answer = ok == count ? (count == 0 ? 0 : last) : ok > 0 ? 105 : -1;
    }
    return deliver(kCommandFlush, requestId, flags, answer, nullptr, callback);
}

Container* Telemetry::takeBatch(int32_t requestId, EventBuffer& buffer, const string* sessionKey, int32_t& status)
{
    status = 0;
    bool anyEvents = false;
    for (auto& [name, priorities] : buffer.m_queue)
        if ((sessionKey == nullptr || name == *sessionKey) && !priorities.empty())
            anyEvents = true;
    if (!anyEvents && buffer.m_pendingRequest == nullptr) {
        // Session keys stay after their events went: an idle buffer sends nothing.
        status = -1;
        return nullptr;
    }
    buffer.m_eventsSinceFlush = 0;
    Container* payload = buffer.m_pendingRequest;
    if (payload == nullptr) {
        payload = Container::create();
        Container* requests = payload != nullptr ? Container::create() : nullptr;
        if (requests == nullptr || payload->insert(key("requests"), requests) == Container::end()) {
            Container::destroy(requests);
            Container::destroy(payload);
            status = -109;
            return nullptr;
        }
    }
    Container* requests = childObject(*payload, "requests");
    if (requests == nullptr) {
        status = -109;
        return nullptr;
    }

    int64_t bytes = 0;
    int64_t events = 0;
    for (auto& [name, priorities] : buffer.m_queue) {
        if ((sessionKey != nullptr && name != *sessionKey) || priorities.empty())
            continue;
        Message envelope("telemetry", "events.insert", 1, requestId);
        if (name == string("BEST"))
            envelope.setTokenSelector(kTokenSelectorPlayer);
        else
            envelope.setSessionId(name.c_str());
        Container* request = Container::create();
        Container* header = envelope.header() != nullptr ? Container::createCopy(*envelope.header()) : nullptr;
        Container* values = Container::create();
        const bool built = request != nullptr && header != nullptr && values != nullptr &&
                           request->insert(key("header"), header) != Container::end() &&
                           request->insert(key("values"), values) != Container::end();
        if (!built) {
            // Those still in nobody's hands go; the events of this key stay queued.
            if (request == nullptr || !request->exists(key("header")))
                Container::destroy(header);
            if (request == nullptr || !request->exists(key("values")))
                Container::destroy(values);
            Container::destroy(request);
            status = -109;
            break;
        }
        bool moved = true;
        for (auto& [priority, list] : priorities) {
            for (PriorityEvent& each : list) {
                if (each.m_event == nullptr)
                    continue;
                if (values->pushBackContainer(each.m_event) == Container::end()) {
                    moved = false;
                    continue;
                }
                each.m_event = nullptr;
                bytes += each.m_size;
                ++events;
            }
        }
        if (!moved) {
            // Those the array refused stay filed; the rest go out.
            for (auto at = priorities.begin(); at != priorities.end();) {
                auto& list = at->second;
                std::erase_if(list, [](const PriorityEvent& each) { return each.m_event == nullptr; });
                at = list.empty() ? priorities.erase(at) : std::next(at);
            }
        } else {
            priorities.clear();
        }
        if (requests->pushBackContainer(request) == Container::end()) {
            Container::destroy(request);
            status = -109;
            break;
        }
    }
    buffer.m_queuedBytes -= bytes;
    buffer.m_queuedCount -= events;
    buffer.m_sentEvents += events;
    buffer.m_pendingRequest = nullptr;
    payload->erase(key("count"));
    payload->insertI64(key("count"), countOf(*payload));
    if (countOf(*payload) == 0) {
        Container::destroy(payload);
        status = status != 0 ? status : -1;
        return nullptr;
    }
    return payload;
}

int32_t Telemetry::exchange(Container& payload, Container& response)
{
    RestRequest* rest = HeapSingleton<RestRequest>::peekInstance();
    if (rest == nullptr) {
        response.clear(Container::kOwnedBySdk, false);
        return -1;
    }
    const int32_t result =
        rest->coaRequest(getServiceName(), kCaller, m_restUrl, payload, response, true, kFlushRequestFlags);
    Utility::logMessage(0, kCaller, "Response", response);
    return result;
}

int32_t Telemetry::_flushQueue(int32_t requestId, EventBuffer& buffer, const string* sessionKey)
{
    Container response;
    Container* payload = nullptr;
    int64_t retryLimit = 0;
    int64_t delay = 0;
    {
        ScopedLock hold(m_lock);
        int32_t status = 0;
        payload = takeBatch(requestId, buffer, sessionKey, status);
        if (payload == nullptr)
            return status;
        retryLimit = buffer.m_flushRetryCount;
        delay = buffer.m_flushDelayOnErrors;
    }
    for (int32_t retriesInCall = 0;; ++retriesInCall) {
        const int32_t result = exchange(*payload, response);
        ScopedLock hold(m_lock);
        if (result >= 0) {
            _handleFlushResponse(*payload, response);
            Container::destroy(payload);
            buffer.m_retryCount = 0;
            return result == 4 ? 105 : 1;
        }
        bool retry = false;
        if (result == -2 || result == -3 || result == -9) {
            Logger::log(0, "REST error: %d", result);
            Logger::log(0, "retry Count: %d", static_cast<int32_t>(retryLimit));
            Logger::log(0, "error delay Count: %d", static_cast<int32_t>(delay));
            buffer.m_retryTimerMs = 0;
            if (buffer.m_retryCount < retryLimit) {
                ++buffer.m_retryCount;
                retry = true;
            }
        }
        int32_t mapped = failureOf(response, kCaller);
        if (mapped < 0)
            response.clear(Container::kOwnedBySdk, false);
        if (!retry) {
            const int64_t lost = eventsOf(*payload);
            Logger::log(2, "Telemetry: %d events dropped after a failed send (%d)", static_cast<int32_t>(lost), result);
            buffer.m_droppedEvents += lost;
            Container::destroy(payload);
            buffer.m_retryCount = 0;
            return mapped;
        }
        if (delay > 0 || retriesInCall + 1 >= kMaxRetriesInOneCall) {
            // Kept for the tick. A batch another flush kept meanwhile is newer: it goes after.
            if (buffer.m_pendingRequest != nullptr)
                mergeBatch(*payload, *buffer.m_pendingRequest);
            buffer.m_pendingRequest = payload;
            return mapped;
        }
    }
}

void Telemetry::mergeBatch(Container& into, Container& from)
{
    Container* target = childObject(into, "requests");
    Container* source = childObject(from, "requests");
    if (target != nullptr && source != nullptr) {
        while (!source->empty()) {
            Container* request = (*source->begin())->AsContainer();
            if (request == nullptr || !request->RemoveFromParent())
                break;
            if (target->pushBackContainer(request) == Container::end()) {
                Container::destroy(request);
            }
        }
    }
    into.erase(key("count"));
    into.insertI64(key("count"), countOf(into));
    Container::destroy(&from);
}

void Telemetry::_handleFlushResponse(Container& payload, Container& response)
{
    Container* responses = childObject(response, "responses");
    Container* requests = childObject(payload, "requests");
    if (responses == nullptr || requests == nullptr)
        return;
    auto request = requests->begin();
    for (auto answer = responses->begin(); answer != Container::end() && request != Container::end();
         ++answer, ++request) {
        Container* element = (*answer)->isOfType(Container::T_Container) ? (*answer)->AsContainer() : nullptr;
        Container* header = element != nullptr ? childObject(*element, "header") : nullptr;
        bool revoke = false;
        if (header == nullptr || header->findBool(key("revokeOnClient"), revoke) == Container::end() || !revoke)
            continue;
        Container* sent = (*request)->isOfType(Container::T_Container) ? (*request)->AsContainer() : nullptr;
        Container* sentHeader = sent != nullptr ? childObject(*sent, "header") : nullptr;
        string token;
        if (sentHeader == nullptr || sentHeader->findString(key("accessToken"), token) == Container::end())
            continue;
        SessionInfo* owner = Token::getInstance().findSessionByAccessToken(token.c_str());
        Session* sessions = HeapSingleton<Session>::peekInstance();
        if (owner != nullptr && sessions != nullptr) {
            Logger::log(1, "Telemetry: the service revoked a session's access token; the session stops");
            sessions->queueRevoke(owner->id.c_str());
        }
    }
}

int32_t Telemetry::tick(int64_t, uint64_t elapsedMs)
{
    if (!APIManager::GetInstance().isApiRegistered(TAMBER_API_Telemetry))
        return 0;
    for (int32_t i = 0; i < kBufferCount; ++i) {
        bool due = false;
        {
            ScopedLock hold(m_lock);
            EventBuffer& buffer = m_buffers[i];
            buffer.m_statsTimerMs = grow(buffer.m_statsTimerMs, elapsedMs);
            buffer.m_flushTimerMs = grow(buffer.m_flushTimerMs, elapsedMs);
            buffer.m_retryTimerMs = grow(buffer.m_retryTimerMs, elapsedMs);
        }
        if (i == 0)
            _queueStatistics();
        {
            ScopedLock hold(m_lock);
            EventBuffer& buffer = m_buffers[i];
            const bool kept = buffer.m_pendingRequest != nullptr;
            const bool periodic = (buffer.m_flags & TelemetryBuffers::kFlushPeriodically) != 0;
            const bool periodDue = buffer.m_flushTimerMs >= toMilliseconds(buffer.m_flushPeriodicallyIntervalSeconds);
            const bool retryDue = buffer.m_flushDelayOnErrors > 0 && kept &&
                                  buffer.m_retryTimerMs >= toMilliseconds(buffer.m_flushDelayOnErrors);
            // While the service cannot be reached the timers run on and the events wait.
            due = (periodic || kept) && (periodDue || retryDue) && canSend();
            if (due) {
                buffer.m_flushTimerMs = 0;
                buffer.m_retryTimerMs = 0;
            }
        }
        if (due)
            FlushQueue(kCallsOwnFlags, Context::GetInstance().nextRequestId(), nullptr, i, nullptr);
    }
    return 0;
}

uint64_t Telemetry::flushCount()
{
    ScopedLock hold(m_lock);
    return m_flushes;
}

bool Telemetry::lastFlush(FlushRequest& out)
{
    ScopedLock hold(m_lock);
    if (m_flushes == 0)
        return false;
    out = m_lastFlush;
    return true;
}

void Telemetry::clearFlushes()
{
    ScopedLock hold(m_lock);
    m_flushes = 0;
    m_lastFlush = FlushRequest{};
}

} // namespace tamber

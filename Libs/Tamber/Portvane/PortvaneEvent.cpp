// The telemetry event of a discovery: what was asked, what the service chose and returned.
#include <atomic>

#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/TelemetrySink.h"

namespace tamber {

namespace {

std::atomic<PortvaneClient::EventSink> g_sink{nullptr};
// Process-wide and never reset: after three failed hand-overs each later event gets one try.
std::atomic<int64_t> g_lastSend{0};
std::atomic<int64_t> g_sendInterval{5};
std::atomic<int32_t> g_failures{0};

constexpr int32_t kQueuedForCommandThread = 101;
constexpr int32_t kMaxFailures = 3;
constexpr int64_t kIntervalStep = 5;
constexpr int64_t kMaxInterval = 30;

// The string members (or "serviceName" members of objects) of an array, joined by ", ".
string JoinNames(Container* list, bool ofServices)
{
    string joined;
    if (list == nullptr || !list->isArray())
        return joined;
    for (Container::iterator it = list->begin(); it != Container::end(); ++it) {
        string name;
        if (ofServices) {
            Container* service = it->isOfType(Container::T_Container) ? it->AsContainer() : nullptr;
            if (service == nullptr || service->findString(staticstring("serviceName"), name) == Container::end())
                continue;
        } else if (it->isOfType(Container::T_String)) {
            name = it->AsString();
        }
        if (name.empty())
            continue;
        if (!joined.empty())
            joined.appendBytes(", ", 2);
        joined.appendBytes(name.c_str(), name.size());
    }
    return joined;
}

} // namespace

void PortvaneClient::setEventSink(EventSink sink)
{
    g_sink.store(sink);
}

void PortvaneClient::startDiscoveryEvent()
{
    ScopedLock hold(m_lock);
    if (m_discoveryEvent == nullptr)
        m_discoveryEvent = Container::create();
    else
        m_discoveryEvent->clear(Container::kOwnedBySdk, false);
    if (m_discoveryEvent != nullptr)
        m_discoveryEvent->insertString(staticstring("eventName"), "Portvane RetrieveServiceDefs");
}

void PortvaneClient::finishDiscoveryEvent(bool judged)
{
    ScopedLock hold(m_lock);
    if (m_discoveryEvent == nullptr)
        return;
    string requested;
    string selected;
    string returned;
    if (judged) {
        requested = JoinNames(&m_requestedServiceNames, false);
        if (m_state == kStateServiceDefsPending)
            returned = JoinNames(m_pendingServiceDefs, true);
        else if (m_state == kStateServiceDefsRetrieved)
            returned = JoinNames(m_serviceDefs, true);
    }
    m_discoveryEvent->insertString(staticstring("requestedServices"), requested.c_str());
    m_discoveryEvent->insertString(staticstring("selectedConfig"), judged ? m_selectedConfig.c_str() : "");
    m_discoveryEvent->insertString(staticstring("returnedServices"), returned.c_str());
}

int32_t PortvaneClient::tick(int64_t nowSeconds, uint64_t)
{
    Container* copy = nullptr;
    {
        ScopedLock hold(m_lock);
        if (m_state != kStateServiceDefsRetrieved || m_discoveryEvent == nullptr)
            return 0;
        if (nowSeconds - g_lastSend.load() <= g_sendInterval.load())
            return 0;
        g_lastSend = nowSeconds;
        copy = Container::createCopy(*m_discoveryEvent);
    }
    const EventSink sink = g_sink.load();
    const int32_t result = sink != nullptr ? sink(copy) : TelemetrySink::queueInternalEvent(copy);
    ScopedLock hold(m_lock);
    bool drop = result == 0 || result == kQueuedForCommandThread;
    if (!drop) {
        const int64_t grown = g_sendInterval.load() + kIntervalStep;
        g_sendInterval = grown < kMaxInterval ? grown : kMaxInterval;
        drop = ++g_failures >= kMaxFailures;
    }
    if (drop) {
        Container::destroy(m_discoveryEvent);
        m_discoveryEvent = nullptr;
    }
    return 0;
}

} // namespace tamber

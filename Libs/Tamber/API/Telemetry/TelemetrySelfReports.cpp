// The SDK's reports on itself, filed through the ordinary intake as internal events: the
// device at each sign-on, the REST layer's network counters and each buffer's intake counters.
#include "Tamber/API/Telemetry/Telemetry.h"

#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Rest/RestRequest.h"

namespace tamber {

namespace {

staticstring key(const char* text)
{
    return staticstring::literal(text);
}

void defaultString(Container& facts, const char* name)
{
    if (facts.find(key(name), Container::T_String) == Container::end()) {
        facts.erase(key(name));
        facts.insertString(key(name), "N/A");
    }
}

void defaultInteger(Container& facts, const char* name)
{
    if (facts.find(key(name), Container::T_Int) == Container::end()) {
        facts.erase(key(name));
        facts.insertI64(key(name), 0);
    }
}

Container* netStatistics(const RequestStatistics& counters)
{
    Container* event = Container::create();
    if (event == nullptr)
        return nullptr;
    event->insertString(key("eventName"), "NetStatistics");
    event->insertI64(key("bandwidthUp"), counters.bandwidthUp);
    event->insertI64(key("bandwidthDown"), counters.bandwidthDown);
    event->insertI64(key("numRequests"), counters.numRequests);
    event->insertI64(key("totalTime"), counters.totalTime);
    event->insertI64(key("uploadSize"), counters.uploadSize);
    event->insertI64(key("downloadSize"), counters.downloadSize);
    event->insertI64(key("numErrors"), counters.numErrors);
    event->insertI64(key("numTimeouts"), counters.numTimeouts);
    event->insertI64(key("numSSLErrors"), counters.numSSLErrors);
    return event;
}

Container* eventStatistics(const TelemetryBuffers::EventBuffer& buffer)
{
    Container* event = Container::create();
    if (event == nullptr)
        return nullptr;
    const double freq = buffer.m_statsTimerMs == 0 ? 0.0
                                                   : static_cast<double>(buffer.m_totalEvents) /
                                                         static_cast<double>(buffer.m_statsTimerMs) / 1000.0;
    event->insertString(key("eventName"), "EventStatistics");
    event->insertDouble(key("freq"), freq);
    event->insertI64(key("maxInQueue"), buffer.m_maxInQueue);
    event->insertI64(key("totalEvents"), buffer.m_totalEvents);
    event->insertI64(key("sentEvents"), buffer.m_sentEvents);
    event->insertI64(key("filteredEvents"), buffer.m_filteredEvents);
    event->insertI64(key("droppedEvents"), buffer.m_droppedEvents);
    event->insertString(key("eventDefId"), buffer.m_configDefId.c_str());
    event->insertString(key("name"), buffer.m_name.c_str());
    event->insertString(key("type"), buffer.m_type.c_str());
    return event;
}

} // namespace

void Telemetry::onLoggedOn(bool)
{
    // A fresh copy each sign-on: the manager's facts stay as they were.
    _sendDeviceInfo(Container::createCopy(APIManager::GetInstance().deviceInfo()));
}

int32_t Telemetry::_sendDeviceInfo(Container* copy)
{
    if (copy == nullptr)
        return -109;
    defaultString(*copy, "deviceId");
    defaultString(*copy, "systemId");
    defaultString(*copy, "consoleSoftwareVersion");
    defaultString(*copy, "consoleFirmwareVersion");
    defaultInteger(*copy, "screenResX");
    defaultInteger(*copy, "screenResY");
    defaultString(*copy, "screenResTV");
    copy->erase(key("eventName"));
    copy->insertString(key("eventName"), "DeviceInfo");
    return queueInternalEvent(copy);
}

int32_t Telemetry::_queueStatistics()
{
    ScopedLock hold(m_lock);
    if (m_activeEvents == nullptr)
        return -111;
    bool netSent = false;
    for (EventBuffer& buffer : m_buffers) {
        const uint64_t period = buffer.m_periodicEventIntervalSeconds <= 0 ? 0
                                : static_cast<uint64_t>(buffer.m_periodicEventIntervalSeconds) > UINT64_MAX / 1000
                                    ? UINT64_MAX
                                    : static_cast<uint64_t>(buffer.m_periodicEventIntervalSeconds) * 1000;
        if (buffer.m_statsTimerMs < period)
            continue;
        if (!netSent) {
            RequestStatistics counters;
            RestRequest* rest = HeapSingleton<RestRequest>::peekInstance();
            if (rest != nullptr && rest->getStatistics(counters)) {
                netSent = true;
                if (Container* event = netStatistics(counters)) {
                    const int32_t queued = queueInternalEvent(event);
                    if (queued < 0)
                        return queued;
                }
            }
        }
        Container* event = eventStatistics(buffer);
        if (event == nullptr)
            continue;
        const int32_t queued = queueInternalEvent(event);
        buffer.m_totalEvents = 0;
        buffer.m_sentEvents = 0;
        buffer.m_filteredEvents = 0;
        buffer.m_droppedEvents = 0;
        buffer.m_statsTimerMs = 0;
        if (queued != 0)
            return queued;
    }
    return 0;
}

} // namespace tamber

#pragma once
// For the tests of any library that queues telemetry: on first use the telemetry system is
// prepared and installed behind the platform's front, and one listener keeps every record a
// flush dispatches, for the rest of the process.
#include "Events/Systems/EventSystem_Telemetry.h"
#include "Platform/Telemetry/Telemetry.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace TelemetryTest
{
class Capture
{
public:
    static Capture& Get()
    {
        // Never destroyed: its listener stays subscribed until the process ends.
        static Capture* capture = new Capture;
        return *capture;
    }

    // Flushes, then everything dispatched since the last Clear, oldest first.
    std::vector<Telemetry::EventRecord> Records()
    {
        Telemetry::FlushEvents();
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Records;
    }

    void Clear()
    {
        Telemetry::FlushEvents();
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Records.clear();
    }

private:
    Capture()
    {
        Telemetry::InitializeEventSystem("Tag");
        Telemetry::InstallQueue(&Telemetry::PushRecord);
        Telemetry::Subscribe(Events::ListenerDelegate::Bind<&Capture::OnRecord>(this));
    }

    void OnRecord(const void* payload)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Records.emplace_back();
        std::memcpy(&m_Records.back(), payload, sizeof(Telemetry::EventRecord));
    }

    std::mutex m_Lock;
    std::vector<Telemetry::EventRecord> m_Records;
};

// Records queued (and flushed) since the last Clear.
inline std::vector<Telemetry::EventRecord> Records()
{
    return Capture::Get().Records();
}

inline void Clear()
{
    Capture::Get().Clear();
}

// Those of one category and event name.
inline std::vector<Telemetry::EventRecord> Named(const char* category, const char* name)
{
    std::vector<Telemetry::EventRecord> found;
    for (const Telemetry::EventRecord& record : Records())
        if (std::strcmp(record.category, category) == 0 && std::strcmp(record.eventName, name) == 0)
            found.push_back(record);
    return found;
}
} // namespace TelemetryTest

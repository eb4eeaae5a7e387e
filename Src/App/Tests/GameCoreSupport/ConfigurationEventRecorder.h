#pragma once
// Records the configuration's queued events in the order they are published.
#include <cstdint>
#include <vector>

#include "Events/Events_Base.h"

namespace GameCoreTest
{
struct ConfigurationEvent
{
    uint32_t number;
    int32_t value; // slot, paused flag or player
    uint32_t key = 0;
    uint32_t kind = 0;
    uint8_t removed = 0;

    bool operator==(const ConfigurationEvent&) const = default;
};

class ConfigurationEventRecorder
{
public:
    ConfigurationEventRecorder();
    // Publishes the Serial and LocalMachine queues and returns what arrived since the last call.
    std::vector<ConfigurationEvent> Take();

    void OnPause(const LocalMachineEvent::FlagData* data) { m_Events.push_back({21, data->m_bValue}); }
    void OnConfigChanged(const LocalMachineEvent::NoData*) { m_Events.push_back({63, 0}); }
    void OnPlayerInfo(const LocalMachineEvent::Int32Data* data) { m_Events.push_back({64, data->m_iValue}); }
    void OnMinMajor(const SerialEvent::ResultData* data) { m_Events.push_back({55, data->m_iResult}); }
    void OnMaxMajor(const SerialEvent::ResultData* data) { m_Events.push_back({56, data->m_iResult}); }
    void OnRebuilt(const SerialEvent::NoData*) { m_Events.push_back({58, 0}); }
    void OnParameter(const SerialEvent::ParameterChangedData* data)
    {
        m_Events.push_back({57, data->m_iPlayer, data->m_uNameHash, data->m_uKind, data->m_bFlag});
    }

private:
    std::vector<ConfigurationEvent> m_Events;
};
} // namespace GameCoreTest

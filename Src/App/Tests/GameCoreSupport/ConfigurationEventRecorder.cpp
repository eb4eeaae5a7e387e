#include "ConfigurationEventRecorder.h"

namespace GameCoreTest
{
ConfigurationEventRecorder::ConfigurationEventRecorder()
{
    using R = ConfigurationEventRecorder;
    Events::Subscribe<LocalMachineEvent::GamePauseStateChanged, &R::OnPause>(this);
    Events::Subscribe<LocalMachineEvent::GameConfigChanged, &R::OnConfigChanged>(this);
    Events::Subscribe<LocalMachineEvent::PlayerInfoChanged, &R::OnPlayerInfo>(this);
    Events::Subscribe<SerialEvent::MapMinMajorPlayersChanged, &R::OnMinMajor>(this);
    Events::Subscribe<SerialEvent::MapMaxMajorPlayersChanged, &R::OnMaxMajor>(this);
    Events::Subscribe<SerialEvent::GameConfigurationParameterChanged, &R::OnParameter>(this);
    Events::Subscribe<SerialEvent::GameConfigurationRebuilt, &R::OnRebuilt>(this);
}

std::vector<ConfigurationEvent> ConfigurationEventRecorder::Take()
{
    EventSystem_Serial::Publish();
    EventSystem_LocalMachine::Publish();
    std::vector<ConfigurationEvent> events;
    events.swap(m_Events);
    return events;
}
} // namespace GameCoreTest

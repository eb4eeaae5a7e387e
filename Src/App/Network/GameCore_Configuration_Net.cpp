// The game configuration as a network message. Stand-in: the message holds only the flag and
// the game mode until networking defines the whole record.
#include "App/GameCoreSupport/GameCore_Configuration.h"
#include "App/Network/NetworkManager.h"

void GameCoreConfiguration::WriteNetGameConfig(const GameCoreConfiguration* configuration,
                                               NetGameConfig& payload, bool flag)
{
    payload.m_bFlag = flag;
    payload.m_bHasConfiguration = configuration != nullptr;
    payload.m_uGameMode = configuration ? configuration->GetGameMode() : 0;
}

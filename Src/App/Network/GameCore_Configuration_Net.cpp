// The game configuration as a network message: the section list and a copy of those sections.
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/Network/NetAppMessages.h"
#include "DataVariant/Data_TypedVariantMap.h"

void GameCoreConfiguration::WriteNetGameConfig(const GameCoreConfiguration* configuration, NetGameConfig& payload,
                                               bool flag)
{
    payload.GetSections().Clear();
    payload.GetConfig().Clear();
    if (!configuration)
        return;
    configuration->BuildKeyFilter(payload.GetSections(), flag);
    configuration->CopyToMap(payload.GetConfig(), &payload.GetSections());
}

#pragma once
// The saved game that the network manager keeps until it is hosted and launched.
#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "App/Network/NetworkManager.h"

#include <string>

struct NetworkManager::PendingLoad
{
    std::u16string path;
    SaveRequest location;
    int32_t serverType = 0;
};

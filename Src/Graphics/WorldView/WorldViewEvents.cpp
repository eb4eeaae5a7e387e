#include "Graphics/WorldView/WorldViewEvents.h"

void WorldView_SubscribeEvents()
{
}

void WorldView_UnsubscribeEvents()
{
}

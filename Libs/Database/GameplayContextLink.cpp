/*
 * Holds the one installed link as a plain pointer, null until installed.
 */
#include "Database/GameplayContextLink.h"

namespace
{
GameplayContextLink* g_link = nullptr;
}

void GameplayContextLink::Install(GameplayContextLink* link)
{
    g_link = link;
}

GameplayContextLink* GameplayContextLink::Get()
{
    return g_link;
}

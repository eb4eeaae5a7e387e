/*
 * Keeps one create function and the context it made; the context is built on the first request and
 * handed out from then on.
 */
#include "App/GameCoreSupport/Context/GameCore_Context.h"

#include "GameCore/GameContext.h"

namespace GameCore
{
namespace
{
struct ContextSlot
{
    CreateGameContextFn create = nullptr;
    GameContext* context = nullptr;
};

ContextSlot g_Context;
} // namespace

GameContext* GetGameContext()
{
    // A null result isn't remembered, so the next call runs the create function again.
    if (!g_Context.context && g_Context.create)
        g_Context.context = g_Context.create();
    return g_Context.context;
}

bool IsGameContextActive()
{
    return g_Context.context && g_Context.context->HasScriptInterface();
}

void EndGame()
{
    if (g_Context.context)
        g_Context.context->EndGame();
}

void SetGameContextFactory(GameContext* (*create)())
{
    g_Context.create = create;
}

GameContext* GetCreatedGameContext()
{
    return g_Context.context;
}

void ClearGameContextSlot()
{
    // Only forgets the pointers; the context is neither released nor destroyed here.
    g_Context = ContextSlot{};
}
} // namespace GameCore

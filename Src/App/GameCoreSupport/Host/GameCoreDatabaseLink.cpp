/*
 * Borrows the game context for the length of one call and gives back the reference before
 * returning, on the path where a context was found.
 */
#include "App/GameCoreSupport/Host/GameCoreDatabaseLink.h"

#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "GameCore/GameContext.h"

GameCoreDatabaseLink& GameCoreDatabaseLink::Get()
{
    static GameCoreDatabaseLink link;
    return link;
}

bool GameCoreDatabaseLink::HandOver(Database::IDatabaseConnection1* connection)
{
    GameCore::GameContext* context = GameCore::GetGameContext();
    if (!context)
        return false;
    context->SetGameplayDatabase(connection);
    context->Release();
    return true;
}

bool GameCoreDatabaseLink::Check(Database::IDatabaseConnection1* connection, bool& hasContext)
{
    GameCore::GameContext* context = GameCore::GetGameContext();
    // Set before the early return, so a false answer can be told apart: no context, or a failed
    // check.
    hasContext = context != nullptr;
    if (!context)
        return false;
    const bool ok = context->CheckGameplayDatabase(connection);
    context->Release();
    return ok;
}

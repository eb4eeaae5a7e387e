/*
 * Answers two questions for the audio code, a gameplay type's hash and a player's type index, by
 * asking the running game on each call. Install only hands over two function pointers, so it needs
 * no game context yet.
 */
#include "App/GameCoreSupport/AudioGameQueriesLocal.h"

#include "App/Audio/AudioGameQueries.h"
#include "App/GameCoreSupport/GameCore_Interfaces.h"
#include "App/GameCoreSupport/GameCore_Library.h"
#include "App/GameCoreSupport/MessageBridge/GameQueries.h"
#include "GameCore/GameContext.h"

namespace App
{
namespace AudioGameQueriesLocal
{
namespace
{
uint32_t TypeHash(int32_t kind, int32_t index)
{
    uint32_t hash = 0xFFFFFFFFu;
    if (GameCore::GameContext* context = GameCore::GetGameContext())
    {
        // The reference lives only inside this if, so it is gone before the context is released
        // below. Without a context or a catalog the hash stays 0xFFFFFFFF.
        if (GameCore::GameRef types = GameCore::GameRef::Interface(context->GetGameplayTypes()))
            hash = types.As<GameCore::GameplayTypeCatalog>()->GetTypeHash(kind, index);
        context->Release();
    }
    return hash;
}

int32_t PlayerTypeIndex(int32_t playerId)
{
    int32_t index = -1;
    if (GameCore::GameRef player = GameCore::GameRef::Interface(GameCore::GetPlayer(playerId)))
        index = player.As<GameCore::IPlayer>()->GetTypeIndex();
    return index;
}
} // namespace

void Install()
{
    GameAudio::SetGameQueries(GameAudio::GameQueries{&TypeHash, &PlayerTypeIndex});
}

void Remove()
{
    GameAudio::ClearGameQueries();
}
} // namespace AudioGameQueriesLocal
} // namespace App

#include "App/Audio/AudioGameQueries.h"

#include <atomic>

namespace GameAudio
{
namespace
{
// Set on the main thread at start-up, read by the look-ups on any thread.
std::atomic<uint32_t (*)(int32_t, int32_t)> g_typeHash{nullptr};
std::atomic<int32_t (*)(int32_t)> g_playerTypeIndex{nullptr};
} // namespace

void SetGameQueries(const GameQueries& queries)
{
    g_typeHash.store(queries.typeHash, std::memory_order_release);
    g_playerTypeIndex.store(queries.playerTypeIndex, std::memory_order_release);
}

void ClearGameQueries()
{
    SetGameQueries(GameQueries{});
}

uint32_t QueryTypeHash(int32_t kind, int32_t index)
{
    const auto query = g_typeHash.load(std::memory_order_acquire);
    return query ? query(kind, index) : 0xFFFFFFFFu;
}

int32_t QueryPlayerTypeIndex(int32_t playerId)
{
    const auto query = g_playerTypeIndex.load(std::memory_order_acquire);
    return query ? query(playerId) : -1;
}
} // namespace GameAudio

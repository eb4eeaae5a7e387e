#pragma once
// What the audio cross-reference look-ups ask of the running game: a type index turned into
// its hash, and a player's type index. The gameplay-library host, which lies above audio,
// fills it at start-up; without it there is no game (0xFFFFFFFF and -1).
#include <cstdint>

namespace GameAudio
{
struct GameQueries
{
    uint32_t (*typeHash)(int32_t kind, int32_t index) = nullptr;
    int32_t (*playerTypeIndex)(int32_t playerId) = nullptr;
};

void SetGameQueries(const GameQueries& queries);
void ClearGameQueries();
// 0xFFFFFFFF without a game or a catalogue.
uint32_t QueryTypeHash(int32_t kind, int32_t index);
// -1 without a game or such a player.
int32_t QueryPlayerTypeIndex(int32_t playerId);
} // namespace GameAudio

#include "Audio/UIAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace AudioStandInTests
{
TEST(AudioStandInTest, MusicLookupsByAurevantAndPlayer)
{
    AudioTables::Test::Reset();
    AudioTables::Test::SetAurevantAudioId(0xBAD0F00Du, 7);
    AudioTables::Test::SetEra(4, 40, 41);
    AudioTables::Test::SetPlayerEra(3, 4);
    AudioTables::Test::SetPlayerEra(5, 9); // an era without an entry
    EXPECT_EQ(GameAudio::GetAurevantAudioId(0xBAD0F00Du), 7);
    EXPECT_EQ(GameAudio::GetAurevantAudioId(0xBAD0F00Eu), -1);
    // Player 3 is in era 4 and gets its second value, 41, not 40; player 5's era has no entry, 6
    // has no era, and -1 and 64 lie outside the ids 0 to 63.
    const std::pair<int32_t, int32_t> players[] = {{3, 41}, {5, -1}, {6, -1}, {-1, -1}, {64, -1}};
    for (const auto& [player, expected] : players)
        EXPECT_EQ(GameAudio::GetPlayerAudioEntry(player), expected) << "player " << player;
    AudioTables::Test::SetAurevantAudioId(0xBAD0F00Du, -1);
    EXPECT_EQ(GameAudio::GetAurevantAudioId(0xBAD0F00Du), -1);
    AudioTables::Test::Reset();
}
} // namespace AudioStandInTests

// The look-ups the music reaches the application's cross-reference tables through.
#include "Audio/AudioXrefHost.h"

#include <gtest/gtest.h>

namespace AudioXrefHostTests
{
int32_t ThemeOf(uint32_t aurevant)
{
    return aurevant == 0xBAD0F00Du ? 7 : -1;
}

int32_t EraOfPlayer(int32_t player)
{
    return player == 3 ? 41 : -1;
}

TEST(AudioXrefHost, AnswersMinusOneUntilTheApplicationSetsItsLookUps)
{
    LLAudio::SetXrefLookups(nullptr);
    EXPECT_EQ(LLAudio::GetAurevantAudioId(0xBAD0F00Du), -1);
    EXPECT_EQ(LLAudio::GetPlayerAudioEntry(3), -1);
    EXPECT_EQ(LLAudio::GetEraAudioId(2), -1);

    // A set without the era look-up answers -1 for eras and forwards the others.
    static constexpr LLAudio::XrefLookups kLookups{&ThemeOf, &EraOfPlayer, nullptr};
    LLAudio::SetXrefLookups(&kLookups);
    EXPECT_EQ(LLAudio::GetAurevantAudioId(0xBAD0F00Du), 7);
    EXPECT_EQ(LLAudio::GetAurevantAudioId(0xBAD0F00Eu), -1);
    EXPECT_EQ(LLAudio::GetPlayerAudioEntry(3), 41);
    EXPECT_EQ(LLAudio::GetEraAudioId(2), -1);
    LLAudio::SetXrefLookups(nullptr);
    EXPECT_EQ(LLAudio::GetPlayerAudioEntry(3), -1);
}
} // namespace AudioXrefHostTests

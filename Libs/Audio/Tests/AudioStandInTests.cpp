#include "Audio/Audio.h"
#include "Audio/SoundEvents.h"
#include "Audio/UIAudio.h"

#include "AppHost/Config.h"
#include "Platform/StandInTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
int g_loads = 0, g_saves = 0;
bool Load(void*) { return ++g_loads > 0; }
bool Save(void*) { return ++g_saves > 0; }

TEST(AudioStandInTest, SoundOptionsSchemaIsTheRealOne)
{
    AppHost::Config store;
    Audio::RegisterSoundOptions(store);
    EXPECT_EQ(store.version, 5u);
    ASSERT_EQ(store.GetEntryCount(), 7u);
    const char* names[] = {"Master Volume", "Chat Volume", "Music Volume", "SFX Volume",
                           "Ambience Volume", "Speech Volume", "Mute Focus"};
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_STREQ(store.GetEntry(i).section, "Sound");
        EXPECT_EQ(std::string(store.GetEntry(i).name, store.GetEntry(i).nameLength), names[i]);
        EXPECT_EQ(store.GetEntry(i).type, AppHost::Config::kInt);
        EXPECT_EQ(store.GetEntry(i).defaultValue.i, i == 6 ? 1 : 100);
    }
    // The descriptions are written into the file beside the values.
    EXPECT_STREQ(store.GetEntry(0).description,
                 "Master volume of all game sounds and music, except voice chat (0-100)");
    EXPECT_STREQ(store.GetEntry(6).description, "Mute the game when it loses focus (1=yes, 0=no)");
}

TEST(AudioStandInTest, StartFocusAndShutdownSaves)
{
    Platform::StandInTrace::Enable();
    Audio::SetOptionsPersistence(&Load, &Save, nullptr);
    AppHost::Config store;
    Audio::Test::SetStartFails(true);
    EXPECT_FALSE(Audio::Start());
    Audio::Test::SetStartFails(false);
    ASSERT_TRUE(Audio::Start());
    Audio::SetupSoundOptions(store);
    EXPECT_EQ(g_loads, 1);
    EXPECT_FLOAT_EQ(Audio::GetMasterBusVolume(), 1.0f);
    Audio::OnFocusLost();
    EXPECT_FLOAT_EQ(Audio::GetMasterBusVolume(), 0.0f);
    Audio::OnFocusGained();
    EXPECT_FLOAT_EQ(Audio::GetMasterBusVolume(), 1.0f);
    store.SetInt(AppHost::Config::SectionId("Sound"), AppHost::Config::KeyId("Mute Focus"), 0);
    Audio::OnFocusLost(); // muting on focus loss is off
    EXPECT_FLOAT_EQ(Audio::GetMasterBusVolume(), 1.0f);
    Audio::Shutdown();
    EXPECT_EQ(g_saves, 1);
    EXPECT_FALSE(Audio::IsRunning());
    std::vector<std::string> trace = Platform::StandInTrace::Take();
    ASSERT_GE(trace.size(), 3u);
    EXPECT_EQ(trace[0], "Audio Start");
    EXPECT_EQ(trace[1], "Audio Start refused");
    EXPECT_EQ(trace.back(), "Audio SaveSoundOptions");
    Platform::StandInTrace::Disable();
    Audio::SetOptionsPersistence(nullptr, nullptr, nullptr);
}
} // namespace

namespace AudioStandInCallbackTests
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
    const std::pair<int32_t, int32_t> players[] = {{3, 41}, {5, -1}, {6, -1}, {-1, -1}, {64, -1}};
    for (const auto& [player, expected] : players)
        EXPECT_EQ(GameAudio::GetPlayerAudioEntry(player), expected) << "player " << player;
    AudioTables::Test::SetAurevantAudioId(0xBAD0F00Du, -1);
    EXPECT_EQ(GameAudio::GetAurevantAudioId(0xBAD0F00Du), -1);
    AudioTables::Test::Reset();
}
} // namespace AudioStandInCallbackTests

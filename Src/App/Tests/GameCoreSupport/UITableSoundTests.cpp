// The UI table's sound and music functions, read from the sound engine's journal.
#include "UITableTestSupport.h"

#include "Audio/SoundEvents.h"
#include "Audio/Tests/JournalTrace.h"
#include "Audio/UIAudio.h"
#include "Platform/StandInTrace.h"

namespace
{
using UITableTesting::UITableTest;

class UITableSoundTest : public UITableTest
{
protected:
    void SetUp() override
    {
        UITableTest::SetUp();
        AudioJournalTrace::Start();
        Audio::Test::Reset();
        AudioTables::Test::Reset();
        Platform::StandInTrace::Enable();
    }
    void TearDown() override
    {
        Platform::StandInTrace::Disable();
        AudioTables::Test::Reset();
        AudioJournalTrace::Stop();
        Audio::Test::Reset();
        UITableTest::TearDown();
    }
    // The audio lines the code leaves in the trace.
    std::vector<std::string> Trace(const std::string& code)
    {
        Platform::StandInTrace::Take();
        EXPECT_TRUE(Run(code)) << code;
        return Platform::StandInTrace::Take();
    }
    static std::string Id(const char* name) { return AudioJournalTrace::Id(name); }
};

TEST_F(UITableSoundTest, SoundsPlayOnTheUIObjectAndTheLimitedIdWaitsItsTicks)
{
    EXPECT_EQ(Trace("UI.PlaySound('Click')"), std::vector<std::string>{"LLAudio PostEvent " + Id("Click") + " on 1"});
    for (const char* nothing : {"UI.PlaySound()", "UI.PlaySound('')", "UI.PlaySound({})",
                                "UI.EnqueueNotificationSound('')"})
        EXPECT_TRUE(Trace(nothing).empty()) << nothing;

    const std::string limited = std::to_string(AudioNotifications::kLimitedId);
    const std::vector<std::string> played = {"LLAudio PostEvent " + limited + " on 1",
                                             "LLAudio Play " + limited + " on 1"};
    AudioNotifications::PlayRateLimited(AudioNotifications::kLimitedId);
    EXPECT_EQ(Platform::StandInTrace::Take(), played);
    AudioNotifications::PlayRateLimited(AudioNotifications::kLimitedId);
    EXPECT_TRUE(Platform::StandInTrace::Take().empty());
    AudioNotifications::AdvanceTicks(AudioNotifications::kLimitTicks);
    AudioNotifications::PlayRateLimited(AudioNotifications::kLimitedId);
    EXPECT_EQ(Platform::StandInTrace::Take(), played);
    // Other ids are never limited.
    AudioNotifications::PlayRateLimited(77);
    AudioNotifications::PlayRateLimited(77);
    EXPECT_EQ(Platform::StandInTrace::Take().size(), 4u);
    // Without a UI object nothing plays.
    LLAudio::SetUISoundObject(-1);
    AudioNotifications::PlayRateLimited(77);
    EXPECT_TRUE(Platform::StandInTrace::Take().empty());
}

TEST_F(UITableSoundTest, NotificationSoundsQueueBehindThePlayingOne)
{
    const std::vector<std::string> first = Trace("UI.EnqueueNotificationSound('Ping')");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], "LLAudio PostEvent " + Id("Ping") + " on 1");
    EXPECT_TRUE(Trace("UI.EnqueueNotificationSound('Ping') UI.EnqueueNotificationSound('Bell') "
                      "UI.EnqueueNotificationSound('Bell')")
                    .empty());
    EXPECT_EQ(AudioNotifications::GetQueuedCount(), 2u);
    AudioNotifications::OnNotificationEnded();
    EXPECT_EQ(Platform::StandInTrace::Take().front(), "LLAudio PostEvent " + Id("Bell") + " on 1");
    EXPECT_EQ(std::to_string(static_cast<uint32_t>(AudioNotifications::GetPlaying())), Id("Bell"));
}

TEST_F(UITableSoundTest, SwitchesStatesMusicBanksAndTables)
{
    const struct
    {
        std::string code;
        std::vector<std::string> trace;
    } kCases[] = {
        {"UI.SetSoundSwitchValue('Mood', 'Calm')", {"LLAudio SetSwitch " + Id("Mood") + " " + Id("Calm") + " on 1"}},
        {"UI.SetSoundSwitchValue(3, 4)", {"LLAudio SetSwitch 3 4 on 1"}},
        {"UI.SetSoundSwitchValue({}, 4)", {}},
        {"UI.SetSoundSwitchValue('Mood')", {}},
        {"UI.SetSoundStateValue(5, 'Night')", {"LLAudio SetState 5 " + Id("Night")}},
        {"UI.SetSoundStateValue(5, true)", {}},
        {"UI.StartStopMenuMusic(true) UI.StartStopMenuMusic(1)", {"AudioMusic Play_Menu_Music"}},
        {"UI.StartStopMenuMusic(false)", {"AudioMusic Stop_Main_Menu_Music"}},
        {"UI.StopInGameMusic()", {"AudioMusic Stop_Game_Music", "AudioMusic Stop_Map_Ambience"}},
        {"UI.SkipSong()", {"AudioMusic Stop_Game_Music", "AudioMusic Stop_Map_Ambience", "AudioMusic Next_Song"}},
        {"UI.HotReloadSounds()", {}}, // audio is not running
        {"UI.UnloadSoundBankGroup(2)", {"AudioSoundbanks UnloadBankGroup InGame"}},
        {"UI.UnloadSoundBankGroup(6) UI.UnloadSoundBankGroup(-1)", {}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Trace(c.code), c.trace) << c.code;
    EXPECT_FALSE(AudioMusic::IsMenuMusicPlaying());

    ASSERT_TRUE(Run("UI.SetAmbienceClipDistance(1234.9)"));
    EXPECT_EQ(Eval("UI.GetAmbienceClipDistance()"), "1234");

    AudioTables::Test::SetEra(2, 20, 21);
    AudioTables::Test::SetPlayerEra(63, 2);
    AudioTables::Test::SetPlayerEra(5, 9); // an era without an entry
    const struct
    {
        const char* call;
        const char* result;
    } kTables[] = {
        {"UI.GetEraSoundSwitchValue(2)", "21"},         {"UI.GetEraSoundSwitchValue(3)", "-1"},
        {"UI.GetNormalEraSoundSwitchValue(63)", "20"},  {"UI.GetNormalEraSoundSwitchValue(64)", "-1"},
        {"UI.GetNormalEraSoundSwitchValue(5)", "-1"},   {"UI.GetNormalEraSoundSwitchValue(0)", "-1"},
        {"UI.GetAurevantSoundSwitchValue('AUREVANT_A')", "-1"},
        {"UI.GetAurevantSoundSwitchValueByLeader(7)", "-1"},
        {"select('#', UI.GetAurevantSoundSwitchValue({}))", "0"},
        {"select('#', UI.GetAurevantSoundSwitchValueByLeader())", "0"},
    };
    for (const auto& c : kTables)
        EXPECT_EQ(Eval(c.call), c.result) << c.call;
}
} // namespace

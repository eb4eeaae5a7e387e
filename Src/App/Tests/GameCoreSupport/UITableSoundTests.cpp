// The UI table's sound and music functions, read from the sound engine's journal.
#include "UITableTestSupport.h"

#include "App/Audio/NotificationSoundQueue.h"
#include "App/Audio/Tests/AudioTestSupport.h"
#include "App/Audio/Tests/AudioXrefTestSupport.h"
#include "Audio/MusicState.h"
#include "GameCore/GameCore_Hash.h"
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
        AudioAppTest::Start();
        NotificationSoundQueue::Init();
        MusicState::Get().Initialize(); // the music's ids, no known aurevant
        MusicState::Get().m_iGameObject = static_cast<int32_t>(AudioMiner::GetCameraObject());
        AudioMiner::GetXrefConsumer().Clear();
        Platform::StandInTrace::Enable();
    }
    void TearDown() override
    {
        Platform::StandInTrace::Disable();
        AudioMiner::GetXrefConsumer().Clear();
        NotificationSoundQueue::Shutdown();
        AudioAppTest::Stop();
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
    static std::string Post(const char* name, const char* suffix = "")
    {
        return "LLAudio PostEvent " + Id(name) + " on 1" + suffix;
    }
};

TEST_F(UITableSoundTest, SoundsPlayOnTheCameraObject)
{
    EXPECT_EQ(AudioMiner::GetCameraObject(), 1u);
    EXPECT_EQ(Trace("UI.PlaySound('Click')"), std::vector<std::string>{Post("Click")});
    for (const char* nothing :
         {"UI.PlaySound()", "UI.PlaySound('')", "UI.PlaySound({})", "UI.EnqueueNotificationSound('')"})
        EXPECT_TRUE(Trace(nothing).empty()) << nothing;
    // No effect has played a sound on a plot yet: the last plot's emitter has nothing to play on.
    AudioMiner::PlayAtLastPlotEmitter(0x5088EC38u);
    EXPECT_TRUE(Platform::StandInTrace::Take().empty());
}

TEST_F(UITableSoundTest, NotificationSoundsQueueBehindThePlayingOne)
{
    // No bank holds "Ping": the engine refuses it, which counts as its end at once.
    EXPECT_EQ(Trace("UI.EnqueueNotificationSound('Ping')"), std::vector<std::string>{Post("Ping", " with callback")});
    EXPECT_TRUE(Trace("UI.EnqueueNotificationSound('Ping') UI.EnqueueNotificationSound('Bell') "
                      "UI.EnqueueNotificationSound('Bell')")
                    .empty());
    EXPECT_EQ(NotificationSoundQueue::GetWaitingCount(), 2u) << "Ping dropped, Bell twice";
    for (int update = 0; update < 4; ++update)
        NotificationSoundQueue::Update();
    EXPECT_TRUE(Platform::StandInTrace::Take().empty()) << "not before the fifth update";
    NotificationSoundQueue::Update();
    EXPECT_EQ(Platform::StandInTrace::Take(), std::vector<std::string>{Post("Bell", " with callback")});
    EXPECT_EQ(std::to_string(NotificationSoundQueue::GetCurrent()), Id("Bell"));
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
        {"UI.StartStopMenuMusic(true) UI.StartStopMenuMusic(1)", {Post("Play_Menu_Music")}},
        {"UI.StartStopMenuMusic(false)", {Post("Stop_Main_Menu_Music")}},
        {"UI.StopInGameMusic()", {Post("Stop_Ingame_Music"), Post("Stop_Silence")}},
        // No known aurevant yet: the cycle has nothing to play next.
        {"UI.SkipSong()", {Post("Stop_Ingame_Music"), Post("Stop_Silence")}},
        // Outside the game view: the view groups, the global banks, then the view group of the
        // game view's last render view (the strategic view when there is none).
        {"UI.HotReloadSounds()",
         {"AudioSoundbanks UnloadBankGroup 2D", "AudioSoundbanks UnloadBankGroup 3D",
          "AudioSoundbanks UnloadBankGroup Global", "AudioSoundbanks LoadTextTable Global",
          "AudioSoundbanks UnloadBankGroup 3D", "AudioSoundbanks LoadTextTable 2D"}},
        {"UI.UnloadSoundBankGroup(2)", {"AudioSoundbanks UnloadBankGroup InGame"}},
        {"UI.UnloadSoundBankGroup(6) UI.UnloadSoundBankGroup(-1)", {}},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Trace(c.code), c.trace) << c.code;
    EXPECT_FALSE(AudioMusic::IsMenuMusicPlaying());
    AudioAppTest::Stop();
    EXPECT_TRUE(Trace("UI.HotReloadSounds() UI.StartStopMenuMusic(true) UI.EnqueueNotificationSound('Ping')").empty())
        << "audio off";

    ASSERT_TRUE(Run("UI.SetAmbienceClipDistance(1234.9)"));
    EXPECT_EQ(Eval("UI.GetAmbienceClipDistance()"), "1234");

    // An era of the cross-references, named by its type hash (no game converts an index here);
    // players have no era without a game.
    AudioAppTest::Start();
    const std::string eraAudio = ArtTest::CollectionXml(
        "Audio", AudioXrefTest::ElementXml("Main", AudioXrefTest::StringXml("XrefName", "Era_First_Music")));
    const std::string eras = ArtTest::ArtDefDocument(
        "Eras", ArtTest::CollectionXml("Era", AudioXrefTest::ElementXml("ERA_FIRST", "", eraAudio)));
    ASSERT_TRUE(AudioXrefTest::Configure(AudioMiner::GetXrefConsumer(), {eras}));
    const std::string eraHash = std::to_string(GameCore::MakeHash("ERA_FIRST"));
    const std::string eraId = std::to_string(static_cast<int32_t>(LLAudio::GetIDFromString("Era_First_Music")));
    const struct
    {
        std::string call;
        std::string result;
    } kTables[] = {
        {"UI.GetEraSoundSwitchValue(" + eraHash + ")", eraId},
        {"UI.GetEraSoundSwitchValue(3000)", "-1"},
        {"UI.GetNormalEraSoundSwitchValue(63)", "-1"},
        {"UI.GetNormalEraSoundSwitchValue(64)", "-1"},
        {"UI.GetNormalEraSoundSwitchValue(5)", "-1"},
        {"UI.GetNormalEraSoundSwitchValue(-1)", "-1"},
        {"UI.GetAurevantSoundSwitchValue('AUREVANT_A')", "-1"},
        {"UI.GetAurevantSoundSwitchValueByLeader(7)", "-1"},
        {"select('#', UI.GetAurevantSoundSwitchValue({}))", "0"},
        {"select('#', UI.GetAurevantSoundSwitchValueByLeader())", "0"},
    };
    for (const auto& c : kTables)
        EXPECT_EQ(Eval(c.call), c.result) << c.call;
}
} // namespace

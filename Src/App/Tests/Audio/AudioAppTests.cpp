// The audio glue's phases read from the sound engine's journal, over the fixture content, and
// the saved game's audio section (decoded by python3's struct module).
#include "App/Audio/AudioApp.h"
#include "App/Audio/AudioSaveSection.h"
#include "App/Audio/Tests/AudioTestSupport.h"
#include "App/Vlq6App.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Audio/MusicState.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "Platform/Allocator.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace AudioAppTests
{
namespace fs = std::filesystem;

// The fixture path is built from the source directory given at compile time, so the tests do not
// depend on the working directory.
fs::path Fixtures()
{
    return fs::path(AUREVANT_SOURCE_DIR) / "Src/App/Audio/Tests/Fixtures";
}

// Builds the journal line of an event posted on game object 1, which the start-up test shows to be
// the camera object. Events on other objects need their own text.
std::string Post(const char* name)
{
    return "LLAudio PostEvent " + AudioJournalTrace::Id(name) + " on 1";
}

// The catalogue's and the engine's steps of interest, in order.
std::vector<std::string> Steps()
{
    // Taking the trace also empties it. Each call therefore returns the lines since the last one,
    // and a call whose result is ignored serves to drop them. Lines with other prefixes are lost
    // as well.
    std::vector<std::string> steps;
    // rfind with position 0 can match only at the start of the line, so this is a prefix test.
    for (const std::string& line : Platform::StandInTrace::Take())
        if (line.rfind("LLAudio ", 0) == 0 || line.rfind("AudioSoundbanks ", 0) == 0)
            steps.push_back(line);
    return steps;
}

// Gives each test a fresh application, the fixture catalogue and a private documents folder, with
// audio stopped. The tests start audio themselves, since the start is part of what they check.
class AudioGlueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameCoreEventSystem::RegisterEvents();
        KilnUI::UIEventSystem::ResetForTests();
        ::AudioAppTest::Stop();
        // The name tables come before the catalogue that uses them; TearDown removes them in the
        // reverse order.
        FileSystem::CatalogManager::InitializeNameTables(0, 0, 0);
        FileSystem::CatalogManager::CreateBaseCatalog(Platform::Utf8ToUtf16(fs::absolute(Fixtures()).string()).c_str());
        // The process id keeps test processes that run side by side out of each other's folder.
        // Remains of an earlier run with the same id are deleted first.
        m_documents = fs::temp_directory_path() / ("audio-app-" + std::to_string(::getpid()));
        fs::remove_all(m_documents);
        fs::create_directories(m_documents);
        m_app = std::make_unique<App::Vlq6App>();
        const std::u16string documents = Platform::Utf8ToUtf16(m_documents.string());
        // Puts the temporary folder in the application's machine record before a test asks for any
        // path.
        documents.copy(m_app->m_machine.documentsFolder, documents.size());
        // Tracing is switched on last, so the first Steps() call of a test does not see the set-up
        // above.
        Platform::StandInTrace::Enable();
        AudioJournalTrace::Mirror(true);
    }
    // Audio stops first, while the catalogue and the application still exist. The application goes
    // before its documents folder is deleted.
    void TearDown() override
    {
        ::AudioAppTest::Stop();
        Platform::StandInTrace::Disable();
        FileSystem::CatalogManager::Shutdown();
        FileSystem::CatalogManager::ShutdownNameTables();
        m_app.reset();
        fs::remove_all(m_documents);
        Events::DestroySystems();
    }
    fs::path OptionsFile() const { return fs::path(m_app->GetProductFolder()) / "SoundOpts.txt"; }

    fs::path m_documents;
    std::unique_ptr<App::Vlq6App> m_app;
};

// Runs the audio glue once from start to shut-down and compares the exact trace of each phase. The
// phases share one running audio system, so their order is part of the test.
TEST_F(AudioGlueTest, PhasesInTheirOrders)
{
    ASSERT_TRUE(AudioApp::Startup());
    EXPECT_TRUE(AudioOptions::IsAudioSetUp());
    AudioOptions::Setup(*m_app);
    // Holds the lines of both calls above, the start-up and the options set-up.
    const std::vector<std::string> startup = Steps();
    // Asserted, because the lines below index into the list and must not read past its end.
    ASSERT_GE(startup.size(), 4u);
    EXPECT_EQ(startup[0], "AudioSoundbanks LoadTextTable Global") << "Init.bnk first, then group 0";
    EXPECT_EQ(startup[1], "LLAudio RegisterGameObject 1") << "the camera object";
    EXPECT_EQ(startup[2], "LLAudio RegisterGameObject 2") << "the music's own object";
    EXPECT_EQ(AudioMiner::GetCameraObject(), 1u);

    // The phase is a plain function pointer, so its lambda can capture nothing; the calls work on
    // the static audio system.
    struct Phase
    {
        const char* name;
        void (*run)();
        std::vector<std::string> steps;
    };
    const std::string normalView =
        "LLAudio SetState " + AudioJournalTrace::Id("GAME_VIEWS") + " " + AudioJournalTrace::Id("NORMAL_VIEW");
    // Without a game the local aurevant's music switches are set to "none".
    const std::string noAurevant = "LLAudio SetSwitch " + AudioJournalTrace::Id("AUREVANT") + " 4294967295 on 1";
    // 4294967295 is -1 read as an unsigned 32-bit number; the location switch is given the same
    // value as the music switch above.
    const std::string noEra = "LLAudio SetSwitch " + AudioJournalTrace::Id("GAME_LOCATION") + " 4294967295 on 1";
    // Rows build on the ones before. The second repeats the call of the first and expects the menu
    // bank again but no second music event. The world view set-up drops the 2D group before it
    // loads 3D, and the game's end unloads both of them, whichever was in use.
    const Phase phases[] = {
        {"main menu",
         [] { AudioApp::OnMainMenuBegin(); },
         {Post("Play_Menu_Music"), "AudioSoundbanks LoadTextTable Menu"}},
        {"menu music once", [] { AudioApp::OnMainMenuBegin(); }, {"AudioSoundbanks LoadTextTable Menu"}},
        {"main menu ends", [] { AudioApp::OnMainMenuEnd(); }, {"AudioSoundbanks UnloadBankGroup Menu"}},
        {"game set-up, world view",
         [] { AudioApp::OnGameViewSetup(false); },
         {"AudioSoundbanks LoadTextTable InGame", "AudioSoundbanks UnloadBankGroup 2D",
          "AudioSoundbanks LoadTextTable 3D", noAurevant, noEra}},
        {"load end", [] { AudioApp::OnLoadGameEnd(); }, {normalView, Post("Play_Map_Ambience")}},
        {"game end",
         [] { AudioApp::OnGameViewShutdown(); },
         {Post("Stop_Ingame_Music"), Post("Stop_Map_Ambience"), Post("Stop_All_Units"), Post("STOP_ADVISOR_SPEECH_ALL"),
          "AudioSoundbanks UnloadBankGroup 2D", "AudioSoundbanks UnloadBankGroup 3D",
          "AudioSoundbanks UnloadBankGroup InGame"}},
    };
    for (const Phase& phase : phases)
    {
        SCOPED_TRACE(phase.name);
        phase.run();
        // Steps() empties the trace, so a line that a phase emits too much fails that phase and
        // does not leak into the next.
        EXPECT_EQ(Steps(), phase.steps);
    }

    // The update's four stages end in one render.
    AudioApp::Update(0.016);
    // One rendered block is 1024 frames, and at 48 frames per millisecond that is about 21.33 ms,
    // although 16 ms were passed in. A second render in the same update would give about 42.67.
    EXPECT_DOUBLE_EQ(SoundEngine::Test::AudioTimeMs(), 1024.0 / 48.0);

    // The file is removed first, so finding it afterwards proves that the shut-down wrote it.
    fs::remove(OptionsFile());
    AudioApp::Shutdown(*m_app);
    EXPECT_TRUE(fs::exists(OptionsFile())) << "\"SoundOpts.txt\" written at shut-down";
    // No Steps() call came between the update and the shut-down, so this list also shows that the
    // update added no line of its own. The music's object goes before the camera's, the reverse of
    // their registration.
    EXPECT_EQ(Steps(), (std::vector<std::string>{
                           "LLAudio UnregisterGameObject 2", "LLAudio UnregisterGameObject 1",
                           "AudioSoundbanks UnloadBankGroup Menu", "AudioSoundbanks UnloadBankGroup InGame",
                           "AudioSoundbanks UnloadBankGroup 2D", "AudioSoundbanks UnloadBankGroup 3D",
                           "AudioSoundbanks UnloadBankGroup FMV", "AudioSoundbanks UnloadBankGroup Global"}))
        << "the catalogue stops last, groups 1 to 5 then 0";
    EXPECT_FALSE(AudioSoundbanks::IsReady());
    EXPECT_FALSE(LLAudio::IsOn());
}

// Sends a console command while audio runs and again after shut-down. The first must reach the
// sound engine as a volume value, the second must have no effect.
TEST_F(AudioGlueTest, ConsoleListenerLivesFromStartupToShutdown)
{
    // The queued event is filled in inside the if, and its handle goes out of scope before
    // Publish() delivers the event. snprintf cuts a longer text to the size of the field.
    const auto console = [](const char* text) {
        if (auto input = Events::Queue<UIEvent::DebugConsoleInput>())
            std::snprintf(input->m_szText, sizeof(input->m_szText), "%s", text);
        KilnUI::UIEventSystem::Publish();
    };
    ASSERT_TRUE(AudioApp::Startup());
    AudioOptions::Setup(*m_app);
    // Drops the lines of start-up and options, so that the check below sees the command's effect
    // alone.
    Steps();
    console("mvol 30");
    EXPECT_EQ(Steps(), std::vector<std::string>{"LLAudio SetRTPCValue " +
                                                AudioJournalTrace::Id("GAMEMASTER_BUS_VOLUME") + " 30"});
    AudioApp::Shutdown(*m_app);
    Steps();
    // A second start-up and shut-down leave no listener behind either.
    ASSERT_TRUE(AudioApp::Startup());
    AudioApp::Shutdown(*m_app);
    // Only the sound banks are started here, not the glue. The silence checked below then comes
    // from the missing listener and not from a catalogue that is off.
    ASSERT_TRUE(AudioSoundbanks::Start());
    Steps();
    console("mvol 40");
    EXPECT_TRUE(Steps().empty()) << "no listener after shut-down";
}

// Covers two ways of having no sound: a start that fails, and a run in which start-up is not
// called. In both, the hooks of the game must remain callable.
TEST_F(AudioGlueTest, FailedStartAndAudioDisabled)
{
    // The failure switch: the start fails, audio still counts as set up, nothing is on.
    Platform::SetTestFailure("audio-start", true);
    EXPECT_FALSE(AudioApp::Startup());
    // Cleared right after the call, so that later starts in this process do not fail too.
    Platform::SetTestFailure("audio-start", false);
    EXPECT_TRUE(AudioOptions::IsAudioSetUp());
    // The camera object is registered only by a start that succeeds, so the invalid id shows that
    // nothing was left half started.
    EXPECT_EQ(AudioMiner::GetCameraObject(), LLAudio::kInvalidId);
    ::AudioAppTest::Stop();

    // "EnableAudio" 0: no start-up, the options are only declared; the gated hooks do nothing
    // and the end of loading still runs, playing nothing.
    AudioOptions::Setup(*m_app);
    // Nothing may be written to disk by declaring the options alone.
    EXPECT_FALSE(fs::exists(OptionsFile()));
    Steps();
    AudioApp::OnMainMenuBegin();
    AudioApp::OnGameViewSetup(true);
    AudioApp::HotReload(true, true);
    AudioApp::Update(0.016);
    AudioApp::OnGameViewShutdown();
    AudioMiner::Update();
    AudioApp::OnLoadGameEnd();
    // With audio off no journal line can show that OnLoadGameEnd did its work, so the miner's
    // dirty flag stands in as evidence.
    EXPECT_TRUE(AudioMiner::IsDirty()) << "the end of loading ran";
    EXPECT_TRUE(Steps().empty());
}

// ---- The saved section.

std::vector<uint8_t> WriteSection()
{
    // Returns the section as a copy, since the stream and its memory end with this function. The
    // result of SaveState is checked with EXPECT because a gtest ASSERT cannot be used in a
    // function that returns a value.
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 1 << 16, 1 << 16);
    EXPECT_TRUE(AudioApp::SaveState(stream));
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Writes known values, has a separate Python script decode them, then loads the same bytes back. A
// mistake made alike in the writer and the reader would pass a plain round trip but not the
// script.
TEST_F(AudioGlueTest, SavedSectionDecodedByAnIndependentReader)
{
    // The sides differ, so swapped width and height show up. The plots set below are the first
    // one, the end of the first row, one in the last row and the very last one, each with its own
    // pattern.
    AudioMiner::ResetGrid(85, 55);
    AudioMiner::Plot(0, 0) = {1, 0, 0, 0};
    AudioMiner::Plot(84, 0) = {0, 1, 0, 0};
    AudioMiner::Plot(3, 54) = {0, 0, 0, 1};
    AudioMiner::Plot(84, 54) = {1, 1, 0, 1};
    // The larger id is entered first, yet the decoded text below lists the smaller one first. The
    // count of -1 appears there as 4294967295, since the script reads it unsigned.
    MusicState::Get().m_KnownAurevants = {{0x1234ABCDu, {true, 17}}, {0x0BADF00Du, {false, -1}}};
    GameSoundTriggers::Saved() = {1, 0x8000000000000005ull, GameSoundTriggers::kViewGroup2D, 77};
    const std::vector<uint8_t> bytes = WriteSection();
    // Two sides of 4 bytes, 4 bytes for each of the 4675 plots, a count, 9 bytes for each of two
    // aurevants, the trigger block's version and its 14 bytes: 18748 in all.
    ASSERT_EQ(bytes.size(), 8 + 85u * 55u * 4 + 4 + 2 * 9 + 4 + 14);

    const fs::path file = fs::temp_directory_path() / ("audio-section-" + std::to_string(::getpid()) + ".bin");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the script opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    // Both paths are quoted for the shell, so that spaces in them do not split the arguments.
    const std::string script =
        "python3 '" + (Fixtures() / "decode_audio_section.py").string() + "' '" + file.string() + "'";
    FILE* pipe = popen(script.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    // Reads to the end of the output before closing, so the script is not cut off while it is
    // still printing.
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        out += buffer;
    // A script that fails gives a status other than zero; its output so far goes into the message.
    EXPECT_EQ(pclose(pipe), 0) << out;
    fs::remove(file);
    EXPECT_EQ(out, "grid 85 55\n"
                   "plot 0 0 1 0 0 0\n"
                   "plot 84 0 0 1 0 0\n"
                   "plot 3 54 0 0 0 1\n"
                   "plot 84 54 1 1 0 1\n"
                   "aurevant 0x0badf00d 0 4294967295\n"
                   "aurevant 0x1234abcd 1 17\n"
                   "triggers 4 1 0x8000000000000005 0 77\n"
                   "end 0\n");

    // Into a fresh 48 x 32 grid: it grows to cover (85, 55) and holds every saved plot.
    AudioMiner::ResetGrid(48, 32);
    MusicState::Get().m_KnownAurevants.clear();
    GameSoundTriggers::Saved() = {};
    // The stream reads from the vector's memory, so the vector has to stay alive until loading is
    // done.
    Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
    ASSERT_TRUE(AudioApp::CheckState(stream, 2));
    EXPECT_EQ(AudioMiner::GetGridWidth(), 48u) << "the check changes nothing";
    // The check has consumed the stream, and loading must start at the first byte again.
    stream.SetPosition(0);
    ASSERT_TRUE(AudioApp::LoadState(stream, 2));
    // Loading has to stop exactly at the end of the section, because in a real save other data may
    // follow it.
    EXPECT_EQ(stream.GetPosition(), bytes.size());
    // Covering index 85 takes at least 86 columns, and index 55 at least 56 rows. The lower bound
    // leaves the grid free to keep more room than that.
    EXPECT_GE(AudioMiner::GetGridWidth(), 86u);
    EXPECT_GE(AudioMiner::GetGridHeight(), 56u);
    EXPECT_EQ(AudioMiner::Plot(84, 54).goodyHutNotified, 1);
    EXPECT_EQ(AudioMiner::Plot(84, 0).barbarianCampNotified, 1);
    EXPECT_EQ(MusicState::Get().m_KnownAurevants.size(), 2u);
    EXPECT_EQ(GameSoundTriggers::Saved().keyboardLightCounter, 77u);
    EXPECT_EQ(GameSoundTriggers::Saved().lensLayerMask, 0x8000000000000005ull);
    // The music state and the grid are static, so they are emptied for the tests that follow.
    MusicState::Get().m_KnownAurevants.clear();
    AudioMiner::ResetGrid(0, 0);
}

// The audio job grows the grid (a larger map) while the main thread saves: every section holds
// one grid whole, its sides and as many plots as they say, each plot as it was set.
TEST_F(AudioGlueTest, SavedSectionHoldsOneWholeGridWhileTheAudioJobGrowsIt)
{
    AudioMiner::ResetGrid(8, 8);
    AudioMiner::Plot(2, 3) = {1, 1, 0, 1};
    // The bytes after the grid: the whole section less the two sides and 64 plots of 4 bytes. This
    // length stays the same while the grid grows, because the music and trigger state do not
    // change here.
    const size_t tail = WriteSection().size() - 8 - 8 * 8 * 4;
    std::atomic<bool> grown{false};
    // Grows the grid in 76 steps, with side running from 8 to 158, while the loop below keeps
    // writing sections.
    std::thread job([&grown] {
        for (uint32_t side = 8; side < 160; side += 2)
            AudioMiner::CoverIndex(side, side);
        grown = true;
    });
    int sections = 0;
    // The second condition makes sure that at least one section is examined, even if the thread
    // finishes before the loop begins.
    while (!grown.load() || sections == 0)
    {
        const std::vector<uint8_t> bytes = WriteSection();
        ++sections;
        ASSERT_GE(bytes.size(), 8u);
        uint32_t width = 0, height = 0;
        std::memcpy(&width, bytes.data(), 4);
        std::memcpy(&height, bytes.data() + 4, 4);
        // The sides read from the section must explain its size: a 10 x 10 grid takes 8 + 400
        // bytes plus the tail. Sides written before a growth step and plots written after it would
        // break this sum.
        ASSERT_EQ(bytes.size(), 8 + size_t(width) * height * 4 + tail) << width << " x " << height;
        // Plots lie row by row, so plot (2, 3) is number 3 * width + 2. At width 8 that is 26, at
        // byte 112; after growth the same plot lies further on, and its four bytes must have moved
        // with it.
        const uint8_t* plot = &bytes[8 + (size_t(3) * width + 2) * 4];
        EXPECT_EQ(std::vector<uint8_t>(plot, plot + 4), (std::vector<uint8_t>{1, 1, 0, 1})) << width;
    }
    // The thread has to end before the grid is reset under it.
    job.join();
    AudioMiner::ResetGrid(0, 0);
}

// Bytes of a section: an empty grid, no aurevant, then the given trigger block.
std::vector<uint8_t> Section(std::vector<uint32_t> triggerWords, uint32_t width = 0, uint32_t height = 0)
{
    // The third word is the number of aurevants, zero here, so a section without triggers is 12
    // bytes long.
    std::vector<uint32_t> words{width, height, 0};
    words.insert(words.end(), triggerWords.begin(), triggerWords.end());
    std::vector<uint8_t> bytes;
    // Writes each word with its lowest byte first, the order the section uses: 99 becomes 99, 0,
    // 0, 0.
    for (uint32_t word : words)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
    return bytes;
}

// Feeds hand-made sections to the check and, when they are accepted, to the loader. Old or unknown
// trigger blocks are accepted, while sections cut short or with impossible sizes are refused.
TEST_F(AudioGlueTest, OlderTriggerBlocksAndDamagedSections)
{
    // A marker value: none of the blocks in the table may overwrite it.
    GameSoundTriggers::Saved().keyboardLightCounter = 9;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t sectionVersion;
        bool accepted;
        uint64_t consumed;
    };
    // Consumed bytes start from the 12 of the empty section. Block 1 adds its version and one
    // word, 20. Block 2 with n = 3 adds its version, the count and three pairs of 8 bytes: 16 +
    // 28. An unknown block stops after its version at 16, with two words left unread. The 2 x 2
    // grid needs 16 bytes of plots, but only 4 follow.
    const Case cases[] = {
        {"section version 1: no trigger block", Section({}), 1, true, 12},
        {"trigger block 1: one ignored word", Section({1, 99}), 2, true, 20},
        {"trigger block 2 with n = 3: 28 bytes after its version", Section({2, 3, 1, 2, 3, 4, 5, 6}), 2, true, 16 + 28},
        {"unknown trigger block: its version only", Section({7, 1, 2}), 2, true, 16},
        {"trigger block 2 with more pairs than bytes", Section({2, 1000000}), 2, false, 0},
        {"cut inside trigger block 4", Section({4, 0}), 2, false, 0},
        {"grid side above 4096", Section({}, 4097, 1), 2, false, 0},
        {"grid larger than the stream", Section({}, 4096, 4096), 2, false, 0},
        {"cut inside the grid", Section({}, 2, 2), 2, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a 3 x 3 grid, so a check that applied what it read would show as
        // another width.
        AudioMiner::ResetGrid(3, 3);
        Serialization::PackageMemoryStream check(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(AudioApp::CheckState(check, c.sectionVersion), c.accepted);
        EXPECT_EQ(AudioMiner::GetGridWidth(), 3u) << "the check changes nothing";
        // A refused section is not handed to the loader; its consumed value of 0 is a filler.
        if (!c.accepted)
            continue;
        // A new stream over the same bytes, since the one used for the check is no longer at its
        // start.
        Serialization::PackageMemoryStream load(c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(AudioApp::LoadState(load, c.sectionVersion));
        EXPECT_EQ(load.GetPosition(), c.consumed);
        EXPECT_EQ(GameSoundTriggers::Saved().keyboardLightCounter, 9u) << "older blocks change nothing";
    }
    AudioMiner::ResetGrid(0, 0);
}
} // namespace AudioAppTests

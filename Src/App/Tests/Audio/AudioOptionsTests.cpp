// The volume options: "SoundOpts.txt" against a golden file, the buses at start-up, focus, the
// scripts' setters and the console commands, read from the sound engine's journal.
#include "App/Audio/AudioOptions.h"
#include "App/Audio/Tests/AudioTestSupport.h"
#include "App/Tests/ConsoleOutput.h"
#include "App/Vlq6App.h"
#include "AppHost/Config.h"
#include "KilnUI/Events/UIEventPayloads.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace AudioOptionsTests
{
namespace fs = std::filesystem;

fs::path Golden()
{
    return fs::path(AUREVANT_SOURCE_DIR) / "Src/App/Audio/Tests/Fixtures" / "SoundOpts.golden.txt";
}

// Builds the journal line a bus change should leave, so Bus("AMBIENCE_BUS_VOLUME", 40) ends in "
// 40" after the id of the name. The value is formatted as an integer, so the comparison needs the
// journal to print it without a fraction.
std::string Bus(const char* name, int value)
{
    return "LLAudio SetRTPCValue " + AudioJournalTrace::Id(name) + " " + std::to_string(value);
}

// The engine calls since the last take.
std::vector<std::string> Calls()
{
    // Take() hands over the whole trace and the filter keeps the engine's lines, so lines of other
    // parts are gone afterwards too. A bare Calls() in a test is how it discards what came before.
    std::vector<std::string> calls;
    for (const std::string& line : Platform::StandInTrace::Take())
        if (line.rfind("LLAudio ", 0) == 0)
            calls.push_back(line);
    return calls;
}

// Calls the handler directly, without going through the event system. The zeroed struct and the
// size minus one keep the text terminated; a longer text is cut.
void Console(const char* text)
{
    UIEvent::UIE_DebugConsoleInputData input{};
    std::strncpy(input.m_szText, text, sizeof(input.m_szText) - 1);
    AudioOptions::OnConsoleCommand(nullptr, &input);
}

// Gives each test its own application, an empty documents folder, running audio and an empty
// journal. It does not mark audio as set up: a test does that itself, which lets one of them cover
// the disabled case.
class AudioOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KilnUI::UIEventSystem::ResetForTests();
        // The process id keeps test processes running side by side apart. Tests within one process
        // share the path, so anything left there is removed first.
        m_documents = fs::temp_directory_path() / ("audio-options-" + std::to_string(::getpid()));
        fs::remove_all(m_documents);
        fs::create_directories(m_documents);
        m_app = std::make_unique<App::Vlq6App>();
        const std::u16string documents = Platform::Utf8ToUtf16(m_documents.string());
        // Strictly less, because copy() writes no terminator: at least one element must remain
        // past the text.
        ASSERT_LT(documents.size(), std::size(m_app->m_machine.documentsFolder));
        documents.copy(m_app->m_machine.documentsFolder, documents.size());
        // Tracing is on before audio starts, and the Take() after it drops the start's own calls,
        // so a test begins with an empty journal.
        Platform::StandInTrace::Enable();
        AudioAppTest::Start();
        Platform::StandInTrace::Take();
    }
    void TearDown() override
    {
        // Audio stops while the application still exists, and the folder goes last, after the
        // application that was pointed at it. Leftover console output is taken so that it can't
        // fail the next test.
        AudioAppTest::Stop();
        Platform::StandInTrace::Disable();
        AppTest::TakeConsoleOutput();
        m_app.reset();
        fs::remove_all(m_documents);
    }
    fs::path File() const { return fs::path(m_app->GetProductFolder()) / "SoundOpts.txt"; }
    // Reads the entry held in memory, not the file, so a test sees a change before anything is
    // written to disk.
    int32_t Entry(const char* key) const
    {
        return m_app->GetSoundOptions().GetInt(AppHost::Config::SectionId("Sound"), AppHost::Config::KeyId(key));
    }

    fs::path m_documents;
    std::unique_ptr<App::Vlq6App> m_app;
};

TEST_F(AudioOptionsTest, SetupWritesTheGoldenFileAndAppliesTheBusesInOrder)
{
    // Has to come before Setup: without the mark, Setup writes no file and sends no bus, as the
    // next test shows.
    AudioOptions::MarkAudioSetUp();
    AudioOptions::Setup(*m_app);
    ASSERT_TRUE(fs::exists(File()));
    // diff exits with 0 only when both files are identical, so a changed space or line end fails
    // as well.
    const std::string diff = "diff '" + Golden().string() + "' '" + File().string() + "' > /dev/null";
    EXPECT_EQ(std::system(diff.c_str()), 0) << "\"SoundOpts.txt\" differs from the golden file";
    // Comparing whole vectors checks the order and the absence of further engine calls as well as
    // the values.
    EXPECT_EQ(Calls(), (std::vector<std::string>{Bus("GAMEMASTER_BUS_VOLUME", 100), Bus("MASTER_MUSIC_BUS_VOLUME", 100),
                                                 Bus("MASTER_SFX_BUS_VOLUME", 100), Bus("AMBIENCE_BUS_VOLUME", 100),
                                                 Bus("MASTER_SPEECH_BUS_VOLUME", 100)}));

    // A value outside 0-100 in the file is applied as it stands.
    std::string text;
    {
        // Binary mode keeps the line ends as they are, and the inner scope closes the file before
        // it is opened for writing.
        std::ifstream in(File(), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // 17 is the length of "Master Volume 100". If the text is missing, find returns npos and
    // replace throws, so the test can't go on with an unchanged file.
    text.replace(text.find("Master Volume 100"), 17, "Master Volume 250");
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // Setup reads it.
    std::ofstream(File(), std::ios::binary) << text;
    AudioOptions::Setup(*m_app);
    EXPECT_EQ(Calls().front(), Bus("GAMEMASTER_BUS_VOLUME", 250));
    EXPECT_EQ(AudioOptions::GetRemembered().master, 250);
}

TEST_F(AudioOptionsTest, AudioDisabledDeclaresTheDefaultsAndTouchesNothing)
{
    // No MarkAudioSetUp before this call, which is what makes audio count as disabled here.
    AudioOptions::Setup(*m_app);
    EXPECT_EQ(m_app->GetSoundOptions().version, AudioOptions::kFileVersion);
    EXPECT_EQ(m_app->GetSoundOptions().GetEntryCount(), 7u);
    EXPECT_EQ(Entry("Mute Focus"), 1);
    EXPECT_FALSE(fs::exists(File())) << "neither read nor written";
    AudioOptions::OnFocusLost();
    AudioOptions::SetMasterVolume(20);
    AudioOptions::SetMuteFocus(0);
    AudioOptions::OnFocusRegained();
    EXPECT_TRUE(Calls().empty());
    // The 20 set above is dropped, not kept for later: the remembered level is still 0.
    EXPECT_EQ(AudioOptions::GetRemembered().master, 0) << "the setters wait for audio";
}

TEST_F(AudioOptionsTest, FocusMutesTheMasterBusOnlyWithMuteFocus)
{
    AudioOptions::MarkAudioSetUp();
    AudioOptions::Setup(*m_app);
    Calls();
    AudioOptions::OnFocusLost();
    EXPECT_EQ(Calls(), std::vector<std::string>{Bus("GAMEMASTER_BUS_VOLUME", 0)});
    // The scripts' setter and the console keep the level that regaining focus restores.
    AudioOptions::SetMasterVolume(70);
    // One call is expected for the setter and the regained focus together: while focus is lost the
    // setter just stores 70, and regaining focus sends it.
    AudioOptions::OnFocusRegained();
    EXPECT_EQ(Calls(), std::vector<std::string>{Bus("GAMEMASTER_BUS_VOLUME", 70)});
    Console("mvol 55");
    Calls();
    // No focus loss precedes this call; it sends the remembered level, 55, all the same.
    AudioOptions::OnFocusRegained();
    EXPECT_EQ(Calls(), std::vector<std::string>{Bus("GAMEMASTER_BUS_VOLUME", 55)});
    AudioOptions::SetMuteFocus(0);
    AudioOptions::OnFocusLost();
    EXPECT_TRUE(Calls().empty()) << "mute focus 0 leaves the master bus";
}

// The set-up runs on an init job while the main thread handles focus changes: those that
// come before the options are read leave the buses to the set-up, later ones mute as usual.
TEST_F(AudioOptionsTest, FocusChangesDuringTheSetUpWaitForTheOptions)
{
    // Atomic because the loop below polls it while the other thread sets it.
    std::atomic<bool> setUp{false};
    std::thread init([&] {
        AudioOptions::MarkAudioSetUp();
        AudioOptions::Setup(*m_app);
        setUp = true;
    });
    // Runs until the set-up is done and for at least eight rounds: finished by round 3, it goes on
    // through round 7; finished later, it stops at the next check. A very quick set-up thus still
    // gets its focus changes.
    for (int i = 0; !setUp.load() || i < 8; ++i)
    {
        AudioOptions::OnFocusLost();
        AudioOptions::OnFocusRegained();
    }
    // Joined before the journal is emptied, so no late call of the set-up can slip into the exact
    // comparison. The calls made meanwhile depend on timing and are discarded unchecked.
    init.join();
    Calls();
    AudioOptions::OnFocusLost();
    AudioOptions::OnFocusRegained();
    // The 100 shows that no earlier focus loss left 0 behind as the remembered level.
    EXPECT_EQ(Calls(), (std::vector<std::string>{Bus("GAMEMASTER_BUS_VOLUME", 0), Bus("GAMEMASTER_BUS_VOLUME", 100)}));
}

TEST_F(AudioOptionsTest, ConsoleCommands)
{
    AudioOptions::MarkAudioSetUp();
    AudioOptions::Setup(*m_app);
    Calls();
    AppTest::TakeConsoleOutput();
    // The spaces after each number are fixed, so the colons move with the digits: "chatvol 5 :"
    // against "chatvol 100 :".
    const auto help = [](int chat, int master, int music, int sfx, int ambience, int speech) {
        const std::string rule = "----------------------------------------------------------------------";
        return std::vector<std::string>{
            rule,
            "Vlq6Audio CONSOLE COMMANDS",
            rule,
            "  chatvol " + std::to_string(chat) + " : sets the volume of incoming voice chat (0-100)",
            "  mvol " + std::to_string(master) +
                "    : sets the master volume of all game sounds and music, except voice chat (0-100)",
            "  musvol " + std::to_string(music) + "  : sets the volume of game music (0-100)",
            "  sfxvol " + std::to_string(sfx) + "  : sets the volume of game sound effects (0-100)",
            "  ambvol " + std::to_string(ambience) + "  : sets the volume of the environmental ambience (0-100)",
            "  spchvol " + std::to_string(speech) + "  : sets the volume of the leader speech (0-100)"};
    };
    const std::string chatError = "Error: chatvol must be between 0 and 100";
    // An empty vector is an expectation too: nothing printed, or no engine call.
    struct Case
    {
        const char* text;
        std::vector<std::string> printed;
        std::vector<std::string> calls;
    };
    // The rows run in order on the same state. The second "help" expects 5, 30, 20, 100, 40, 100
    // because of the accepted rows above it, so moving or adding a row can change it. Out of
    // range, chatvol prints an error while mvol is ignored silently, even for a number too large
    // for 64 bits.
    const Case cases[] = {
        {"help", help(100, 100, 100, 100, 100, 100), {}},
        {"HeLp", help(100, 100, 100, 100, 100, 100), {}},
        {"mvol 101", {}, {}},
        {"mvol 99999999999999999999", {}, {}},
        {"chatvol 101", {chatError}, {}},
        {"chatvol -1", {chatError}, {}},
        {"chatvol 5", {}, {}},
        {"ambvol 40", {}, {Bus("AMBIENCE_BUS_VOLUME", 40)}},
        {"mvol 30 musvol 20", {}, {Bus("GAMEMASTER_BUS_VOLUME", 30), Bus("MASTER_MUSIC_BUS_VOLUME", 20)}},
        {"help", help(5, 30, 20, 100, 40, 100), {}},
        {"spchvol", {}, {}},                                // no space after the word: no command
        {"sfxvol ", {}, {Bus("MASTER_SFX_BUS_VOLUME", 0)}}, // no number: 0
        {"nothing here", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Console(c.text);
        // Both takes also empty their source, so that a row is compared with its own output alone.
        EXPECT_EQ(AppTest::TakeConsoleOutput(), c.printed);
        EXPECT_EQ(Calls(), c.calls);
    }
    const AudioOptions::Remembered values = AudioOptions::GetRemembered();
    EXPECT_EQ(values.chat, 5);
    // Comes from the "sfxvol " row, which runs after the second "help"; that is why the help still
    // shows 100.
    EXPECT_EQ(values.sfx, 0);
    EXPECT_EQ(values.ambience, 40);
    // The entries follow, to be written at shut-down; chat volume is not written.
    EXPECT_EQ(Entry("Master Volume"), 30);
    EXPECT_EQ(Entry("Music Volume"), 20);
    EXPECT_EQ(Entry("Ambience Volume"), 40);
    // The remembered chat level is 5 by now, but its entry keeps 100.
    EXPECT_EQ(Entry("Chat Volume"), 100);

    // Before the catalogue is ready (or after it stopped) the console is not heard.
    AudioAppTest::Stop();
    // Marked again after the stop, to show that the mark alone doesn't make the console listen.
    AudioOptions::MarkAudioSetUp();
    Console("help");
    Console("mvol 10");
    EXPECT_TRUE(AppTest::TakeConsoleOutput().empty());
    // Neither the 30 from before the stop nor the 10 just typed.
    EXPECT_EQ(AudioOptions::GetRemembered().master, 0);
}
// Heard, not only journaled: with "Mute Focus" 1 the blocks after a focus loss are silent in the
// WAV output (python3's wave module measures them) and regaining focus restores the level.
TEST_F(AudioOptionsTest, FocusLossSilencesTheWavOutput)
{
    // SetUp started audio without a WAV path, so it is stopped and started again with the variable
    // set. The variable is removed right after, to keep later starts in this process from
    // inheriting it.
    AudioAppTest::Stop();
    const fs::path wav = m_documents / "focus.wav";
    ::setenv("AUREVANT_AUDIO_WAV", wav.c_str(), 1);
    AudioAppTest::Start();
    ::unsetenv("AUREVANT_AUDIO_WAV");
    AudioOptions::MarkAudioSetUp();
    AudioOptions::Setup(*m_app);
    ASSERT_TRUE(LLAudio::IsOn());
    ASSERT_TRUE(AudioJournalTrace::LoadEvents({"Play_Focus_Tone"}, 10000, 440));
    LLAudio::PostEvent(AudioMiner::GetCameraObject(), LLAudio::GetIDFromString("Play_Focus_Tone"));
    // The tone is rendered in three equal sections: with focus, without it and with it again.
    constexpr int kBlocks = 20;
    for (int block = 0; block < kBlocks; ++block)
        AK::SoundEngine::RenderAudio();
    AudioOptions::OnFocusLost();
    for (int block = 0; block < kBlocks; ++block)
        AK::SoundEngine::RenderAudio();
    AudioOptions::OnFocusRegained();
    for (int block = 0; block < kBlocks; ++block)
        AK::SoundEngine::RenderAudio();
    AudioAppTest::Stop(); // closes the file

    // Five steps up from this source file: Audio, Tests, App, Src, then the root that holds "Sdk".
    // Moving the file to another depth breaks the path.
    const std::string tool = (fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path().parent_path() /
                              "Sdk" / "SoundEngine" / "Tests" / "Tools" / "wav_stats.py")
                                 .string();
    // Frames per rendered block, so a section is 20 * 1024 = 20480 frames. It has to agree with
    // what RenderAudio writes, or the borders passed to the tool miss the focus changes.
    const int block = 1024;
    const std::string command = "python3 '" + tool + "' '" + wav.string() + "' " + std::to_string(kBlocks * block) +
                                " " + std::to_string(2 * kBlocks * block) + " " + std::to_string(kBlocks * block) +
                                " " + std::to_string(2 * kBlocks * block);
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    unsigned rate = 0, channels = 0, frames = 0;
    // The lost levels start at -1, so values that were never read can't pass for silence.
    double focused = 0, focusedRight = 0, regained = 0, regainedRight = 0, lost = -1, lostRight = -1;
    const int read = std::fscanf(pipe, "%u %u %u %lf %lf %lf %lf %lf %lf", &rate, &channels, &frames, &focused,
                                 &focusedRight, &regained, &regainedRight, &lost, &lostRight);
    // Closed before the count is asserted, so the pipe is released even when the output can't be
    // read.
    EXPECT_EQ(pclose(pipe), 0);
    ASSERT_EQ(read, 9);
    // At least 61440 frames; stopping audio may add some.
    EXPECT_GE(frames, unsigned(3 * kBlocks * block));
    EXPECT_GT(focused, 1000.0);
    EXPECT_EQ(lost + lostRight, 0.0) << "silent while the window has lost focus";
    // The level comes back (the shut-down's own last blocks are silent, so a little lower).
    EXPECT_GT(regained, 0.9 * focused);
}
} // namespace AudioOptionsTests

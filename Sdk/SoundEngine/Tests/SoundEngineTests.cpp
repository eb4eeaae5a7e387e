// The kit: bank parsing, ids, voices timed by the audio clock and their callbacks, the journal.
#include "Platform/StandInTrace.h"
#include "SoundEngine/BankFormat.h"
#include "SoundEngine/SoundEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace SoundEngineTests
{
// Builds a bank image as little-endian 32-bit words: a header of four (magic, version 1, bank id,
// event count), then four per event. The size is 16 + 16 * events bytes, so two events give 48
// bytes, and a bank with no events is just its 16-byte header.
std::vector<unsigned char> MakeBank(uint32_t bankId, const std::vector<SoundEngine::BankEvent>& events)
{
    // The leading 0 only holds the place of the magic, which is copied over the first four bytes
    // once the words have been turned into bytes.
    std::vector<uint32_t> words{0, 1, bankId, static_cast<uint32_t>(events.size())};
    for (const SoundEngine::BankEvent& e : events)
        words.insert(words.end(), {e.eventId, e.durationMs, e.flags, e.toneHz});
    std::vector<unsigned char> bytes(words.size() * 4);
    // Shifting out the low byte first fixes the byte order whatever the host uses: bank id 7
    // becomes 07 00 00 00.
    for (size_t i = 0; i < words.size(); ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<unsigned char>(words[i] >> (8 * b));
    std::memcpy(bytes.data(), "VSB1", 4);
    return bytes;
}

// Starts memory, streams, sound and music; ends them all again.
struct Running
{
    Running()
    {
        AK::AkMemSettings memory{20};
        EXPECT_EQ(AK::MemoryMgr::Init(&memory), AK::AK_Success);
        AK::AkStreamMgrSettings streams;
        AK::StreamMgr::GetDefaultSettings(streams);
        EXPECT_NE(AK::StreamMgr::Create(streams), nullptr);
        AK::AkInitSettings init;
        AK::AkPlatformInitSettings platform;
        AK::SoundEngine::GetDefaultInitSettings(init);
        AK::SoundEngine::GetDefaultPlatformInitSettings(platform);
        EXPECT_EQ(AK::SoundEngine::Init(&init, &platform), AK::AK_Success);
        AK::AkMusicSettings music;
        AK::MusicEngine::GetDefaultInitSettings(music);
        EXPECT_EQ(AK::MusicEngine::Init(&music), AK::AK_Success);
    }
    // Ends the parts in the reverse order of their start, so memory goes last, after everything
    // started on top of it. Turning the journal off here keeps one test's recording from running
    // on into the next.
    ~Running()
    {
        AK::MusicEngine::Term();
        AK::SoundEngine::Term();
        AK::IAkStreamMgr::Get()->Destroy();
        AK::MemoryMgr::Term();
        SoundEngine::Test::KeepJournal(false);
    }
};

// Collects callbacks in the order they arrive. Tests pass its address as the cookie, and it is
// declared after Running, so it is destroyed before the engine ends; voices posted with it have to
// finish inside the test body.
struct Heard
{
    std::vector<std::pair<uint32_t, uint32_t>> calls; // (type, event id)
};
// The cast to the event form of the info holds for callbacks of posted events, which is how the
// tests here register it. The cookie must point to a live Heard.
void Record(AK::AkCallbackType type, AK::AkCallbackInfo* info)
{
    auto* event = static_cast<AK::AkEventCallbackInfo*>(info);
    static_cast<Heard*>(info->pCookie)->calls.emplace_back(type, event->eventID);
}
} // namespace SoundEngineTests

using namespace SoundEngineTests;

// Parses one good image, then damages a fresh copy of it in one way per case, so a refusal can
// only come from that single change.
TEST(SoundEngineBank, RefusesAnythingButAWholeBank)
{
    const std::vector<unsigned char> good = MakeBank(7, {{11, 100, 0, 440}, {12, 50, 1, 0}});
    SoundEngine::Bank bank;
    ASSERT_TRUE(SoundEngine::ParseBank(good.data(), good.size(), bank));
    EXPECT_EQ(bank.id, 7u);
    ASSERT_EQ(bank.events.size(), 2u);
    EXPECT_EQ(bank.events[1].eventId, 12u);
    EXPECT_EQ(bank.events[0].toneHz, 440u);

    struct Case
    {
        const char* what;
        size_t offset; // byte changed, or the size cut to it
        int value;     // -1: cut
    };
    // The good image is 48 bytes long. A count of 3 would need 64, the cut by one leaves 47, and a
    // cut to 15 is one byte short of the header alone.
    const Case cases[] = {
        {"bad magic", 0, 'X'},       {"bad version", 4, 2},
        {"count too high", 12, 3},   {"short by one byte", good.size() - 1, -1},
        {"header only cut", 15, -1}, {"empty", 0, -1},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> bytes = good;
        if (c.value < 0)
            bytes.resize(c.offset);
        else
            bytes[c.offset] = static_cast<unsigned char>(c.value);
        EXPECT_FALSE(SoundEngine::ParseBank(bytes.data(), bytes.size(), bank)) << c.what;
    }
    // A count of 0xFFFFFFFF behind a bare header checks the size arithmetic: 16 + 16 * count is 0
    // in 32 bits, so a parser computing the size that way would take these 16 bytes as long
    // enough.
    const std::vector<unsigned char> huge = [] {
        std::vector<unsigned char> b = MakeBank(1, {});
        b[12] = b[13] = b[14] = b[15] = 0xFF;
        return b;
    }();
    EXPECT_FALSE(SoundEngine::ParseBank(huge.data(), huge.size(), bank));
}

TEST(SoundEngineIds, FnvOneOverTheLowerCasedName)
{
    // Reference values of 32-bit FNV-1 (multiply, then xor).
    EXPECT_EQ(AK::SoundEngine::GetIDFromString(""), 2166136261u);
    // The basis 2166136261 times the FNV prime 0x01000193 is 0x050c5d1f in 32 bits, and xor with
    // 'a' (0x61) gives 0x050c5d7e. Swapping the two steps would give FNV-1a and a different id for
    // the same name.
    EXPECT_EQ(AK::SoundEngine::GetIDFromString("a"), 0x050c5d7eu);
    EXPECT_EQ(AK::SoundEngine::GetIDFromString("Play_Menu"), AK::SoundEngine::GetIDFromString("play_menu"));
    // A null name gives the invalid id instead of a hash, so callers can tell it from a real name.
    EXPECT_EQ(AK::SoundEngine::GetIDFromString(nullptr), AK::AK_INVALID_UNIQUE_ID);
}

// Asks for the audio start to fail and checks that Init reports it, that the engine does not count
// as initialized, and that rendering is refused too. Memory was started separately, so it is ended
// separately.
TEST(SoundEngineStart, RequestedFailureRefusesInit)
{
    Platform::SetTestFailure("audio-start", true);
    AK::AkMemSettings memory{20};
    ASSERT_EQ(AK::MemoryMgr::Init(&memory), AK::AK_Success);
    AK::AkInitSettings init;
    AK::AkPlatformInitSettings platform;
    EXPECT_EQ(AK::SoundEngine::Init(&init, &platform), AK::AK_Fail);
    EXPECT_FALSE(AK::SoundEngine::IsInitialized());
    EXPECT_EQ(AK::SoundEngine::RenderAudio(), AK::AK_Fail);
    AK::MemoryMgr::Term();
    // The request outlives the calls above, so it is withdrawn here; otherwise later tests that
    // start the engine would fail in Init.
    Platform::SetTestFailure("audio-start", false);
}

// Posts a plain, a music and a looping event together and renders block by block, checking after
// each block which callbacks have come. Time moves only through RenderAudio, so the result does
// not depend on how fast the test runs.
TEST(SoundEngineVoices, EventsEndAfterTheirDurationAndCallBack)
{
    Running running;
    const std::vector<unsigned char> image = MakeBank(
        5, {{100, 50, 0, 440}, {101, 30, SoundEngine::kBankEventMusic, 0}, {102, 10, SoundEngine::kBankEventLoop, 0}});
    AK::AkBankID bankId = 0;
    ASSERT_EQ(AK::SoundEngine::LoadBank(image.data(), static_cast<uint32_t>(image.size()), bankId), AK::AK_Success);
    EXPECT_EQ(bankId, 5u);
    ASSERT_EQ(AK::SoundEngine::RegisterGameObj(1, 1), AK::AK_Success);

    Heard heard;
    // An event that no bank holds plays nothing.
    EXPECT_EQ(AK::SoundEngine::PostEvent(999, 1, AK::AK_EndOfEvent, Record, &heard), AK::AK_INVALID_PLAYING_ID);
    EXPECT_NE(AK::SoundEngine::PostEvent(100, 1, AK::AK_EndOfEvent, Record, &heard), AK::AK_INVALID_PLAYING_ID);
    // The cue is requested only for the event that carries the music flag; the other two ask just
    // for their end.
    EXPECT_NE(AK::SoundEngine::PostEvent(101, 1, AK::AK_EndOfEvent | AK::AK_MusicSyncUserCue, Record, &heard), 0u);
    EXPECT_NE(AK::SoundEngine::PostEvent(102, 1, AK::AK_EndOfEvent, Record, &heard), 0u);
    EXPECT_EQ(SoundEngine::Test::PlayingCount(), 3u);

    // 1024 frames at 48 kHz are 21.3 ms: 101 ends in the second block, 100 in the third.
    AK::SoundEngine::RenderAudio();
    EXPECT_TRUE(heard.calls.empty());
    // Two blocks reach 42.7 ms, which is past the 30 ms of event 101 but short of the 50 ms of
    // event 100. The cue has to come before the end-of-event of the same voice.
    AK::SoundEngine::RenderAudio();
    ASSERT_EQ(heard.calls.size(), 2u);
    EXPECT_EQ(heard.calls[0], std::make_pair(uint32_t(AK::AK_MusicSyncUserCue), 101u));
    EXPECT_EQ(heard.calls[1], std::make_pair(uint32_t(AK::AK_EndOfEvent), 101u));
    // Three blocks reach 64 ms, past the 50 ms of event 100.
    AK::SoundEngine::RenderAudio();
    ASSERT_EQ(heard.calls.size(), 3u);
    EXPECT_EQ(heard.calls[2], std::make_pair(uint32_t(AK::AK_EndOfEvent), 100u));
    // Thirteen blocks in all are about 277 ms, many times the loop's 10 ms duration, so a voice
    // still counted here is not held to its duration.
    for (int i = 0; i < 10; ++i)
        AK::SoundEngine::RenderAudio();
    EXPECT_EQ(SoundEngine::Test::PlayingCount(), 1u) << "the looping event plays on";

    // A stop ends the loop at the next render, with its end-of-event but no cue.
    AK::SoundEngine::StopAll();
    AK::SoundEngine::RenderAudio();
    ASSERT_EQ(heard.calls.size(), 4u);
    EXPECT_EQ(heard.calls[3], std::make_pair(uint32_t(AK::AK_EndOfEvent), 102u));
    EXPECT_EQ(AK::SoundEngine::UnloadBank(5, image.data()), AK::AK_Success);
    // The first call removed the bank, so the same id and pointer are now unknown and the call
    // fails.
    EXPECT_EQ(AK::SoundEngine::UnloadBank(5, image.data()), AK::AK_Fail);
}

// Plays the same loop on two objects and stops it on one at a time. Stops take effect in the next
// render, so the playing count is checked both before and after it.
TEST(SoundEngineVoices, StopEventEndsItsEventOnItsObjectOnly)
{
    Running running;
    // 200 loops; 201 stops 200; 202 stops an event nothing plays.
    const std::vector<unsigned char> image =
        MakeBank(6, {{200, 0, SoundEngine::kBankEventLoop | SoundEngine::kBankEventMusic, 440},
                     {201, 0, SoundEngine::kBankEventStop, 200},
                     {202, 0, SoundEngine::kBankEventStop, 999}});
    AK::AkBankID bankId = 0;
    ASSERT_EQ(AK::SoundEngine::LoadBank(image.data(), static_cast<uint32_t>(image.size()), bankId), AK::AK_Success);
    for (AK::AkGameObjectID object : {1u, 2u})
        ASSERT_EQ(AK::SoundEngine::RegisterGameObj(object, 1), AK::AK_Success);
    Heard heard;
    // The loop has the music flag and both posts ask for the cue, so its absence from the
    // callbacks later shows that a stopped voice gives none.
    for (AK::AkGameObjectID object : {1u, 2u})
        ASSERT_NE(AK::SoundEngine::PostEvent(200, object, AK::AK_EndOfEvent | AK::AK_MusicSyncUserCue, Record, &heard),
                  AK::AK_INVALID_PLAYING_ID);
    // A stop event gets a valid playing id even when its target is not playing; only an event
    // unknown to the banks gives the invalid one.
    EXPECT_NE(AK::SoundEngine::PostEvent(202, 1, 0, nullptr, nullptr), AK::AK_INVALID_PLAYING_ID);
    EXPECT_NE(AK::SoundEngine::PostEvent(201, 1, 0, nullptr, nullptr), AK::AK_INVALID_PLAYING_ID);
    EXPECT_EQ(SoundEngine::Test::PlayingCount(), 2u) << "a stop event is no voice of its own";
    AK::SoundEngine::RenderAudio();
    EXPECT_EQ(SoundEngine::Test::PlayingCount(), 1u) << "the loop on object 2 plays on";
    ASSERT_EQ(heard.calls.size(), 1u);
    EXPECT_EQ(heard.calls[0], std::make_pair(uint32_t(AK::AK_EndOfEvent), 200u)) << "its end, no cue";
    // The same stop event posted on object 2 ends the remaining loop, so the object given to
    // PostEvent decides which voice is hit.
    AK::SoundEngine::PostEvent(201, 2, 0, nullptr, nullptr);
    AK::SoundEngine::RenderAudio();
    EXPECT_EQ(SoundEngine::Test::PlayingCount(), 0u);
    EXPECT_EQ(AK::SoundEngine::UnloadBank(6, image.data()), AK::AK_Success);
}

// Compares whole lines, so the order of the keys and the number format are part of what is
// checked. No block is rendered between the calls, and the expected time is 0 in each line.
TEST(SoundEngineJournal, OneJsonLinePerCall)
{
    Running running;
    // Recording starts after Running has been built, so the calls that start the engine are not
    // among the three lines expected.
    SoundEngine::Test::KeepJournal(true);
    AK::AkSoundPosition position{{10, 5, 20}, {0, 1, 0}};
    AK::SoundEngine::SetPosition(3, position);
    AK::SoundEngine::SetRTPCValue(77, 50.0f);
    // No bank is loaded, so event 42 cannot play, yet the call is still written to the journal.
    AK::SoundEngine::PostEvent(42, 3);
    const std::vector<std::string> lines = SoundEngine::Test::TakeJournal();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "{\"call\":\"SoundEngine::SetPosition\",\"object\":3,\"values\":[0,1,0],"
                        "\"position\":[10,5,20],\"time\":0}");
    EXPECT_EQ(lines[1], "{\"call\":\"SoundEngine::SetRTPCValue\",\"object\":-1,\"ids\":[77],"
                        "\"values\":[50,0,4,0],\"time\":0}");
    EXPECT_EQ(lines[2], "{\"call\":\"SoundEngine::PostEvent\",\"object\":3,\"ids\":[42,0,0],\"time\":0}");
}

namespace SoundEngineWavTests
{
// The samples are interleaved left/right, so the vector holds two entries per frame. The zero
// defaults are what a file that could not be read looks like.
struct Wav
{
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> samples;
};

// Expects the plain 44-byte header WavMixer writes: channels at byte 22, rate at 24, data size at
// 40. The fields are copied as they lie, which needs a little-endian host. A missing file, a short
// header or a wrong magic gives an empty Wav.
Wav ReadWav(const std::string& path)
{
    Wav wav;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return wav;
    unsigned char header[44] = {};
    if (std::fread(header, 1, sizeof(header), file) == sizeof(header) && std::memcmp(header, "RIFF", 4) == 0)
    {
        std::memcpy(&wav.channels, header + 22, 2);
        std::memcpy(&wav.rate, header + 24, 4);
        uint32_t bytes = 0;
        std::memcpy(&bytes, header + 40, 4);
        wav.samples.resize(bytes / 2);
        // Shrinks the vector to the samples really read, so a header that promises more data than
        // the file holds shows up as a wrong sample count.
        wav.samples.resize(std::fread(wav.samples.data(), 2, wav.samples.size(), file));
    }
    std::fclose(file);
    return wav;
}

// Root mean square of one channel over frames [from, to).
double Rms(const Wav& wav, int channel, size_t from, size_t to)
{
    double sum = 0;
    for (size_t f = from; f < to; ++f)
        sum += double(wav.samples[f * 2 + channel]) * wav.samples[f * 2 + channel];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// Renders blocks for about two seconds with one 440 Hz event of one second on object 1 into
// the WAV file at path.
void RenderTo(const std::string& path, float masterVolume, float emitterX)
{
    ::setenv("AUREVANT_AUDIO_WAV", path.c_str(), 1);
    {
        Running running;
        ::unsetenv("AUREVANT_AUDIO_WAV");
        const std::vector<unsigned char> image = MakeBank(9, {{500, 1000, 0, 440}});
        AK::AkBankID bankId = 0;
        AK::SoundEngine::LoadBank(image.data(), static_cast<uint32_t>(image.size()), bankId);
        AK::SoundEngine::RegisterGameObj(1, 1);
        AK::SoundEngine::SetRTPCValue(AK::SoundEngine::GetIDFromString("GAMEMASTER_BUS_VOLUME"), masterVolume);
        // The listener stands at the origin, facing along z with y up, and the emitter is 5 units
        // in front; a positive emitterX therefore puts it to the right.
        AK::SoundEngine::SetListenerPosition({{0, 0, 1}, {0, 1, 0}, {0, 0, 0}});
        AK::SoundEngine::SetPosition(1, {{emitterX, 0, 5}, {0, 1, 0}});
        AK::SoundEngine::PostEvent(500, 1);
        for (int block = 0; block < 94; ++block) // 94 * 1024 frames: just over two seconds
            AK::SoundEngine::RenderAudio();
    }
}

Wav Render(float masterVolume, float emitterX)
{
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's file.
    const std::string path = ::testing::TempDir() + "sound-engine-test-" + std::to_string(::getpid()) + ".wav";
    RenderTo(path, masterVolume, emitterX);
    Wav wav = ReadWav(path);
    std::remove(path.c_str());
    return wav;
}
} // namespace SoundEngineWavTests

TEST(SoundEngineWav, ToneWhileTheEventPlaysThenSilence)
{
    using namespace SoundEngineWavTests;
    const Wav centred = Render(100.0f, 0.0f);
    ASSERT_EQ(centred.rate, 48000u);
    ASSERT_EQ(centred.channels, 2u);
    // 94 blocks of 1024 frames in two channels are 192512 samples.
    ASSERT_EQ(centred.samples.size(), size_t(94) * 1024 * 2);
    // One second is 48000 frames, so the first 47000 lie wholly within the tone. At amplitude 0.25
    // and a centre gain of 0.707 the RMS is near 4096 before any other gain, well above the limit.
    EXPECT_GT(Rms(centred, 0, 0, 47000), 1000.0);
    EXPECT_NEAR(Rms(centred, 0, 0, 47000), Rms(centred, 1, 0, 47000), 1.0);
    // Frame 48000 falls in the 47th block, which ends at frame 48128. Frame 49152 is the end of
    // the 48th block, so the remainder must be exact zeros, whatever that last block of the voice
    // holds.
    EXPECT_EQ(Rms(centred, 0, 49152, 94 * 1024), 0.0) << "silent once the event ended";

    const Wav muted = Render(0.0f, 0.0f);
    EXPECT_EQ(Rms(muted, 0, 0, 47000) + Rms(muted, 1, 0, 47000), 0.0);

    const Wav right = Render(100.0f, 5.0f);
    // By the PanGains formula right / left is the tangent of the pan angle, which passes 2 at a
    // pan of about 0.41.
    EXPECT_GT(Rms(right, 1, 0, 47000), 2.0 * Rms(right, 0, 0, 47000)) << "an emitter to the right";
}

namespace SoundEngineOracleTests
{
// Finds the Tools folder beside this source from __FILE__, so the source tree must still be in
// place when the tests run.
std::string ToolPath(const char* tool)
{
    return (std::filesystem::path(__FILE__).parent_path() / "Tools" / tool).string();
}

// The command's standard output and its exit status.
std::string Shell(const std::string& command, int& status)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        status = -1;
        return out;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        out += buffer;
    // This is the wait status from pclose, not the bare exit code: on Linux an exit with 1 arrives
    // as 256. Callers compare it with 0 only.
    status = pclose(pipe);
    return out;
}

// A file that cannot be opened gives no bytes, which never equals a bank image, as that has at
// least its header.
std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// sox's "RMS amplitude" of the whole file (-1 when sox gives none).
double SoxRms(const std::string& path)
{
    int status = 0;
    // sox prints the stat report on standard error, so it is redirected into the pipe. The label
    // searched for is 18 characters long, and the number follows it.
    const std::string stat = Shell("sox '" + path + "' -n stat 2>&1", status);
    const size_t at = stat.find("RMS     amplitude:");
    return status == 0 && at != std::string::npos ? std::stod(stat.substr(at + 18)) : -1.0;
}
} // namespace SoundEngineOracleTests

// The bank tool writes the bytes the kit's own bank writer does, with the kit's ids.
TEST(SoundEngineOracles, BankToolAgreesWithTheKit)
{
    using namespace SoundEngineOracleTests;
    const std::string folder = ::testing::TempDir() + "sound-engine-banks-" + std::to_string(::getpid());
    const std::string json = folder + ".json";
    // The stream is a temporary, closed at the end of this statement, so the JSON is complete on
    // disk before the tool reads it.
    std::ofstream(json) << R"({"Two.bnk": {"id": 77, "events": [)"
                           R"({"name": "Play_Some_Tone", "duration_ms": 250, "tone_hz": 440},)"
                           R"({"name": "MUSIC_Loop", "duration_ms": 9, "music": true, "loop": true},)"
                           R"({"name": "Stop_Some_Tone", "stops": "Play_Some_Tone"}]},)"
                           R"("Empty.bnk": {"id": 5, "events": []}})";
    int status = 0;
    Shell("python3 '" + ToolPath("make_bank.py") + "' '" + json + "' '" + folder + "' 2>&1", status);
    ASSERT_EQ(status, 0);
    const uint32_t tone = AK::SoundEngine::GetIDFromString("Play_Some_Tone");
    // The JSON spells this name MUSIC_Loop; taking the id from the lower-case form checks that the
    // tool folds case as the kit does.
    const uint32_t loop = AK::SoundEngine::GetIDFromString("music_loop");
    const uint32_t stop = AK::SoundEngine::GetIDFromString("Stop_Some_Tone");
    // Fields absent from the JSON have to come out as 0, and the stop event must carry the tone's
    // id in its fourth word.
    EXPECT_EQ(FileBytes(folder + "/Two.bnk"),
              MakeBank(77, {{tone, 250, 0, 440},
                            {loop, 9, SoundEngine::kBankEventMusic | SoundEngine::kBankEventLoop, 0},
                            {stop, 0, SoundEngine::kBankEventStop, tone}}));
    EXPECT_EQ(FileBytes(folder + "/Empty.bnk"), MakeBank(5, {}));
    std::filesystem::remove_all(folder);
    std::filesystem::remove(json);
}

// The WAV output read by python3's wave module and measured by sox: 48 kHz stereo of the
// rendered length, a tone while the event plays and nothing after, silence at master volume 0.
TEST(SoundEngineOracles, WavOutputReadByIndependentTools)
{
    using namespace SoundEngineOracleTests;
    using namespace SoundEngineWavTests;
    struct Case
    {
        float volume;
        float emitterX;
        bool heard;
    };
    const Case cases[] = {{100.0f, 0.0f, true}, {0.0f, 0.0f, false}, {100.0f, 5.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " emitter x " << c.emitterX);
        const std::string path = ::testing::TempDir() + "sound-engine-oracle-" + std::to_string(::getpid()) + ".wav";
        RenderTo(path, c.volume, c.emitterX);
        int status = 0;
        // The tool gets the end of the span before and the start of the span after the event, the
        // same frames the RMS checks above use.
        std::istringstream stats(
            Shell("python3 '" + ToolPath("wav_stats.py") + "' '" + path + "' 47000 49152", status));
        ASSERT_EQ(status, 0);
        unsigned rate = 0, channels = 0, frames = 0;
        // If the tool prints too few numbers, the missing ones stay at -1 and the check for exact
        // silence fails instead of passing by accident.
        double leftBefore = -1, rightBefore = -1, leftAfter = -1, rightAfter = -1;
        stats >> rate >> channels >> frames >> leftBefore >> rightBefore >> leftAfter >> rightAfter;
        EXPECT_EQ(rate, 48000u);
        EXPECT_EQ(channels, 2u);
        EXPECT_EQ(frames, 94u * 1024u);
        EXPECT_EQ(leftAfter + rightAfter, 0.0) << "the event ended after one second (its last block)";
        if (c.heard)
        {
            EXPECT_GT(leftBefore + rightBefore, 1000.0);
        }
        else
        {
            EXPECT_EQ(leftBefore + rightBefore, 0.0);
        }
        if (c.emitterX > 0)
        {
            EXPECT_GT(rightBefore, 2.0 * leftBefore) << "an emitter to the listener's right";
        }

        const std::string duration = Shell("sox --i -D '" + path + "' 2>&1", status);
        ASSERT_EQ(status, 0) << duration;
        // 96256 frames at 48 kHz are 2.005333 seconds; the tolerance of 0.0001 s is under five
        // frames.
        EXPECT_NEAR(std::stod(duration), 94.0 * 1024.0 / 48000.0, 1e-4);
        // sox scales samples to the range -1 to 1 and averages over the silent second half too, so
        // the limit of 1000 used above does not apply, only whether there is sound.
        const double rms = SoxRms(path);
        if (c.heard)
        {
            EXPECT_GT(rms, 0.0);
        }
        else
        {
            EXPECT_EQ(rms, 0.0);
        }
        std::remove(path.c_str());
    }
}

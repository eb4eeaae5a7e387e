// Recorded frames in banks, the mix on the audio device (SDL's disk driver stands in for a sound
// card and writes what the callback was given to a file), and the sounds the build writes.
#include "SoundEngine/BankFormat.h"
#include "SoundEngine/SoundEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace SoundDeviceTests
{
struct RecordedEvent
{
    uint32_t eventId;
    uint32_t durationMs;
    std::vector<int16_t> frames;
};

// A version 2 bank: the event table with frame counts, then the frames.
std::vector<unsigned char> MakeRecordedBank(uint32_t bankId, const std::vector<RecordedEvent>& events)
{
    std::vector<uint32_t> words{0, 2, bankId, static_cast<uint32_t>(events.size())};
    for (const RecordedEvent& e : events)
        words.insert(words.end(), {e.eventId, e.durationMs, 0u, 0u, static_cast<uint32_t>(e.frames.size())});
    std::vector<unsigned char> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<unsigned char>(words[i] >> (8 * b));
    std::memcpy(bytes.data(), "VSB1", 4);
    for (const RecordedEvent& e : events)
        for (int16_t frame : e.frames)
        {
            bytes.push_back(static_cast<unsigned char>(uint16_t(frame) & 0xFF));
            bytes.push_back(static_cast<unsigned char>(uint16_t(frame) >> 8));
        }
    return bytes;
}

// A click that never crosses zero, so where it starts in a stream is plain to see.
std::vector<int16_t> TestClick()
{
    std::vector<int16_t> frames(1500);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<int16_t>(2000 + (i * 37) % 4000);
    return frames;
}

// Starts and ends the kit's steps around a test, with the environment it asks for.
struct KitRun
{
    explicit KitRun(bool device)
    {
        SoundEngine::UseAudioDevice(device);
        AK::AkMemSettings memory{20};
        EXPECT_EQ(AK::MemoryMgr::Init(&memory), AK::AK_Success);
        AK::AkStreamMgrSettings streams;
        AK::StreamMgr::GetDefaultSettings(streams);
        EXPECT_NE(AK::StreamMgr::Create(streams), nullptr);
        AK::AkInitSettings init;
        AK::AkPlatformInitSettings platform;
        AK::SoundEngine::GetDefaultInitSettings(init);
        AK::SoundEngine::GetDefaultPlatformInitSettings(platform);
        started = AK::SoundEngine::Init(&init, &platform) == AK::AK_Success;
    }
    ~KitRun()
    {
        AK::SoundEngine::Term();
        AK::IAkStreamMgr::Get()->Destroy();
        AK::MemoryMgr::Term();
        SoundEngine::UseAudioDevice(false);
    }
    bool started = false;
};

std::vector<int16_t> ReadSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::string TempPath(const char* what)
{
    return ::testing::TempDir() + "sound-device-" + what + "-" + std::to_string(::getpid());
}

// Plays the test click once on object 1 and renders until it has ended.
void PlayTestClick()
{
    const std::vector<unsigned char> image = MakeRecordedBank(3, {{900, 32, TestClick()}});
    AK::AkBankID bankId = 0;
    ASSERT_EQ(AK::SoundEngine::LoadBank(image.data(), static_cast<uint32_t>(image.size()), bankId), AK::AK_Success);
    AK::SoundEngine::RegisterGameObj(1, 1);
    EXPECT_NE(AK::SoundEngine::PostEvent(900, 1), AK::AK_INVALID_PLAYING_ID);
    for (int block = 0; block < 4; ++block)
        AK::SoundEngine::RenderAudio();
    EXPECT_EQ(SoundEngine::Test::PlayingCount(), 0u);
}

struct DriverScope
{
    DriverScope(const char* driver, const std::string& file)
    {
        ::setenv("SDL_AUDIODRIVER", driver, 1);
        ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        std::filesystem::remove(file);
    }
    ~DriverScope()
    {
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
    }
};
} // namespace SoundDeviceTests

using namespace SoundDeviceTests;

TEST(SoundEngineBank, RecordedFramesTravelWithTheirEvents)
{
    const std::vector<unsigned char> good = MakeRecordedBank(4, {{21, 10, {1, -2, 3}}, {22, 5, {}}, {23, 7, {-32768}}});
    SoundEngine::Bank bank;
    ASSERT_TRUE(SoundEngine::ParseBank(good.data(), good.size(), bank));
    ASSERT_EQ(bank.events.size(), 3u);
    ASSERT_NE(bank.events[0].samples, nullptr);
    EXPECT_EQ(*bank.events[0].samples, (std::vector<int16_t>{1, -2, 3}));
    EXPECT_EQ(bank.events[1].samples, nullptr) << "no frames: the tone";
    ASSERT_NE(bank.events[2].samples, nullptr);
    EXPECT_EQ(*bank.events[2].samples, (std::vector<int16_t>{-32768}));

    struct Case
    {
        const char* what;
        size_t offset; // byte changed, or the size cut to it
        int value;     // -1: cut
    };
    const size_t firstCount = 16 + 16; // the first event's frame count
    const Case cases[] = {
        {"frames cut short", good.size() - 1, -1},         {"frames cut by one frame", good.size() - 2, -1},
        {"a frame count one too many", firstCount, 4},     {"a frame count of 2^31", firstCount + 3, 0x80},
        {"table cut inside the counts", 16 + 20 + 10, -1}, {"unknown version", 4, 3},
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
    std::vector<unsigned char> extra = good;
    extra.push_back(0);
    extra.push_back(0);
    EXPECT_FALSE(SoundEngine::ParseBank(extra.data(), extra.size(), bank)) << "frames beyond the counts";
}

// What the engine mixes reaches SDL's audio callback: the disk driver writes the callback's
// stream, and the click's frames are in it, at the centre's constant-power gain on both sides.
TEST(SoundEngineDevice, TheMixReachesTheAudioCallback)
{
    const std::string stream = TempPath("stream");
    {
        DriverScope driver("disk", stream);
        KitRun kit(true);
        ASSERT_TRUE(kit.started);
        ASSERT_TRUE(SoundEngine::Test::AudioDeviceOpen());
        PlayTestClick();
        // The disk driver takes a buffer about every 21 ms: wait until it has all of them.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (SoundEngine::Test::AudioDeviceQueuedFrames() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(SoundEngine::Test::AudioDeviceQueuedFrames(), 0u);
    }
    EXPECT_FALSE(SoundEngine::Test::AudioDeviceOpen()) << "Term closes the device";
    const std::vector<int16_t> samples = ReadSamples(stream);
    std::filesystem::remove(stream);
    size_t first = 0;
    while (first < samples.size() && samples[first] == 0)
        ++first;
    const std::vector<int16_t> click = TestClick();
    ASSERT_GE(samples.size(), first + click.size() * 2) << "the whole click in the stream";
    ASSERT_EQ(first % 2, 0u) << "left first";
    for (size_t f = 0; f < click.size(); ++f)
    {
        const double expected = click[f] * std::cos(0.78539816);
        ASSERT_NEAR(samples[first + f * 2], expected, 1.5) << "frame " << f;
        ASSERT_EQ(samples[first + f * 2 + 1], samples[first + f * 2]) << "frame " << f;
    }
    for (size_t i = first + click.size() * 2; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], 0) << "silence after the click, at sample " << i;
}

// On the device the audio clock follows what the device plays, not how often the program
// renders: renders in a tight loop keep a few blocks waiting and no more, so a sound lasts as
// long as it is heard.
TEST(SoundEngineDevice, TheClockKeepsPaceWithTheDevice)
{
    const std::string stream = TempPath("pace");
    DriverScope driver("disk", stream);
    KitRun kit(true);
    ASSERT_TRUE(SoundEngine::Test::AudioDeviceOpen());
    const double blockMs = 1024.0 / 48.0;
    const auto start = std::chrono::steady_clock::now();
    AK::SoundEngine::RenderAudio();
    EXPECT_GE(SoundEngine::Test::AudioTimeMs(), 2 * blockMs) << "the device is fed at once";
    for (int render = 0; render < 20; ++render)
        AK::SoundEngine::RenderAudio();
    const double elapsedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LE(SoundEngine::Test::AudioTimeMs(), (4 + std::ceil(elapsedMs / blockMs)) * blockMs)
        << "20 renders in " << elapsedMs << " ms";
    EXPECT_LE(SoundEngine::Test::AudioDeviceQueuedFrames(), 3u * 1024u);
    std::filesystem::remove(stream);
}

// Headless (no device asked for) nothing is opened even where a driver is there; asked for with
// no device to give, one line says so and the kit runs on silent: events still end on time.
TEST(SoundEngineDevice, NoDeviceHeadlessAndSilenceWithoutOne)
{
    struct Case
    {
        const char* what;
        const char* driver;
        bool asked;
        int lines;
    };
    const Case cases[] = {
        {"headless, a driver there", "disk", false, 0},
        {"in a window, no such driver", "no-such-driver", true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string stream = TempPath("none");
        std::string err;
        {
            DriverScope driver(c.driver, stream);
            testing::internal::CaptureStderr();
            {
                KitRun kit(c.asked);
                EXPECT_TRUE(kit.started);
                EXPECT_FALSE(SoundEngine::Test::AudioDeviceOpen());
                PlayTestClick();
            }
            err = testing::internal::GetCapturedStderr();
        }
        EXPECT_FALSE(std::filesystem::exists(stream)) << "no device opened";
        size_t lines = 0;
        for (size_t at = err.find("Sound engine: no audio device"); at != std::string::npos;
             at = err.find("Sound engine: no audio device", at + 1))
            ++lines;
        EXPECT_EQ(lines, size_t(c.lines)) << err;
    }
}

// The sounds the build writes: the bank list names the interface bank in the global group, and
// the banks decode with each sound's frames, audible and as long as its event lasts.
TEST(SoundEngineBuiltSounds, TheStagedBanksDecodeWithTheirSounds)
{
    const std::filesystem::path folder = AUREVANT_SOUND_BANKS;
    std::ifstream list(folder / "Banks.ini");
    const std::string text((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("[Global]\r\nInterface.bnk\r\n"), std::string::npos) << text;
    const auto bankOf = [&](const char* name, SoundEngine::Bank& bank) {
        std::ifstream in(folder / name, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return SoundEngine::ParseBank(bytes.data(), bytes.size(), bank);
    };
    SoundEngine::Bank init;
    ASSERT_TRUE(bankOf("Init.bnk", init));
    EXPECT_TRUE(init.events.empty());
    SoundEngine::Bank bank;
    ASSERT_TRUE(bankOf("Interface.bnk", bank));
    struct Sound
    {
        const char* name;
        double minimumMs, maximumMs;
    };
    for (const Sound& sound : {Sound{"Play_UI_Click", 10, 100}, Sound{"Play_Turn_End", 200, 1500}})
    {
        SCOPED_TRACE(sound.name);
        const uint32_t id = AK::SoundEngine::GetIDFromString(sound.name);
        const SoundEngine::BankEvent* event = nullptr;
        for (const SoundEngine::BankEvent& e : bank.events)
            if (e.eventId == id)
                event = &e;
        ASSERT_NE(event, nullptr);
        ASSERT_NE(event->samples, nullptr);
        const double ms = event->samples->size() / 48.0;
        EXPECT_GE(ms, sound.minimumMs);
        EXPECT_LE(ms, sound.maximumMs);
        EXPECT_EQ(event->durationMs, uint32_t(std::ceil(ms)));
        int peak = 0;
        for (int16_t s : *event->samples)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 3000) << "heard";
        EXPECT_LT(peak, 32767) << "not clipped";
    }
}

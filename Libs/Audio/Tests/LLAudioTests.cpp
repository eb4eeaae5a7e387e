// The sound-engine layer over the kit: audio off, game-object ids, banks from files, the IO
// hook's file names, callback bits both ways, engine axes and shut-down order, read from the
// kit's journal.
#include "Audio/LLAudio.h"
#include "Audio/LLAudioIO.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"
#include "SoundEngine/SoundEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace LLAudioTests
{
// Init gets a bare pointer without a count, so the list has to close with kPluginListEnd.
const int32_t kAllPlugins[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, LLAudio::kPluginListEnd};

// Made on the first call and the same for the whole run; the process id in the name keeps test
// programs running side by side out of each other's files.
std::filesystem::path Folder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("llaudio-tests-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

// Maps a bare file name into the test folder; remembers the names asked for.
std::vector<std::string>& AskedNames()
{
    static std::vector<std::string> names;
    return names;
}
// The path function given to Init. It records the name before anything can fail, then writes the
// full path with its terminator, so a path of 10 characters needs a capacity of 11; a smaller
// buffer is left untouched and the answer is false.
bool FolderPath(const char16_t* name, char16_t* out, uint32_t capacity)
{
    const std::string narrow = Platform::Utf16ToUtf8(name);
    AskedNames().push_back(narrow);
    const std::u16string full = Platform::Utf8ToUtf16((Folder() / narrow).string());
    if (full.size() + 1 > capacity)
        return false;
    std::copy(full.c_str(), full.c_str() + full.size() + 1, out);
    return true;
}

// Writes a bank file and returns its full path. The events come flat, four words apiece (id,
// duration in ms, flags, tone), so {7, 100, 0, 440} is one event and gives 4 header words plus 4,
// 32 bytes in all. Words are stored low byte first, whatever the machine's own order.
std::u16string WriteBank(const std::string& name, uint32_t bankId, std::vector<uint32_t> events)
{
    std::vector<uint32_t> words{0, 1, bankId, static_cast<uint32_t>(events.size() / 4)};
    words.insert(words.end(), events.begin(), events.end());
    std::string bytes(words.size() * 4, '\0');
    for (size_t i = 0; i < words.size(); ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = static_cast<char>(words[i] >> (8 * b));
    // The first word was written as 0 just to keep its place; the four-character tag goes over it.
    bytes.replace(0, 4, "VSB1");
    std::ofstream(Folder() / name, std::ios::binary) << bytes;
    return Platform::Utf8ToUtf16((Folder() / name).string());
}

// The journal lines of one call, oldest first. The closing quote belongs to the search text, so a
// longer call name with the same beginning does not match. The journal is read and not emptied, so
// a test that wants the lines of one step calls TakeJournal before it.
std::vector<std::string> Calls(const char* call)
{
    std::vector<std::string> found;
    for (const std::string& line : SoundEngine::Test::JournalLines())
        if (line.find(std::string("\"call\":\"") + call + "\"") != std::string::npos)
            found.push_back(line);
    return found;
}

// Keeps the layer running for the length of a test. The journal goes on before Init and off after
// Term, so the calls of the start and of the shut-down are recorded too. A failed start is
// reported with EXPECT because gtest's ASSERT macros cannot be used in a constructor.
struct LayerOn
{
    LayerOn()
    {
        SoundEngine::Test::KeepJournal(true);
        EXPECT_TRUE(LLAudio::Init(0xA00000, 0x400000, kAllPlugins, FolderPath));
    }
    ~LayerOn()
    {
        LLAudio::Term();
        SoundEngine::Test::KeepJournal(false);
    }
};

// Collects what a callback reports. The fields Heard writes are atomic because it may run on a
// rendering thread while the test thread reads them. mainThread is the thread that creates the
// object, so create it on the test's own thread.
struct Ended
{
    std::atomic<uint32_t> bits{0};
    std::atomic<bool> offMainThread{false};
    std::thread::id mainThread = std::this_thread::get_id();
    void Heard(uint32_t callbackBits)
    {
        bits |= callbackBits;
        offMainThread = std::this_thread::get_id() != mainThread;
    }
};
} // namespace LLAudioTests

using namespace LLAudioTests;

namespace
{
// gtest tears environments down after the last test has run, so the folder stays available to the
// tests of this program until then.
struct RemoveFolder : ::testing::Environment
{
    void TearDown() override { std::filesystem::remove_all(Folder()); }
};
// Registered while globals are initialized, before main runs the tests. gtest takes ownership of
// the object, so nothing here deletes it.
const ::testing::Environment* const g_removeFolder = ::testing::AddGlobalTestEnvironment(new RemoveFolder);
} // namespace

// The forced failure makes Init return false; the calls after it must then give their empty
// answers without reaching the engine.
TEST(LLAudioOff, EveryCallIsHarmless)
{
    SoundEngine::Test::KeepJournal(true);
    Platform::SetTestFailure("audio-start", true);
    EXPECT_FALSE(LLAudio::Init(0xA00000, 0x400000, kAllPlugins, FolderPath));
    Platform::SetTestFailure("audio-start", false);
    EXPECT_FALSE(LLAudio::IsOn());
    // Drops the lines of the failed start, so that the check for an empty journal further down
    // sees just the calls made from here on.
    SoundEngine::Test::TakeJournal();

    // A well-formed bank with no events: the load below is refused because the layer is off, not
    // because of the file.
    const std::u16string bank = WriteBank("off.bnk", 3, {});
    EXPECT_EQ(LLAudio::GetIDFromString("Play_Anything"), LLAudio::kInvalidId);
    EXPECT_EQ(LLAudio::RegisterGameObject(), LLAudio::kInvalidId);
    EXPECT_EQ(LLAudio::LoadBankFromFile(bank.c_str()), LLAudio::kInvalidId);
    EXPECT_EQ(LLAudio::PostEvent(1, 2), 0u);
    LLAudio::SetSwitch(1, 2, 3);
    LLAudio::SetState(1, 2);
    LLAudio::SetRTPCValue(1, 2);
    LLAudio::SetPosition(1, {1, 2, 3});
    LLAudio::UnloadBank(3);
    LLAudio::StopAll(1);
    EXPECT_TRUE(SoundEngine::Test::TakeJournal().empty()) << "nothing reaches the engine";
    // Term after a failed start tears down whatever did start.
    LLAudio::Term();
    EXPECT_FALSE(AK::MemoryMgr::IsInitialized());
    SoundEngine::Test::KeepJournal(false);
}

TEST(LLAudioOn, NamesAndGameObjects)
{
    LayerOn on;
    EXPECT_EQ(LLAudio::GetIDFromString(nullptr), LLAudio::kInvalidId);
    EXPECT_EQ(LLAudio::GetIDFromString(""), LLAudio::kInvalidId);
    // The spelling differs in case on purpose: the layer and the engine must give both forms the
    // same id.
    EXPECT_EQ(LLAudio::GetIDFromString("Play_X"), AK::SoundEngine::GetIDFromString("play_x"));

    EXPECT_EQ(LLAudio::RegisterGameObject(), 1u);
    LLAudio::UnregisterGameObject(1);
    EXPECT_EQ(LLAudio::RegisterGameObject(), 1u) << "lowest free id first";
    // Id 1 is taken again by now and id 0 is not handed out, so 31 is the last id that fits in 32
    // slots and 32 is the first that needs a larger table.
    for (uint32_t expected = 2; expected <= 31; ++expected)
        EXPECT_EQ(LLAudio::RegisterGameObject(), expected);
    EXPECT_EQ(LLAudio::RegisterGameObject(), 32u) << "the table grows past its first 32 slots";
    EXPECT_EQ(LLAudio::RegisterGameObject(), 33u);
    EXPECT_EQ(Calls("SoundEngine::RegisterGameObj").back(),
              "{\"call\":\"SoundEngine::RegisterGameObj\",\"object\":33,\"ids\":[1],\"time\":0}");

    // The unregistering of object 1 above is still in the journal and would make the check below
    // fail.
    SoundEngine::Test::TakeJournal();
    LLAudio::UnregisterGameObject(0);
    LLAudio::UnregisterGameObject(LLAudio::kInvalidId);
    EXPECT_TRUE(Calls("SoundEngine::UnregisterGameObj").empty());
}

TEST(LLAudioOn, BanksFromFiles)
{
    // Bank 20 is loaded before bank 10, so the ascending unload order checked after Term cannot be
    // mistaken for the order of loading.
    LayerOn on;
    const std::u16string good = WriteBank("b20.bnk", 20, {7, 100, 0, 440});
    const std::u16string low = WriteBank("b10.bnk", 10, {});
    std::ofstream(Folder() / "empty.bnk", std::ios::binary).flush();
    // The right tag but 15 bytes in total, one short of the 16-byte header, so the tag alone must
    // not be enough to load it.
    std::ofstream(Folder() / "junk.bnk", std::ios::binary) << "VSB1 not a bank";
    struct Case
    {
        std::u16string path;
        uint32_t expected;
    };
    const Case cases[] = {
        {good, 20},
        {low, 10},
        {Platform::Utf8ToUtf16((Folder() / "empty.bnk").string()), LLAudio::kInvalidId},
        {Platform::Utf8ToUtf16((Folder() / "junk.bnk").string()), LLAudio::kInvalidId},
        {Platform::Utf8ToUtf16((Folder() / "missing.bnk").string()), LLAudio::kInvalidId},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LLAudio::LoadBankFromFile(c.path.c_str()), c.expected) << Platform::Utf16ToUtf8(c.path);
    // Loading a bank again replaces its image (the old one is freed: the leak check sees it).
    EXPECT_EQ(LLAudio::LoadBankFromFile(good.c_str()), 20u);
    // Event 7 comes from bank 20, so a playing id other than 0 shows that the replaced bank still
    // serves its events.
    EXPECT_NE(LLAudio::PostEvent(1, 7), 0u);

    // With the journal emptied here, its first line below is the first call Term makes (stopping
    // all sounds) and its last is the memory manager's end.
    SoundEngine::Test::TakeJournal();
    LLAudio::Term();
    const std::vector<std::string> unloads = Calls("SoundEngine::UnloadBank");
    ASSERT_EQ(unloads.size(), 2u);
    EXPECT_NE(unloads[0].find("\"ids\":[10]"), std::string::npos) << "ascending bank ids";
    EXPECT_NE(unloads[1].find("\"ids\":[20]"), std::string::npos);
    const std::vector<std::string> lines = SoundEngine::Test::JournalLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("SoundEngine::StopAll\",\"object\":-1"), std::string::npos);
    EXPECT_NE(lines.back().find("MemoryMgr::Term"), std::string::npos);

    // A second start begins with an empty game-object table.
    ASSERT_TRUE(LLAudio::Init(0xA00000, 0x400000, kAllPlugins, FolderPath));
    EXPECT_EQ(LLAudio::RegisterGameObject(), 1u);
}

TEST(LLAudioOn, IoHookOpensByIdOnly)
{
    LayerOn on;
    WriteBank("1234.bnk", 1234, {});
    std::ofstream(Folder() / "1234.wem", std::ios::binary) << "streamed";
    AK::IAkFileLocationResolver* resolver = AK::StreamMgr::GetFileLocationResolver();
    ASSERT_NE(resolver, nullptr);
    auto* hook = static_cast<LLAudio::LowLevelIOHook*>(resolver);

    struct Case
    {
        uint32_t codec;
        const char* name;
        int64_t size;
    };
    // The codec id picks the extension: 0 asks for 1234.bnk and 4 for 1234.wem. The sizes are
    // those of the files written above: 16 bytes for a header of four words without events, 8 for
    // the text "streamed".
    const Case cases[] = {{0, "1234.bnk", 16}, {4, "1234.wem", 8}};
    for (const Case& c : cases)
    {
        // Emptied on each round so that the comparison below proves that Open asked for exactly
        // one name.
        AskedNames().clear();
        AK::AkFileSystemFlags flags;
        flags.uCodecID = c.codec;
        // Starts as false, so the check for true after Open shows that the hook itself set it.
        bool sync = false;
        AK::AkFileDesc desc;
        ASSERT_EQ(resolver->Open(1234u, AK::AK_OpenModeRead, &flags, sync, desc), AK::AK_Success) << c.name;
        EXPECT_EQ(AskedNames(), std::vector<std::string>{c.name});
        EXPECT_TRUE(sync);
        EXPECT_EQ(desc.iFileSize, c.size);
        EXPECT_EQ(desc.uCustomParamSize, LLAudio::kBlockingFileTag);
        EXPECT_EQ(desc.deviceID, hook->m_deviceId);
        EXPECT_EQ(hook->GetBlockSize(desc), 1u);

        char buffer[4] = {};
        AK::AkAsyncIOTransferInfo transfer;
        transfer.pBuffer = buffer;
        transfer.uBufferSize = sizeof(buffer);
        // Static because the callback is a plain function pointer: a lambda that captured a local
        // could not be converted to one.
        static std::atomic<int> completed;
        completed = 0;
        transfer.pCallback = [](AK::AkAsyncIOTransferInfo*, AK::AKRESULT result) { completed += result; };
        EXPECT_EQ(hook->Read(desc, AK::AkIoHeuristics{}, transfer), AK::AK_Success);
        // The callback adds its result to a count that starts at 0, so a single successful call
        // leaves AK_Success, while two of them would leave twice that.
        EXPECT_EQ(completed.load(), AK::AK_Success);
        EXPECT_EQ(hook->Close(desc), AK::AK_Success);
        EXPECT_EQ(desc.pCustomParam, nullptr);
    }
    bool sync = false;
    AK::AkFileDesc desc;
    // The file exists in the folder, so the failure comes from opening by name and not from a
    // missing file.
    EXPECT_EQ(resolver->Open(u"1234.bnk", AK::AK_OpenModeRead, nullptr, sync, desc), AK::AK_Fail);
    AK::AkFileSystemFlags flags;
    EXPECT_EQ(resolver->Open(999u, AK::AK_OpenModeRead, &flags, sync, desc), AK::AK_Fail) << "no such file";
}

TEST(LLAudioOn, CallbackBitsAndAxes)
{
    struct Case
    {
        uint32_t bits;
        uint32_t flags;
    };
    // Each row is checked in both directions. The rows cover combined bits, a single bit, the five
    // remaining bits together, and 0, which must stay 0.
    const Case cases[] = {{128 | 8, AK::AK_EndOfEvent | AK::AK_Marker},
                          {4, AK::AK_MusicSyncUserCue},
                          {1 | 2 | 16 | 32 | 64, 0x100 | 0x200 | 0x800 | 0x4000 | 0x10000},
                          {0, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(LLAudio::EngineFlagsFromBits(c.bits), c.flags) << c.bits;
        EXPECT_EQ(LLAudio::BitsFromEngineFlags(c.flags), c.bits) << c.bits;
    }

    LayerOn on;
    // Event 50 lasts 10 ms and has no tone.
    WriteBank("events.bnk", 30, {50, 10, 0, 0});
    ASSERT_EQ(LLAudio::LoadBankFromFile(Platform::Utf8ToUtf16((Folder() / "events.bnk").string()).c_str()), 30u);
    const uint32_t object = LLAudio::RegisterGameObject();
    // The layer swaps the second and third axes for the engine: {10, 20, 5} arrives as 10, 5, 20.
    // Directions follow the same rule, so the listener's {0, 1, 0} below arrives as 0, 0, 1.
    LLAudio::SetPosition(object, {10, 20, 5});
    LLAudio::SetListenerPosition({1, 2, 3}, {0, 1, 0}, 0);
    EXPECT_NE(Calls("SoundEngine::SetPosition").back().find("\"values\":[0,1,0],\"position\":[10,5,20]"),
              std::string::npos);
    EXPECT_NE(Calls("SoundEngine::SetListenerPosition").back().find("\"values\":[0,0,1,0,1,0],\"position\":[1,3,2]"),
              std::string::npos);
    // No game object is given, and the journal shows the value set on object -1.
    LLAudio::SetRTPCValue(9, 40);
    EXPECT_NE(Calls("SoundEngine::SetRTPCValue").back().find("\"object\":-1,\"ids\":[9],\"values\":[40,0,4,0]"),
              std::string::npos);

    // The delegate is bound to the address of ended, so both have to stay alive until the end has
    // been heard.
    Ended ended;
    LLAudio::EventDelegate delegate = LLAudio::EventDelegate::Bind<&Ended::Heard>(&ended);
    LLAudio::PostEventWithCallback(object, 50, LLAudio::kCallbackEndOfEvent | LLAudio::kCallbackMarker, &delegate);
    // The second id is the engine's flags for the two bits asked for: AK_EndOfEvent | AK_Marker, 1
    // | 4, is 5.
    EXPECT_NE(Calls("SoundEngine::PostEvent").back().find("\"ids\":[50,5,"), std::string::npos);
    // The end arrives from whichever thread renders, as in the program's audio update job.
    std::thread([] { AK::SoundEngine::RenderAudio(); }).join();
    // The join above has finished the rendering thread, so the result is complete. The marker was
    // asked for too, but this event reports just its end.
    EXPECT_EQ(ended.bits.load(), LLAudio::kCallbackEndOfEvent);
    EXPECT_TRUE(ended.offMainThread.load());

    // An empty delegate is called with nothing.
    LLAudio::EventDelegate empty;
    LLAudio::PostEventWithCallback(object, 50, LLAudio::kCallbackEndOfEvent, &empty);
    AK::SoundEngine::RenderAudio();
}

namespace LLAudioThreadTests
{
// Counts the ends it hears and posts the next sound from the rendering thread, as the music's
// theme cycle does.
struct Chain
{
    // Counted on the rendering thread and polled by the test thread, hence atomic.
    std::atomic<uint32_t> ends{0};
    uint32_t object = 0;
    LLAudio::EventDelegate self;
    // Runs inside the engine's callback and posts from there, so the layer must accept a post
    // while it is delivering an end.
    void Heard(uint32_t bits)
    {
        if ((bits & LLAudio::kCallbackEndOfEvent) == 0)
            return;
        // The count goes up before the comparison: ends 1 to 199 post again and the 200th does
        // not. With the first post made by the test, that is 200 posts and 200 ends.
        if (++ends < 200)
            LLAudio::PostEventWithCallback(object, 60, LLAudio::kCallbackEndOfEvent, &self);
    }
};
} // namespace LLAudioThreadTests

// One thread renders (the audio update job) while another posts, registers and moves game
// objects: every end arrives, and under ThreadSanitizer without a report.
TEST(LLAudioThreads, EndsArriveOnTheRenderingThreadWhileTheMainThreadPosts)
{
    using LLAudioThreadTests::Chain;
    LayerOn on;
    SoundEngine::Test::KeepJournal(false); // the journal is not what this test reads
    // Event 60 lasts 1 ms, which keeps a chain of 200 sounds short.
    const std::u16string bank = WriteBank("threads.bnk", 31, {60, 1, 0, 0});
    ASSERT_EQ(LLAudio::LoadBankFromFile(bank.c_str()), 31u);
    Chain chain;
    // The object and the delegate are set before the first post, because from then on the
    // rendering thread reads them. The object stays registered throughout, so the loop below
    // cannot be given its id.
    chain.object = LLAudio::RegisterGameObject();
    chain.self = LLAudio::EventDelegate::Bind<&Chain::Heard>(&chain);
    std::atomic<bool> done{false};
    // From here to the join the test uses EXPECT and no ASSERT: an early return would destroy a
    // std::thread that is still joinable, which ends the program.
    std::thread renderer([&] {
        while (!done.load())
            AK::SoundEngine::RenderAudio();
    });
    LLAudio::PostEventWithCallback(chain.object, 60, LLAudio::kCallbackEndOfEvent, &chain.self);
    // Each round takes an id, posts on it and gives it back at once, possibly while its sound is
    // still playing, so the game-object table changes during rendering.
    for (int i = 0; i < 500; ++i)
    {
        const uint32_t object = LLAudio::RegisterGameObject();
        LLAudio::SetPosition(object, {float(i), 0, 0});
        LLAudio::PostEvent(object, 60);
        LLAudio::UnregisterGameObject(object);
    }
    // Waits at least 1 ms a round for up to 2000 rounds, so a lost end fails the count below
    // instead of hanging the test.
    for (int wait = 0; wait < 2000 && chain.ends.load() < 200; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Set before the join: the renderer leaves its loop on this flag alone, and the join would
    // otherwise never return.
    done = true;
    renderer.join();
    EXPECT_EQ(chain.ends.load(), 200u);
}

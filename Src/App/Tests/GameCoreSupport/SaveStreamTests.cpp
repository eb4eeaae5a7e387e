// The game-state stream: written from a running game, checked by an independent Python
// reader, read back into the library, and refused whole when it is damaged.
#include "GameCoreTestSupport.h"

#include "App/AppUIManager.h"
#include "App/Audio/AudioMiner.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveHeader.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveStream.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/Modding/ModdingMetaData.h"
#include "App/Network/NetworkManager.h"
#include "App/Network/Tests/NetTestSession.h"
#include "App/Tuner/Tuner2Listener.h"
#include "Audio/MusicState.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_VariantParameters.h"
#include "Database/Database.h"
#include "Graphics/Libraries/MusicThemes.h"
#include "Localization/Localization.h"
#include "Platform/Allocator.h"
#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace SaveStreamTests
{
using Bytes = std::vector<uint8_t>;
namespace GS = GameCoreSerializer;

// The save time is compared exactly, by the Python checker through --save-time and again in the
// header map, so it cannot come from the real clock.
constexpr int64_t kFixedSaveTime = 1767225600; // 2026-01-01 00:00:00 UTC

// Handed to SaveHeader in SetUp as the clock for the whole test; TearDown passes nullptr in its
// place so the fixed time does not outlive the test.
int64_t FixedClock()
{
    return kFixedSaveTime;
}

// Copies the bytes out, because each caller's stream is a local that is gone when the caller
// returns.
Bytes ToBytes(const Serialization::MemoryOutputStream& stream)
{
    return Bytes(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Writes the live configuration by itself. Save() uses the length to find the user block, and
// LiveState() uses the content, so for Save() the configuration must not change between writing
// the stream and this call.
Bytes ConfigurationBytes()
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0);
    EXPECT_TRUE(GameCoreConfiguration::Get()->WriteGameConfiguration(stream));
    return ToBytes(stream);
}

// The known-aurevant table as it stands in the audio section, starting with its count word. Save()
// adds its length when it works out where the audio blocks end.
Bytes KnownAurevantBytes()
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0);
    EXPECT_TRUE(MusicThemes::WriteKnownAurevants(stream));
    return ToBytes(stream);
}

// Write answers with a result code here, 0 for success, unlike the bool writers used for the other
// blocks.
Bytes UserBytes()
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0);
    EXPECT_EQ(UserConfiguration::Get()->Write(stream), 0);
    return ToBytes(stream);
}

Bytes NamedMapBytes()
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0);
    EXPECT_TRUE(App::GameCoreUIManager::GetInstance()->GetGameParameters().Write(stream));
    return ToBytes(stream);
}

// Overwrites four bytes in place and does not grow the vector, so at + 4 must lie within it. The
// copy goes through memcpy because the offsets in a stream need not be aligned.
void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// Reads in the machine's own byte order, which the tests take to be little-endian: the bytes 00 00
// FF FF come back as 0xFFFF0000.
uint32_t GetU32(const Bytes& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The gameplay section from start to end compressed again with the given zlib ending
// (Z_FINISH: the older form with a final block and Adler-32), in full chunks and a last one.
// Returns the section's new end.
size_t Reframe(Bytes& bytes, size_t start, size_t end, int ending)
{
    // One zlib stream runs across all the chunks, so their length words have to be dropped and the
    // pieces joined before anything can be inflated.
    Bytes packed;
    for (size_t at = start; at < end;)
    {
        const uint32_t length = GetU32(bytes, at);
        packed.insert(packed.end(), bytes.begin() + long(at + 4), bytes.begin() + long(at + 4 + length));
        // Steps over the length word and the chunk's data: a full chunk of 65536 bytes moves the
        // offset by 65540.
        at += 4 + length;
    }
    // inflate is called only once below, so this buffer has to hold the whole unpacked section; 1
    // << 24 gives 16 MiB. It is cut to the bytes really written afterwards.
    Bytes plain(1u << 24);
    z_stream in{};
    inflateInit(&in);
    in.next_in = packed.data();
    in.avail_in = uInt(packed.size());
    in.next_out = plain.data();
    in.avail_out = uInt(plain.size());
    // A section written by the game ends with a sync flush and has no final block, so the call
    // must give out everything it can without expecting the end of the stream.
    inflate(&in, Z_SYNC_FLUSH);
    plain.resize(plain.size() - in.avail_out);
    inflateEnd(&in);

    // compressBound gives the room for compressing in a single pass, which is what lets one
    // deflate call below do all the work; 64 bytes are added on top.
    uLongf bound = compressBound(uLong(plain.size())) + 64;
    Bytes again(bound);
    z_stream out{};
    deflateInit(&out, Z_DEFAULT_COMPRESSION);
    out.next_in = plain.data();
    out.avail_in = uInt(plain.size());
    out.next_out = again.data();
    out.avail_out = uInt(again.size());
    deflate(&out, ending);
    // avail_out is the room left over, so the size minus it is the number of compressed bytes.
    again.resize(again.size() - out.avail_out);
    deflateEnd(&out);

    Bytes section;
    for (size_t at = 0; at < again.size() || (ending != Z_FINISH && at == again.size() && at % 65536 == 0);)
    {
        // Full chunks first, then whatever remains: 70,000 compressed bytes finished with Z_FINISH
        // become chunks of 65536 and 4464.
        const size_t n = std::min<size_t>(65536, again.size() - at);
        Bytes length(4);
        PutU32(length, 0, uint32_t(n));
        section.insert(section.end(), length.begin(), length.end());
        section.insert(section.end(), again.begin() + long(at), again.begin() + long(at + n));
        at += n;
        if (n == 0)
            break;
    }
    // The new section rarely has the old length, so everything behind it moves. Offsets from a
    // Saved that lie after gameplayStart no longer fit this vector, which is why callers that need
    // the end take the returned one.
    bytes.erase(bytes.begin() + long(start), bytes.begin() + long(end));
    bytes.insert(bytes.begin() + long(start), section.begin(), section.end());
    return start + section.size();
}

// Collects what the library writes, to compare with what the stream carries.
class Collector final : public GameCore::IStateOutput
{
public:
    // Answers true each time so that the library writes its state to the end. The state may arrive
    // in several calls and is joined in the order it comes.
    bool Write(const void* data, uint64_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return true;
    }
    // The uncompressed state; the round-trip test gives it to the checker to compare with what the
    // gameplay section unpacks to.
    Bytes m_Bytes;
};

// A saved stream and the offsets of its sections.
struct Saved
{
    Bytes bytes;
    // End of the header map. The bytes before it form a valid header-only file, and the word at
    // this offset is the configuration section's version.
    uint64_t headerEnd = 0;
    // The user block's version word is here.
    uint64_t userStart = 0;
    // The length word of the first gameplay chunk is here.
    uint64_t gameplayStart = 0;
    // Taken from the stream check, since the length of the compressed section cannot be worked out
    // from live state. The audio section's version word follows at once.
    uint64_t gameplayEnd = 0;
    // End of the audio blocks and start of the application data, whose version word comes first.
    uint64_t audioEnd = 0;
};

// The configurations, UI manager, tuner flag, current header and audio grid are shared by the
// whole process. SetUp therefore puts each into a known state, or bytes left by one test would
// show up in the saves of the next. A test then starts the small game, saves it, and edits copies
// of the saved bytes.
class SaveStreamTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        SaveHeader::SetClockForTests(&FixedClock);
        UserConfiguration::Get()->ResetForTests();
        UserConfiguration::Get()->Initialize();
        GameCoreConfiguration::Get()->Reset();
        // A new manager starts with no named maps, so the saved ones hold only what the test puts
        // in.
        App::GameCoreUIManager::SetInstance(new App::GameCoreUIManager());
        Tuner2Listener::SetTunerActive(false);
        Data::TypedVariantMap empty;
        GameCoreSerializer::SetCurrentHeader(empty);
        // A loaded plot block grows the audio grid: each test saves from an empty one.
        AudioMiner::ResetGrid(0, 0);
    }
    void TearDown() override
    {
        SaveHeader::SetClockForTests(nullptr);
        UserConfiguration::Get()->ResetForTests();
        GameCoreConfiguration::Get()->Reset();
        App::GameCoreUIManager::SetInstance(nullptr);
        Tuner2Listener::SetTunerActive(false);
        // The games saved and loaded here left their header as the process's current one.
        GameCoreSerializer::SetCurrentHeader(Data::TypedVariantMap{});
        // Runs after every test, though only the host-key test here opens a session, so that no
        // later test finds itself in a network game.
        NetworkManager::Destroy();
        GameCoreFixture::TearDown();
    }

    // A small game: some configuration, a named map, the library loaded.
    void StartSmallGame()
    {
        m_pContext = LoadSample();
        ASSERT_NE(m_pContext, nullptr);
        GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
        configuration->SetGameMode(ConfigKey::HOTSEAT);
        // The header test expects this 3 back as the starting turn, and the hot-seat mode above as
        // the game type.
        configuration->SetStartTurn(3);
        configuration->GetGameMap()->SetString(ConfigKey::GAME_NAME, "river game");
        configuration->GetPlayer(1)->GetMap()->SetString(ConfigKey::NICK_NAME, "stone");
        // Two aurevants the local player knows, one of them heard already.
        MusicState::Get().m_KnownAurevants = {{0x1234ABCDu, {true, 17}}, {0x0BADF00Du, {false, -1}}};
        // One integer and one string in two different maps, so that both value types and more than
        // one map go through the stream.
        App::GameCoreUIManager::GetInstance()->GetGameParameters().SetInt("Camera", "Zoom", 7);
        App::GameCoreUIManager::GetInstance()->GetGameParameters().SetString("Lens", "Mode", "rivers");
    }

    // Writes the running game and works out where each section starts. The offsets come from
    // writing the live blocks again one by one, so nothing may change the game while this runs.
    // The stream is also checked here, so each test begins with a save known to pass.
    Saved Save(const char16_t* name = u"Small")
    {
        Saved saved;
        Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), GS::kSaveBufferCapacity,
                                                 GS::kSaveBufferGrowth);
        EXPECT_EQ(GS::WriteGameState(stream, name, &saved.headerEnd), 0);
        saved.bytes = ToBytes(stream);
        // The 4 is the configuration section's version word, which stands before the configuration
        // itself.
        saved.userStart = saved.headerEnd + 4 + ConfigurationBytes().size();
        saved.gameplayStart = saved.userStart + UserBytes().size();
        Serialization::PackageMemoryStream reader(saved.bytes.data(), saved.bytes.size());
        const GS::StreamCheck check = GS::CheckStream(reader);
        EXPECT_EQ(check.m_iResult, 0) << check.m_pszSection << " " << check.m_uiOffset;
        saved.gameplayEnd = check.m_uiGameplayEnd;
        // In order: the version word, two grid dimensions, four bytes for each grid cell, the
        // known-aurevant table, and the last 18 bytes, which a version 1 section does not have.
        // With the empty grid and two known aurevants that is 4 + 8 + 0 + 22 + 18 = 52 bytes. The
        // 4ull keeps the product in 64 bits.
        saved.audioEnd = saved.gameplayEnd + 4 + 8 + 4ull * AudioMiner::GetGridWidth() * AudioMiner::GetGridHeight() +
                         KnownAurevantBytes().size() + 4 + 14;
        return saved;
    }

    // A load as the serializer runs it: the whole stream is checked, then every section
    // read in order. The first failure.
    int Load(const Bytes& bytes)
    {
        Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
        const GS::StreamCheck check = GS::CheckStream(stream);
        // Leaving here, before any section reader has run, is what lets a damaged stream change
        // nothing.
        if (check.m_iResult != 0)
            return check.m_iResult;
        Data::TypedVariantMap header;
        // Each section begins where the one before it stopped, so after a failure none of the
        // later readers may run.
        int result = GS::ReadHeader(stream);
        if (result == 0)
            result = GS::ReadHeaderMap(stream, &header);
        if (result == 0)
            result = GS::ReadConfigurationSection(stream, false);
        // The chunks carry only their own lengths, so the reader is given the end of the section
        // that the check found.
        if (result == 0)
            result = GS::ReadGameplayState(stream, check.m_uiGameplayEnd);
        if (result == 0)
            result = GS::ReadAudioState(stream);
        if (result == 0)
            result = GS::ReadAppData(stream);
        return result;
    }

    // Everything a load applies, to compare before and after a refused one.
    std::string LiveState() const
    {
        // The gameplay library's own state is not part of this string; tests watch it through
        // ReadStateCalls() and the sample's match counter.
        const Bytes configuration = ConfigurationBytes();
        const Bytes user = UserBytes();
        const Bytes maps = NamedMapBytes();
        const Bytes music = KnownAurevantBytes();
        // The separators only keep the text readable in a failure message. The blocks are binary
        // and may contain the same character, so the result is good for comparing but not for
        // splitting.
        return std::string(configuration.begin(), configuration.end()) + "|" + std::string(user.begin(), user.end()) +
               "|" + std::string(maps.begin(), maps.end()) + "|" + std::string(music.begin(), music.end());
    }

    // Counts how often the sample library was asked to read a state. A refused load must leave it
    // alone, and an accepted one raises it by exactly one.
    int32_t ReadStateCalls() const { return Stats(m_pContext)->readStateCalls.load(); }

    // The path is quoted as one shell word; callers add a blank and their own arguments after it.
    std::string Checker() const
    {
        return GameCoreTest::Quote(std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/vlq6check.py");
    }

    // Null until StartSmallGame() has loaded the sample library, so ReadStateCalls() may be used
    // only after that.
    GameCore::GameContext* m_pContext = nullptr;
};

TEST_F(SaveStreamTest, RoundTripMatchesTheIndependentChecker)
{
    // 300 KB that does not compress, then 1 MB of text: several full chunks and a short one.
    setenv("AUREVANT_SAMPLE_STATE_BYTES", "1355776", 1);
    // The random bytes are part of the total: 1,355,776 - 307,200 leaves 1,048,576 bytes of text.
    setenv("AUREVANT_SAMPLE_STATE_RANDOM", "307200", 1);
    StartSmallGame();
    Tuner2Listener::SetTunerActive(true);
    // The name has letters outside ASCII, so the checker also meets text that takes more than one
    // byte per letter in UTF-8.
    const Saved saved = Save(u"River \u00e9t\u00e9");
    // The random part alone guarantees this: 307,200 bytes that do not shrink fill more than four
    // chunks of 65,536, or 262,144 bytes.
    ASSERT_GT(saved.gameplayEnd - saved.gameplayStart, 4u * 65536u);

    Collector library;
    // The state is written a second time for the comparison, so the library has to give the same
    // bytes on both calls.
    ASSERT_EQ(m_pContext->WriteState(&library), 0);
    const std::string file = m_Home + "/river.Vlq6Save";
    const std::string state = m_Home + "/state.bin";
    const std::string header = m_Home + "/river_META";
    WriteFile(file, saved.bytes);
    WriteFile(state, library.m_Bytes);
    WriteFile(header, Bytes(saved.bytes.begin(), saved.bytes.begin() + long(saved.headerEnd)));
    EXPECT_EQ(GameCoreTest::RunPython(Checker() + " " + GameCoreTest::Quote(file) + " --save-time " +
                                      std::to_string(kFixedSaveTime) + " --state " + GameCoreTest::Quote(state)),
              0);
    EXPECT_EQ(GameCoreTest::RunPython(Checker() + " " + GameCoreTest::Quote(header) + " --header-only"), 0);

    // The header written is the current game's header.
    Data::TypedVariantMap current;
    // Writing the save also set the process's current header, which SetUp had emptied.
    GS::GetCurrentHeader(current);
    EXPECT_TRUE(current.FindOrNone(SaveHeader::kTunerActive).m_Value.m_Payload.m_bValue);
    EXPECT_EQ(current.FindOrNone(SaveHeader::kSaveTime).m_Value.m_Payload.m_i64Value, kFixedSaveTime);

    // Change everything a load restores, then load; a loaded game is marked as saved.
    GameCoreConfiguration::Get()->SetSavedGame(true);
    // Taken after the saved-game mark is set; taken before it, the state after the load would
    // differ by that mark alone.
    const std::string before = LiveState();
    GameCoreConfiguration::Get()->Reset();
    App::GameCoreUIManager::GetInstance()->GetGameParameters().Clear();
    MusicThemes::Reset();
    // Proves that the resets took effect. If they had not, a load that restored nothing would
    // still pass the comparison below.
    ASSERT_NE(LiveState(), before);
    EXPECT_EQ(Load(saved.bytes), 0);
    // The sample library compares the state it is given with its own and counts the matches, so 1
    // shows that the whole section arrived unchanged.
    EXPECT_EQ(Stats(m_pContext)->stateMatches.load(), 1);
    EXPECT_EQ(LiveState(), before);
    EXPECT_TRUE(MusicState::Get().m_bRestored);
    EXPECT_EQ(MusicState::Get().m_KnownAurevants.size(), 2u);
}

// The gameplay section as the layout gives it, built by Python from an older save's finished
// section: it loads, and it is what this program writes itself.
TEST_F(SaveStreamTest, SaveFramedByAnIndependentWriterLoads)
{
    setenv("AUREVANT_SAMPLE_STATE_BYTES", "200000", 1);
    // 150,000 bytes that do not compress take more than two chunks, so the Python writer has to
    // split the section as well.
    setenv("AUREVANT_SAMPLE_STATE_RANDOM", "150000", 1);
    StartSmallGame();
    const Saved saved = Save();
    ASSERT_GT(GetU32(saved.bytes, saved.gameplayStart), 0u);
    EXPECT_EQ(GetU32(saved.bytes, saved.gameplayStart), 65536u) << "several chunks";
    // The marker is read as one little-endian word from the last four bytes of the section, where
    // a sync flush leaves an empty stored block.
    EXPECT_EQ(GetU32(saved.bytes, saved.gameplayEnd - 4), 0xFFFF0000u) << "ends with 00 00 FF FF";

    Bytes older = saved.bytes;
    // The new end is not needed, because the checker finds its way through the whole file by the
    // chunk lengths.
    Reframe(older, saved.gameplayStart, saved.gameplayEnd, Z_FINISH);
    const std::string input = m_Home + "/older.Vlq6Save";
    const std::string output = m_Home + "/framed.Vlq6Save";
    WriteFile(input, older);
    ASSERT_EQ(GameCoreTest::RunPython(Checker() + " " + GameCoreTest::Quote(input) + " --rewrite-gameplay " +
                                      GameCoreTest::Quote(output)),
              0);
    const Bytes framed = ReadFileBytes(output);
    // This asks for more than equal contents: the compressed data and the chunk borders must be
    // the same byte for byte, so both sides have to compress with the same settings.
    EXPECT_EQ(framed, saved.bytes);
    const int32_t matches = Stats(m_pContext)->stateMatches.load();
    // The match counter is compared with its value just before the load, so earlier matches do not
    // count.
    EXPECT_EQ(Load(framed), 0);
    EXPECT_EQ(Stats(m_pContext)->stateMatches.load(), matches + 1);
}

// Streams made from a valid one by hand; a failing case changes nothing and never reaches
// the library.
TEST_F(SaveStreamTest, ReaderAnswersEachKindOfStream)
{
    StartSmallGame();
    const Saved saved = Save();

    struct Case
    {
        const char* name;
        // A plain function pointer, so the edits are lambdas without captures and get everything
        // through their two arguments. The offsets are those of the unedited save.
        void (*edit)(Bytes&, const Saved&);
        int expected;
    };
    // The expected values follow a pattern: 7 for a wrong magic, 2 for a version the reader does
    // not know, 5 for damage, and 0 for a stream that loads. The header's own version word is not
    // checked, which is why version 9 still loads.
    const Case cases[] = {
        {"magic VLQ5", [](Bytes& b, const Saved&) { b[3] = '5'; }, 7},
        {"magic vlq6", [](Bytes& b, const Saved&) { std::memcpy(b.data(), "vlq6", 4); }, 7},
        {"header version 9", [](Bytes& b, const Saved&) { PutU32(b, 4, 9); }, 0},
        {"header count 0xFFFFFFFF", [](Bytes& b, const Saved&) { PutU32(b, 8, 0xFFFFFFFFu); }, 5},
        {"configuration version 1 without user block",
         [](Bytes& b, const Saved& s) {
             // Version 1 ends with the configuration, so the word is set and the user block taken
             // out together; changing just one of the two would make the reader misplace the
             // gameplay section.
             PutU32(b, s.headerEnd, 1);
             b.erase(b.begin() + long(s.userStart), b.begin() + long(s.gameplayStart));
         },
         0},
        {"configuration version 3", [](Bytes& b, const Saved& s) { PutU32(b, s.headerEnd, 3); }, 2},
        {"user block version 2", [](Bytes& b, const Saved& s) { PutU32(b, s.userStart, 2); }, 2},
        {"audio version 1 without block C",
         [](Bytes& b, const Saved& s) {
             // The 18 bytes removed are the last ones before audioEnd, the part that only the
             // newer version has.
             PutU32(b, s.gameplayEnd, 1);
             b.erase(b.begin() + long(s.audioEnd - 18), b.begin() + long(s.audioEnd));
         },
         0},
        {"audio version 3", [](Bytes& b, const Saved& s) { PutU32(b, s.gameplayEnd, 3); }, 2},
        {"audio block A larger than the stream",
         [](Bytes& b, const Saved& s) {
             // Both dimensions become 65,536. At four bytes a cell that asks for 2^34 bytes, while
             // the same product in 32 bits wraps to 0 and would look like an empty grid, so the
             // size check has to count in 64 bits.
             PutU32(b, s.gameplayEnd + 4, 0x10000);
             PutU32(b, s.gameplayEnd + 8, 0x10000);
         },
         5},
        {"ends after the audio blocks", [](Bytes& b, const Saved& s) { b.resize(s.audioEnd); }, 0},
        {"known-aurevant count 0xFFFFFFFF",
         [](Bytes& b, const Saved& s) { PutU32(b, s.gameplayEnd + 12, 0xFFFFFFFFu); }, 5},
        {"known-aurevant table of a save without one",
         [](Bytes& b, const Saved& s) {
             // The count word stands 12 bytes into the section because the grid is empty. The two
             // entries behind it take 9 bytes each, so 18 bytes go when the count becomes 0.
             PutU32(b, s.gameplayEnd + 12, 0);
             b.erase(b.begin() + long(s.gameplayEnd + 16), b.begin() + long(s.gameplayEnd + 16 + 18));
         },
         0},
        {"chunk length 70000", [](Bytes& b, const Saved& s) { PutU32(b, s.gameplayStart, 70000); }, 5},
        {"empty chunk", [](Bytes& b, const Saved& s) { PutU32(b, s.gameplayStart, 0); }, 5},
        {"finished section of an older save",
         [](Bytes& b, const Saved& s) { Reframe(b, s.gameplayStart, s.gameplayEnd, Z_FINISH); }, 0},
        {"finished section, bad Adler-32",
         [](Bytes& b, const Saved& s) { b[Reframe(b, s.gameplayStart, s.gameplayEnd, Z_FINISH) - 1] ^= 0x01; }, 5},
        {"sync-flush marker damaged", [](Bytes& b, const Saved& s) { b[s.gameplayEnd - 1] ^= 0x01; }, 5},
        {"section cut inside a block, chunk length true",
         [](Bytes& b, const Saved& s) {
             // Takes the four marker bytes and two bytes of compressed data. Lowering the first
             // chunk's length by the same 6 keeps the framing valid, which works because the small
             // game's section is a single chunk; only the compressed data then shows the cut.
             b.erase(b.begin() + long(s.gameplayEnd - 6), b.begin() + long(s.gameplayEnd));
             PutU32(b, s.gameplayStart, GetU32(b, s.gameplayStart) - 6);
         },
         5},
        {"application-data version 2", [](Bytes& b, const Saved& s) { PutU32(b, s.audioEnd, 2); }, 2},
        {"a byte after the last section", [](Bytes& b, const Saved&) { b.push_back(0); }, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes = saved.bytes;
        c.edit(bytes, saved);
        // Taken anew for each case, since the accepted streams before it really load and may
        // change the live state.
        const std::string before = LiveState();
        const int32_t reads = ReadStateCalls();
        EXPECT_EQ(Load(bytes), c.expected);
        if (c.expected != 0)
        {
            EXPECT_EQ(LiveState(), before);
            // Equal counts show that the library was not even asked, which LiveState() could not
            // tell.
            EXPECT_EQ(ReadStateCalls(), reads);
        }
        else
        {
            EXPECT_EQ(ReadStateCalls(), reads + 1);
        }
    }
}

TEST_F(SaveStreamTest, DamagedStreamsAreRefusedWhole)
{
    StartSmallGame();
    const Saved saved = Save();
    const std::string before = LiveState();
    const int32_t reads = ReadStateCalls();

    // Every prefix: the magic incomplete gives 7, the whole stream and the one ending after
    // the audio blocks load, every other cut is damaged.
    for (size_t size = 0; size < saved.bytes.size(); ++size)
    {
        // Only the length differs from round to round; the bytes are not copied. The full length
        // is left out of the loop because Save() has checked it already.
        Serialization::PackageMemoryStream stream(saved.bytes.data(), size);
        const int expected = size < 4 ? 7 : size == saved.audioEnd ? 0 : 5;
        ASSERT_EQ(GS::CheckStream(stream).m_iResult, expected) << "prefix " << size;
    }

    // Every bit of the structural words (magic, versions that are checked, counts, the
    // gameplay chunk's length and its sync-flush marker). A sync-flushed section carries no
    // checksum, so its deflate data is swept in the older, finished form, whose Adler-32
    // catches every flip.
    Bytes finished = saved.bytes;
    const size_t finishedEnd = Reframe(finished, saved.gameplayStart, saved.gameplayEnd, Z_FINISH);
    struct Span
    {
        // Points to the sync-flushed save or to the finished one, since the same offset means
        // different bytes in the two.
        const Bytes* bytes;
        size_t at;
        size_t width;
    };
    // The header's version word is left out, as any value there is accepted. The word at
    // gameplayEnd + 12 is the known-aurevant count only while the audio grid is empty.
    std::vector<Span> spans = {{&saved.bytes, 0, 4},
                               {&saved.bytes, saved.headerEnd, 4},
                               {&saved.bytes, saved.userStart, 4},
                               {&saved.bytes, saved.gameplayStart, 4},
                               {&saved.bytes, saved.gameplayEnd - 4, 4},
                               {&saved.bytes, saved.gameplayEnd, 4},
                               {&saved.bytes, saved.gameplayEnd + 12, 4},
                               {&saved.bytes, saved.audioEnd, 4},
                               {&saved.bytes, saved.audioEnd + 4, 4},
                               {&finished, saved.gameplayStart, finishedEnd - saved.gameplayStart}};
    for (const Span& span : spans)
    {
        // Bits are numbered through the whole span: bit 13 is bit 5 of the byte at offset 1.
        for (size_t bit = 0; bit < 8 * span.width; ++bit)
        {
            if (span.bytes == &saved.bytes && span.at == saved.userStart && bit == 0)
                continue; // user block version 0 is an older block, read the same way
            // The Adler-32 fills the last four bytes of the section, so the fifth from the end is
            // the last byte of compressed data.
            if (span.bytes == &finished && span.at + bit / 8 == finishedEnd - 5)
                continue; // the last deflate byte: its bits after the end code carry nothing
            // A fresh copy for each flip, so that damage does not add up and each refusal belongs
            // to one bit.
            Bytes bytes = *span.bytes;
            bytes[span.at + bit / 8] ^= uint8_t(1u << (bit % 8));
            Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
            const int result = GS::CheckStream(stream).m_iResult;
            // Which code comes back depends on the word and bit that were hit, so any of the three
            // refusals will do; only acceptance is wrong.
            ASSERT_TRUE(result == 2 || result == 5 || result == 7)
                << (span.bytes == &finished ? "finished, " : "") << "offset " << span.at + bit / 8 << " bit " << bit;
        }
    }
    // Nothing but CheckStream ran in this test, so this shows that the check itself applies
    // nothing.
    EXPECT_EQ(LiveState(), before);
    EXPECT_EQ(ReadStateCalls(), reads);
}

TEST_F(SaveStreamTest, RandomFlipsLoadOrApplyNothing)
{
    StartSmallGame();
    const Saved saved = Save();
    // With a fixed seed the generator gives the same sequence on each run, so a failing offset can
    // be found again.
    std::mt19937 random(26);
    std::string live = LiveState();
    for (int round = 0; round < 200; ++round)
    {
        Bytes bytes = saved.bytes;
        const size_t at = random() % bytes.size();
        bytes[at] ^= uint8_t(1u << (random() % 8));
        const int32_t calls = ReadStateCalls();
        const int result = Load(bytes);
        // The call counter, and not the result, tells the two outcomes apart: the library may have
        // been given the state and still have answered with an error.
        if (ReadStateCalls() == calls)
        {
            // Refused before anything was applied.
            ASSERT_NE(result, 0) << "offset " << at;
            ASSERT_EQ(LiveState(), live) << "offset " << at;
            continue;
        }
        // Only the library itself can refuse a stream that passed the check.
        ASSERT_TRUE(result == 0 || result == GameCoreSample::kStateMismatch) << "offset " << at;
        // A flip inside a name or a setting can pass the check and load as a different value, so
        // the next round has to compare with the state as it is now.
        live = LiveState();
    }
}

TEST_F(SaveStreamTest, DamageIsLoggedWithSectionAndOffset)
{
    StartSmallGame();
    const Saved saved = Save();
    // Opened after the save, so that the lines counted below come from the one check that follows.
    GameCoreTest::SinkCapture capture(u"net_connection_debug.log");
    Bytes bytes = saved.bytes;
    // Above the 65,536 bytes a chunk may hold. The offset expected in the log is that of this
    // length word, not of the data behind it.
    PutU32(bytes, saved.gameplayStart, 70000);
    Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
    EXPECT_EQ(GS::CheckStream(stream).m_iResult, 5);
    const std::vector<std::string> lines = capture.Lines();
    // The check stops at the first damage it finds, so one damaged stream gives one line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" Serialization, damaged stream: gameplay chunk at offset " +
                            std::to_string(saved.gameplayStart) + ", result 5\r\n"),
              std::string::npos)
        << lines[0];
}

// The small game is not started here, so there is no library to ask. The writer must notice this
// before it puts out the header, or the stream would not be empty. The nullptr shows that the
// header's end need not be asked for.
TEST_F(SaveStreamTest, NoGameContextWritesNothingUsable)
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0);
    EXPECT_EQ(GS::WriteGameState(stream, u"Nothing", nullptr), 4);
    EXPECT_EQ(stream.GetSize(), 0u);
}

// ---- header ----------------------------------------------------------------------------------

class SaveHeaderTest : public SaveStreamTest
{
};

TEST_F(SaveHeaderTest, KeysAreTheirNamesHashesExceptTheFixedOnes)
{
    const std::string path = m_Home + "/keys.txt";
    std::ofstream out(path);
    for (const SaveHeader::KeyRow& row : SaveHeader::kKeys)
    {
        // The blank, eight hex digits, newline and terminator take 11 bytes, which leaves room for
        // names of up to 85 characters.
        char line[96];
        // A row without a name is written as a dash, so each line still has two fields for the
        // checker.
        std::snprintf(line, sizeof line, "%s %08X\n", *row.m_pszName ? row.m_pszName : "-", row.m_uiKey);
        out << line;
    }
    // Closed by hand because the file must be complete on disk before Python opens it.
    out.close();
    EXPECT_EQ(GameCoreTest::RunPython(Checker() + " --keys " + GameCoreTest::Quote(path)), 0);
}

TEST_F(SaveHeaderTest, TurnAndHostKeys)
{
    // No library: no game object, so the first turn.
    {
        Data::TypedVariantMap header;
        GS::WriteSaveHeader(header, u"Early");
        EXPECT_EQ(header.FindOrNone(SaveHeader::kCurrentTurn).m_Value.m_Payload.m_iValue, 1);
        const Data::TypedVariant& name = header.FindOrNone(SaveHeader::kDisplayName);
        // The type is asserted first, because the payload may be read as a text pointer only when
        // the entry really holds one.
        ASSERT_EQ(name.m_eType, Data::dvt_char16);
        EXPECT_EQ(std::u16string(static_cast<const char16_t*>(name.m_Value.m_Payload.m_pData)), u"Early");
    }
    StartSmallGame();
    setenv("AUREVANT_SAMPLE_TURN", "41", 1);
    struct TurnCase
    {
        const char* ending;
        int32_t expected;
    };
    // While a turn is ending, the header gives the turn that comes next: 41 becomes 42 when the
    // flag is 1.
    for (const TurnCase& c : {TurnCase{"0", 41}, TurnCase{"1", 42}})
    {
        setenv("AUREVANT_SAMPLE_TURN_ENDING", c.ending, 1);
        Data::TypedVariantMap header;
        GS::WriteSaveHeader(header, u"Turns");
        EXPECT_EQ(header.FindOrNone(SaveHeader::kCurrentTurn).m_Value.m_Payload.m_iValue, c.expected);
        EXPECT_EQ(header.FindOrNone(SaveHeader::kStartingTurn).m_Value.m_Payload.m_iValue, 3);
        EXPECT_EQ(header.FindOrNone(SaveHeader::kGameType).m_Value.m_Payload.m_uiValue, ConfigKey::HOTSEAT);
        // No host: none of the host keys.
        for (uint32_t key : {SaveHeader::kHostAurevant, SaveHeader::kHostLeader, SaveHeader::kHostEra,
                             SaveHeader::kHostAurevantName, SaveHeader::kHostForegroundColorValue})
            EXPECT_EQ(header.Find(key), nullptr);
    }

    // A host player with a localization fixture.
    ASSERT_TRUE(Database::Initialize());
    Database::IDatabaseConnection1* texts = Database::CreateConnection(":memory:", Database::kReadWrite, nullptr);
    ASSERT_NE(texts, nullptr);
    ASSERT_TRUE(
        texts->ExecuteScript("CREATE TABLE LocalizedText(Language TEXT NOT NULL, Tag TEXT NOT NULL, Text TEXT,"
                             " PRIMARY KEY(Language, Tag));"
                             "INSERT INTO LocalizedText VALUES ('en_US','LOC_TYPE_2_NAME','Bronze Age'),"
                             " ('en_US','LOC_HOST_PEOPLE','Valley Folk'), ('en_US','LOC_HOST_LEADER','Mara');"));
    static const char kIcu[] = "none";
    ASSERT_TRUE(Localization::Initialize(kIcu, sizeof kIcu, texts, "en_US", false, nullptr));
    // A network game whose host is player 1.
    NetTestSession::SentMessages sent;
    FNetSession* session = NetTestSession::HostHotSeat(sent);
    ASSERT_NE(session, nullptr);
    NetTestSession::SetPlayerIDs(*session, 0, 1);
    // The type names go into the header as they are, while the two LOC_ tags are looked up in the
    // table above and stored as the text they stand for.
    PlayerConfiguration* host = GameCoreConfiguration::Get()->GetPlayer(1);
    host->GetMap()->SetString(ConfigKey::AUREVANT_TYPE_NAME, "PEOPLE_VALLEY");
    host->GetMap()->SetString(ConfigKey::AUREVANT_SHORT_DESCRIPTION, "LOC_HOST_PEOPLE");
    host->GetMap()->SetString(ConfigKey::LEADER_TYPE_NAME, "LEADER_MARA");
    host->GetMap()->SetString(ConfigKey::LEADER_NAME, "LOC_HOST_LEADER");
    // Gives the era type TYPE_2, whose name is found under the tag LOC_TYPE_2_NAME.
    setenv("AUREVANT_SAMPLE_ERA", "2", 1);
    Data::TypedVariantMap header;
    // Must run while localization is up, since the names are looked up now. The texts are read
    // only after everything has been shut down, so the header has to own its copies.
    GS::WriteSaveHeader(header, u"Hosted");
    Localization::Shutdown();
    texts->Release();
    Database::Shutdown();

    auto text = [&](uint32_t key) {
        const char* value = ConfigurationKeys::ReadText(header.FindOrNone(key), nullptr);
        return std::string(value ? value : "<none>");
    };
    EXPECT_EQ(text(SaveHeader::kHostAurevant), "PEOPLE_VALLEY");
    EXPECT_EQ(text(SaveHeader::kHostAurevantName), "Valley Folk");
    EXPECT_EQ(text(SaveHeader::kHostLeader), "LEADER_MARA");
    EXPECT_EQ(text(SaveHeader::kHostLeaderName), "Mara");
    EXPECT_EQ(text(SaveHeader::kHostEra), "TYPE_2");
    EXPECT_EQ(text(SaveHeader::kHostEraName), "Bronze Age");
    // The test sets no colours for the host, so these are the values written for a player without
    // any.
    EXPECT_EQ(header.FindOrNone(SaveHeader::kHostForegroundColorValue).m_Value.m_Payload.m_uiValue, 0xFFFFFFFFu);
    EXPECT_EQ(header.FindOrNone(SaveHeader::kHostBackgroundColorValue).m_Value.m_Payload.m_uiValue, 0u);
}

TEST_F(SaveHeaderTest, RequiredModsReadBackAndOddListsGiveNull)
{
    Data::TypedVariantMap header;
    // Each call adds one entry to the list under the key, so the index used below is the order of
    // the calls.
    ModdingMetaData::AddModEntry(header, SaveHeader::kRequiredMods, "mod-one", "1", "LOC_ONE", "111");
    ModdingMetaData::AddModEntry(header, SaveHeader::kRequiredMods, "mod-two", "2", "LOC_TWO", "");
    ASSERT_EQ(GS::GetRequiredModCount(header), 2u);
    EXPECT_STREQ(GS::GetRequiredModId(header, 1), "mod-two");
    EXPECT_STREQ(GS::GetRequiredModTitle(header, 0), "LOC_ONE");
    EXPECT_STREQ(GS::GetRequiredModSubscriptionId(header, 0), "111");
    // An index equal to the count is already past the end and gives null.
    EXPECT_EQ(GS::GetRequiredModId(header, 2), nullptr);

    // An older header with only "MODS".
    Data::TypedVariantMap older;
    // With no required-mods entry in the header, the count and the id are taken from this list.
    ModdingMetaData::AddModEntry(older, SaveHeader::kMods, "old-mod", "1", "LOC_OLD", "");
    EXPECT_EQ(GS::GetRequiredModCount(older), 1u);
    EXPECT_STREQ(GS::GetRequiredModId(older, 0), "old-mod");

    // A list that is not a list, and elements that are not maps.
    Data::TypedVariantMap odd;
    odd.SetInt(SaveHeader::kRequiredMods, 3);
    EXPECT_EQ(GS::GetRequiredModCount(odd), 0u);
    EXPECT_EQ(GS::GetRequiredModId(odd, 0), nullptr);
}
} // namespace SaveStreamTests

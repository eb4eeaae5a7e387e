// The host-services object: identity and reference counts (an extra release never frees the
// object the next context receives), and the positions answered by the host itself.
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/Colors.h"
#include "App/GameCoreSupport/Configuration/LogFileSet.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreHostServices.h"
#include "App/GameCoreSupport/Host/GameCore_Library.h"
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "App/Vlq6App.h"
#include "Database/Database.h"
#include "Database/GameplayDatabase.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Queues/GameCoreEventQueue.h"
#include "GameCore/GameCore_Hash.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

namespace
{
using GameCoreTest::GameCoreFixture;

// The colour tables are static and one test fills them, so they are emptied after every test,
// before the base fixture goes.
class HostServicesTest : public GameCoreFixture
{
protected:
    void TearDown() override
    {
        PlayerColors::Shutdown();
        Colors::Shutdown();
        GameCoreFixture::TearDown();
    }
};

// Resumes one character after each match, so overlapping matches count as well: "aa" is found
// twice in "aaa".
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Follows the count through its whole life: 1 when created, plus one for each successful Query,
// minus one for each Release, and never below the host's own reference.
TEST_F(HostServicesTest, IdentityCountsAndExtraReleases)
{
    GameCoreHostServices* host = GameCoreHostServices::Create();
    ASSERT_EQ(host, GameCoreHostServices::Get());
    const uint32_t start = host->GetReferenceCount();
    ASSERT_EQ(start, 1u);
    const GameCore::InterfaceId base{0x4668D960D70014AEull, 0x9A6BB3C5A98897BDull};
    const GameCore::InterfaceId own{0x41D578A827CE99C2ull, 0xAF473E087C56A291ull};
    // Both ids lead to the same object and each answer carries a reference, taking the count from
    // 1 to 3.
    EXPECT_EQ(host->Query(base), host);
    EXPECT_EQ(host->Query(own), host);
    EXPECT_EQ(host->GetReferenceCount(), 3u);
    // An id that differs by one in its high half is refused, and a refusal must not add a
    // reference.
    EXPECT_EQ(host->Query(GameCore::InterfaceId{own.low, own.high + 1}), nullptr);
    EXPECT_EQ(host->GetReferenceCount(), 3u);
    host->Release();
    host->Release();
    EXPECT_EQ(host->GetReferenceCount(), 1u);

    // Releases beyond the library's own references are ignored and logged once.
    host->Release();
    host->Release();
    EXPECT_EQ(host->GetReferenceCount(), 1u);
    EXPECT_EQ(GameCoreHostServices::Get(), host);
    EXPECT_EQ(host->Echo(7), 7);
    // Two surplus releases were made above, yet the log holds a single line.
    EXPECT_EQ(CountOf(ReadLog("GameCore.log"), "a release without a reference was ignored"), 1u);

    // The host's own drop destroys it; the next use makes a new one.
    GameCoreHostServices::Destroy();
    GameCoreHostServices* again = GameCoreHostServices::Get();
    // Only the count is checked, not that the address differs, since the allocator may hand out
    // the same memory again.
    EXPECT_EQ(again->GetReferenceCount(), 1u);
}

// Runs 10000 pairs of Query and Release on each of two threads. If the count were changed without
// atomic steps, updates would get lost and the final value would drift from 1.
TEST_F(HostServicesTest, TwoThreadsTakingAndDroppingReferencesEndAtOne)
{
    GameCoreHostServices* host = GameCoreHostServices::Get();
    auto churn = [host] {
        for (int i = 0; i < 10000; ++i)
        {
            host->Query(GameCore::kHostServicesId);
            host->Release();
        }
    };
    std::thread other(churn);
    // The main thread churns while the other one runs; the join must come before the count is
    // read, or the other thread could still hold a reference.
    churn();
    other.join();
    EXPECT_EQ(host->GetReferenceCount(), 1u);
}

TEST_F(HostServicesTest, PositionsAnsweredByTheHost)
{
    GameCoreHostServices* host = GameCoreHostServices::Get();
    EXPECT_EQ(host->Unused13(), 0);
    EXPECT_EQ(host->Unused15(), 0);
    EXPECT_EQ(host->Unused19(), 0);
    EXPECT_EQ(host->Unused23(), 0);
    EXPECT_EQ(host->GetLocalNetworkPlayerId(), -1);
    // The value has its top bit set, so it is negative as int32_t and must come back with every
    // bit unchanged.
    EXPECT_EQ(uint32_t(host->Echo(int32_t(0xDEADBEEFu))), 0xDEADBEEFu);
    // The cast turns the singleton's pointer into the interface type the host returns, so both
    // sides are compared as the same base pointer.
    EXPECT_EQ(host->GetScriptSystem(), static_cast<GameCore::IGameCoreScriptSystem*>(GameCoreScriptSystem::Get()));
    EXPECT_EQ(host->GetLogFileSet(), static_cast<GameCore::ILogFileSet*>(LogFileSet::Get()));

    // Only the opening brace decides: "{x" counts as a reference although it is never closed.
    // Resolving such a text is a separate step, and that one refuses it. Null is simply not a
    // reference.
    struct TextCase
    {
        const char16_t* text;
        bool reference;
    } texts[] = {{u"{x", true}, {u"{Test.A}Data/Rows.xml", true}, {u"x", false}, {u"", false}, {nullptr, false}};
    for (const TextCase& c : texts)
        EXPECT_EQ(host->IsModFileReference(c.text), c.reference);

    // Player-colour names come from the table; unknown hashes give an empty text.
    ASSERT_TRUE(Database::Initialize());
    Database::IDatabaseConnection1* connection = Database::CreateConnection(":memory:", 0x06, nullptr);
    ASSERT_NE(connection, nullptr);
    // The Colors table stays empty, so 'A', 'B' and 'C' name no existing colour. The type's name
    // must be found all the same.
    ASSERT_TRUE(connection->ExecuteScript(
        "CREATE TABLE Colors(Type TEXT, Red, Green, Blue, Alpha);"
        "CREATE TABLE PlayerColors(Type TEXT, Usage TEXT, PrimaryColor TEXT, SecondaryColor TEXT, TextColor "
        "TEXT);"
        "INSERT INTO PlayerColors VALUES('PLAYERCOLOR_PINE', 'Major', 'A', 'B', 'C');"));
    Colors::Load(connection);
    PlayerColors::Load(connection);
    EXPECT_STREQ(host->GetPlayerColorTypeName(GameCore::MakeHash("PLAYERCOLOR_PINE")), "PLAYERCOLOR_PINE");
    // No row inserted above has this name, so loading must supply it besides the table's rows.
    EXPECT_STREQ(host->GetPlayerColorTypeName(GameCore::MakeHash("PLAYERCOLOR_DEFAULT")), "PLAYERCOLOR_DEFAULT");
    EXPECT_STREQ(host->GetPlayerColorTypeName(GameCore::MakeHash("PLAYERCOLOR_ABSENT")), "");
    // The connection is released before the database layer it came from is shut down.
    connection->Release();
    Database::Shutdown();

    // The acknowledgement of the ready message clears its flag; other types change nothing.
    GameCoreController* controller = GameCoreController::Get();
    GameCoreController::TurnFlags flags;
    flags.readyMessageOutstanding = true;
    controller->SetTurnFlags(flags);
    host->Acknowledge(0x12345678u);
    EXPECT_TRUE(controller->GetTurnFlags().readyMessageOutstanding);
    host->Acknowledge(GameCoreHostServices::kReadyAcknowledgement);
    EXPECT_FALSE(controller->GetTurnFlags().readyMessageOutstanding);
    // Both values are tried, so a constant answer fails. Ending with false leaves the controller
    // unblocked.
    for (bool blocked : {true, false})
    {
        controller->SetPresentationBlocked(blocked);
        EXPECT_EQ(host->IsPresentationBlocked(), blocked);
    }
}

// Reads the bytes that each post appends to the current queue, first directly and then through
// Python, so that a mistaken layout in the C++ reading would not go unnoticed.
TEST_F(HostServicesTest, CacheUpdatesAreQueuedWithTheirReference)
{
    GameCoreHostServices* host = GameCoreHostServices::Get();
    Events::QueueBuffer& buffer = g_EventSystemGameCore.CurrentQueue().WriteBuffer();
    struct Case
    {
        bool withExtra;
        int32_t value, extra;
        GameCore::ComponentRef component;
    } cases[] = {{false, 5, 0, {1, 2, 3}}, {true, -6, 7, {-1, 37, -1}}};
    for (const Case& c : cases)
    {
        // The start of the next record. Before anything has been written the buffer may have no
        // storage, and the offset then counts as 0.
        const uint32_t before = buffer.m_pData ? buffer.m_uSize : 0;
        EXPECT_EQ(c.withExtra ? host->PostCacheUpdateExtra(c.value, c.extra, c.component)
                              : host->PostCacheUpdate(c.value, c.component),
                  0);
        // The buffer keeps earlier records, so the difference is checked rather than the total:
        // one post appends exactly one record of 112 bytes.
        ASSERT_EQ(buffer.m_uSize - before, 112u);
        uint32_t header[2];
        int32_t words[5];
        // Copied out instead of read through a cast pointer, which avoids alignment and aliasing
        // trouble. The data pointer is fetched again after the post because appending may have
        // moved the storage.
        std::memcpy(header, buffer.m_pData + before, sizeof header);
        // The payload's five words take bytes 80 to 99 of the record.
        std::memcpy(words, buffer.m_pData + before + 80, sizeof words);
        EXPECT_EQ(header[0], 112u);
        EXPECT_EQ(header[1], 199u);
        EXPECT_EQ(words[1], c.value);
        // The post without an extra value must still write this word, as 0.
        EXPECT_EQ(words[2], c.extra);
        // Player in the low 16 bits, type in the high 16. For player -1 and type 37 that is
        // 0x0025FFFF. Narrowing to uint16_t first keeps the sign bits of -1 from spilling into the
        // type's half.
        EXPECT_EQ(uint32_t(words[3]), uint32_t(uint16_t(c.component.playerId)) | uint32_t(uint16_t(c.component.type))
                                                                                     << 16);
        EXPECT_EQ(words[4], c.component.id);

        // The same record read back with Python's struct: header, then the five payload words.
        const std::string dump = m_Home + "/cache-update.bin";
        std::ofstream(dump, std::ios::binary).write(reinterpret_cast<const char*>(buffer.m_pData + before), 112);
        const std::string out = m_Home + "/cache-update.txt";
        ASSERT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(std::string(AUREVANT_SOURCE_DIR) +
                                                              "/Src/App/Tests/Fixtures/event_record_fields.py") +
                                          " " + GameCoreTest::Quote(dump) + " 0:2I 80:i 84:2i 92:Hh 96:i > " +
                                          GameCoreTest::Quote(out)),
                  0);
        std::string fields;
        std::getline(std::ifstream(out), fields);
        // The first payload word is compared only with what C++ read, as the test fixes no value
        // for it. The player is read unsigned, so -1 appears as 65535, while the id is signed and
        // stays -1.
        EXPECT_EQ(fields, "112 112,199 " + std::to_string(words[0]) + " " + std::to_string(c.value) + "," +
                              std::to_string(c.extra) + " " + std::to_string(uint16_t(c.component.playerId)) + "," +
                              std::to_string(c.component.type) + " " + std::to_string(c.component.id));
    }
}

// The address is null until the application has set up its database, and afterwards it must equal
// the one the database itself reports.
TEST_F(HostServicesTest, TheGameplayDatabaseUriIsTheCurrentOne)
{
    GameCoreHostServices* host = GameCoreHostServices::Get();
    EXPECT_EQ(host->GetGameplayDatabaseUri(), nullptr);
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    // SetupDatabase runs from the program's own folder, found through Linux's /proc/self/exe. The
    // previous directory is restored at the end, as it is shared by the whole process.
    ASSERT_EQ(chdir(program.parent_path().c_str()), 0);
    ASSERT_TRUE(m_pApp->SetupDatabase());
    const char* uri = host->GetGameplayDatabaseUri();
    ASSERT_NE(uri, nullptr);
    // The number in the name may vary, so only its form is checked: an in-memory database that
    // connections can share through the cache.
    EXPECT_TRUE(std::regex_match(uri, std::regex(R"(file:gameplay-\d+\?mode=memory&cache=shared)"))) << uri;
    EXPECT_STREQ(uri, m_pApp->GetGameplayDatabase()->GetURI());
    m_pApp->ReleaseDatabases();
    ASSERT_EQ(chdir(saved), 0);
}
} // namespace

namespace
{
// Each loaded library has its own services: the unload destroys them.
TEST_F(HostServicesTest, EachLoadedLibraryHasItsOwnServicesAndTheUnloadEndsThem)
{
    // Repeated so that a reference left over from one load would show in the count of the next.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // The loading sequence of the content side: the new context takes one reference.
        ASSERT_NE(LoadSample(), nullptr);
        GameCoreHostServices* host = GameCoreHostServices::Get();
        // One reference is the host's own and one belongs to the new context.
        EXPECT_EQ(host->GetReferenceCount(), 2u);
        // The context is dropped while the library is still loaded, because its code lives there.
        GameCoreController::Get()->ClearGameContext();
        GameCore::UnloadGameplayDll();
        // A fresh object, holding no reference of the old library.
        EXPECT_EQ(GameCoreHostServices::Get()->GetReferenceCount(), 1u);
    }
}
} // namespace

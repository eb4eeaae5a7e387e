// The sample gameplay library's turn loop as the host sees it: turn messages that become
// TurnBegin and TurnEnd events, the turn the game object reports, and the turn record the
// library adds to its saved state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "App/GameCoreSupport/GameCoreController.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "GameCore/GameContext.h"
#include "GameCoreTestSupport.h"

namespace
{
constexpr uint32_t kTurnCompleteToLibrary = 0x2CC9A6B5u;
// Sample state written when no game runs (its default size).
constexpr size_t kPlainStateBytes = 4096;

// The turns of the TurnBegin and TurnEnd events published, in order ("b3", "e2", ...).
struct TurnEventLog
{
    void OnBegin(const void* payload) { Add('b', payload); }
    void OnEnd(const void* payload) { Add('e', payload); }
    void Add(char kind, const void* payload)
    {
        int32_t turn = 0;
        std::memcpy(&turn, static_cast<const uint8_t*>(payload) + 4, sizeof turn);
        m_Lines.push_back(kind + std::to_string(turn));
    }
    std::vector<std::string> m_Lines;
};

class TurnLoopStateOutput final : public GameCore::IStateOutput
{
public:
    bool Write(const void* data, uint64_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return true;
    }
    std::vector<uint8_t> m_Bytes;
};

class TurnLoopStateInput final : public GameCore::IStateInput
{
public:
    explicit TurnLoopStateInput(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    uint64_t Read(void* data, uint64_t size) override
    {
        const uint64_t n = std::min<uint64_t>(size, m_Bytes.size() - m_uAt);
        std::memcpy(data, m_Bytes.data() + m_uAt, n);
        m_uAt += n;
        return n;
    }
    std::vector<uint8_t> m_Bytes;
    uint64_t m_uAt = 0;
};

class SampleTurnLoopTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        Events::Subscribe<GameCoreEvent::TurnBegin, &TurnEventLog::OnBegin>(&m_Log);
        Events::Subscribe<GameCoreEvent::TurnEnd, &TurnEventLog::OnEnd>(&m_Log);
        m_pContext = LoadSample();
        ASSERT_NE(m_pContext, nullptr);
    }
    void TearDown() override
    {
        Events::Unsubscribe<GameCoreEvent::TurnBegin>(
            Events::ListenerDelegate::Bind<&TurnEventLog::OnBegin>(&m_Log));
        Events::Unsubscribe<GameCoreEvent::TurnEnd>(
            Events::ListenerDelegate::Bind<&TurnEventLog::OnEnd>(&m_Log));
        GameCoreFixture::TearDown();
    }

    // One update step of the library, then a publish of what it sent.
    std::vector<std::string> Step()
    {
        m_Log.m_Lines.clear();
        m_pContext->RunUpdateStep();
        EventSystem_GameCore::Publish();
        return m_Log.m_Lines;
    }
    int32_t Turn() const
    {
        GameCore::IGameObject* game = m_pContext->GetGameObject();
        const int32_t turn = game ? game->GetTurn() : -1;
        if (game)
            game->Release();
        return turn;
    }
    std::vector<uint8_t> WriteState() const
    {
        TurnLoopStateOutput output;
        EXPECT_EQ(m_pContext->WriteState(&output), 0);
        return output.m_Bytes;
    }

    TurnEventLog m_Log;
    GameCore::GameContext* m_pContext = nullptr;
};

using TurnLines = std::vector<std::string>;

TEST_F(SampleTurnLoopTest, TurnsEndOnlyWhenTheLocalPlayerEnds)
{
    // No game started: no turn messages, and the state is the plain one.
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 0);
    EXPECT_EQ(Step(), TurnLines{});
    EXPECT_EQ(Turn(), 1);
    EXPECT_EQ(WriteState().size(), kPlainStateBytes);

    m_pContext->SetSyncRandomSeed(77);
    m_pContext->OnGameStarted(false);
    EXPECT_EQ(Step(), TurnLines{"b1"});
    EXPECT_EQ(Step(), TurnLines{});
    // The other player ending its turn does not end the turn.
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 1);
    EXPECT_EQ(Step(), TurnLines{});
    for (int32_t turn = 1; turn <= 3; ++turn)
    {
        m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 0);
        EXPECT_EQ(Step(), (TurnLines{"e" + std::to_string(turn), "b" + std::to_string(turn + 1)}));
        EXPECT_EQ(Turn(), turn + 1);
    }
    // Unknown players and a game that ended change nothing.
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 7);
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, -1);
    EXPECT_EQ(Step(), TurnLines{});
    m_pContext->EndGame();
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 0);
    EXPECT_EQ(Step(), TurnLines{});
}

TEST_F(SampleTurnLoopTest, SavedTurnComesBackAndDamagedRecordsAreRefused)
{
    m_pContext->SetSyncRandomSeed(5);
    m_pContext->OnGameStarted(false);
    Step();
    m_pContext->SendMessageNoData(kTurnCompleteToLibrary, 0);
    Step();
    const std::vector<uint8_t> saved = WriteState();
    ASSERT_GT(saved.size(), kPlainStateBytes);
    EXPECT_EQ(WriteState(), saved);

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
        int32_t turnAfterLoad;
    };
    std::vector<uint8_t> flipped = saved;
    flipped[kPlainStateBytes + 9] ^= 0x01;
    const std::vector<uint8_t> cut(saved.begin(), saved.end() - 3);
    const std::vector<uint8_t> plain(saved.begin(), saved.begin() + kPlainStateBytes);
    const Case cases[] = {
        {"whole", saved, 0, 2},
        {"flipped turn", flipped, GameCoreSample::kStateMismatch, 1},
        {"cut record", cut, GameCoreSample::kStateMismatch, 1},
        {"no record (a save of no running game)", plain, 0, 1},
    };
    for (const Case& c : cases)
    {
        // A new game at turn 1, then the saved state over it.
        m_pContext->OnGameStarted(false);
        Step();
        TurnLoopStateInput input(c.bytes);
        EXPECT_EQ(m_pContext->ReadState(&input), c.result) << c.name;
        m_pContext->OnGameStarted(true);
        EXPECT_EQ(Turn(), c.turnAfterLoad) << c.name;
        EXPECT_EQ(Step(), TurnLines{"b" + std::to_string(c.turnAfterLoad)}) << c.name;
    }

    // A new game places its units from the seed: the same seed gives the same state, another
    // seed another one.
    std::vector<uint8_t> bySeed[3];
    const uint32_t seeds[3] = {5, 6, 5};
    for (int i = 0; i < 3; ++i)
    {
        m_pContext->SetSyncRandomSeed(seeds[i]);
        m_pContext->OnGameStarted(false);
        bySeed[i] = WriteState();
    }
    EXPECT_EQ(bySeed[0], bySeed[2]);
    EXPECT_NE(bySeed[0], bySeed[1]);
}
} // namespace

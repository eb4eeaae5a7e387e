// The turn timer ends timed turns once and publishes TurnTimerUpdated; the turn messages reach
// the library only from the host, and the library's unready requests let a turn end again.
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreHostServices.h"
#include "App/GameCoreSupport/Host/GameCoreTurnTimer.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/Network/NetAppMessages.h"
#include "App/Network/NetworkManager.h"
#include "App/Network/Tests/NetTestSession.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "GameCore/GameCore_Hash.h"
#include "Netlace/FGameSyncManager.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace
{
// The game's side of received game-core messages: "<sender> <bytes in hex>".
class ReceivedMessages final : public NetAppGameLink
{
public:
    bool IsGameRunning() override { return true; }
    // Formats each delivery as one text line, so a test can compare sender, content and order with
    // a plain vector of strings.
    void ReceiveNetMessage(int32_t senderId, const uint8_t* data, uint32_t size) override
    {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string line = std::to_string(senderId) + " ";
        for (uint32_t i = 0; i < size; ++i)
        {
            // High nibble first: 0xAB gives "ab", and a zero byte still gives two digits.
            line += kDigits[data[i] >> 4];
            line += kDigits[data[i] & 15];
        }
        m_messages.push_back(line);
    }
    std::vector<std::string> m_messages;
};

using GameCoreTest::GameCoreFixture;

const std::string kTurnFixtures = std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/";

// Drives the controller against the sample library. Inputs go in through m_pStats and the
// configuration map; results are read from the library's call trace, the local-machine event queue
// and the controller's flags.
class TurnTimerTest : public GameCoreFixture
{
protected:
    // The context has to be loaded and installed as the game interfaces before the controller and
    // configuration are fetched. A failed assertion here skips the test body, but TearDown still
    // runs.
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        m_pContext = LoadSample();
        ASSERT_NE(m_pContext, nullptr);
        m_pStats = Stats(m_pContext);
        GameCore::SetGameInterfaces(m_pContext);
        m_pController = GameCoreController::Get();
        m_pController->Initialize();
        m_pConfiguration = GameCoreConfiguration::Get();
        ASSERT_NE(m_pConfiguration, nullptr);
        // Drops events and trace lines produced by the set-up itself, so the tests count from
        // zero.
        EventSystem_LocalMachine::Discard();
        ClearTrace();
        App::GameCoreUIManager::SetInstance(new App::GameCoreUIManager());
    }
    // The game link goes first: it may point at a ReceivedMessages that lived on the test body's
    // stack and is already gone.
    void TearDown() override
    {
        NetAppGameLink::Install(nullptr);
        NetworkManager::Destroy();
        App::GameCoreUIManager::SetInstance(nullptr);
        EventSystem_LocalMachine::Discard();
        GameCoreFixture::TearDown();
    }

    // The type is stored as the hash of its name, the form in which the timer finds it in the map.
    void SetTimer(const char* type, int32_t seconds)
    {
        // Stored as it stands (the setter passes the value through the library's conversion).
        m_pConfiguration->GetGameMap()->SetInt(ConfigKey::TURN_TIMER_TYPE, int32_t(GameCore::MakeHash(type)));
        m_pConfiguration->GetGameMap()->SetInt(ConfigKey::TURN_TIMER_TIME, seconds);
    }

    // Lifts the first turn's suppression, as the first TurnEnd does.
    void Unsuppress()
    {
        // Read, change one bit, write back: the other turn flags keep their values.
        GameCoreController::TurnFlags flags = m_pController->GetTurnFlags();
        flags.turnTimerSuppressed = false;
        m_pController->SetTurnFlags(flags);
    }

    // Timer records still waiting in the local-machine queue. Nothing is published here, so they
    // add up until Discard is called.
    static std::vector<std::vector<uint8_t>> TimerRecords()
    {
        return GameCoreTest::LocalMachineRecords(LocalMachineEvent::TurnTimerUpdated::kNumber);
    }

    // Trace lines of the messages the library received (positions 54 and 55).
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> messages;
        // rfind with position 0 is a prefix test. The space after the number belongs to the
        // prefix, so a longer position number starting with 54 or 55 does not match.
        for (const std::string& line : Trace())
            if (line.rfind("ctx 54 ", 0) == 0 || line.rfind("ctx 55 ", 0) == 0)
                messages.push_back(line);
        return messages;
    }

    GameCore::GameContext* m_pContext = nullptr;
    GameCoreSample::SampleStats* m_pStats = nullptr;
    GameCoreController* m_pController = nullptr;
    GameCoreConfiguration* m_pConfiguration = nullptr;
};

// The elapsed time is a double at offset 16, behind four 32-bit header words. memcpy is used
// because a byte vector's content may not be read through a double pointer.
double PayloadElapsed(const std::vector<uint8_t>& record)
{
    double value = 0;
    std::memcpy(&value, record.data() + 16, sizeof value);
    return value;
}

// The turn time follows the 8-byte double, at offset 16 + 8 = 24.
uint32_t PayloadTurnTime(const std::vector<uint8_t>& record)
{
    uint32_t value = 0;
    std::memcpy(&value, record.data() + 24, sizeof value);
    return value;
}

// Each case sets all inputs, runs a single frame and checks three outputs: the posted record, the
// messages to the library and the log lines.
TEST_F(TurnTimerTest, OneFramePostsAndEndsTurnsAsTheTimerSays)
{
    // The fields up to completeSent are inputs; those from posted on are the expected results. A
    // new field has to be added to each row in the same position, since the rows are initialised
    // by order.
    struct Case
    {
        const char* what;
        const char* timer;
        int32_t seconds;
        int32_t startTurn; // 0: not set
        bool suppressed;
        double elapsed;
        // Read instead of seconds for the dynamic timer. That case configures 999 seconds and a
        // dynamic time of 30, so 31.0 elapsed ends the turn and 30 is posted.
        uint32_t dynamicTime;
        // Number 7 has no player behind it: 61.0 is past 60 and the record is posted, but no turn
        // is ended.
        int32_t turnPlayer;
        bool active;
        bool ended;
        bool completeSent;
        bool posted;
        // Usually the elapsed time as the library gave it. With a turn time of 0 the record
        // carries 0.0 although 90.0 had elapsed, and no turn ends.
        double postedElapsed;
        uint32_t postedTime;
        // Elapsed must be greater than the turn time: 60.0 against 60 sends nothing, 60.5 sends
        // one message. NaN is not greater than anything, so that case posts its record and ends no
        // turn.
        int completes;
    } cases[] = {
        {"no timer", "TURNTIMER_NONE", 60, 0, false, 90.0, 0, 0, true, false, false, false, 0, 0, 0},
        {"the start turn", "TURNTIMER_STANDARD", 60, 2, false, 90.0, 0, 0, true, false, false, false, 0, 0, 0},
        {"still suppressed", "TURNTIMER_STANDARD", 60, 0, true, 90.0, 0, 0, true, false, false, false, 0, 0, 0},
        {"turn time 0", "TURNTIMER_STANDARD", 0, 0, false, 90.0, 0, 0, true, false, false, true, 0.0, 0, 0},
        {"elapsed equals the time", "TURNTIMER_STANDARD", 60, 0, false, 60.0, 0, 0, true, false, false, true, 60.0, 60,
         0},
        {"elapsed past the time", "TURNTIMER_STANDARD", 60, 0, false, 60.5, 0, 0, true, false, false, true, 60.5, 60,
         1},
        {"already sent this turn", "TURNTIMER_STANDARD", 60, 0, false, 60.5, 0, 0, true, false, true, true, 60.5, 60,
         0},
        {"dynamic time of the turn player", "TURNTIMER_DYNAMIC", 999, 0, false, 31.0, 30, 0, true, false, false, true,
         31.0, 30, 1},
        {"another turn player's time runs out", "TURNTIMER_STANDARD", 60, 0, false, 61.0, 0, 1, true, false, false,
         true, 61.0, 60, 1},
        {"player 5 answers no", "TURNTIMER_STANDARD", 60, 0, false, 61.0, 0, 0, false, false, false, true, 61.0, 60, 0},
        {"player 6 answers yes", "TURNTIMER_STANDARD", 60, 0, false, 61.0, 0, 0, true, true, false, true, 61.0, 60, 0},
        {"no such player", "TURNTIMER_STANDARD", 60, 0, false, 61.0, 0, 7, true, false, false, true, 61.0, 60, 0},
        {"not a number", "TURNTIMER_STANDARD", 60, 0, false, std::nan(""), 0, 0, true, false, false, true, std::nan(""),
         60, 0},
    };
    // The capture keeps growing through the loop, so each case compares the number of lines added
    // since the last one.
    GameCoreTest::SinkCapture lines(u"net_message_debug.log");
    size_t linesBefore = 0;
    for (const Case& c : cases)
    {
        m_pController->Initialize();
        GameCoreController::TurnFlags flags = m_pController->GetTurnFlags();
        flags.turnTimerSuppressed = c.suppressed;
        flags.turnCompleteSent = c.completeSent;
        m_pController->SetTurnFlags(flags);
        // The start turn set by the second case would otherwise stay in the map and silence the
        // later cases, which expect records.
        m_pConfiguration->GetGameMap()->Remove(ConfigKey::GAME_START_TURN);
        if (c.startTurn > 0)
            m_pConfiguration->SetStartTurn(c.startTurn);
        SetTimer(c.timer, c.seconds);
        m_pStats->elapsedPhaseTime = c.elapsed;
        m_pStats->dynamicTurnTime = c.dynamicTime;
        m_pStats->turnPlayer = c.turnPlayer;
        m_pStats->playerTurnActive = c.active;
        m_pStats->playerEndedTurn = c.ended;
        EventSystem_LocalMachine::Discard();
        ClearTrace();

        m_pController->UpdateTurnTimer();

        const std::vector<std::vector<uint8_t>> records = TimerRecords();
        // The first three cases stop before the record. All later ones post exactly one, whether
        // or not a turn ends.
        ASSERT_EQ(records.size(), c.posted ? 1u : 0u) << c.what;
        if (c.posted)
        {
            ASSERT_EQ(records[0].size(), 128u) << c.what;
            // NaN is unequal to itself, so EXPECT_EQ would fail even on the right value.
            if (std::isnan(c.postedElapsed))
                EXPECT_TRUE(std::isnan(PayloadElapsed(records[0]))) << c.what;
            else
                EXPECT_EQ(PayloadElapsed(records[0]), c.postedElapsed) << c.what;
            EXPECT_EQ(PayloadTurnTime(records[0]), c.postedTime) << c.what;
        }
        std::vector<std::string> expected;
        // The message names the turn player, not the local one: the case with turn player 1
        // expects "ctx 55 2cc9a6b5 1".
        for (int i = 0; i < c.completes; ++i)
            expected.push_back("ctx 55 2cc9a6b5 " + std::to_string(c.turnPlayer));
        EXPECT_EQ(Messages(), expected) << c.what;
        const std::vector<std::string> logged = lines.Lines();
        // Each message sent writes one log line, so the frames that send nothing must not log
        // either.
        EXPECT_EQ(logged.size() - linesBefore, size_t(c.completes)) << c.what;
        linesBefore = logged.size();
    }
}

// Follows the sent flag through a whole cycle: set by the first expiry, left alone by another
// player's request, cleared by the local player's, then set again.
TEST_F(TurnTimerTest, TheLocalTurnEndsOnceUntilTheLibraryMakesItUnready)
{
    GameCoreTest::SinkCapture lines(u"net_message_debug.log");
    SetTimer("TURNTIMER_STANDARD", 45);
    Unsuppress();
    m_pStats->elapsedPhaseTime = 45.25;
    // Expiry holds in all three frames, since 45.25 is past 45. Each frame posts a record, but the
    // first one sets the sent flag and the other two send nothing.
    for (int frame = 0; frame < 3; ++frame)
        m_pController->UpdateTurnTimer();
    EXPECT_EQ(Messages(), std::vector<std::string>{"ctx 55 2cc9a6b5 0"});
    EXPECT_TRUE(m_pController->IsTurnCompleteSent());
    EXPECT_EQ(TimerRecords().size(), 3u);

    // The unready request for another player changes nothing; for the local one the timer
    // ends the turn again.
    GameCoreHostServices* host = GameCoreHostServices::Get();
    EXPECT_TRUE(host->RequestTurnUnready(1, 7, -3));
    m_pController->UpdateTurnTimer();
    // Player 1's request left the flag set, so the frame after it sent nothing.
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(host->RequestTurnUnready(0, 7, 12));
    EXPECT_FALSE(m_pController->IsTurnCompleteSent());
    m_pController->UpdateTurnTimer();
    // The second call shows that the flag was set again: two frames after the request add one
    // message, making two in total.
    m_pController->UpdateTurnTimer();
    EXPECT_EQ(Messages().size(), 2u);

    // The lines: local-time prefix, C-locale numbers, "\r\n" ends.
    const std::vector<std::string> logged = lines.Lines();
    // Two timer lines and two request lines. The request for player 1 is logged although it
    // changes no flag.
    ASSERT_EQ(logged.size(), 4u);
    // The bodies below are regular expressions too, hence the escaped decimal point in 45.250000.
    const std::string prefix = "^\\[\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\]\\t";
    const char* bodies[] = {" Turn Timer Sending TurnComplete, turnTime: 45, elapsedPhaseTime: 45\\.250000\r\n",
                            " RequestTurnUnready: Player 1, eReason: 7, iData: -3\r\n",
                            " RequestTurnUnready: Player 0, eReason: 7, iData: 12\r\n",
                            " Turn Timer Sending TurnComplete, turnTime: 45, elapsedPhaseTime: 45\\.250000\r\n"};
    for (size_t i = 0; i < logged.size(); ++i)
        EXPECT_TRUE(std::regex_search(logged[i], std::regex(prefix + bodies[i] + "$"))) << logged[i];

    // One record, read back field by field.
    const std::vector<uint8_t> record = TimerRecords().back();
    // An outside script decodes the record by offset, which checks the byte layout without using
    // the C++ types or the helpers above.
    const std::string dump = m_Home + "/timer.bin";
    // The temporary stream is closed at the end of the statement, before the script opens the
    // file.
    std::ofstream(dump, std::ios::binary)
        .write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
    const std::string out = m_Home + "/timer.txt";
    ASSERT_EQ(GameCoreTest::RunPython(GameCoreTest::Quote(kTurnFixtures + "event_record_fields.py") + " " +
                                      GameCoreTest::Quote(dump) + " 0:4I 16:d 24:I > " + GameCoreTest::Quote(out)),
              0);
    std::string fields;
    std::getline(std::ifstream(out), fields);
    // The tail matches the requested fields: the four header words, the double at 16 and the
    // 32-bit turn time at 24.
    EXPECT_EQ(fields, "128 128,62,0,0 45.25 45");
}

// Covers who may send the turn-ready message and when a repeat is held back: first as a client,
// then as the host, last after Shutdown.
TEST_F(TurnTimerTest, TurnReadyGoesOutFromTheHostOnly)
{
    // A client clears the pending start and sends nothing.
    NetTestSession::SentMessages sent;
    FNetSession* session = NetTestSession::HostHotSeat(sent);
    ASSERT_NE(session, nullptr);
    // With 0 and 3 the session counts as a client's; giving 0 and 0 further down turns it into the
    // host's.
    NetTestSession::SetPlayerIDs(*session, 0, 3);
    ClearTrace(); // what hosting told the library
    // The count runs for the whole process: the messages of this case are what it adds.
    const int32_t readyBefore = m_pController->GetTurnReadyCount();
    ASSERT_TRUE(m_pController->IsTurnStartPending());
    m_pController->SendTurnReady(true);
    // The pending start is cleared on a client as well, so that step must not depend on a message
    // being sent.
    EXPECT_FALSE(m_pController->IsTurnStartPending());
    m_pController->SendTurnReady(false);
    EXPECT_TRUE(Messages().empty());

    // The host addresses the turn player and waits for the acknowledgement.
    NetTestSession::SetPlayerIDs(*session, 0, 0);
    // Differs from the local player 0, so the 1 in the trace shows that the message goes to the
    // turn player.
    m_pStats->turnPlayer = 1;
    m_pController->SendTurnReady(false);
    EXPECT_TRUE(m_pController->GetTurnFlags().readyMessageOutstanding);
    // Dropped, because the first message is still unacknowledged. The trace line ends in the
    // player and the argument: "1 0" is player 1 with false.
    m_pController->SendTurnReady(false);
    EXPECT_EQ(Messages(), std::vector<std::string>{"ctx 54 b186b9fb 1 0"});
    m_pController->SetTurnStartPending(true);
    // Passing true goes out even while a message is outstanding, and also clears the pending
    // start. It appears as "1 1".
    m_pController->SendTurnReady(true);
    EXPECT_FALSE(m_pController->IsTurnStartPending());
    // Acknowledging this message id clears the outstanding flag, so the same call that was dropped
    // above is sent again.
    GameCoreHostServices::Get()->Acknowledge(GameCoreTurnTimer::kTurnReadyMessage);
    EXPECT_FALSE(m_pController->GetTurnFlags().readyMessageOutstanding);
    m_pController->SendTurnReady(false);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"ctx 54 b186b9fb 1 0", "ctx 54 b186b9fb 1 1", "ctx 54 b186b9fb 1 0"}));
    // The count follows messages sent, not calls made: six calls so far, two of them as a client
    // and one held back, leave three.
    EXPECT_EQ(m_pController->GetTurnReadyCount() - readyBefore, 3);

    // Not initialised: nothing.
    m_pController->Shutdown();
    m_pController->SendTurnReady(true);
    EXPECT_EQ(Messages().size(), 3u);
}

TEST_F(TurnTimerTest, PlayerRequestsAndTurnCompleteSkipNoPlayer)
{
    // Player -1 means nobody, and each of the three senders drops it before the library is
    // reached.
    m_pController->SendTurnComplete(-1);
    m_pController->SendPlayerRequestA(-1);
    m_pController->SendPlayerRequestB(-1);
    EXPECT_TRUE(Messages().empty());
    m_pController->SendPlayerRequestA(0);
    m_pController->SendPlayerRequestB(1);
    m_pController->SendTurnComplete(1);
    m_pController->SendTurnComplete(1);
    // The sent flag guards the local player's turn alone. Player 1's two calls both went out
    // above, while the second of player 0's two is dropped, which gives five messages.
    m_pController->SendTurnComplete(0);
    m_pController->SendTurnComplete(0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"ctx 55 f14e497e 0", "ctx 55 bdab643d 1", "ctx 55 2cc9a6b5 1",
                                                    "ctx 55 2cc9a6b5 1", "ctx 55 2cc9a6b5 0"}));
    // A new turn lets the local player end it again.
    Events::Raise<GameCoreEvent::TurnBegin>();
    m_pController->SendTurnComplete(0);
    EXPECT_EQ(Messages().size(), 6u);
}

// Two particular reasons set the skip flag in the UI manager, others leave it alone, and the
// request answers true either way.
TEST_F(TurnTimerTest, UnreadyReasonsHoldThePresentation)
{
    struct Case
    {
        uint32_t reason;
        bool holds;
    } cases[] = {{GameCoreTurnTimer::kPresentationReasonA, true},
                 {GameCoreTurnTimer::kPresentationReasonB, true},
                 {0x12345678u, false},
                 {0, false}};
    using App::GameCoreUIManager;
    GameCoreHostServices* host = GameCoreHostServices::Get();
    GameCoreUIManager* ui = GameCoreUIManager::GetInstance();
    for (const Case& c : cases)
    {
        // Clears what the case before left, or the flag set by a holding reason would still show
        // in the cases that expect 0.
        ui->ClearFlags(0xFF);
        EXPECT_TRUE(host->RequestTurnUnready(1, c.reason, 0)) << c.reason;
        // Bit 6 of the game-core UI manager's flags byte, which the skip-next-end-turn query reads.
        EXPECT_EQ(ui->GetFlags(), c.holds ? GameCoreUIManager::kSkipNextAutoEndTurn : 0) << c.reason;
    }
    // Before any manager exists the request only answers.
    GameCoreUIManager::SetInstance(nullptr);
    EXPECT_TRUE(host->RequestTurnUnready(1, GameCoreTurnTimer::kPresentationReasonA, 0));
}

// The check goes to the real game-sync manager; a game without a session has nobody to
// compare with, so each check ends at the next publish with one GameSyncComplete.
struct SyncCompleteCount
{
    // Counts deliveries and ignores the payload.
    int n = 0;
    void On(const void*) { ++n; }
};

// Walks one turn change: TurnEnd starts the wait, StartTurnSync requests the check, and the next
// publish completes it and makes the turn start pending.
TEST_F(TurnTimerTest, OneGameSyncCheckPerTurnEnd)
{
    FGameSyncManager* sync = FGameSyncManager::CreateInstance();
    ASSERT_FALSE(sync->HasSession());
    SyncCompleteCount completes;
    // The subscription keeps the address of a local variable, so it has to be removed before this
    // function returns.
    Events::Subscribe<LocalMachineEvent::GameSyncComplete, &SyncCompleteCount::On>(&completes);
    Events::Raise<GameCoreEvent::TurnEnd>();
    ASSERT_TRUE(m_pController->IsAwaitingTurnSync());
    m_pController->StartTurnSync();
    // A repeated call during the same wait adds no second check: one publish later the count is 1,
    // not 2.
    m_pController->StartTurnSync();
    EXPECT_FALSE(sync->IsSyncInProgress());
    EXPECT_TRUE(m_pController->IsAwaitingTurnSync()) << "the check ends at the publish";
    // The completion waits in the event queue, which is why the wait was still on after the check
    // itself had finished.
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(completes.n, 1);
    EXPECT_FALSE(m_pController->IsAwaitingTurnSync());
    EXPECT_TRUE(m_pController->IsTurnStartPending());
    // A new TurnEnd opens a new wait, so a further check is accepted and the count reaches 2.
    Events::Raise<GameCoreEvent::TurnEnd>();
    m_pController->StartTurnSync();
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(completes.n, 2);
    // The listener is found by object and method together, so the delegate must be bound exactly
    // as in the subscription.
    Events::Unsubscribe<LocalMachineEvent::GameSyncComplete>(
        Events::ListenerDelegate::Bind<&SyncCompleteCount::On>(&completes));
}

TEST_F(TurnTimerTest, NetworkPositionsReachTheNetwork)
{
    GameCoreHostServices* host = GameCoreHostServices::Get();
    // The zero in the middle shows that the length decides how much is delivered, not a
    // terminator.
    const uint8_t bytes[] = {0x01, 0xAB, 0x00, 0x7F};
    const GameCore::NetPayload payload{bytes, sizeof bytes};
    ReceivedMessages received;
    // Must be installed before the session is hosted below, so that the messages coming back to
    // this machine have a receiver.
    NetAppGameLink::Install(&received);
    // Without a session nothing goes anywhere.
    EXPECT_EQ(host->BroadcastPayload(&payload, 5), 0);
    EXPECT_EQ(host->GetLocalNetworkPlayerId(), -1);
    EXPECT_EQ(host->SendPayloadToLocal(&payload, 5), 0);
    EXPECT_TRUE(received.m_messages.empty());

    // In a hosted hot-seat game the broadcasts go to the session and, every player being on
    // this machine, back to its game; so does the local player's copy. An empty payload is
    // not delivered.
    NetTestSession::SentMessages sent;
    FNetSession* session = NetTestSession::HostHotSeat(sent);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(host->GetLocalNetworkPlayerId(), 0);
    // The result is 0 with and without a session, so it says nothing about delivery; the received
    // lines do.
    EXPECT_EQ(host->BroadcastPayload(&payload, 5), 0);
    EXPECT_EQ(host->SendPayloadToLocal(&payload, 5), 0);
    EXPECT_EQ(host->BroadcastPayload(nullptr, 0), 0);
    EXPECT_EQ(sent.Take(), (std::vector<std::string>{"3", "3"}));
    // Three calls, two lines: the broadcast and the local copy arrive from sender 0, and the empty
    // payload adds none.
    EXPECT_EQ(received.m_messages, (std::vector<std::string>{"0 01ab007f", "0 01ab007f"}));
    EXPECT_NE(host->GetGameSyncManager(), nullptr);
    EXPECT_NE(host->GetAutoArchiveFactory(), nullptr);
}
} // namespace

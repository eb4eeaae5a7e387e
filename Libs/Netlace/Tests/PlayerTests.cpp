/*
 * Tests the manager that files sessions and lobbies under ids and composes the player name, then
 * the player table of one session, and last the copying of a session setup. The player tests drive
 * the table through SessionFixture and judge it by three traces: the records found under an id,
 * the events noted by the callbacks, and the number of broadcasts of a given message id. Event
 * lists and broadcast counts add up during a test, so an exact comparison needs a clear or the
 * earlier count taken into account.
 */
#include "Netlace/FNetLobbyIFace.h"
#include "Netlace/FSessionSetup.h"
#include "Netlace/NetPlayerMessages.h"
#include "Netlace/NetTurnMessages.h"
#include "Netlace/Tests/SessionTestSupport.h"
#include "Store/Friends.h"
#include "Store/Steam.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace PlayerTests
{
using NetTest::SessionFixture;

TEST(NetlaceManager, SessionAndLobbyIdsCountUpAndAreNeverReused)
{
    NetlaceMgr manager;
    const int32_t first = manager.CreateSession(new NetTest::RecordingCallbacks());
    const int32_t second = manager.CreateSession(new NetTest::RecordingCallbacks());
    EXPECT_EQ(second, first + 1);
    manager.DestroySession(first);
    EXPECT_EQ(manager.FindSession(first), nullptr);
    const int32_t third = manager.CreateSession(new NetTest::RecordingCallbacks());
    // The first session is gone by now, yet its id is not handed out again: the counter moves on
    // to first + 2.
    EXPECT_EQ(third, first + 2);
    ASSERT_NE(manager.FindNetSession(third), nullptr);
    EXPECT_EQ(manager.FindNetSession(third)->GetCallbacks()->m_pSession, manager.FindNetSession(third));
    manager.DestroySession(12345); // not filed: ignored

    const int32_t lobby = manager.CreateLobby(new FNetLobbyCallbacks(), 5);
    ASSERT_NE(manager.FindLobby(lobby), nullptr);
    EXPECT_EQ(manager.FindLobby(lobby)->m_iLobbyType, 5);
    EXPECT_EQ(manager.FindLobby(lobby)->m_iSessionID, -1);
    EXPECT_EQ(FNetLobbyFactory::BranchFor(5), ENetLobbyBranch::Store);
    EXPECT_EQ(FNetLobbyFactory::BranchFor(1), ENetLobbyBranch::LAN);
    EXPECT_EQ(FNetLobbyFactory::BranchFor(3), ENetLobbyBranch::GameServer);
    // Null callbacks are accepted, and the lobby still takes the next id.
    EXPECT_EQ(manager.CreateLobby(nullptr, 2), lobby + 1);
    manager.DestroyLobby(lobby);
    EXPECT_EQ(manager.FindLobby(lobby), nullptr);
}

TEST(NetlaceManager, PlayerNameFromTheSystemWithoutASessionName)
{
    NetlaceMgr manager;
    // The old content shows that the name is overwritten: the first call must leave it empty, not
    // untouched.
    std::string name = "x";
    manager.GetPlayerName(name, true, true);
    EXPECT_EQ(name, "");
    manager.GetPlayerName(name, false, true);
    const size_t at = name.find('@');
    ASSERT_NE(at, std::string::npos) << name;
    // Both sides of the "@" must hold text: it may be neither the first character nor the last.
    EXPECT_GT(at, 0u);
    EXPECT_LT(at + 1, name.size());
    EXPECT_LE(name.size(), 272u);
}

// With the store running and LAN off the name is the persona, "@" and the local store id;
// LAN or no store falls back to the session's name.
TEST(NetlaceManager, PlayerNameFromTheStoreUnlessLan)
{
    Store::Test::Reset();
    // The store interface has to be up before SteamUser is asked for the local id, which the
    // expected names below are built from.
    ASSERT_TRUE(SteamAPI_Init());
    const CSteamID local = SteamUser()->GetSteamID();
    const std::string id = std::to_string(local.ConvertToUint64());
    NetlaceMgr manager;
    std::string name;
    manager.GetPlayerName(name, false, false);
    EXPECT_EQ(name, "@" + id) << "no persona set";
    Store::Test::SetPersona(local, "Admiral", k_EPersonaStateOnline);
    manager.GetPlayerName(name, false, false);
    EXPECT_EQ(name, "Admiral@" + id);
    manager.GetPlayerName(name, false, true);
    EXPECT_EQ(name.find("Admiral"), std::string::npos) << "LAN never asks the store: " << name;
    manager.GetPlayerName(name, true, false);
    EXPECT_EQ(name, "");
    SteamAPI_Shutdown();
    Store::Test::Reset();
    manager.GetPlayerName(name, false, false);
    EXPECT_EQ(name.find("Admiral"), std::string::npos) << "no store, no persona: " << name;
}

// Gives a fixed session name, so that a test can tell which session the manager asked.
class NamedCallbacks final : public FNetSessionCallbacks
{
public:
    int32_t ChoosePlayerSlot(const std::string&, bool) override { return 0; }
    int32_t GetSteamAppID() override { return 0; }
    void GetLocalPlayerName(std::string& name) override { name = "Captain"; }
};

TEST(NetlaceManager, PlayerNameFromTheFirstSessionsCallbacks)
{
    NetlaceMgr manager;
    // This session must be created first, since the name is taken from the first one. LAN is on in
    // the call below, which keeps the store's persona out of the result.
    manager.CreateSession(new NamedCallbacks());
    manager.CreateSession(new NetTest::RecordingCallbacks());
    std::string name;
    manager.GetPlayerName(name, false, true);
    EXPECT_EQ(name, "Captain");
}

TEST(PlayerManager, HostGivesThisMachineItsId)
{
    // The fixture is built without its local player here, so the id 4 comes from SetLocalPlayerID
    // alone, which also files a record for it with connection 0.
    SessionFixture f(false);
    EXPECT_EQ(f.Players().SetLocalPlayerID(4), 4);
    EXPECT_EQ(f.m_pSession->GetLocalPlayerID(), 4);
    EXPECT_EQ(f.m_pSession->GetHostPlayerID(), -1) << "a given id does not make this machine host";
    EXPECT_FALSE(f.m_pSession->IsHost());
    ASSERT_NE(f.m_pSession->FindPlayer(4), nullptr);
    EXPECT_EQ(f.m_pSession->FindPlayer(4)->m_iConnectionID, 0);
}

TEST(PlayerManager, LocalPlayerAddedWithoutSlotIsLocalAndHostAndCompletesTheList)
{
    SessionFixture f;
    auto& players = f.Players();
    EXPECT_EQ(players.m_iLocalPlayerID, 0);
    EXPECT_EQ(players.m_iHostPlayerID, 0);
    EXPECT_TRUE(players.IsLocalPlayerHost());
    EXPECT_TRUE(f.m_pSession->IsHost());
    EXPECT_EQ(f.m_observer.CountBroadcasts(1208), 1u);
    EXPECT_TRUE(players.FindPlayer(0)->m_bVersionRegistered) << "its own announcement came back";
    EXPECT_EQ(players.m_iExpectedPlayers, 0);
    // A later player must not complete the list a second time, so the broadcast count and the
    // "registered" event both stay at one.
    f.AddRemote(3);
    EXPECT_EQ(f.m_observer.CountBroadcasts(1208), 1u) << "the list completes once";
    EXPECT_EQ(std::count(f.m_pCallbacks->m_events.begin(), f.m_pCallbacks->m_events.end(), "registered"), 1);
    EXPECT_EQ(players.GetKickedFlag(3), 0);
    // The fixture gives remote player 3 the connection 103, and the lookup by connection must lead
    // to the same record as the lookup by id.
    EXPECT_EQ(players.FindPlayerByConnection(103), players.FindPlayer(3));
}

TEST(PlayerManager, AddRefusals)
{
    SessionFixture f;
    f.m_pCallbacks->m_refusedSlots = {5};
    // Each attempt uses a new connection, so the slot is the one reason to refuse. The count of 1
    // at the end is the local player: a refusal leaves no record behind.
    EXPECT_EQ(f.Players().AddPlayer(105, nullptr, 5), -1) << "slot refused";
    EXPECT_EQ(f.Players().AddPlayer(106, nullptr, 0), -1) << "slot already held";
    EXPECT_EQ(f.Players().AddPlayer(107, nullptr, 64), -1) << "beyond the table";
    EXPECT_EQ(f.Players().GetPlayerCount(), 1u);
}

TEST(PlayerManager, RemovingTheHostAsksForMigration)
{
    SessionFixture f;
    f.AddRemote(1);
    f.Players().RemovePlayer(1);
    EXPECT_EQ(f.m_observer.CountBroadcasts(1007), 0u) << "a client leaving is no migration";
    // The host id is written directly, without SetHost, so that the removal of player 2 counts as
    // the loss of the host.
    f.Players().m_iHostPlayerID = 2;
    f.AddRemote(2);
    f.Players().RemovePlayer(2);
    EXPECT_EQ(f.m_observer.CountBroadcasts(1007), 1u);
    EXPECT_EQ(f.Players().FindPlayerByConnection(102), nullptr);
    // From here on the session is closing. The same removal of a host then leaves the count at the
    // 1 reached above.
    f.m_pSession->AbandonGame(kNetKickHost);
    f.AddRemote(2);
    f.Players().m_iHostPlayerID = 2;
    f.Players().RemovePlayer(2);
    EXPECT_EQ(f.m_observer.CountBroadcasts(1007), 1u) << "a closing session asks no migration";
}

// Returns the ids in rising order, so that callers need not rely on the order of the table. It
// also checks that each record carries the id it is filed under, which a swap or move could break.
std::vector<int32_t> Ids(const FNetPlayerManager& players)
{
    std::vector<int32_t> ids;
    for (const auto& [id, record] : players.GetPlayers())
    {
        EXPECT_EQ(record->m_iPlayerID, id);
        ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(PlayerManager, ChangeSwapAndCompact)
{
    SessionFixture f;
    auto& players = f.Players();
    f.AddRemote(2);
    f.AddRemote(5);
    // The pointers are kept to prove that records are refiled and not rebuilt. Compacting 0, 2, 5
    // closes the gaps in order: 2 becomes 1 and 5 becomes 2.
    FNetPlayer* formerTwo = players.FindPlayer(2);
    FNetPlayer* formerFive = players.FindPlayer(5);
    players.CompactPlayerIDs();
    EXPECT_EQ(Ids(players), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(players.FindPlayer(1), formerTwo);
    EXPECT_EQ(players.FindPlayer(2), formerFive);

    // Drops the events of the setup and the compacting, so that the exact comparison sees the swap
    // alone.
    f.m_pCallbacks->m_events.clear();
    players.ChangePlayerID(0, 1); // onto a held id: a swap
    EXPECT_EQ(f.m_pCallbacks->m_events, (std::vector<std::string>{"swapped 0 1"}));
    // The local and host ids must follow their record from 0 to 1, or this machine would take the
    // player now at 0 for itself.
    EXPECT_EQ(players.m_iLocalPlayerID, 1);
    EXPECT_EQ(players.m_iHostPlayerID, 1);
    EXPECT_EQ(players.FindPlayer(0), formerTwo);

    f.m_pCallbacks->m_events.clear();
    players.ChangePlayerID(1, 7); // onto a free id: a move
    EXPECT_EQ(f.m_pCallbacks->m_events, (std::vector<std::string>{"changed 1 7"}));
    EXPECT_EQ(players.m_iLocalPlayerID, 7);
    EXPECT_EQ(Ids(players), (std::vector<int32_t>{0, 2, 7}));
}

TEST(PlayerManager, DesiredSlotWaitsWhileItsHolderWantsSomethingElse)
{
    SessionFixture f;
    auto& players = f.Players();
    f.AddRemote(1);
    f.AddRemote(2);
    // Player 1 waits for 2, and 2 waits for 0, whose holder does not want to move. Neither wish
    // can be met, and after three updates they must still be pending, not dropped.
    players.FindPlayer(1)->m_iDesiredSlot = 2;
    players.FindPlayer(2)->m_iDesiredSlot = 0; // held by the host, who wants nothing
    for (int frame = 0; frame < 3; ++frame)
        players.UpdatePlayers();
    EXPECT_EQ(f.m_observer.CountBroadcasts(1262), 0u);
    EXPECT_EQ(players.FindPlayer(1)->m_iDesiredSlot, 2);
    // The holder now wants the requester's id: one change swaps them on every machine,
    // this one included.
    FNetPlayer* formerOne = players.FindPlayer(1);
    // Now 1 wants 2 and 2 wants 1. A single broadcast settles both, and both wishes return to -1,
    // so the next update does not swap them back.
    players.FindPlayer(2)->m_iDesiredSlot = 1;
    players.UpdatePlayers();
    EXPECT_EQ(f.m_observer.CountBroadcasts(1262), 1u);
    EXPECT_EQ(players.FindPlayer(2), formerOne);
    EXPECT_EQ(players.FindPlayer(1)->m_iDesiredSlot, -1);
    EXPECT_EQ(players.FindPlayer(2)->m_iDesiredSlot, -1);
    // A wish for a free slot moves the player.
    players.FindPlayer(2)->m_iDesiredSlot = 6;
    players.UpdatePlayers();
    EXPECT_EQ(players.FindPlayer(6), formerOne);
    EXPECT_EQ(players.FindPlayer(2), nullptr);
}

TEST(PlayerManager, SetHostAndPredicates)
{
    SessionFixture f;
    auto& players = f.Players();
    f.AddRemote(1);
    EXPECT_TRUE(players.SetHost(1));
    EXPECT_FALSE(players.IsLocalPlayerHost());
    EXPECT_NE(std::find(f.m_pCallbacks->m_events.begin(), f.m_pCallbacks->m_events.end(), "host 1 0"),
              f.m_pCallbacks->m_events.end());
    // No player holds id 9. The call fails and also abandons the session with kNetKickNoHost.
    EXPECT_FALSE(players.SetHost(9));
    EXPECT_EQ(f.m_pSession->GetAbandonReason(), kNetKickNoHost);

    EXPECT_FALSE(players.AllPlayersVersionRegistered());
    EXPECT_FALSE(players.NoSnapshotPending());
    EXPECT_FALSE(players.OnlyLocalPlayerPending());
    for (const auto& [id, record] : players.GetPlayers())
    {
        record->m_bVersionRegistered = true;
        record->SetSnapshotPending(false);
        // Player 1 alone takes part in turns and has ended turn 4. Player 0 stands at 0 but does
        // not take part, so it must not hold up turn 4; turn 5 fails because of player 1.
        record->m_bTurnParticipant = id == 1;
        record->m_iLastEndedCommTurn = id == 1 ? 4 : 0;
        record->m_iState = id == 0 ? 2 : 1;
    }
    EXPECT_TRUE(players.AllPlayersVersionRegistered());
    EXPECT_TRUE(players.NoSnapshotPending());
    // Clearing the pending flag through SetSnapshotPending also marks the snapshot as done.
    EXPECT_TRUE(players.FindPlayer(1)->m_bSnapshotDone);
    EXPECT_TRUE(players.OnlyLocalPlayerPending());
    EXPECT_TRUE(players.AllPlayersEndedTurn(4));
    EXPECT_FALSE(players.AllPlayersEndedTurn(5));
}

TEST(SessionSetup, PropertiesReplaceAndCopyDeep)
{
    FSessionSetup setup;
    EXPECT_EQ(setup.m_strGameName, "Unknown Game");
    EXPECT_EQ(setup.m_uiFlag4, 1);
    setup.SetProperty(3, 1, "one");
    // Setting key 3 again replaces its value and text, so with key 4, whose null text is accepted,
    // there are two properties and not three.
    setup.SetProperty(3, 2, "two");
    setup.SetProperty(4, 9, nullptr);
    ASSERT_EQ(setup.m_properties.size(), 2u);
    FSessionSetup copy = setup;
    // The change is made to the source after copying. The copy must keep 2 and "two", which it
    // would not if both shared one property object.
    setup.SetProperty(3, 5, "changed");
    ASSERT_NE(copy.FindProperty(3), nullptr);
    EXPECT_EQ(copy.FindProperty(3)->m_iValue, 2);
    EXPECT_EQ(copy.FindProperty(3)->m_strText, "two");
}
} // namespace PlayerTests

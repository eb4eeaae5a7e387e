// LAN discovery on loop-back's broadcast address, on a free port of the test's own.
#include "Netlace/FLANLobby.h"
#include "Netlace/FSessionSetup.h"
#include "Netlace/NetAddress.h"
#include "Netlace/Tests/SessionTestSupport.h"
#include "Netlace/Transport/TransportSettings.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace LanLobbyTests
{
class RecordingLobbyCallbacks final : public FNetLobbyCallbacks
{
public:
    explicit RecordingLobbyCallbacks(int32_t appID) : m_iAppID(appID) {}
    void GameListUpdate(int32_t, int32_t action, int32_t value, const FNetGameListEntry*) override
    {
        m_events.push_back(std::to_string(action) + ":" + std::to_string(value));
    }
    int32_t GetSteamAppID() override { return m_iAppID; }
    int32_t m_iAppID;
    std::vector<std::string> m_events;
};

uint16_t FreeUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

class LanDiscovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_port = FreeUdpPort();
        setenv("AUREVANT_NET_BIND", "127.0.0.1", 1);
        setenv("AUREVANT_NET_BROADCAST", "127.255.255.255", 1);
        setenv("AUREVANT_NET_DISCOVERY_PORT", std::to_string(m_port).c_str(), 1);
        Netlace::ReloadTransportSettings();
        m_hostSession = m_manager.CreateSession(new NetTest::RecordingCallbacks());
        ASSERT_EQ(m_manager.FindNetSession(m_hostSession)->Host(0), 1);
        m_hostLobby = m_manager.CreateLobby(new RecordingLobbyCallbacks(4242), 1);
        HostLobby()->SetGameName("Loop Game");
        HostLobby()->SetMaxMembers(6);
        ASSERT_TRUE(HostLobby()->HostGame(m_hostSession));
    }
    void TearDown() override
    {
        for (const char* name : {"AUREVANT_NET_BIND", "AUREVANT_NET_BROADCAST", "AUREVANT_NET_DISCOVERY_PORT"})
            unsetenv(name);
        Netlace::ReloadTransportSettings();
    }
    FLANLobby* HostLobby() { return static_cast<FLANLobby*>(m_manager.FindLobby(m_hostLobby)); }
    FLANLobby* NewLobby(int32_t appID)
    {
        return static_cast<FLANLobby*>(m_manager.FindLobby(m_manager.CreateLobby(new RecordingLobbyCallbacks(appID), 1)));
    }
    void Pump(const std::vector<FLANLobby*>& lobbies, const std::function<bool()>& done, double seconds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline && !done())
        {
            for (FLANLobby* lobby : lobbies)
                lobby->Update();
            for (const int32_t id : {m_hostSession})
                m_manager.FindNetSession(id)->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    NetlaceMgr m_manager;
    uint16_t m_port = 0;
    int32_t m_hostSession = -1;
    int32_t m_hostLobby = -1;
};

TEST_F(LanDiscovery, RefreshFindsTheHostAndAnOutsideListenerHearsTheQuery)
{
    // An independent listener shares the discovery port, as a second game would.
    const std::string command = "python3 -c \"import socket,sys\ns=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                                "s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                                "s.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEPORT,1)\ns.bind(('',int(sys.argv[1])))\n"
                                "s.settimeout(4)\nprint('ready',flush=True)\nprint(s.recv(64).hex(),flush=True)\" " +
                                std::to_string(m_port);
    FILE* listener = popen(command.c_str(), "r");
    ASSERT_NE(listener, nullptr);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, listener), nullptr);
    EXPECT_STREQ(line, "ready\n");

    FLANLobby* seeker = NewLobby(4242);
    ASSERT_EQ(seeker->RefreshGameList(FSessionSetup(), 0), kNetResultUnderWay);
    auto* events = &static_cast<RecordingLobbyCallbacks*>(seeker->m_pCallbacks.get())->m_events;
    Pump({HostLobby(), seeker}, [&] { return !events->empty() && events->back().rfind("2:", 0) == 0; }, 3.0);
    ASSERT_EQ(seeker->GetGameListCount(), 1);
    const FLANGame* game = seeker->GetGame(0);
    EXPECT_EQ(game->m_strName, "Loop Game");
    EXPECT_EQ(game->m_uiPlayers, 1);
    EXPECT_EQ(game->m_uiMaxPlayers, 6);
    EXPECT_EQ(game->m_strAddress, m_manager.FindNetSession(m_hostSession)->GetPrivateAddress());
    EXPECT_EQ(*events, (std::vector<std::string>{"1:0", "3:0", "2:1"}));

    std::string heard(128, '\0');
    ASSERT_NE(std::fgets(heard.data(), static_cast<int>(heard.size()), listener), nullptr);
    pclose(listener);
    EXPECT_EQ(std::string(heard.c_str()), "4e4c513192100000\n") << "\"NLQ1\" and app id 4242";

    // The found game is joined at the address that answered.
    const int32_t joinerSession = m_manager.CreateSession(new NetTest::RecordingCallbacks());
    seeker->m_iSessionID = joinerSession;
    EXPECT_EQ(seeker->JoinGame(0), kNetResultUnderWay);
    FNetSession* joiner = m_manager.FindNetSession(joinerSession);
    Pump({}, [&] {
        joiner->Update();
        return joiner->GetLocalPlayerID() >= 0;
    }, 3.0);
    EXPECT_EQ(joiner->GetLocalPlayerID(), 1);
}

TEST_F(LanDiscovery, ListedGamesCarryTheHostsMetadata)
{
    HostLobby()->SetMetaDataInt("MapSize", 4);
    HostLobby()->SetMetaDataInt("MapSize", 5); // the latest value
    HostLobby()->SetMetaDataString("MapName", "islands.lua");
    HostLobby()->SetMetaDataString("EnabledMods", "");
    HostLobby()->SetMetaDataString(std::string(65, 'k').c_str(), "too long a key");
    // Far more than a datagram holds: left out, the rest still goes.
    HostLobby()->SetMetaDataString("Huge", std::string(3000, 'x').c_str());

    FLANLobby* seeker = NewLobby(4242);
    ASSERT_EQ(seeker->RefreshGameList(FSessionSetup(), 0), kNetResultUnderWay);
    EXPECT_TRUE(seeker->IsRefreshingGameList());
    Pump({HostLobby(), seeker}, [&] { return !seeker->IsRefreshingGameList(); }, 3.0);
    ASSERT_EQ(seeker->GetGameListCount(), 1);
    const int32_t handle = seeker->GetGameListEntry(0);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(seeker->GetGameListEntry(1), -1);
    EXPECT_EQ(seeker->GetGameName(handle), "Loop Game");
    EXPECT_EQ(seeker->GetGamePlayerCount(handle), 1);
    EXPECT_EQ(seeker->GetGameMaxPlayers(handle), 6);
    EXPECT_EQ(seeker->GetGameLobbyType(handle), 1);
    EXPECT_EQ(seeker->GetGameAddress(handle), m_manager.FindNetSession(m_hostSession)->GetPrivateAddress());
    EXPECT_EQ(seeker->GetGameInt(handle, "MapSize"), 5);
    EXPECT_EQ(seeker->GetGameText(handle, "MapName"), "islands.lua");
    EXPECT_EQ(seeker->GetGameText(handle, "EnabledMods"), "");
    EXPECT_EQ(seeker->GetGameText(handle, "Huge"), "");
    EXPECT_EQ(seeker->GetGameText(handle, std::string(65, 'k').c_str()), "");
    EXPECT_EQ(seeker->GetGameInt(handle, "Missing"), 0);
    EXPECT_EQ(seeker->GetGameText(7, "MapName"), "");
    EXPECT_EQ(seeker->GetGameName(-1), "");

    // A refresh stopped early lists nothing that answers later.
    ASSERT_EQ(seeker->RefreshGameList(FSessionSetup(), 0), kNetResultUnderWay);
    seeker->StopRefreshingGameList();
    EXPECT_FALSE(seeker->IsRefreshingGameList());
    Pump({HostLobby(), seeker}, [] { return false; }, 0.2);
    EXPECT_EQ(seeker->GetGameListCount(), 0);
}

// A hand-made host on the discovery port answers each query with every answer of a table:
// only the well-formed ones are listed.
TEST_F(LanDiscovery, MalformedAnswersAreNotListed)
{
    const int fake = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fake, 0);
    const int on = 1;
    setsockopt(fake, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fake, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_port = htons(m_port);
    ASSERT_EQ(bind(fake, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    timeval wait{3, 0};
    setsockopt(fake, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    // "NLA1", app id 4242, the port (distinct per answer), name "g", 1 of 2 players, then a block.
    auto answer = [](uint16_t port, const std::string& block)
    {
        std::string bytes = "NLA1";
        bytes += std::string("\x92\x10\x00\x00", 4);
        bytes += static_cast<char>(port & 0xff);
        bytes += static_cast<char>(port >> 8);
        bytes += std::string("\x01g\x01\x02", 4);
        return bytes + block;
    };
    const struct
    {
        const char* what;
        std::string block;
        bool listed;
    } cases[] = {
        {"no block", "", true},
        {"one int", std::string("\x01i\x01k\x07\x00\x00\x00", 8), true},
        {"one text", std::string("\x01s\x01k\x02\x00hi", 8), true},
        {"count beyond the entries", std::string("\x02s\x01k\x02\x00hi", 8), false},
        {"text length past the end", std::string("\x01s\x01k\x09\x00hi", 8), false},
        {"key length past the end", std::string("\x01i\x09k", 4), false},
        {"empty key", std::string("\x01i\x00\x07\x00\x00\x00", 7), false},
        {"unknown kind", std::string("\x01x\x01k\x07\x00\x00\x00", 8), false},
        {"bytes after the entries", std::string("\x01i\x01k\x07\x00\x00\x00!", 9), false},
        {"int cut short", std::string("\x01i\x01k\x07\x00", 6), false},
    };

    FLANLobby* seeker = NewLobby(4242);
    ASSERT_EQ(seeker->RefreshGameList(FSessionSetup(), 0), kNetResultUnderWay);
    char query[64];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ASSERT_EQ(recvfrom(fake, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &length), 8);
    std::vector<std::string> expected = {"Loop Game"};
    uint16_t port = 40000;
    for (const auto& entry : cases)
    {
        const std::string bytes = answer(++port, entry.block);
        sendto(fake, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
        if (entry.listed)
            expected.push_back(std::string("g:") + entry.what);
    }
    Pump({HostLobby(), seeker}, [&] { return !seeker->IsRefreshingGameList(); }, 3.0);
    close(fake);
    std::vector<std::string> listed;
    int32_t ints = 0;
    std::string texts;
    for (int32_t i = 0; i < seeker->GetGameListCount(); ++i)
    {
        ints += seeker->GetGameInt(i, "k");
        texts += seeker->GetGameText(i, "k");
        const std::string name = seeker->GetGameName(i);
        if (name == "Loop Game")
            listed.insert(listed.begin(), name);
        else
        {
            const uint16_t port = NetAddress::PortPart(seeker->GetGameAddress(i));
            listed.push_back(name + ":" + cases[port - 40001].what);
        }
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(ints, 7);
    EXPECT_EQ(texts, "hi");
}

TEST_F(LanDiscovery, AnotherApplicationsQueryIsNotAnswered)
{
    FLANLobby* stranger = NewLobby(7);
    ASSERT_EQ(stranger->RefreshGameList(FSessionSetup(), 0), kNetResultUnderWay);
    auto* events = &static_cast<RecordingLobbyCallbacks*>(stranger->m_pCallbacks.get())->m_events;
    Pump({HostLobby(), stranger}, [&] { return !events->empty() && events->back().rfind("2:", 0) == 0; }, 3.0);
    EXPECT_EQ(stranger->GetGameListCount(), 0);
    EXPECT_EQ(*events, (std::vector<std::string>{"1:0", "2:0"}));
}
} // namespace LanLobbyTests

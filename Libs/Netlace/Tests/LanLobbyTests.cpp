// LAN discovery on loop-back, on a free port of the test's own: the host is bound to
// 127.0.0.1, where the seekers send their queries.
#include "Netlace/FLANLobby.h"
#include "Netlace/FSessionSetup.h"
#include "Netlace/NetAddress.h"
#include "Netlace/Tests/FreeUdpPort.h"
#include "Netlace/Tests/SessionTestSupport.h"
#include "Netlace/Transport/TransportSettings.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ifaddrs.h>
#include <net/if.h>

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
    void OnJoinRoomResult(int32_t, int32_t event, int32_t result) override
    {
        m_events.push_back("room " + std::to_string(event) + ":" + std::to_string(result));
    }
    int32_t m_iAppID;
    std::vector<std::string> m_events;
};

// A query as the lobby sends it: "NLQ1", the application id, zeros up to the size.
std::vector<uint8_t> LanQuery(size_t size, uint32_t appID = 4242)
{
    std::vector<uint8_t> query = {'N', 'L', 'Q', '1'};
    for (int i = 0; i < 4; ++i)
        query.push_back(static_cast<uint8_t>(appID >> (8 * i)));
    query.resize(size < query.size() ? query.size() : size, 0);
    return query;
}

// A querier of its own: one UDP socket that sends queries and waits for answers.
class RawQuerier
{
public:
    RawQuerier()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        timeval wait{0, 20000};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    ~RawQuerier() { close(m_fd); }
    bool Send(uint32_t host, uint16_t port, const std::vector<uint8_t>& bytes) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(host);
        to.sin_port = htons(port);
        return sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
               static_cast<ssize_t>(bytes.size());
    }
    // The size of an answer that came within a few milliseconds; -1 when none came.
    ssize_t Receive() const
    {
        uint8_t buffer[2048];
        return recv(m_fd, buffer, sizeof buffer, 0);
    }
    int m_fd = -1;
};

class LanDiscovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("AUREVANT_NET_BIND", "127.0.0.1", 1);
        setenv("AUREVANT_NET_BROADCAST", "127.0.0.1", 1);
        m_hostSession = m_manager.CreateSession(new NetTest::RecordingCallbacks());
        ASSERT_EQ(m_manager.FindNetSession(m_hostSession)->Host(0), 1);
        m_hostLobby = m_manager.CreateLobby(new RecordingLobbyCallbacks(4242), 1);
        HostLobby()->SetGameName("Loop Game");
        HostLobby()->SetMaxMembers(6);
        // The free port is only free when probed: a test running beside this one may take it
        // before the lobby binds it, so a few fresh ports are tried.
        bool hosting = false;
        for (int attempt = 0; attempt < 5 && !hosting; ++attempt)
        {
            m_port = FreeUdpPort();
            setenv("AUREVANT_NET_DISCOVERY_PORT", std::to_string(m_port).c_str(), 1);
            Netlace::ReloadTransportSettings();
            hosting = HostLobby()->HostGame(m_hostSession);
        }
        ASSERT_TRUE(hosting);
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
        return static_cast<FLANLobby*>(
            m_manager.FindLobby(m_manager.CreateLobby(new RecordingLobbyCallbacks(appID), 1)));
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

    // The host lobby's answer to the query, after a few updates; -1 when it gave none.
    ssize_t AnswerFrom(FLANLobby* lobby, const RawQuerier& querier, uint32_t to, const std::vector<uint8_t>& query)
    {
        if (!querier.Send(to, m_port, query))
            return -1;
        for (int i = 0; i < 10; ++i)
        {
            lobby->Update();
            const ssize_t got = querier.Receive();
            if (got >= 0)
                return got;
        }
        return -1;
    }

    NetlaceMgr m_manager;
    uint16_t m_port = 0;
    int32_t m_hostSession = -1;
    int32_t m_hostLobby = -1;
};

TEST_F(LanDiscovery, RefreshFindsTheHostAndAnOutsideListenerHearsTheQuery)
{
    // An independent listener where the query goes, on an address the host does not hear.
    const std::string command = "python3 -c \"import socket,sys\ns=socket.socket(socket.AF_INET,socket.SOCK_DGRAM)\n"
                                "s.bind(('127.0.0.3',int(sys.argv[1])))\n"
                                "s.settimeout(4)\nprint('ready',flush=True)\nprint(s.recv(2048).hex(),flush=True)\" " +
                                std::to_string(m_port);
    FILE* listener = popen(command.c_str(), "r");
    ASSERT_NE(listener, nullptr);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof line, listener), nullptr);
    EXPECT_STREQ(line, "ready\n");
    setenv("AUREVANT_NET_BROADCAST", "127.0.0.3", 1);
    Netlace::ReloadTransportSettings();
    FLANLobby* seeker = NewLobby(4242);
    ASSERT_EQ(seeker->RefreshGameList(FSessionSetup(), 0), kNetResultUnderWay);
    auto* events = &static_cast<RecordingLobbyCallbacks*>(seeker->m_pCallbacks.get())->m_events;
    Pump(
        {HostLobby(), seeker}, [&] { return !events->empty() && events->back().rfind("2:", 0) == 0; }, 3.0);
    EXPECT_EQ(seeker->GetGameListCount(), 0);
    std::string heard(2048, '\0');
    ASSERT_NE(std::fgets(heard.data(), static_cast<int>(heard.size()), listener), nullptr);
    pclose(listener);
    EXPECT_EQ(std::string(heard.c_str()),
              "4e4c513192100000" + std::string(2 * (FLANLobby::kQueryBytes - 8), '0') + "\n")
        << "\"NLQ1\", app id 4242 and zeros up to the query's size";

    setenv("AUREVANT_NET_BROADCAST", "127.0.0.1", 1);
    Netlace::ReloadTransportSettings();
    events->clear();
    ASSERT_EQ(seeker->RefreshGameList(FSessionSetup(), 0), kNetResultUnderWay);
    Pump(
        {HostLobby(), seeker}, [&] { return !events->empty() && events->back().rfind("2:", 0) == 0; }, 3.0);
    ASSERT_EQ(seeker->GetGameListCount(), 1);
    const FLANGame* game = seeker->GetGame(0);
    EXPECT_EQ(game->m_strName, "Loop Game");
    EXPECT_EQ(game->m_uiPlayers, 1);
    EXPECT_EQ(game->m_uiMaxPlayers, 6);
    EXPECT_EQ(game->m_strAddress, m_manager.FindNetSession(m_hostSession)->GetPrivateAddress());
    EXPECT_EQ(*events, (std::vector<std::string>{"1:0", "3:0", "2:1"}));

    // The found game is joined at the address that answered; the next update reports the
    // room entered, and the session, already joining, is not sent to join again.
    const int32_t joinerSession = m_manager.CreateSession(new NetTest::RecordingCallbacks());
    seeker->m_iSessionID = joinerSession;
    events->clear();
    EXPECT_EQ(seeker->JoinGame(0), kNetResultUnderWay);
    EXPECT_TRUE(events->empty()) << "reported by the update, after the join's own result";
    FNetSession* joiner = m_manager.FindNetSession(joinerSession);
    Pump(
        {},
        [&] {
            seeker->Update();
            joiner->Update();
            return joiner->GetLocalPlayerID() >= 0;
        },
        3.0);
    EXPECT_EQ(joiner->GetLocalPlayerID(), 1);
    EXPECT_EQ(*events, std::vector<std::string>{"room 2:1"});
    EXPECT_FALSE(joiner->HasJoinFailed());

    // A game the list does not hold is no join and no room.
    events->clear();
    EXPECT_EQ(seeker->JoinGame(5), kNetResultFailed);
    seeker->Update();
    EXPECT_TRUE(events->empty());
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
    Pump(
        {HostLobby(), seeker}, [&] { return !seeker->IsRefreshingGameList(); }, 3.0);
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
    Pump(
        {HostLobby(), seeker}, [] { return false; }, 0.2);
    EXPECT_EQ(seeker->GetGameListCount(), 0);
}

// A hand-made host on the discovery port of another address answers the query with every
// answer of a table: only the well-formed ones are listed.
TEST_F(LanDiscovery, MalformedAnswersAreNotListed)
{
    const int fake = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fake, 0);
    const int on = 1;
    setsockopt(fake, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fake, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(0x7F000003);
    bound.sin_port = htons(m_port);
    ASSERT_EQ(bind(fake, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    setenv("AUREVANT_NET_BROADCAST", "127.0.0.3", 1);
    Netlace::ReloadTransportSettings();
    timeval wait{3, 0};
    setsockopt(fake, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    // "NLA1", app id 4242, the port (distinct per answer), name "g", 1 of 2 players, then a block.
    auto answer = [](uint16_t port, const std::string& block) {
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
    char query[1024];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ASSERT_EQ(recvfrom(fake, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &length),
              static_cast<ssize_t>(FLANLobby::kQueryBytes));
    std::vector<std::string> expected;
    uint16_t port = 40000;
    for (const auto& entry : cases)
    {
        const std::string bytes = answer(++port, entry.block);
        sendto(fake, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
        if (entry.listed)
            expected.push_back(std::string("g:") + entry.what);
    }
    Pump(
        {HostLobby(), seeker}, [&] { return !seeker->IsRefreshingGameList(); }, 3.0);
    close(fake);
    std::vector<std::string> listed;
    int32_t ints = 0;
    std::string texts;
    for (int32_t i = 0; i < seeker->GetGameListCount(); ++i)
    {
        ints += seeker->GetGameInt(i, "k");
        texts += seeker->GetGameText(i, "k");
        const uint16_t port = NetAddress::PortPart(seeker->GetGameAddress(i));
        listed.push_back(seeker->GetGameName(i) + ":" + cases[port - 40001].what);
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
    Pump(
        {HostLobby(), stranger}, [&] { return !events->empty() && events->back().rfind("2:", 0) == 0; }, 3.0);
    EXPECT_EQ(stranger->GetGameListCount(), 0);
    EXPECT_EQ(*events, (std::vector<std::string>{"1:0", "2:0"}));
}
// The socket that hears queries stands on the configured address: a game bound to
// loop-back answers no query sent to another address of the machine.
TEST_F(LanDiscovery, QueriesAreHeardOnTheBoundAddressOnly)
{
    EXPECT_EQ(HostLobby()->GetQueryListenAddress(), "127.0.0.1:" + std::to_string(m_port));
    const std::vector<uint8_t> query = LanQuery(FLANLobby::kQueryBytes);
    RawQuerier querier;
    EXPECT_EQ(AnswerFrom(HostLobby(), querier, 0x7F000002, query), -1) << "127.0.0.2 is not the bound address";
    EXPECT_GT(AnswerFrom(HostLobby(), querier, 0x7F000001, query), 0);

    // Bound to any address, it hears every address.
    setenv("AUREVANT_NET_BIND", "0.0.0.0", 1);
    Netlace::ReloadTransportSettings();
    FLANLobby* any = NewLobby(4242);
    ASSERT_TRUE(any->HostGame(m_hostSession));
    EXPECT_EQ(any->GetQueryListenAddress(), "0.0.0.0:" + std::to_string(m_port));
}

// Bound to the address of a broadcast interface, the host still hears the queries broadcast
// on that interface (to its own broadcast address and to 255.255.255.255).
TEST_F(LanDiscovery, BoundToAnInterfaceItHearsThatInterfacesBroadcasts)
{
    uint32_t address = 0, broadcast = 0;
    ifaddrs* list = nullptr;
    ASSERT_EQ(getifaddrs(&list), 0);
    for (const ifaddrs* entry = list; entry && !address; entry = entry->ifa_next)
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET && (entry->ifa_flags & IFF_BROADCAST) &&
            (entry->ifa_flags & IFF_UP) && !(entry->ifa_flags & IFF_LOOPBACK) && entry->ifa_broadaddr)
        {
            address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
            broadcast = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_broadaddr)->sin_addr.s_addr);
        }
    freeifaddrs(list);
    if (!address)
        GTEST_SKIP() << "no broadcast interface on this machine";
    setenv("AUREVANT_NET_BIND", NetAddress::HostPart(NetAddress::Format(address, 0)).c_str(), 1);
    Netlace::ReloadTransportSettings();
    HostLobby()->Shutdown(); // the loop-back host stays out of it
    const std::vector<uint8_t> query = LanQuery(FLANLobby::kQueryBytes);
    for (const uint32_t target : {broadcast, 0xFFFFFFFFu, address})
    {
        SCOPED_TRACE(NetAddress::Format(target, m_port));
        // A lobby of its own per query: each answers one query a second per address.
        FLANLobby* bound = NewLobby(4242);
        ASSERT_TRUE(bound->HostGame(m_hostSession));
        EXPECT_EQ(bound->GetQueryListenAddress(), NetAddress::Format(address, m_port));
        RawQuerier querier;
        if (!querier.Send(target, m_port, {}))
            GTEST_SKIP() << "this machine sends no broadcasts";
        EXPECT_GT(AnswerFrom(bound, querier, target, query), 0);
        bound->Shutdown();
    }
}

// However many ports one machine queries from, it gets one answer a second; many machines
// together get a bounded number a second.
TEST_F(LanDiscovery, AnswersAreLimitedPerAddressAndInTotal)
{
    const std::vector<uint8_t> query = LanQuery(FLANLobby::kQueryBytes);
    auto answered = [&](uint32_t firstHost, uint32_t hosts, uint16_t firstPort, int ports, double now) {
        int answers = 0;
        for (uint32_t h = 0; h < hosts; ++h)
            for (int p = 0; p < ports; ++p)
                answers += !HostLobby()
                                ->AnswerQuery(query.data(), query.size(), firstHost + h,
                                              static_cast<uint16_t>(firstPort + p), now)
                                .empty();
        return answers;
    };
    const uint32_t one = 0x0A000001;
    EXPECT_EQ(answered(one, 1, 1000, 600, 100.0), 1) << "600 ports of one address";
    EXPECT_EQ(answered(one, 1, 3000, 600, 100.9), 0) << "within the same second";
    EXPECT_EQ(answered(one, 1, 5000, 600, 101.0), 1) << "the next second";
    const int many = answered(0x0B000000, 1000, 7000, 1, 200.0);
    EXPECT_GT(many, 1);
    EXPECT_LE(many, static_cast<int>(FLANLobby::kMaxAnswersPerSecond)) << "1000 addresses in one second";
}

TEST_F(LanDiscovery, TheQuerierTableStaysBoundedAfterManyQueriers)
{
    const std::vector<uint8_t> query = LanQuery(FLANLobby::kQueryBytes);
    for (uint32_t i = 0; i < 100000; ++i)
        HostLobby()->AnswerQuery(query.data(), query.size(), 0x0C000000 + i, 5000, 300.0 + i * 0.001);
    EXPECT_LE(HostLobby()->GetRememberedQueriers(), FLANLobby::kMaxAnswersPerSecond);
    EXPECT_FALSE(HostLobby()->AnswerQuery(query.data(), query.size(), 0x0D000001, 1, 500.0).empty())
        << "a new querier is still answered";
}

// An answer is never more than three times the size of its query: the lobby pads its own
// queries so that a full answer fits; a short query gets what fits or nothing.
TEST_F(LanDiscovery, AnAnswerIsAtMostThreeTimesItsQuery)
{
    HostLobby()->SetMetaDataString("Big", std::string(1200, 'x').c_str());
    const struct
    {
        size_t query;
        bool answered;
        bool withMetaData;
    } cases[] = {{8, true, false},
                 {7, false, false},
                 {100, true, false},
                 {FLANLobby::kQueryBytes, true, true},
                 {2048, true, true}};
    uint32_t host = 0x0E000001;
    for (const auto& c : cases)
    {
        const std::vector<uint8_t> query = LanQuery(c.query);
        const std::vector<uint8_t> answer = HostLobby()->AnswerQuery(query.data(), c.query, host++, 1, 1.0);
        EXPECT_EQ(!answer.empty(), c.answered) << c.query;
        EXPECT_LE(answer.size(), 3 * c.query) << c.query;
        EXPECT_LE(answer.size(), FLANLobby::kMaxAnswer) << c.query;
        EXPECT_EQ(answer.size() > 1200, c.withMetaData) << c.query;
    }
}
} // namespace LanLobbyTests

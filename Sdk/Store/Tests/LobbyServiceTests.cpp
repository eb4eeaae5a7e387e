// The loopback lobby service and the store client's connection to it: what either side
// does with hostile lines, the limits on lobby data, and start-up without the service.
#include "Store/GameServer.h"
#include "Store/LobbyService/LobbyService.h"
#include "Store/Matchmaking.h"
#include "Store/Tests/ServicePeer.h"

#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Every log text while alive.
class LogLines
{
public:
    LogLines()
    {
        Texts().clear();
        m_previous = EXP_SetLogEventCallback(&Capture);
    }
    ~LogLines() { EXP_SetLogEventCallback(m_previous); }
    std::string All() const
    {
        std::lock_guard<std::mutex> guard(Lock());
        std::string all;
        for (const std::string& text : Texts())
            all += text;
        return all;
    }
    size_t Count(const std::string& part) const
    {
        std::lock_guard<std::mutex> guard(Lock());
        size_t n = 0;
        for (const std::string& text : Texts())
            n += text.find(part) != std::string::npos;
        return n;
    }

private:
    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static void Capture(const char16_t*, const void* text, uint32_t length, uint32_t)
    {
        std::lock_guard<std::mutex> guard(Lock());
        Texts().emplace_back(static_cast<const char*>(text), length);
    }
    Platform::LogEventCallback m_previous = nullptr;
};

class CreatedListener
{
public:
    void OnCreated(LobbyCreated_t* result, bool ioFailure)
    {
        ++calls;
        lastResult = result->m_eResult;
        lastFailure = ioFailure;
    }
    int calls = 0;
    EResult lastResult = k_EResultOK;
    bool lastFailure = false;
};

class LobbyServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.Start(0));
        ASSERT_TRUE(m_service.StartThread());
    }
    void TearDown() override { m_service.Stop(); }

    std::string Lobby(StoreTest::ServicePeer& peer)
    {
        return std::to_string(peer.Call("{\"op\":\"create\",\"type\":2,\"limit\":4")["lobby"].GetUint64());
    }

    Store::LobbyService::Service m_service;
};

// ---- Lobby data from other players is outside input.
TEST_F(LobbyServiceTest, LobbyDataKeysAndValuesAreBounded)
{
    StoreTest::ServicePeer owner(m_service.GetPort(), 11, "Owner");
    StoreTest::ServicePeer stranger(m_service.GetPort(), 12, "Stranger");
    const std::string lobby = Lobby(owner);
    struct Case
    {
        std::string key;
        size_t valueBytes;
        bool member;
        bool stored;
    };
    const Case cases[] = {
        {std::string(255, 'k'), 8192, true, true},
        {std::string(256, 'k'), 1, true, false},
        {"MapName", 8193, true, false},
        {"", 1, true, false},
        {"MapName", 5, false, false}, // only members write
    };
    for (const Case& c : cases)
    {
        StoreTest::ServicePeer& writer = c.member ? owner : stranger;
        const auto set = writer.Call("{\"op\":\"set\",\"lobby\":" + lobby + ",\"key\":\"" + c.key + "\",\"value\":\"" +
                                     std::string(c.valueBytes, 'v') + "\"");
        ASSERT_TRUE(set.HasMember("ok")) << c.key.size();
        EXPECT_EQ(set["ok"].GetBool(), c.stored) << c.key.size() << " " << c.valueBytes;
        const auto get = owner.Call("{\"op\":\"get\",\"lobby\":" + lobby + ",\"key\":\"" + c.key + "\"");
        EXPECT_EQ(get["value"].GetStringLength(), c.stored ? c.valueBytes : 0u) << c.key.size();
    }
}

TEST_F(LobbyServiceTest, OwnershipMovesToTheNextMemberWhenTheOwnerGoes)
{
    auto owner = std::make_unique<StoreTest::ServicePeer>(m_service.GetPort(), 21, "First");
    StoreTest::ServicePeer second(m_service.GetPort(), 22, "Second");
    const std::string lobby = Lobby(*owner);
    EXPECT_EQ(second.Call("{\"op\":\"join\",\"lobby\":" + lobby)["response"].GetInt(), 1);
    // Only the owner sets the owner, and only to a member.
    EXPECT_FALSE(
        second.Call("{\"op\":\"owner_set\",\"lobby\":" + lobby + ",\"value\":" + std::to_string(second.Id()))["ok"]
            .GetBool());
    EXPECT_FALSE(owner->Call("{\"op\":\"owner_set\",\"lobby\":" + lobby + ",\"value\":99")["ok"].GetBool());
    owner.reset(); // the process went away
    for (int i = 0; i < 100; ++i)
    {
        if (second.Call("{\"op\":\"owner_get\",\"lobby\":" + lobby)["value"].GetUint64() == second.Id())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(second.Call("{\"op\":\"owner_get\",\"lobby\":" + lobby)["value"].GetUint64(), second.Id());
    EXPECT_EQ(second.Call("{\"op\":\"members\",\"lobby\":" + lobby)["value"].GetUint64(), 1u);
}

// ---- Lines the service refuses: the sender is dropped, everyone else goes on.
TEST_F(LobbyServiceTest, BadLinesDropOnlyTheirSender)
{
    struct Case
    {
        const char* name;
        std::string line;
        bool hello; // sent after a greeting
    };
    const Case cases[] = {
        {"Oversized", "{\"op\":\"list\",\"pad\":\"" + std::string(70 * 1024, 'x') + "\",\"id\":1}", true},
        {"NotJson", "{\"op\":\"list\",", true},
        {"NotAnObject", "[1,2,3]", true},
        {"NoId", "{\"op\":\"list\"}", true},
        {"IdOfTheWrongType", "{\"op\":\"list\",\"id\":\"one\"}", true},
        {"FieldOfTheWrongType", "{\"op\":\"set\",\"lobby\":\"x\",\"key\":1,\"value\":2,\"id\":1}", true},
        {"UnknownRequest", "{\"op\":\"format_disk\",\"id\":1}", true},
        {"BeforeTheGreeting", "{\"op\":\"list\",\"id\":1}", false},
        {"BadGreeting", "{\"op\":\"hello\",\"user\":0,\"name\":\"\",\"id\":1}", false},
    };
    StoreTest::ServicePeer bystander(m_service.GetPort(), 31, "Bystander");
    const std::string lobby = Lobby(bystander);
    for (const Case& c : cases)
    {
        StoreTest::ServicePeer peer(m_service.GetPort(), c.hello ? 32 : 0, "Hostile");
        ASSERT_TRUE(Store::WriteLine(peer.Fd(), c.line, 2000)) << c.name;
        EXPECT_TRUE(peer.WaitClosed()) << c.name;
        EXPECT_EQ(bystander.Call("{\"op\":\"members\",\"lobby\":" + lobby)["value"].GetUint64(), 1u) << c.name;
    }
}

// ---- A service that misbehaves: the client drops it, pending results fail as IO failures.
class FakeService
{
public:
    // Greets the client, then answers its next request with the line (and closes after it
    // when asked).
    FakeService(std::string answer, bool closeAfter) : m_answer(std::move(answer)), m_closeAfter(closeAfter)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listen, 4);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeService()
    {
        m_stop = true;
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    uint16_t Port() const { return m_port; }

private:
    void Serve()
    {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            return;
        Store::ServiceLineBuffer lines;
        std::string line;
        int answered = 0;
        while (!m_stop && answered < 2)
        {
            pollfd entry{fd, POLLIN, 0};
            ::poll(&entry, 1, 20);
            if (!Store::ReadAvailable(fd, lines))
                break;
            while (answered < 2 && lines.Take(line) == Store::ServiceLineBuffer::Next::Line)
            {
                const std::string id = line.substr(line.rfind(':') + 1, line.size() - line.rfind(':') - 2);
                if (answered++ == 0)
                {
                    Store::WriteLine(fd, "{\"re\":" + id + ",\"ok\":true}", 1000);
                    continue;
                }
                std::string answer = m_answer;
                if (const size_t at = answer.find("ID"); at != std::string::npos)
                    answer.replace(at, 2, id);
                if (m_closeAfter) // cut off: no end of line, then gone
                    ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
                else
                    Store::WriteLine(fd, answer, 1000);
            }
        }
        while (!m_stop && !m_closeAfter)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(fd);
    }

    std::string m_answer;
    bool m_closeAfter;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(StoreServiceLink, HostileAnswersFailThePendingResultAndDropTheService)
{
    struct Case
    {
        const char* name;
        std::string answer;
        bool closeAfter;
        const char* logged;
    };
    const Case cases[] = {
        {"TruncatedThenGone", "{\"re\":ID,\"resu", true, "the connection closed"},
        {"Oversized", std::string(70 * 1024, ' '), false, "a line above 64 KiB"},
        {"NotJson", "{{{", false, "a line that is not a JSON object"},
        {"IllTyped", "{\"re\":ID,\"result\":\"one\",\"lobby\":5}", false, "an answer of the wrong shape"},
        {"NeitherAnswerNorEvent", "{\"hello\":1}", false, "a line that is neither answer nor event"},
        {"EventOfTheWrongShape", "{\"ev\":\"data\",\"lobby\":\"x\"}", false, "an event of the wrong shape"},
    };
    for (const Case& c : cases)
    {
        FakeService fake(c.answer, c.closeAfter);
        setenv("AUREVANT_STORE_SERVICE", std::to_string(fake.Port()).c_str(), 1);
        Store::Test::Reset();
        LogLines log;
        ASSERT_TRUE(SteamAPI_Init()) << c.name;
        ISteamMatchmaking* matchmaking = SteamMatchmaking();
        ASSERT_NE(matchmaking, nullptr) << c.name;
        CreatedListener listener;
        CCallResult<CreatedListener, LobbyCreated_t> created;
        created.Set(matchmaking->CreateLobby(k_ELobbyTypePublic, 4), &listener, &CreatedListener::OnCreated);
        SteamAPI_RunCallbacks();
        EXPECT_EQ(listener.calls, 1) << c.name;
        EXPECT_TRUE(listener.lastFailure) << c.name;
        EXPECT_EQ(SteamMatchmaking(), nullptr) << c.name; // later requests fail as without the service
        EXPECT_FALSE(SteamUser()->BLoggedOn()) << c.name;
        EXPECT_EQ(log.Count(std::string(" STORE: Lost the lobby service: ") + c.logged), 1u) << c.name << log.All();
        SteamAPI_Shutdown();
    }
    unsetenv("AUREVANT_STORE_SERVICE");
    Store::Test::Reset();
}

// ---- Start-up without the service.
TEST(StoreServiceLink, StartsOfflineWhenTheServiceCannotBeReached)
{
    struct Case
    {
        const char* value; // null: unset
        const char* logged;
    };
    const Case cases[] = {
        {nullptr, nullptr},        {"", nullptr},
        {"1", "is unreachable"}, // nobody listens on port 1
        {"port", "is not a port"}, {"70000", "is not a port"},
    };
    for (const Case& c : cases)
    {
        if (c.value)
            setenv("AUREVANT_STORE_SERVICE", c.value, 1);
        else
            unsetenv("AUREVANT_STORE_SERVICE");
        Store::Test::Reset();
        LogLines log;
        EXPECT_TRUE(SteamAPI_Init());
        EXPECT_EQ(SteamMatchmaking(), nullptr);
        EXPECT_EQ(SteamMatchmakingServers(), nullptr);
        EXPECT_FALSE(SteamUser()->BLoggedOn());
        uint8_t ticket[64];
        uint32_t size = 7;
        EXPECT_EQ(SteamUser()->GetAuthSessionTicket(ticket, sizeof ticket, &size), k_HAuthTicketInvalid);
        EXPECT_EQ(size, 0u);
        if (c.logged)
        {
            EXPECT_EQ(log.Count(c.logged), 1u) << c.value;
        }
        SteamAPI_Shutdown();
    }
    unsetenv("AUREVANT_STORE_SERVICE");
    Store::Test::Reset();
}

TEST(StoreServiceLink, TheLocalUserComesFromTheEnvironment)
{
    struct Case
    {
        const char* value;
        uint32_t account;
    };
    const Case cases[] = {
        {"Alder:1001", 1001}, {"With:Colon:5", 5},      {"NoNumber", 1707}, {":5", 1707},
        {"Zero:0", 1707},     {"Big:4294967296", 1707}, {"Sign:-4", 1707},  {"Tail:12x", 1707},
    };
    for (const Case& c : cases)
    {
        setenv("AUREVANT_STORE_USER", c.value, 1);
        Store::Test::Reset();
        ASSERT_TRUE(SteamAPI_Init());
        const CSteamID id = SteamUser()->GetSteamID();
        EXPECT_EQ(id.GetAccountID(), c.account) << c.value;
        EXPECT_EQ(id.GetEAccountType(), k_EAccountTypeIndividual) << c.value;
        SteamAPI_Shutdown();
    }
    unsetenv("AUREVANT_STORE_USER");
    Store::Test::Reset();
}

TEST_F(LobbyServiceTest, TicketsFitTheBufferAndAreCheckedPerUser)
{
    setenv("AUREVANT_STORE_SERVICE", std::to_string(m_service.GetPort()).c_str(), 1);
    setenv("AUREVANT_STORE_USER", "Alder:1001", 1);
    Store::Test::Reset();
    ASSERT_TRUE(SteamAPI_Init());
    ASSERT_TRUE(SteamUser()->BLoggedOn());
    uint8_t small[8];
    uint32_t size = 0;
    EXPECT_EQ(SteamUser()->GetAuthSessionTicket(small, sizeof small, &size), k_HAuthTicketInvalid);
    uint8_t ticket[1024];
    const HAuthTicket handle = SteamUser()->GetAuthSessionTicket(ticket, sizeof ticket, &size);
    ASSERT_NE(handle, k_HAuthTicketInvalid);
    ASSERT_GT(size, 0u);
    std::string hex;
    for (uint32_t i = 0; i < size; ++i)
    {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", ticket[i]);
        hex += pair;
    }
    StoreTest::ServicePeer server(m_service.GetPort());
    const std::string user = std::to_string(SteamUser()->GetSteamID().ConvertToUint64());
    const auto check = [&](const std::string& text) {
        return server.Call("{\"op\":\"ticket_check\",\"ticket\":\"" + text + "\",\"user\":" + user)["result"].GetInt();
    };
    EXPECT_EQ(check(hex), 0);
    EXPECT_EQ(check(std::string(hex.size(), '0')), 1); // forged
    EXPECT_EQ(check(std::string(2 * 1025, 'a')), 1);   // above 1,024 bytes
    SteamUser()->CancelAuthTicket(handle);
    EXPECT_EQ(check(hex), 1);
    SteamAPI_Shutdown();
    unsetenv("AUREVANT_STORE_SERVICE");
    unsetenv("AUREVANT_STORE_USER");
    Store::Test::Reset();
}

class ValidationListener
{
public:
    void OnConnected(SteamServersConnected_t*) { ++connected; }
    void OnValidated(ValidateAuthTicketResponse_t* answer) { validated.push_back(answer->m_SteamID.GetAccountID()); }
    int connected = 0;
    std::vector<uint32_t> validated;
};

TEST_F(LobbyServiceTest, GameServerChecksTicketsBeforeReadingThem)
{
    setenv("AUREVANT_STORE_SERVICE", std::to_string(m_service.GetPort()).c_str(), 1);
    setenv("AUREVANT_STORE_USER", "Alder:1001", 1);
    Store::Test::Reset();
    ASSERT_TRUE(SteamAPI_Init());
    EXPECT_EQ(SteamGameServer(), nullptr); // not started
    ValidationListener listener;
    CCallback<ValidationListener, SteamServersConnected_t> connected(&listener, &ValidationListener::OnConnected);
    CCallback<ValidationListener, ValidateAuthTicketResponse_t> validated(&listener, &ValidationListener::OnValidated);
    ASSERT_TRUE(SteamGameServer_Init(0, 27015, 27016, eServerModeAuthentication, "1.0"));
    ISteamGameServer* server = SteamGameServer();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetSteamID().GetEAccountType(), k_EAccountTypeGameServer);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.connected, 1);

    uint8_t ticket[1024];
    uint32_t size = 0;
    ASSERT_NE(SteamUser()->GetAuthSessionTicket(ticket, sizeof ticket, &size), k_HAuthTicketInvalid);
    const CSteamID user = SteamUser()->GetSteamID();
    std::vector<uint8_t> oversized(1025, 0xAB);
    std::vector<uint8_t> forged(size, 0x11);
    struct Case
    {
        const char* name;
        const void* bytes;
        int32_t size;
        CSteamID who;
        EBeginAuthSessionResult result;
    };
    const Case cases[] = {
        {"Valid", ticket, int32_t(size), user, k_EBeginAuthSessionResultOK},
        {"AnotherUsersClaim", ticket, int32_t(size), CSteamID(9, 1, 1, k_EAccountTypeIndividual),
         k_EBeginAuthSessionResultInvalidTicket},
        {"Forged", forged.data(), int32_t(forged.size()), user, k_EBeginAuthSessionResultInvalidTicket},
        {"AboveTheLimit", oversized.data(), 1025, user, k_EBeginAuthSessionResultInvalidTicket},
        {"Empty", ticket, 0, user, k_EBeginAuthSessionResultInvalidTicket},
        {"Null", nullptr, 8, user, k_EBeginAuthSessionResultInvalidTicket},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server->BeginAuthSession(c.bytes, c.size, c.who), c.result) << c.name;
    SteamAPI_RunCallbacks();
    EXPECT_EQ(listener.validated, std::vector<uint32_t>{1001u}); // only the valid one is answered
    SteamAPI_Shutdown();
    EXPECT_EQ(SteamGameServer(), nullptr);
    unsetenv("AUREVANT_STORE_SERVICE");
    unsetenv("AUREVANT_STORE_USER");
    Store::Test::Reset();
}
} // namespace

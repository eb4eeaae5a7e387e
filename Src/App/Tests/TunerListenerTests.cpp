/*
 * Drives the tuner and hot-load listeners over real sockets and compares the bytes they send back.
 * A message is an eight-byte header, payload length and then tag, both low byte first, followed by
 * the payload; TlFrame builds one and TlSplit takes a received stream apart. In most cases client
 * and listener share one thread, so nothing is answered unless TlClient steps the sockets and the
 * listener while it waits. Replies repeat the tag of their request, while unasked notices carry
 * tag -1. Two cases use a Python client instead, once against listeners in this process and once
 * against the whole program.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "App/Tests/TestTimeLimits.h"
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/Graphics/ArtDefProvider.h"
#include "App/Modding/AppModdingFramework.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Tuner/GameCore_TunerScripts.h"
#include "App/Tuner/Kitvault_Listener.h"
#include "App/Tuner/Tuner2Listener.h"
#include "App/Vlq6App.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "GameCoreSupport/GameCoreTestSupport.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "LuaSystem/LuaThread.h"
#include "Network/SocketRegistry.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <fcntl.h>
#include <ifaddrs.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>

namespace
{

// Binds to port 0 so that the kernel picks an unused port, then reads the number back. The socket
// never listens or connects, so closing it leaves nothing behind that would keep the listener from
// binding. Returns 0 when binding or reading back fails.
uint16_t TlFreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The length is given apart from the payload so that a case can announce more than it sends.
// TlFrame(0, 7, "") is four zero bytes, then 07 00 00 00; a tag of -1 becomes FF FF FF FF.
std::string TlFrame(uint32_t length, int32_t tag, const std::string& payload)
{
    std::string bytes(8, '\0');
    for (int i = 0; i < 4; ++i)
    {
        // Shifting fixes the byte order whatever the machine's own is: a length of 100002
        // (0x000186A2) goes out as A2 86 01 00.
        bytes[i] = char((length >> (8 * i)) & 0xFF);
        bytes[4 + i] = char((uint32_t(tag) >> (8 * i)) & 0xFF);
    }
    return bytes + payload;
}

// The announced length is the true one. The text goes without a terminating zero, unlike most text
// replies, which count theirs in the length.
std::string TlRequest(int32_t tag, const std::string& payload)
{
    return TlFrame(uint32_t(payload.size()), tag, payload);
}

// A blocking client of the listener under test; the listener and the sockets are stepped on
// this thread while it waits.
struct TlClient
{
    int fd = -1;
    // Set once the peer has closed and never cleared, so going on after that takes a new client.
    bool closed = false;
    // Everything that arrived since it was last cleared, with no regard to message borders. Cases
    // clear it themselves when they want to look at one exchange alone.
    std::string received;

    // Connects, stepping the listener between attempts: after its last peer left it listens
    // again only on its next frame.
    TlClient(uint16_t port, TunerListenerBase& listener)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        for (;;)
        {
            // A fresh socket for each attempt, since the state of a socket is unspecified after a
            // failed connect.
            fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
                return;
            ::close(fd);
            fd = -1;
            if (std::chrono::steady_clock::now() > end)
                break;
            Network::UpdateSockets();
            listener.Update(0.05f);
            ::usleep(1000);
        }
        // gtest's ASSERT macros return from the function and cannot be used in a constructor, so
        // this records the failure and leaves `fd` at -1.
        ADD_FAILURE() << "the listener did not accept a connection";
    }
    ~TlClient() { ::close(fd); }

    // Sends without blocking, stepping the listener while the socket buffers are full.
    void Send(const std::string& bytes, TunerListenerBase& listener)
    {
        size_t sent = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (sent < bytes.size() && std::chrono::steady_clock::now() < end)
        {
            // The reader runs on this same thread, so a blocking send of more than the socket
            // buffers hold would wait for itself. MSG_NOSIGNAL turns writing to a closed peer into
            // an error result where SIGPIPE would end the process.
            const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (count > 0)
                sent += size_t(count);
            else
                Step(listener, 0.0f);
        }
        // A fatal failure here leaves just Send; the calling case goes on and its own comparisons
        // fail as well.
        ASSERT_EQ(sent, bytes.size());
    }

    // One frame of sockets and listener, then whatever arrived.
    void Step(TunerListenerBase& listener, float frame)
    {
        // The sockets are updated on both sides of the listener: first to bring the request in,
        // then to send out what the listener answered in the same frame.
        Network::UpdateSockets();
        listener.Update(frame);
        Network::UpdateSockets();
        pollfd entry{fd, POLLIN, 0};
        // The wait of up to 1 ms also paces the loops that call Step, which would otherwise spin.
        if (::poll(&entry, 1, 1) > 0)
        {
            char buffer[65536];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            // Zero bytes from recv means that the peer closed its side. A negative result is not
            // taken for a close and adds nothing.
            if (got == 0)
                closed = true;
            else if (got > 0)
                received.append(buffer, size_t(got));
        }
    }

    // Steps until `count` bytes arrived, the peer closed, or 3 s passed.
    void Pump(TunerListenerBase& listener, size_t count, float frame = 0.05f)
    {
        // `count` is a minimum, as one step may bring in more. Running out of time is not reported
        // here; the caller's comparison shows it. Cases that expect a close pass 1, so that the
        // close ends the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (received.size() < count && !closed && std::chrono::steady_clock::now() < end)
            Step(listener, frame);
    }
    // A few frames: anything that should not come in that time.
    void Settle(TunerListenerBase& listener)
    {
        // A frame time of 0 lets the listener work without its clock moving on.
        for (int i = 0; i < 20 && !closed; ++i)
            Step(listener, 0.0f);
    }
};

// Both listeners exist in each case but share one port number, so only one of them may be started
// on it at a time.
struct TlListenerFixture : ::testing::Test
{
    uint16_t port = TlFreePort();
    Tuner2Listener tuner;
    KitvaultListener kitvault;

    void Start(TunerListenerBase& listener)
    {
        listener.Start(("127.0.0.1:" + std::to_string(port)).c_str());
        listener.SetInitialised(true);
        // The flag is static and outlives a case, so it is cleared at the start; what a case reads
        // afterwards was set by its own commands.
        Tuner2Listener::SetTunerActive(false);
    }
    void TearDown() override
    {
        // Shut down whether or not the case started them or already did so itself, so Shutdown has
        // to accept both.
        tuner.Shutdown();
        kitvault.Shutdown();
        Network::UpdateSockets();
        Tuner2Listener::SetTunerActive(false);
    }
};

TEST_F(TlListenerFixture, FramingAnswersEachCompleteRequestOnceWithItsTag)
{
    // With the "X:" in front this is 100002 bytes, more than one 65536-byte read of TlClient
    // holds.
    const std::string big = "X:" + std::string(100000, 'a');
    struct Case
    {
        const char* name;
        std::vector<std::string> pieces; // sent a frame apart
        std::string replies;
        // The flag expected afterwards. A payload with a colon sets it even for an unknown command
        // such as "A:", while one without a colon is answered but leaves it clear.
        bool tunerActive;
    };
    // The first case cuts the request after 3 bytes, inside the length field itself, so the
    // listener cannot even know the size yet.
    const Case cases[] = {
        {"header in two pieces",
         {TlRequest(7, "LSQ:").substr(0, 3), TlRequest(7, "LSQ:").substr(3)},
         TlFrame(0, 7, ""),
         true},
        {"two in one segment", {TlRequest(1, "A:") + TlRequest(2, "B:")}, TlFrame(0, 1, "") + TlFrame(0, 2, ""), true},
        {"empty payload", {TlRequest(9, "")}, TlFrame(0, 9, ""), false},
        {"100,000 bytes", {TlRequest(3, big)}, TlFrame(0, 3, ""), true},
        {"no colon", {TlRequest(4, "LSQ")}, TlFrame(0, 4, ""), false},
    };
    Start(tuner);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tuner2Listener::SetTunerActive(false);
        // A new connection per case, so a reply that comes late cannot be counted for the next
        // one.
        TlClient client(port, tuner);
        for (size_t i = 0; i < c.pieces.size(); ++i)
        {
            client.Send(c.pieces[i], tuner);
            if (i + 1 < c.pieces.size())
            {
                client.Settle(tuner); // nothing for the incomplete part
                EXPECT_EQ(client.received, "");
            }
        }
        client.Pump(tuner, c.replies.size());
        // Pump stops as soon as enough bytes are there; these extra frames would bring out a
        // second reply to the same request.
        client.Settle(tuner);
        EXPECT_EQ(client.received, c.replies);
        EXPECT_EQ(Tuner2Listener::IsTunerActive(), c.tunerActive);
    }
}

TEST_F(TlListenerFixture, OversizedRequestDropsThePeerAndTheNextIsServed)
{
    Start(kitvault);
    // The first length is -16 when read as a signed number, the second is a plausible 2 MiB. Just
    // three payload bytes follow either, so the refusal has to come from the header.
    for (const uint32_t length : {0xFFFFFFF0u, 2u * 1024 * 1024})
    {
        SCOPED_TRACE(length);
        TlClient refused(port, kitvault);
        refused.Send(TlFrame(length, 1, "abc"), kitvault);
        refused.Pump(kitvault, 1);
        EXPECT_TRUE(refused.closed);
        EXPECT_EQ(refused.received, "");

        // The same listener has to take a new peer afterwards. "ARTDEF:" is not a command by
        // itself, so its answer is the bare 8-byte header.
        TlClient next(port, kitvault);
        next.Send(TlRequest(4, "ARTDEF:A"), kitvault);
        next.Pump(kitvault, 8);
        EXPECT_EQ(next.received, TlFrame(0, 4, ""));
    }
}

TEST_F(TlListenerFixture, CloseRequestEndsThePeerSilentlyAndListensAgain)
{
    // Both pointers are cast to the base class because the braced list needs a single element
    // type.
    for (TunerListenerBase* listener :
         {static_cast<TunerListenerBase*>(&tuner), static_cast<TunerListenerBase*>(&kitvault)})
    {
        port = TlFreePort();
        Start(*listener);
        {
            TlClient client(port, tuner);
            client.Send(TlRequest(5, "CLOSE:"), *listener);
            // No byte is expected, so the count of 1 is not reached and the wait ends with the
            // close.
            client.Pump(*listener, 1);
            EXPECT_TRUE(client.closed);
            EXPECT_EQ(client.received, "");
        }
        EXPECT_TRUE(listener->IsListening());
        TlClient again(port, *listener);
        again.Send(TlRequest(6, "X:"), *listener);
        again.Pump(*listener, 8, 0.3f);
        EXPECT_EQ(again.received, TlFrame(0, 6, ""));
        // Ends this listener before the next turn, which sets up the other one on a new port.
        listener->Shutdown();
    }
}

TEST_F(TlListenerFixture, ShutdownSaysClosingToTheConnectedPeer)
{
    Start(tuner);
    TlClient client(port, tuner);
    client.Send(TlRequest(2, "X:"), tuner);
    client.Pump(tuner, 8);
    tuner.Shutdown();
    EXPECT_FALSE(tuner.IsListening());
    // 8 bytes for the reply that is already there, then a header and the 8-byte payload of the
    // closing notice.
    client.Pump(tuner, 8 + 16);
    // A length of 8 takes the terminating zero along with the seven letters of "Closing". The tag
    // is -1 because no request asked for it.
    EXPECT_EQ(client.received, TlFrame(0, 2, "") + TlFrame(8, -1, std::string("Closing", 8)));
}

// A token in the environment binds loopback peers too: another local user must not drive
// the player's program.
TEST_F(TlListenerFixture, WithATokenLoopbackPeersMustAuthenticateBeforeAnyCommand)
{
    const std::string token = "0123456789abcdef";
    struct Case
    {
        const char* name;
        std::string first;
        std::string reply; // to the first request
        bool served;       // a later command is answered
    };
    // The wrong token has the right length and differs in its last character alone, so comparing
    // the length or a prefix would let it through.
    const Case cases[] = {
        {"right token", "AUTH:" + token, TlFrame(8, 11, std::string("AUTH:OK", 8)), true},
        {"wrong token", "AUTH:0123456789abcdeX", "", false},
        {"command first", "LSQ:", "", false},
    };
    // The policy is set before Start, so it is in place when the first peer connects.
    tuner.SetPolicyForTests(TunerPeerPolicy(token), false);
    Start(tuner);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tuner2Listener::SetTunerActive(false);
        TlClient client(port, tuner);
        client.Send(TlRequest(11, c.first), tuner);
        // Without an expected reply the count of 1 makes Pump wait for the close.
        client.Pump(tuner, c.reply.empty() ? 1 : c.reply.size());
        EXPECT_EQ(client.received, c.reply);
        EXPECT_EQ(client.closed, !c.served);
        EXPECT_FALSE(Tuner2Listener::IsTunerActive()); // nothing ran
        if (!c.served)
            continue;
        client.Send(TlRequest(12, "LSQ:"), tuner);
        // `received` still holds the answer to the first request, so both the count and the
        // comparison include it.
        client.Pump(tuner, c.reply.size() + 8);
        EXPECT_EQ(client.received, c.reply + TlFrame(0, 12, ""));
        EXPECT_TRUE(Tuner2Listener::IsTunerActive());
    }
}

} // namespace

namespace
{
// Frames the payload as given: where a reply ends in a zero, that zero has to be part of
// `payload`.
std::string TlReply(int32_t tag, const std::string& payload)
{
    return TlFrame(uint32_t(payload.size()), tag, payload);
}

// A constant value makes each tracker message the same 10 bytes: the header, "v" and its zero.
std::string TlTrackerValue(void*)
{
    return "v";
}
} // namespace

TEST_F(TlListenerFixture, CommandsAnswerFromTheCommandTable)
{
    using namespace std::string_literals;
    tuner.AddTracker("Speed", nullptr, &TlTrackerValue);
    struct Case
    {
        const char* request;
        std::string payload;
    };
    // The `s` suffix keeps the zeros written inside the literals; a conversion from a plain C
    // string would stop at the first. The terminator that the compiler adds is not counted, so
    // each closing zero is spelled out.
    const Case cases[] = {
        {"LSQ:", ""}, // no Lua state announced
        {"CMD:7:x", "ERR:Invalid Lua State\0"s},
        {"CMD:-1:x", "ERR:Invalid Lua State\0"s},
        {"CMD:x", "ERR:Invalid Lua State\0"s},
        {"TREE:-1", "-1\0"s},
        {"TREE:0", ""},
        {"STRACKERS:", "TrackerList\0Speed\0"s},
        {"HOTLOAD:ARTDEF:Rock", "ArtDef reload queued\0"s},
        {"HOTLOAD:UI:Panel", "UI reload queued\0"s},
        {"HOTLOAD:BLP:x:Pack", "BLP reload queued\0"s},
        {"HOTLOAD:BLP:Pack", ""},
        {"HOTLOAD:ARTDEF", ""},
        {"LOAD:test", ""},
        {"NOPE:0:x", ""},
        {"cmd:0:x", ""}, // case matters
    };
    Start(tuner);
    TlClient client(port, tuner);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        client.received.clear();
        client.Send(TlRequest(11, c.request), tuner);
        const std::string expected = TlReply(11, c.payload);
        client.Pump(tuner, expected.size());
        EXPECT_EQ(client.received, expected);
    }

    client.received.clear();
    client.Send(TlRequest(12, "APP:"), tuner);
    // The path at the end depends on the machine, so Pump waits for the header, the fixed block
    // and at least two more bytes, and Settle collects the rest.
    client.Pump(tuner, 8 + 32 + 2);
    client.Settle(tuner);
    ASSERT_GT(client.received.size(), 8u + 32u);
    const std::string block = client.received.substr(8, 32);
    // 4 letters, a zero and 11 characters make 16 bytes; the block is filled up to 32 with zeros.
    EXPECT_EQ(block, "Vlq6\0Aurevant VI"s + std::string(32 - 16, '\0'));
    const std::string path = client.received.substr(40);
    EXPECT_EQ(path.back(), '\0');
    EXPECT_EQ(path.front(), '/');
    // The last 7 bytes are "/Debug" and the closing zero, of which 6 are compared.
    EXPECT_TRUE(path.size() > 7 && path.compare(path.size() - 7, 6, "/Debug") == 0) << path;
}

TEST_F(TlListenerFixture, StartedTrackerSendsEveryFrameUntilStoppedWithItsTag)
{
    tuner.AddTracker("Speed", nullptr, &TlTrackerValue);
    Start(tuner);
    TlClient client(port, tuner);
    client.Send(TlRequest(5, "START_TRACKER:0"), tuner);
    // An index beyond the table still gets its empty reply, so the tool is not left waiting for
    // one.
    client.Send(TlRequest(8, "START_TRACKER:9"), tuner); // beyond the table: never sends
    const std::string value = TlReply(5, std::string("v", 2));
    // Both requests are answered before the first value goes out: 8 + 8 + 10 + 10 = 36 bytes.
    const std::string expected = TlReply(5, "") + TlReply(8, "") + value + value;
    client.Pump(tuner, expected.size());
    // The two empty START replies, then one value with tag 5 per frame.
    EXPECT_EQ(client.received.substr(0, expected.size()), expected);

    // A tracker is identified by the tag that started it, so stopping with tag 6 gets an answer
    // but does not touch the tracker of tag 5.
    client.Send(TlRequest(6, "STOP_TRACKER:"), tuner); // another tag leaves it running
    client.received.clear();
    client.Pump(tuner, 3 * value.size());
    EXPECT_NE(client.received.find(value), std::string::npos);

    client.Send(TlRequest(5, "STOP_TRACKER:"), tuner);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Values sent before the stop took effect may still arrive ahead of its reply. They cannot be
    // mistaken for it, since their length field is 2 and not 0.
    while (client.received.find(TlReply(5, "")) == std::string::npos && std::chrono::steady_clock::now() < end)
        client.Step(tuner, 0.05f); // drain until the stop reply has been seen
    client.received.clear();
    client.Settle(tuner);
    EXPECT_EQ(client.received, "");
}

namespace
{
// A listener that follows a script system of its own, served over loopback.
struct TlLuaFixture : GameCoreTest::GameCoreFixture
{
    uint16_t port = TlFreePort();
    // Held by pointer so that TearDown can destroy it at a chosen point among the other steps.
    std::unique_ptr<Tuner2Listener> tuner;
    std::vector<std::unique_ptr<LuaSystem::LuaThread>> contexts;

    void SetUp() override
    {
        GameCoreFixture::SetUp();
        // The script system has to exist before the listener's callbacks are installed, and these
        // come before the first context so that its announcement is not missed.
        ASSERT_NE(App::AppLuaScriptSystem::Create(), nullptr);
        tuner = std::make_unique<Tuner2Listener>();
        tuner->InstallLuaCallbacks();
        tuner->Start(("127.0.0.1:" + std::to_string(port)).c_str());
        tuner->SetInitialised(true);
    }
    void TearDown() override
    {
        // Contexts go before the script system that created them. The tuner object is destroyed
        // after both, because a context that goes away is still reported to it.
        tuner->Shutdown();
        Network::UpdateSockets();
        GameCore::UnloadAllTunerScripts();
        contexts.clear();
        App::AppLuaScriptSystem::Delete();
        tuner.reset();
        Tuner2Listener::SetTunerActive(false);
        GameCoreFixture::TearDown();
    }
    // A context announced as ready; without a name it has no "StateName".
    lua_State* AddContext(const char* name)
    {
        App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Get();
        // The fixture owns the new context; erasing it from the vector is how a case makes a state
        // disappear.
        contexts.emplace_back(system->CreateContext(0));
        LuaSystem::LuaThread* context = contexts.back().get();
        system->InitializeContext(context);
        // Named before it is announced, so the list sent out for the announcement already has the
        // right name.
        if (name)
            context->SetStateName(name);
        system->NotifyThreadReady(context->GetThread());
        return context->GetThread();
    }
    // The payload of the reply with `tag` to one request; notices on the way are skipped.
    std::string Ask(TlClient& client, int32_t tag, const std::string& request);
    // Sends one request and waits for `expected` bytes; gives what arrived.
    std::string Exchange(TlClient& client, int32_t tag, const std::string& request, size_t expected)
    {
        // Returns the raw stream, notices included, so it suits cases that check the exact bytes
        // and their order. Ask picks out a single reply by its tag.
        client.received.clear();
        client.Send(TlRequest(tag, request), *tuner);
        client.Pump(*tuner, expected);
        return client.received;
    }
};

// An entry is the index, a zero, the name and a zero: {"Main State", "Alpha"} gives "0", "Main
// State", "1", "Alpha", each closed by a zero. An empty list gives an empty string.
std::string TlStates(const std::vector<std::string>& names)
{
    std::string list;
    for (size_t i = 0; i < names.size(); ++i)
        list += std::to_string(i) + '\0' + names[i] + '\0';
    return list;
}

struct TlMessage
{
    int32_t tag;
    std::string payload;
};

// The complete messages in a received stream.
std::vector<TlMessage> TlSplit(const std::string& bytes)
{
    std::vector<TlMessage> messages;
    size_t at = 0;
    // `at` only moves past messages that were checked to be complete, so it never exceeds the size
    // and the unsigned subtraction cannot wrap.
    while (bytes.size() - at >= 8)
    {
        uint32_t length = 0;
        uint32_t tag = 0;
        for (int i = 0; i < 4; ++i)
        {
            // The cast to uint8_t comes first because a plain char of 0x80 or more may be
            // negative, and its sign would spread over the higher bytes.
            length |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
            tag |= uint32_t(uint8_t(bytes[at + 4 + i])) << (8 * i);
        }
        // A message whose payload has not fully arrived is left out; a later call on the longer
        // stream finds it.
        if (bytes.size() - at - 8 < length)
            break;
        messages.push_back({int32_t(tag), bytes.substr(at + 8, length)});
        at += 8 + length;
    }
    return messages;
}

// The low 32 bits of the address as a signed decimal: an address ending in FFFFFFF0 reads "Thread:
// -16". It has to match the listener's own naming of states without a name.
std::string TlThreadName(lua_State* state)
{
    return "Thread: " + std::to_string(int32_t(uint32_t(reinterpret_cast<uintptr_t>(state) & 0xFFFFFFFFu)));
}
} // namespace

TEST_F(TlLuaFixture, StatesAreListedAndEveryChangeIsAnnounced)
{
    using namespace std::string_literals;
    AddContext("Alpha");
    lua_State* unnamed = AddContext(nullptr);
    AddContext("Gamma");
    TlClient client(port, *tuner);

    // Index 0 is the script system's main state, which no AddContext call made, so the contexts
    // count from 1.
    const std::string all = TlStates({"Main State", "Alpha", TlThreadName(unnamed), "Gamma"});
    EXPECT_EQ(Exchange(client, 3, "LSQ:", 8 + all.size()), TlReply(3, all));

    // Alpha goes: the notice lists the later states one index lower.
    client.received.clear();
    // Destroying the context is all that happens here; the listener learns of it without a
    // separate call.
    contexts.erase(contexts.begin());
    const std::string moved = "L\0"s + TlStates({"Main State", TlThreadName(unnamed), "Gamma"});
    client.Pump(*tuner, 8 + moved.size());
    EXPECT_EQ(client.received, TlReply(-1, moved));
    // The listener's own list has to agree with the one it sent, or a tool's indexes would select
    // the wrong state.
    EXPECT_EQ(tuner->GetStateNames(), (std::vector<std::string>{"Main State", TlThreadName(unnamed), "Gamma"}));

    // A new state is announced the same way.
    client.received.clear();
    AddContext("Delta");
    const std::string added = "L\0"s + TlStates({"Main State", TlThreadName(unnamed), "Gamma", "Delta"});
    client.Pump(*tuner, 8 + added.size());
    EXPECT_EQ(client.received, TlReply(-1, added));
}

TEST_F(TlLuaFixture, CommandsRunInTheSelectedStateAndPrintsArriveAsNotices)
{
    using namespace std::string_literals;
    AddContext("Alpha");
    AddContext("Beta");
    TlClient client(port, *tuner);
    struct Case
    {
        const char* request;
        std::string payload;
    };
    // The order matters: the second case sets `x` in state 1, the third reads it back, and the
    // fourth shows that state 2 does not have it.
    const Case cases[] = {
        {"CMD:0:1+1, 'a'", "2, a\0"s},
        {"CMD:1:x = 3", "\0"s},
        {"CMD:1:x", "3\0"s},
        {"CMD:2:x", "\0"s},        // each state has its own globals: nil gives no result
        {"CMD:1:return 1", "\0"s}, // a statement runs and answers nothing
        {"CMD:7:x", "ERR:Invalid Lua State\0"s},
        {"CMD:-1:x", "ERR:Invalid Lua State\0"s},
        {"NOPE:1:x", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(Exchange(client, 11, c.request, 8 + c.payload.size()), TlReply(11, c.payload));
    }

    // An error answers "ERR:" and the error text (captured, so no notice goes out).
    Exchange(client, 12, "CMD:1:error('boom')", 8 + 5);
    // Pump waited for a minimum only, as the error text has no fixed length. Settle fetches the
    // rest, and a stray notice would show up as a second message.
    client.Settle(*tuner);
    const std::vector<TlMessage> messages = TlSplit(client.received);
    ASSERT_EQ(messages.size(), 1u) << client.received;
    EXPECT_EQ(messages[0].tag, 12);
    EXPECT_EQ(messages[0].payload.substr(0, 4), "ERR:");
    EXPECT_NE(messages[0].payload.find("boom"), std::string::npos) << messages[0].payload;

    // The application's print names the context.
    const std::string printed = TlReply(-1, "O\0Beta: hello\0"s);
    // The notice comes before the reply of the command that printed it. The 9 bytes on top are
    // that reply: its header and a single zero.
    EXPECT_EQ(Exchange(client, 13, "CMD:2:print('hello')", printed.size() + 9), printed + TlReply(13, "\0"s));
}

std::string TlLuaFixture::Ask(TlClient& client, int32_t tag, const std::string& request)
{
    client.received.clear();
    client.Send(TlRequest(tag, request), *tuner);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end && !client.closed)
    {
        // Looks before it steps, because the reply may already have come in while Send was
        // stepping the listener.
        for (const TlMessage& message : TlSplit(client.received))
            if (message.tag == tag)
                return message.payload;
        client.Step(*tuner, 0.05f);
    }
    // Needed because the empty string returned below is also a valid payload; a missing reply
    // would otherwise pass where "" is expected.
    ADD_FAILURE() << "no reply to " << request;
    return std::string();
}

TEST_F(TlLuaFixture, LoadHandsScriptsToTheGameplayListAndToContextsOfTheirOwn)
{
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // The working directory is process-wide state, so it was saved first and is put back as the
    // last step of the case.
    ASSERT_EQ(chdir(std::filesystem::read_symlink("/proc/self/exe").parent_path().c_str()), 0);
    ASSERT_TRUE(m_pApp->SetupDatabase());
    AppModdingFramework::CreateInstance();
    ASSERT_NE(AppModdingFramework::GetInstance(), nullptr);

    std::ofstream(m_Home + "/panel.lua") << "value = 42\n";
    TlClient client(port, *tuner);
    const std::string panel = "UI:" + m_Home + "/panel";
    // Both ';' and ',' separate names, and the empty one between two commas is skipped. Names
    // starting with "UI:" get a context of their own; "test" and "notes.txt" go to the gameplay
    // list.
    EXPECT_EQ(Ask(client, 4, "LOAD:test;" + panel + ",," + panel + ";notes.txt"), "");

    // Once each, with ".lua" added only where the name had no extension.
    EXPECT_EQ(AppModdingFramework::GetInstance()->GetTunerScripts(),
              (std::vector<std::u16string>{u"test.lua", u"notes.txt"}));
    // The second load of the panel replaced the first context.
    ASSERT_EQ(GameCore::GetTunerScriptCount(), 1u);
    EXPECT_EQ(GameCore::GetTunerScriptName(0), "panel");
    const std::vector<std::string> states = tuner->GetStateNames();
    EXPECT_EQ(std::count(states.begin(), states.end(), "panel"), 1) << ::testing::PrintToString(states);
    // This case adds no context itself, so the panel's is the first after the main state and has
    // index 1.
    EXPECT_EQ(Ask(client, 5, "CMD:1:value"), std::string("42", 3));

    GameCore::UnloadAllTunerScripts();
    AppModdingFramework::DestroyInstance();
    m_pApp->ReleaseDatabases();
    EXPECT_EQ(chdir(saved), 0);
}

TEST_F(TlLuaFixture, ReloadRequestsSayWhenTheQueueDroppedThem)
{
    // Fill the LocalMachine queue's write half.
    size_t queued = 0;
    // Queue returns false once it is full. The bound keeps the loop from running forever should
    // that never happen.
    while (queued < 100000 && Events::Queue<LocalMachineEvent::ArtDefHotload>())
        ++queued;
    ASSERT_LT(queued, 100000u);
    TlClient client(port, *tuner);
    // The lengths include the terminating zero: 21 letters and spaces make 22 bytes here.
    EXPECT_EQ(Ask(client, 1, "HOTLOAD:ARTDEF:Rock"), std::string("ArtDef reload dropped", 22));
    EXPECT_EQ(Ask(client, 2, "HOTLOAD:UI:Panel"), std::string("UI reload dropped", 18));
    EXPECT_EQ(Ask(client, 3, "HOTLOAD:BLP:x:Pack"), std::string("BLP reload dropped", 19));
    // Emptying the queue makes room again, so the same request that was just dropped is accepted.
    EventSystem_LocalMachine::Discard();
    EXPECT_EQ(Ask(client, 4, "HOTLOAD:ARTDEF:Rock"), std::string("ArtDef reload queued", 21));
    EventSystem_LocalMachine::Discard();
}

namespace
{
// A tree node with a fixed text, children and one data item.
struct TlNode : TunerTreeNode
{
    std::string text;
    // Not owned: whoever builds the tree keeps the children alive and takes a pointer out before
    // its node is destroyed.
    std::vector<TunerTreeNode*> children;
    explicit TlNode(std::string t) : text(std::move(t)) {}
    void Describe(TunerMessage& reply) override { reply.AppendFormat("%s", text.c_str()); }
    void GetChildren(std::vector<TunerTreeNode*>& out) override { out = children; }
    void GetDataItems(std::vector<DataItem>& items) override { items.push_back(MakeItem("name", text.c_str())); }
};
} // namespace

TEST_F(TlListenerFixture, TreeListsRootsThenChildrenAndDataByRegistryIndex)
{
    using namespace std::string_literals;
    TlNode root("Root");
    TlNode first("First");
    // On the heap so that it can be destroyed halfway through the case, while its index is still
    // known to the client.
    auto second = std::make_unique<TlNode>("Second");
    // The empty entry in the middle has to be skipped without using up an index, so `second` gets
    // 2 and not 3.
    root.children = {&first, nullptr, second.get()};
    ASSERT_TRUE(tuner.AddTreeRoot(&root));
    Tuner2Listener other;
    EXPECT_FALSE(other.AddTreeRoot(&root)); // belongs to the first listener
    Start(tuner);
    TlClient client(port, tuner);
    struct Case
    {
        const char* request;
        std::string payload;
    };
    // The reply repeats the index asked for, then lists nodes as 'N', index and text, and data
    // items as 'D' and their text. "N1First" is a child named First whose own children are fetched
    // with TREE:1.
    const Case cases[] = {
        {"TREE:-1", "-1\0N0Root"s},
        {"TREE:0", "0N1FirstN2SecondDname = Root"s}, // children get registry indexes
        {"TREE:0", "0N1FirstN2SecondDname = Root"s}, // and keep them
        {"TREE:2", "2Dname = Second"s},
        {"TREE:3", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        client.received.clear();
        client.Send(TlRequest(7, c.request), tuner);
        client.Pump(tuner, 8 + c.payload.size());
        EXPECT_EQ(client.received, TlReply(7, c.payload));
    }
    // A node that goes away empties its slot: its index answers only itself.
    root.children = {&first};
    // Destroyed after `root` has let go of it, so that listing the root cannot hand out a dead
    // pointer.
    second.reset();
    client.received.clear();
    client.Send(TlRequest(8, "TREE:2"), tuner);
    client.Pump(tuner, 8 + 1);
    // Nothing follows the echoed index, and the index is not given to another node.
    EXPECT_EQ(client.received, TlReply(8, "2"));
}

namespace
{
// Looks at complete messages only, so a tag whose payload is still on its way does not count yet.
bool TlHasTag(const std::string& received, int32_t tag)
{
    for (const TlMessage& message : TlSplit(received))
        if (message.tag == tag)
            return true;
    return false;
}
} // namespace

TEST_F(TlLuaFixture, LiveQueriesAnswerAgainOnlyWhenTheirValueChanges)
{
    using namespace std::string_literals;
    AddContext("Alpha");
    TlClient client(port, *tuner);
    EXPECT_EQ(Ask(client, 5, "QRY:1:return x"), "nil\0"s);

    // A change is sent unasked with the query's tag; an unchanged value sends nothing.
    client.received.clear();
    client.Send(TlRequest(7, "CMD:1:x = 3"), *tuner);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Waits for the query's tag and not for a byte count, because the command's own reply arrives
    // first.
    while (!TlHasTag(client.received, 5) && std::chrono::steady_clock::now() < end)
        client.Step(*tuner, 0.05f);
    std::vector<TlMessage> messages = TlSplit(client.received);
    // Exactly two: the empty reply to the command and one answer for the changed value, although
    // several frames may have passed.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].tag, 7);
    EXPECT_EQ(messages[1].tag, 5);
    EXPECT_EQ(messages[1].payload, "3\0"s);
    client.received.clear();
    client.Settle(*tuner);
    EXPECT_EQ(client.received, "");

    struct Case
    {
        int32_t tag;
        const char* request;
        std::string payload;
    };
    // Tags link the rows: VAL acts on the query that was sent with the same tag, so tag 8 runs its
    // setter and then finds no query. Its reply repeats the value sent, followed by the query's
    // new result. The literals are split because "\0" directly before a digit would be read as a
    // longer octal escape.
    const Case cases[] = {
        // The setter runs, then the query answers with its new value.
        {5, "VAL:1:num:4:function(v) x = v end",
         "4\0"
         "4\0"s},
        {6, "QRY:1:return flag", "nil\0"s},
        {6, "VAL:1:bool:True:function(v) flag = v end",
         "True\0"
         "false\0"s}, // only "true" is true
        {6, "VAL:1:bool:true:function(v) flag = v end",
         "true\0"
         "true\0"s},
        {6, "VAL:1:string:s:function(v) flag = v end",
         "s\0"
         "s\0"s},
        {8, "VAL:1:num:1:function(v) y = v end",
         "1\0"
         "ERR:No Query Found\0"s},
        {5, "KILLQRY:1:", ""},
        {5, "VAL:1:x", "ERR:No Query Found\0"s},
        {9, "QRY:9:return x", "ERR:Bad lua state\0"s},
        {9, "VAL:9:num:1:x", "ERR:SET:Bad lua state\0"s},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(Ask(client, c.tag, c.request), c.payload);
    }

    // Errors: a syntax error keeps no query; a setter's error stops before the query.
    const std::string syntax = Ask(client, 10, "QRY:1:return (");
    // The parser's message differs with the script library, so just the prefix and the kind of
    // error are compared.
    EXPECT_EQ(syntax.substr(0, 4), "ERR:");
    EXPECT_NE(syntax.find("Syntax Error"), std::string::npos) << syntax;
    EXPECT_EQ(Ask(client, 10, "VAL:1:x"), "ERR:No Query Found\0"s);
    const std::string setter = Ask(client, 6, "VAL:1:num:2:function(v) error('refused') end");
    // The value is echoed first, then the setter's error, and no query result follows.
    EXPECT_EQ(setter.substr(0, 10), "2\0ERR:SET:"s);
    EXPECT_NE(setter.find("refused"), std::string::npos) << setter;

    // A failing query sends its errors every frame.
    Ask(client, 11, "QRY:1:return nothing.here");
    client.received.clear();
    client.Pump(*tuner, 2 * 8 + 8);
    messages = TlSplit(client.received);
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0].tag, 11);
    EXPECT_EQ(messages[0].payload.substr(0, 4), "ERR:");

    // APP drops every query.
    Ask(client, 12, "APP:");
    EXPECT_EQ(Ask(client, 6, "VAL:1:x"), "ERR:No Query Found\0"s);
}

TEST_F(TlLuaFixture, InspectionListsNamesTablesAndListsAndSurvivesRaisingScripts)
{
    using namespace std::string_literals;
    AddContext("Alpha");
    TlClient client(port, *tuner);
    // Sets up the awkward shapes used below: a table used as a key, a metatable whose BaseType is
    // itself, a key whose __tostring raises, and a list that mixes a string and a table.
    Ask(client, 1,
        "CMD:1:keyed = {}; key = {}; keyed[key] = {inner = 1}; keyed.plain = 2; "
        "mt = {__index = {method = function() end}}; mt.BaseType = mt; obj = setmetatable({}, mt); "
        "bad = setmetatable({}, {__tostring = function() error('no text') end}); holder = {[bad] = 1}; list = {'p', {}}");

    // TABLE: the path echoed, then a key per entry; a table key shows as "* ... *" and opens.
    const std::string keyed = Ask(client, 2, "TABLE:1:keyed");
    ASSERT_EQ(keyed.substr(0, 6), "keyed\0"s);
    EXPECT_NE(keyed.find("plain = 2\0"s), std::string::npos) << keyed;
    // A table key is shown with its address, which differs from run to run, so the text is cut out
    // of the reply and sent back as part of the next path.
    const size_t star = keyed.find("* table: ");
    ASSERT_NE(star, std::string::npos) << keyed;
    const std::string display = keyed.substr(star, keyed.find('\0', star) - star);
    EXPECT_EQ(display.substr(display.size() - 2), " *");
    EXPECT_EQ(Ask(client, 3, "TABLE:1:keyed." + display), "keyed." + display + "\0inner = 1\0"s);
    // A path that leads nowhere, or a state that does not exist, gives the echoed path alone and
    // no error.
    EXPECT_EQ(Ask(client, 3, "TABLE:1:nowhere.at.all"), "nowhere.at.all\0"s);
    EXPECT_EQ(Ask(client, 3, "TABLE:9:keyed"), "keyed\0"s);
    const std::string meta = Ask(client, 3, "TABLE:1:obj");
    EXPECT_EQ(meta, "obj\0* Metatable *\0"s);
    EXPECT_NE(Ask(client, 3, "TABLE:1:obj.* Metatable *").find("__index\0"s), std::string::npos);

    // HELP: type code, display, key; a BaseType cycle ends.
    const std::string help = Ask(client, 4, "HELP:1:string.");
    // The codes here are 3 for a string, 4 for a table and 5 for a function, each one lower than
    // Lua's own type constants.
    EXPECT_NE(help.find("5\0format\0format\0"s), std::string::npos) << help;
    const std::string methods = Ask(client, 4, "HELP:1:obj:");
    // `method` is listed once although BaseType leads from the metatable back to itself; following
    // it without a check would not end.
    EXPECT_EQ(methods, "5\0method\0method\0"s);
    EXPECT_NE(Ask(client, 4, "HELP:1:ob").find("4\0obj\0obj\0"s), std::string::npos);
    EXPECT_EQ(Ask(client, 4, "HELP:1:list["), "3\0"
                                              "1 (string)\0"
                                              "1\0"
                                              "4\0"
                                              "2 (table)\0"
                                              "2\0"s);
    // HELPT filters by type and leaves the code out, so of the two list entries just the table at
    // 2 remains.
    EXPECT_EQ(Ask(client, 4, "HELPT:1:Table:list["), "2\0"
                                                     "2\0"s);
    EXPECT_EQ(Ask(client, 4, "HELPT:1:Function:mt.__index."), "method\0method\0"s);
    const std::string tables = Ask(client, 4, "HELPT:1:mt."); // Table without a type name
    EXPECT_NE(tables.find("BaseType\0BaseType\0"s), std::string::npos) << tables;
    EXPECT_EQ(Ask(client, 4, "HELPT:1:Number:mt."), "");
    EXPECT_EQ(Ask(client, 4, "HELP:9:string."), "");

    // A raising __tostring ends the dump, not the program; the error reaches the tool.
    client.received.clear();
    // Sent by hand and not through Ask, which would drop the notice with the error that this part
    // looks for.
    client.Send(TlRequest(5, "TABLE:1:holder"), *tuner);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!TlHasTag(client.received, 5) && std::chrono::steady_clock::now() < end)
        client.Step(*tuner, 0.05f);
    bool noticed = false;
    for (const TlMessage& message : TlSplit(client.received))
    {
        if (message.tag == 5)
        {
            EXPECT_EQ(message.payload.substr(0, 7), "holder\0"s);
        }
        noticed = noticed || (message.tag == -1 && message.payload.find("no text") != std::string::npos);
    }
    EXPECT_TRUE(noticed) << client.received;
    EXPECT_EQ(Ask(client, 6, "CMD:1:1+1"), "2\0"s);

    struct Case
    {
        const char* request;
        std::string payload;
    };
    // In the LIST rows `selected` moves into the first line and is not an entry. In the MLIST row
    // an entry needs a text and a Selected value: 'y' has no Selected and 3 is not a string, so
    // only x and z remain, marked t and f. The "CMD:1:chosen" row reads what the row before it
    // stored.
    const Case cases[] = {
        {"LIST:1:return {'a', 'b', selected = 2}", "Populate List Success;Selected=2\0a\0b\0"s},
        {"LIST:1:return {'a'}", "Populate List Success\0a\0"s},
        {"MLIST:1:return {{Text = 'x', Selected = true}, {Text = 'y'}, {Text = 3, Selected = false}, "
         "{Text = 'z', Selected = false}}",
         "Populate List Success\0x\0t\0z\0f\0"s},
        {"LISTSEL:1:pick:function(a) chosen = a end", ""},
        {"CMD:1:chosen", "pick\0"s},
        {"LIST:9:return {}", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(Ask(client, 7, c.request), c.payload);
    }
    const std::string failed = Ask(client, 8, "LISTSEL:1:pick:function(a) error('cannot ' .. a) end");
    // 17 characters and their zero; the message of the script error follows.
    EXPECT_EQ(failed.substr(0, 18), "OnSelection Error\0"s);
    EXPECT_NE(failed.find("cannot pick"), std::string::npos) << failed;
    const std::string broken = Ask(client, 8, "LIST:1:return {");
    EXPECT_EQ(broken.substr(0, 20), "Populate List Error\0"s);
}

namespace
{
// The batches the application's listeners would see.
struct TlBatchRecorder
{
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> batches;
    std::vector<std::vector<std::u16string>> dependencies;
    // Copies what it needs, so the records remain usable after the event is over. A batch without
    // items still adds an entry to both vectors, so the same index means the same batch in each.
    void OnBatch(const void* payload)
    {
        const auto* batch = static_cast<const HotLoadBatch*>(payload);
        batches.emplace_back();
        for (const HotLoadItem& item : batch->items)
            batches.back().push_back({item.kind, item.nameHash});
        dependencies.push_back(batch->dependencyPaths);
    }
};

// The service's hash of a hot-load name: FNV-1a with A-Z folded.
uint32_t TlFnvNoCase(const std::string& text)
{
    return Platform::HashStringNoCase(text.c_str());
}

struct TlHotLoadFixture : GameCoreTest::GameCoreFixture
{
    uint16_t port = TlFreePort();
    std::unique_ptr<KitvaultListener> kitvault;
    TlBatchRecorder recorder;
    std::string root;
    std::unique_ptr<GameCoreTest::SinkCapture> log;

    std::string KitvaultLog() const
    {
        std::string text;
        for (const std::string& line : log->Lines())
            text += line;
        return text;
    }

    void SetUp() override
    {
        GameCoreFixture::SetUp();
        // Set up before the listener starts, so lines written during its start are captured too.
        log = std::make_unique<GameCoreTest::SinkCapture>(u"KitvaultTuner.log");
        root = m_Home + "/assets";
        std::filesystem::create_directories(root + "/work/one");
        std::ofstream(root + "/work/one/a.art") << "a";
        std::ofstream(root + "/work/one/b.art") << "b";
        std::ofstream(m_Home + "/outside.art") << "x";
        // The link lies inside the asset root while its target lies outside, so checking the
        // path's text alone would accept it.
        std::filesystem::create_symlink(m_Home + "/outside.art", root + "/work/link.art");
        kitvault = std::make_unique<KitvaultListener>();
        kitvault->Start(("127.0.0.1:" + std::to_string(port)).c_str());
        kitvault->SetInitialised(true);
        kitvault->GetHotLoader().SetAssetRoots({root});
        Events::Subscribe<LocalMachineEvent::BatchedHotLoad, &TlBatchRecorder::OnBatch>(&recorder);
    }
    void TearDown() override
    {
        // Unsubscribing has to name the same method and the same object as the subscription did,
        // and happens while the recorder still exists.
        Events::Unsubscribe<LocalMachineEvent::BatchedHotLoad>(
            Events::ListenerDelegate::Bind<&TlBatchRecorder::OnBatch>(&recorder));
        kitvault->Shutdown();
        Network::UpdateSockets();
        kitvault.reset();
        log.reset();
        GameCoreFixture::TearDown();
    }
    std::string HotLoad(TlClient& client, int32_t tag, const std::string& rest)
    {
        client.received.clear();
        client.Send(TlRequest(tag, "HOTLOAD:" + rest), *kitvault);
        // A single payload byte is enough to stop waiting; Settle then brings in the rest and any
        // second message, which the count below would show.
        client.Pump(*kitvault, 8 + 1);
        client.Settle(*kitvault);
        const std::vector<TlMessage> messages = TlSplit(client.received);
        EXPECT_EQ(messages.size(), 1u) << client.received;
        return messages.empty() ? std::string() : messages[0].payload;
    }
};
} // namespace

TEST_F(TlHotLoadFixture, HotLoadRaisesOneBatchInRequestOrderBeforeReplying)
{
    using namespace std::string_literals;
    using Items = std::vector<std::pair<uint32_t, uint32_t>>;
    TlClient client(port, *kitvault);
    const std::string complete = "HotLoad complete.\0"s;
    struct Case
    {
        const char* rest;
        Items items;
    };
    // '#' separates groups and ';' separates names within a group, with kind 0 for ArtDef and 1
    // for BLP. The group's first prefix decides its kind, so in "BLP:P;ARTDEF:A" the second name
    // is the whole "ARTDEF:A". A request that names nothing still raises one empty batch.
    const Case cases[] = {
        {"ARTDEF:A;ARTDEF:B#BLP:P", {{0, TlFnvNoCase("A")}, {0, TlFnvNoCase("B")}, {1, TlFnvNoCase("P")}}},
        {"ARTDEF:rock#ARTDEF:ROCK", {{0, TlFnvNoCase("rock")}, {0, TlFnvNoCase("rock")}}}, // case folded
        {"BLP:P;ARTDEF:A", {{1, TlFnvNoCase("P")}, {1, TlFnvNoCase("ARTDEF:A")}}},         // the group goes to BLP:
        {"", {}},
        {"nothing#here", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rest);
        recorder.batches.clear();
        EXPECT_EQ(HotLoad(client, 4, c.rest), complete);
        ASSERT_EQ(recorder.batches.size(), 1u);
        EXPECT_EQ(recorder.batches[0], c.items);
    }

    const std::string log = KitvaultLog();
    const size_t first = log.find(" Adding ArtDef 'A' to the hot load queue.\r\n");
    const size_t second = log.find(" Adding ArtDef 'B' to the hot load queue.\r\n");
    const size_t third = log.find(" Adding BLP 'P' to the hot load queue.\r\n");
    ASSERT_NE(first, std::string::npos) << log;
    // npos is the largest size_t, so the rising order together with a found `third` proves that
    // all three lines are there.
    EXPECT_TRUE(first < second && second < third && third != std::string::npos) << log;
    EXPECT_NE(log.find(" Received Hotload request: 'ARTDEF:A;ARTDEF:B#BLP:P'.\r\n"), std::string::npos);

    // Other commands: APP as the tuner answers it, anything else empty.
    client.received.clear();
    // Two requests in one send; each gets a bare 8-byte header back, 16 bytes together.
    client.Send(TlRequest(5, "OTHER:x") + TlRequest(6, "nocolon"), *kitvault);
    client.Pump(*kitvault, 16);
    EXPECT_EQ(client.received, TlReply(5, "") + TlReply(6, ""));
    client.received.clear();
    client.Send(TlRequest(7, "APP:"), *kitvault);
    client.Pump(*kitvault, 8 + 32 + 2);
    client.Settle(*kitvault);
    // Builds the expected payload with the function that fills such a block, so this checks that
    // it is sent unchanged. The content is checked in the tuner's case.
    TunerMessage app;
    app.Reset(7, 0);
    AppendAppInfo(app);
    EXPECT_EQ(client.received,
              TlReply(7, std::string(reinterpret_cast<const char*>(app.GetPayload()), app.GetPayloadLength())));
}

TEST_F(TlHotLoadFixture, HotLoadMarksTheConsumersOfItsArtAndRunsOnePass)
{
    using namespace std::string_literals;
    ArtTest::TempFolder art;
    const std::string text = ArtTest::ArtDefText("Units", "Items", {{"Item", "Size", 1.0f}});
    art.Write("Base/ArtDefs/A", text);
    art.Write("Base/ArtDefs/B", text);
    // Alpha depends on A and Beta on B, so a request that names both files has to mark both
    // consumers.
    art.Write("Base/Core.dep",
              ArtTest::DepText("Core", "core", {},
                               {ArtTest::ConsumerDep{"Alpha", {"A"}, {}}, ArtTest::ConsumerDep{"Beta", {"B"}, {}}}));
    ArtDefManager* manager = ArtDefManager::Setup(ArtDefProvider::Setup(art.WidePath().c_str()));
    ArtTest::RecordingConsumer alpha, beta;
    manager->RegisterConsumer("Alpha", &alpha, 1);
    manager->RegisterConsumer("Beta", &beta, 1);
    manager->IssueAllLoads(0);
    manager->WaitForLoads();
    // The baseline: the first load has configured the consumer once, so a count of 2 further down
    // means exactly one more pass.
    ASSERT_EQ(alpha.Configures(), 1u);
    Events::Subscribe<LocalMachineEvent::BatchedHotLoad, &App::Vlq6App::OnBatchedHotLoad>(m_pApp);
    // Captured from here on, so the first load's own pass is not in the count of passes below.
    ArtTest::LogCapture log;
    TlClient client(port, *kitvault);
    EXPECT_EQ(HotLoad(client, 4, "ARTDEF:A;ARTDEF:B#BLP:P"), "HotLoad complete.\0"s);
    Events::Unsubscribe<LocalMachineEvent::BatchedHotLoad>(
        Events::ListenerDelegate::Bind<&App::Vlq6App::OnBatchedHotLoad>(m_pApp));
    const std::vector<std::string> lines = log.Lines();
    // The index of the first line with this prefix, or the number of lines if there is none. A
    // missing line thus sorts behind the found ones, and the last comparison with lines.size()
    // fails.
    const auto at = [&](const std::string& prefix) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }) -
               lines.begin();
    };
    const long marked = at(" Consumer 'Alpha' has been marked dirty due to an ArtDef changing.");
    EXPECT_LT(marked, at(" Consumer 'Beta' has been marked dirty due to an ArtDef changing."));
    EXPECT_LT(at(" Consumer 'Beta' has been marked dirty"), at(" **** IssueAllLoads ****"));
    EXPECT_LT(at(" **** IssueAllLoads ****"), long(lines.size())) << ::testing::PrintToString(lines);
    EXPECT_EQ(log.Count(" **** IssueAllLoads ****"), 1u);
    // Two files changed, but each consumer was configured again just once, in the one shared pass.
    EXPECT_EQ(alpha.Configures(), 2u);
    EXPECT_EQ(beta.Configures(), 2u);
    // The manager goes before the provider it was set up with.
    ArtDefManager::Shutdown();
    ArtDefProvider::Shutdown();
}

TEST_F(TlHotLoadFixture, DependenciesMustBeFilesInsideTheAssetRootsAndNothingIsDeleted)
{
    using namespace std::string_literals;
    TlClient client(port, *kitvault);
    const std::string a = root + "/work/one/a.art";
    const std::string b = root + "/work/one/b.art";
    EXPECT_EQ(HotLoad(client, 1, "DEPENDENCY:" + a + ";DEPENDENCY:" + b + "#ARTDEF:A"), "HotLoad complete.\0"s);
    ASSERT_EQ(recorder.dependencies.size(), 1u);
    EXPECT_EQ(recorder.dependencies[0],
              (std::vector<std::u16string>{Platform::Utf8ToUtf16(a), Platform::Utf8ToUtf16(b)}));
    const std::u16string folder = Platform::Utf8ToUtf16(root + "/work/one");
    // Both files lie in one folder, which the set holds once.
    EXPECT_EQ(kitvault->GetHotLoader().GetWorkspaces(), (std::set<std::u16string>{folder}));

    const std::string refusedCases[] = {
        "/etc/passwd",
        root + "/work/one",       // a folder, not a file
        root + "/../outside.art", // ".." out of the root
        root + "/work/link.art",  // a link inside pointing outside
        root + "/work/missing.art",
        root, // the root itself
    };
    for (const std::string& path : refusedCases)
    {
        SCOPED_TRACE(path);
        recorder.batches.clear();
        // The ArtDef stands in front of the bad path, yet no batch may be raised: one refused
        // dependency refuses the whole request.
        EXPECT_EQ(HotLoad(client, 2, "ARTDEF:A#DEPENDENCY:" + path), "HotLoad refused.\0"s);
        EXPECT_TRUE(recorder.batches.empty());
        EXPECT_NE(KitvaultLog().find("'" + path + "'"), std::string::npos);
    }
    // Still the single folder from the accepted request; the refused paths must not have added
    // theirs.
    EXPECT_EQ(kitvault->GetHotLoader().GetWorkspaces().size(), 1u);

    const std::string workspace = root + "/work/one";
    kitvault->Shutdown();
    EXPECT_TRUE(std::filesystem::exists(a));
    EXPECT_TRUE(std::filesystem::exists(b));
    const std::string log = KitvaultLog();
    EXPECT_NE(log.find(" Storing temporary workspace: " + workspace + "\r\n"), std::string::npos) << log;
    // The first and the last place found are the same, so the line was written once although two
    // files came from that folder.
    EXPECT_EQ(log.find(" Storing temporary workspace: " + workspace + "\r\n"),
              log.rfind(" Storing temporary workspace: " + workspace + "\r\n")); // once
    EXPECT_NE(log.find(" Leaving temporary workspace directory: '" + workspace + "'.\r\n"), std::string::npos) << log;
}

TEST_F(TlLuaFixture, MultiplayerGamesCloseTheTunerAndLeavingOpensItAgain)
{
    using namespace std::string_literals;
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    ASSERT_NE(configuration, nullptr);
    struct Case
    {
        const char* name;
        uint32_t mode;
        bool closes;
    };
    const Case cases[] = {
        {"single player", ConfigKey::SINGLEPLAYER, false},
        {"hot seat", ConfigKey::HOTSEAT, true},
        {"LAN", ConfigKey::LAN, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Set before the event is raised, because whether the tuner closes depends on the mode at
        // that moment.
        configuration->SetGameMode(c.mode);
        {
            TlClient client(port, *tuner);
            EXPECT_EQ(Ask(client, 1, "LSQ:"), TlStates({}));
            client.received.clear();
            Events::Raise<LocalMachineEvent::MultiplayerJoinGameComplete>();
            // Checked without stepping the listener first: the event has to take effect while it
            // is raised, not on a later frame.
            EXPECT_EQ(tuner->IsListening(), !c.closes);
            if (c.closes)
            {
                // The notice is 16 bytes: a header, "Closing" and its zero.
                client.Pump(*tuner, 16);
                EXPECT_EQ(client.received, TlReply(-1, "Closing\0"s));
            }
        }
        // Leaving (or abandoning) listens again on the same address.
        Events::Raise<LocalMachineEvent::LeaveGameComplete>();
        EXPECT_TRUE(tuner->IsListening());
        TlClient again(port, *tuner);
        EXPECT_EQ(Ask(again, 2, "LSQ:"), TlStates({}));
    }
    configuration->SetGameMode(ConfigKey::LAN);
    Events::Raise<LocalMachineEvent::MultiplayerJoinGameComplete>();
    LocalMachineEvent::UInt32Data abandoned{};
    Events::Raise<LocalMachineEvent::MultiplayerGameAbandoned>(abandoned);
    EXPECT_TRUE(tuner->IsListening());

    // Shut down while suspended: the subscriptions go too, nothing reopens it.
    Events::Raise<LocalMachineEvent::MultiplayerJoinGameComplete>();
    // Closing it for good while it is suspended has to stay in force when the game is left
    // afterwards.
    tuner->Shutdown();
    Events::Raise<LocalMachineEvent::LeaveGameComplete>();
    EXPECT_FALSE(tuner->IsListening());
    configuration->SetGameMode(ConfigKey::SINGLEPLAYER);
}

namespace
{
std::string TlSpeed(void*)
{
    return "v";
}
} // namespace

// The Python client drives both listeners of this process: the test thread is the host's
// frame loop (sockets, tuner, hot loader) while the client runs beside it.
TEST_F(TlLuaFixture, PythonClientGetsTheExactRepliesOfBothListeners)
{
    AddContext("Alpha");
    AddContext("Beta");
    tuner->AddTracker("Speed", nullptr, &TlSpeed);
    TlBatchRecorder recorder;
    Events::Subscribe<LocalMachineEvent::BatchedHotLoad, &TlBatchRecorder::OnBatch>(&recorder);
    const uint16_t kitvaultPort = TlFreePort();
    KitvaultListener kitvault;
    kitvault.Start(("127.0.0.1:" + std::to_string(kitvaultPort)).c_str());
    kitvault.SetInitialised(true);
    {
        // The inner scope ends this connection before the Python client connects, since the
        // listener listens again only after its last peer has left.
        TlClient setup(port, *tuner);
        Ask(setup, 1, "CMD:1:mt = {__index = {m = function() end}}; mt.BaseType = mt; obj = setmetatable({}, mt)");
    }

    const std::string hashes = m_Home + "/hashes.txt";
    std::atomic<bool> done{false};
    // Needs no atomic: it is written on the client's thread and read here after join.
    int status = -1;
    std::thread client([&] {
        status = GameCoreTest::RunPython(
            GameCoreTest::Quote(std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/tuner_client.py") + " " +
            std::to_string(port) + " " + std::to_string(kitvaultPort) + " " + GameCoreTest::Quote(hashes));
        done = true;
    });
    // Bounds the frame loop alone. join still waits for the client, which has to finish by itself
    // once nothing answers it any more.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done && std::chrono::steady_clock::now() < end)
    {
        Network::UpdateSockets();
        tuner->Update(0.02f);
        kitvault.Update(0.02f);
        Network::UpdateSockets();
        ::usleep(2000);
    }
    client.join();
    EXPECT_EQ(status, 0);

    // The batch the application saw holds the hashes the client computed.
    std::ifstream in(hashes);
    std::vector<std::pair<uint32_t, uint32_t>> expected;
    uint32_t kind = 0;
    uint32_t hash = 0;
    // The client writes a kind and a hash for each item in the order it sent them, and the order
    // is compared too.
    while (in >> kind >> hash)
        expected.push_back({kind, hash});
    ASSERT_EQ(recorder.batches.size(), 1u);
    EXPECT_EQ(recorder.batches[0], expected);
    Events::Unsubscribe<LocalMachineEvent::BatchedHotLoad>(
        Events::ListenerDelegate::Bind<&TlBatchRecorder::OnBatch>(&recorder));
    kitvault.Shutdown();
}

namespace
{
// SO_REUSEADDR lets the bind succeed while old connections on the port are still timing out; a
// socket that is listening there makes it fail.
bool TlPortIsFree(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so the searches
// in the log then fail with nothing to show.
std::string TlReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

// The program itself with the tuner enabled on its fixed ports. Every run of this test on
// the machine takes one file lock for the ports; a port held by anything else skips it.
TEST(TlProgramTest, TheRunningProgramServesBothToolsOnLoopbackOnly)
{
    const int lock = ::open("/tmp/aurevant6-tuner-ports.lock", O_CREAT | O_RDWR, 0666);
    ASSERT_GE(lock, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls without blocking because a blocking flock has no time limit of its own.
    while (::flock(lock, LOCK_EX | LOCK_NB) != 0)
    {
        if (std::chrono::steady_clock::now() > until)
        {
            ::close(lock);
            GTEST_SKIP() << "the tuner ports stayed locked";
        }
        ::usleep(50000);
    }
    // Checked with the lock held, so the ports cannot be in use by another run of this test.
    if (!TlPortIsFree(4318) || !TlPortIsFree(4319))
    {
        ::close(lock);
        GTEST_SKIP() << "port 4318 or 4319 is taken by another program";
    }
    // A writable array, as mkdtemp puts the final name in place of the X characters.
    char pattern[] = "/tmp/aurevant6-tuner-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    const std::string product = home + "/Documents/My Games/Aurevant VI";
    std::filesystem::create_directories(product);
    // Written before the program starts, because the tuner is enabled through these options.
    std::ofstream(product + "/AppOptions.txt") << "Version 14\r\n[Debug]\r\nEnableTuner 1\r\n";
    // The client ends the run once it is done: its last command raises the event this script
    // answers with a passing report, and "-autoexit" quits on that report.
    std::ofstream(home + "/run.lua")
        << "LuaEvents.TunerClientDone.Add(function() Automation.SendTestComplete(\"PASS\") end)\n";

    // "-TunerIP 0.0.0.0" without the token: loopback, and the start-up log says why.
    std::atomic<bool> exited{false};
    int programStatus = -1;
    std::thread program([&] {
        const std::string command = "cd " + GameCoreTest::Quote(AUREVANT_SOURCE_DIR) +
                                    " && env -u VLQ6_TUNER_TOKEN HOME=" + GameCoreTest::Quote(home) +
                                    " XDG_DOCUMENTS_DIR= " + GameCoreTest::Quote(AUREVANT6_PATH) +
                                    " -AcceptEULA -TickIntervalInMS 10 -TunerIP 0.0.0.0 -autoexit " +
                                    std::to_string(AppTestTime::Scaled(60)) + " -autoscript " +
                                    GameCoreTest::Quote(home + "/run.lua") + " > " +
                                    GameCoreTest::Quote(home + "/out.txt") + " 2>&1";
        // system returns a wait status. An end by a signal has no exit code and is recorded as -1,
        // which cannot be mistaken for success.
        const int status = std::system(command.c_str());
        programStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        exited = true;
    });
    // Runs on this thread while the program runs on the other one.
    const int client = GameCoreTest::RunPython(
        GameCoreTest::Quote(std::string(AUREVANT_SOURCE_DIR) + "/Src/App/Tests/Fixtures/tuner_client.py") + " program");
    // The program has to be gone before its logs are read and before the lock is released, since
    // it holds both ports until it ends.
    program.join();
    ::close(lock);
    EXPECT_EQ(client, 0);
    EXPECT_EQ(programStatus, 0) << TlReadFile(home + "/out.txt");
    const std::string startup = TlReadFile(product + "/Logs/Startup.log");
    EXPECT_NE(startup.find("listening on 127.0.0.1 instead of 0.0.0.0"), std::string::npos) << startup;
    EXPECT_NE(startup.find("Automation run ends with exit code 0"), std::string::npos) << startup;
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::filesystem::remove_all(home, ignored);
}

// Random commands, random texts, truncated frames and oversized headers: both listeners keep
// serving and the process keeps running.
TEST_F(TlLuaFixture, RandomAndTruncatedFramesLeaveTheListenersServing)
{
    using namespace std::string_literals;
    AddContext("Alpha");
    tuner->AddTracker("Speed", nullptr, &TlSpeed);
    KitvaultListener kitvault;
    const uint16_t kitvaultPort = TlFreePort();
    kitvault.Start(("127.0.0.1:" + std::to_string(kitvaultPort)).c_str());
    kitvault.SetInitialised(true);
    kitvault.GetHotLoader().SetAssetRoots({m_Home});

    // A mixture of both listeners' commands and names that neither serves, so each listener also
    // receives commands meant for the other.
    static constexpr const char* kCommands[] = {
        "LSQ",     "APP",  "TREE",    "STRACKERS", "START_TRACKER", "STOP_TRACKER", "LOAD",
        "HOTLOAD", "CMD",  "HELP",    "HELPT",     "VAL",           "QRY",          "KILLQRY",
        "TABLE",   "LIST", "LISTSEL", "MLIST",     "ARTDEF",        "DEPENDENCY",   "X"};
    static constexpr char kAlphabet[] = "abcXYZ019 _.:[]#;*'\"(){}=+-,/\\\x01\xff";
    // A fixed seed and a plain remainder give the same requests in each run and with any standard
    // library, so a failure can be repeated.
    std::mt19937 random(12345);
    auto pick = [&](size_t n) { return size_t(random() % n); };
    for (int round = 0; round < 2; ++round)
    {
        TunerListenerBase& listener = round == 0 ? static_cast<TunerListenerBase&>(*tuner) : kitvault;
        const uint16_t target = round == 0 ? port : kitvaultPort;
        auto client = std::make_unique<TlClient>(target, listener);
        for (int i = 0; i < 150; ++i)
        {
            std::string text = kCommands[pick(std::size(kCommands))];
            // State numbers run from -2 to 4, so they fall below, inside and beyond the states
            // that exist.
            text += ":" + std::to_string(int(pick(7)) - 2) + ":";
            if (pick(4) == 0)
                text += "ARTDEF:a;BLP:b#DEPENDENCY:/etc/passwd";
            // Up to 39 characters, which may include separators, a control byte and 0xFF. The -1
            // leaves out the array's terminating zero.
            for (size_t n = pick(40); n > 0; --n)
                text += kAlphabet[pick(sizeof kAlphabet - 1)];
            // Of the 20 values, 0 sends a truncated frame and 1 an oversized header; the other 18
            // send a complete request.
            const size_t kind = pick(20);
            if (kind == 0)
            {
                // A header announcing more than ever comes, then the peer goes away.
                client->Send(TlFrame(uint32_t(text.size() + 50), int32_t(i), text), listener);
                client->Step(listener, 0.02f);
                // Destroyed before the new client is made. Assigning directly would connect the
                // new one first, while the old peer still occupies the listener.
                client.reset();
                client = std::make_unique<TlClient>(target, listener);
                continue;
            }
            if (kind == 1)
            {
                client->Send(TlFrame(0xFFFFFFF0u, int32_t(i), text), listener);
                // A million bytes will not arrive, so it is the close, or the time limit, that
                // ends this wait.
                client->Pump(listener, 1 << 20); // until it is closed
                EXPECT_TRUE(client->closed);
                client.reset();
                client = std::make_unique<TlClient>(target, listener);
                continue;
            }
            client->Send(TlRequest(int32_t(i), text), listener);
            client->Step(listener, 0.02f);
            client->received.clear();
        }
        client->received.clear();
        // Tag 999 lies above the loop's 0 to 149, so a late answer to a random request cannot be
        // taken for this one.
        client->Send(TlRequest(999, round == 0 ? "CMD:1:1+1" : "HOTLOAD:"), listener);
        const std::string expected = round == 0 ? "2\0"s : "HotLoad complete.\0"s;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!TlHasTag(client->received, 999) && std::chrono::steady_clock::now() < end)
            client->Step(listener, 0.02f);
        std::string answer;
        for (const TlMessage& message : TlSplit(client->received))
            if (message.tag == 999)
                answer = message.payload;
        EXPECT_EQ(answer, expected);
    }
    kitvault.Shutdown();
}

// With the token, a listener on every address serves a peer on the machine's own network
// address only after "AUTH:"; skipped when the machine has no such address.
TEST_F(TlListenerFixture, NetworkPeersAreServedOnlyAfterTheToken)
{
    using namespace std::string_literals;
    // Kept in host byte order; 0 means that nothing was found.
    uint32_t own = 0;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0)
    {
        // Stops at the first IPv4 address outside loopback. Interfaces without an address have a
        // null ifa_addr and are passed over.
        for (ifaddrs* entry = list; entry && !own; entry = entry->ifa_next)
            if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET)
            {
                const uint32_t address = ntohl(reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
                if (!TunerPeerPolicy::IsLoopback(address))
                    own = address;
            }
        ::freeifaddrs(list);
    }
    if (!own)
        GTEST_SKIP() << "the machine has no IPv4 address outside loopback";

    const std::string token = "0123456789abcdef";
    tuner.SetPolicyForTests(TunerPeerPolicy(token), false);
    tuner.Start(("0.0.0.0:" + std::to_string(port)).c_str());
    tuner.SetInitialised(true);
    // Retries while stepping the tuner, which listens again only some frames after its last peer
    // left, as it has to between the two connections below.
    auto connect = [&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(own);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
               std::chrono::steady_clock::now() < end)
        {
            Network::UpdateSockets();
            tuner.Update(0.3f);
            ::usleep(1000);
        }
        return fd;
    };
    // The counterpart of TlClient's Send and Pump for an address other than loopback. `expected`
    // is a minimum, and `closed` tells whether the peer ended the connection during this exchange.
    auto exchange = [&](int fd, const std::string& bytes, size_t expected, bool& closed) {
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        std::string received;
        closed = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (received.size() < expected && !closed && std::chrono::steady_clock::now() < end)
        {
            Network::UpdateSockets();
            tuner.Update(0.05f);
            Network::UpdateSockets();
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0)
                closed = true;
            else if (got > 0)
                received.append(buffer, size_t(got));
            ::usleep(1000);
        }
        return received;
    };
    bool closed = false;
    int fd = connect();
    // Even a harmless query ends the connection when it comes before the token; the count of 1
    // makes the call wait for that close.
    EXPECT_EQ(exchange(fd, TlRequest(1, "LSQ:"), 1, closed), "");
    EXPECT_TRUE(closed);
    ::close(fd);

    fd = connect();
    EXPECT_EQ(exchange(fd, TlRequest(2, "AUTH:" + token), 16, closed), TlReply(2, "AUTH:OK\0"s));
    // Sent on the same connection, which stays authenticated after the one AUTH request. The 11
    // bytes are a header, "-1" and a zero.
    EXPECT_EQ(exchange(fd, TlRequest(3, "TREE:-1"), 11, closed), TlReply(3, "-1\0"s));
    EXPECT_FALSE(closed);
    ::close(fd);
}

// Telemetry delivery against the loopback fake service: when a buffer goes out as one
// "events.insert" batch, what the batch holds, retries of kept batches, events that wait while
// the service cannot be reached, hostile answers and revocations, and the self-reports.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ContentRig.h"
#include "SessionRig.h"
#include "ResponseLimit.h"
#include "TamberTestSupport.h"
#include "TelemetryRig.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Session/Session.h"

namespace TelemetryDeliveryTests {
namespace {

using tamber::Container;
using tamber::PortvaneClient;
using TelemetryTest::kGroupA;

const char* const kToken = "0123456789abcdef0123456789abcdef";
const char* const kSessionId = "e55105e55105e55105e55105e55105e5";
const char* const kSessionToken = "ab0123456789abcdef0123456789abcd";
const std::string kDefinitions = R"({"name": "Low", "eventDefId": "def-5", "priority": 5},
    {"name": "High", "eventDefId": "def-1", "priority": 1})";
// Only where they are looked at: elsewhere the reports would take sequence numbers.
const std::string kSelfReports = kDefinitions + R"(,
    {"name": "EventStatistics", "eventDefId": "def-es", "priority": 1},
    {"name": "NetStatistics", "eventDefId": "def-ns", "priority": 1},
    {"name": "DeviceInfo", "eventDefId": "def-di", "priority": 1})";

std::string configWith(const std::string& settings, const std::string& definitions = kDefinitions)
{
    return TelemetryTest::answer("app", settings, TelemetryTest::group(kGroupA, definitions));
}

tamber::staticstring key(const char* text)
{
    return tamber::staticstring::literal(text);
}

// One sent batch as the server logged it.
struct Batch {
    // "BEST" for a request sent with the player's token, else the session whose token it is.
    std::vector<std::string> sessions;
    std::vector<std::vector<int64_t>> sequences;
    std::vector<std::vector<int64_t>> priorities;
    int64_t count = -1;
};

Batch parse(const std::string& body)
{
    Batch batch;
    Container root;
    if (!root.parseJson(body.c_str())) {
        ADD_FAILURE() << "not JSON: " << body.substr(0, 200);
        return batch;
    }
    root.findI64(key("count"), batch.count);
    Container* requests = nullptr;
    root.findContainer(key("requests"), requests);
    if (requests == nullptr)
        return batch;
    for (auto at = requests->begin(); at != Container::end(); ++at) {
        Container* request = (*at)->AsContainer();
        Container* header = nullptr;
        Container* values = nullptr;
        request->findContainer(key("header"), header);
        request->findContainer(key("values"), values);
        tamber::string token;
        if (header != nullptr) {
            // The REST layer put the credentials' token in place of the selector or session id.
            header->findString(key("accessToken"), token);
            tamber::string text;
            header->findString(key("action"), text);
            EXPECT_STREQ(text.c_str(), "telemetry.events.insert");
        }
        batch.sessions.emplace_back(token == tamber::string(kToken)          ? "BEST"
                                    : token == tamber::string(kSessionToken) ? kSessionId
                                                                             : token.c_str());
        batch.sequences.emplace_back();
        batch.priorities.emplace_back();
        if (values == nullptr)
            continue;
        for (auto v = values->begin(); v != Container::end(); ++v) {
            Container* wrapper = (*v)->AsContainer();
            int64_t sequence = -1;
            int64_t priority = -1;
            wrapper->findI64(key("sequenceNumber"), sequence);
            wrapper->findI64(key("priority"), priority);
            batch.sequences.back().push_back(sequence);
            batch.priorities.back().push_back(priority);
        }
    }
    return batch;
}

// What the independent reader of the rig's log prints (Fixtures/batch_check.py).
std::string CheckBatches(const std::string& arguments)
{
    const std::string file = __FILE__;
    const std::string script = file.substr(0, file.rfind('/')) + "/Fixtures/batch_check.py";
    const std::string command = "python3 '" + script + "' '" + TamberTest::FakeServices::get()->logPath() +
                                "' /telemetry " + arguments + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    std::string out;
    char chunk[4096];
    for (size_t got; pipe && (got = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;)
        out.append(chunk, got);
    return out;
}

// A loopback port bound but never listening: connections to it are refused, as to a
// stopped server, and no other process can take it meanwhile.
class StoppedPort {
public:
    StoppedPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~StoppedPort()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    StoppedPort(const StoppedPort&) = delete;
    StoppedPort& operator=(const StoppedPort&) = delete;
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

class Delivery : public ContentTest::ContentRig {
protected:
    void SetUp() override
    {
        ContentRig::SetUp();
        if (rig == nullptr)
            return;
        telemetry->deinit();
        telemetry->resetForTests();
        add(*telemetry, 0x103, "/telemetry");
        discovery = tamber::HeapSingleton<PortvaneClient>::getInstance();
        savedState = discovery->state();
        online(true);
        const int64_t later = tamber::Utility::getTime() + 3600;
        tamber::Token& tokens = tamber::Token::getInstance();
        tokens.setToken(tamber::Token::TOKEN_PLAYER_ACCESS, kToken, later);
        tokens.setToken(tamber::Token::TOKEN_PLAYER_REFRESH, kToken, later);
        Container session;
        session.insertString(key("accessToken"), kSessionToken);
        session.insertI64(key("expiresOn"), later);
        session.insertString(key("refreshToken"), kSessionToken);
        session.insertI64(key("refreshExpiresOn"), later);
        tokens.setSessionToken(session, tamber::Token::TOKEN_SESSION_ACCESS, kSessionId);
        rig->script("\"/telemetry\": {\"batch\": {}}");
    }
    void TearDown() override
    {
        if (rig != nullptr) {
            tamber::ThreadCommand& commands = tamber::ThreadCommand::getInstance();
            pumpUntil([&] { return commands.queuedCount() == 0 && !commands.hasBusyCommand(); });
            telemetry->resetForTests();
            discovery->m_state = savedState;
            tamber::Token::getInstance().removeSession(kSessionId);
        }
        ContentRig::TearDown();
    }
    void online(bool on) { discovery->m_state = on ? PortvaneClient::kStateServiceDefsRetrieved : 1; }
    int32_t applyAnswer(const std::string& json)
    {
        Container response;
        EXPECT_TRUE(response.parseJson(json.c_str())) << json;
        return telemetry->_processServerConfig(response);
    }
    int32_t apply(const std::string& settings) { return applyAnswer(configWith(settings)); }
    int32_t queue(const char* name, const char* session = nullptr, size_t padding = 0)
    {
        const tamber::string sessionKey(session != nullptr ? session : "");
        return telemetry->QueueEvent(TelemetryTest::event(name, padding), 0, 0,
                                     session != nullptr ? &sessionKey : nullptr);
    }
    std::vector<Batch> batches() const
    {
        std::vector<Batch> out;
        for (const TamberTest::RigRequest& each : rig->requests())
            if (each.path == "/telemetry")
                out.push_back(parse(each.body));
        return out;
    }
    int64_t queued(int32_t buffer)
    {
        tamber::ScopedLock hold(telemetry->lock());
        return telemetry->buffer(buffer).m_queuedCount;
    }
    int64_t dropped(int32_t buffer)
    {
        tamber::ScopedLock hold(telemetry->lock());
        return telemetry->buffer(buffer).m_droppedEvents;
    }
    bool pending(int32_t buffer)
    {
        tamber::ScopedLock hold(telemetry->lock());
        return telemetry->buffer(buffer).m_pendingRequest != nullptr;
    }
    // The "eventData" of each filed event of buffer 0 with that name, as JSON text.
    std::vector<std::string> filedReports(const char* name)
    {
        std::vector<std::string> found;
        tamber::ScopedLock hold(telemetry->lock());
        for (auto& [session, byPriority] : telemetry->buffer(0).m_queue)
            for (auto& [priority, wrappers] : byPriority)
                for (auto& wrapper : wrappers) {
                    Container* data = nullptr;
                    tamber::string named;
                    if (wrapper.m_event->findContainer(key("eventData"), data) == Container::end() ||
                        data->findString(key("eventName"), named) == Container::end() || named != tamber::string(name))
                        continue;
                    tamber::string json;
                    data->toJson(json, false, false);
                    found.emplace_back(json.c_str());
                }
        return found;
    }
    // Flushes the tick queued to the command thread; true when they all ran.
    bool drain()
    {
        tamber::ThreadCommand& commands = tamber::ThreadCommand::getInstance();
        // The busy check gives up when the queue lock is taken and a command between the two
        // queues is in neither count: the handler's own idle check closes that window.
        return pumpUntil(
            [&] { return commands.queuedCount() == 0 && !commands.hasBusyCommand() && commands.isIdle(); });
    }

    tamber::Telemetry* telemetry = tamber::HeapSingleton<tamber::Telemetry>::getInstance();
    PortvaneClient* discovery = nullptr;
    int32_t savedState = 0;
};

TEST_F(Delivery, QueueSizeSendsExactlyTheFilledEventsInPriorityOrder)
{
    ASSERT_EQ(apply(R"({"shouldFlushAtQueueSize": true, "flushAtQueueSize": 8})"), 0);
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(queue(i % 2 == 0 ? "Low" : "High"), 0);
    EXPECT_TRUE(batches().empty()) << "seven of eight filed";
    ASSERT_EQ(queue("High"), 0);
    const std::vector<Batch> sent = batches();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].count, 1);
    ASSERT_EQ(sent[0].sessions.size(), 1u);
    EXPECT_EQ(sent[0].sessions[0], "BEST");
    // The four of priority 1 in arrival order, then the three of priority 5.
    EXPECT_EQ(sent[0].sequences[0], (std::vector<int64_t>{2, 4, 6, 8, 1, 3, 5, 7}));
    EXPECT_EQ(sent[0].priorities[0], (std::vector<int64_t>{1, 1, 1, 1, 5, 5, 5, 5}));
    EXPECT_EQ(queued(0), 0);
    // The same read back from the server's own log by another reader: each wrapper's sequence
    // number, definition and priority, in the order sent.
    EXPECT_EQ(CheckBatches("list"), std::string("0 ") + kToken +
                                        " 2:def-1:1 4:def-1:1 6:def-1:1 8:def-1:1 1:def-5:5 3:def-5:5 5:def-5:5 "
                                        "7:def-5:5\n");
    tamber::ScopedLock hold(telemetry->lock());
    EXPECT_EQ(telemetry->buffer(0).m_sentEvents, 8);
    EXPECT_EQ(telemetry->buffer(0).m_queuedBytes, 0);
}

TEST_F(Delivery, SizeThresholdsNeedDiscoveryAndZeroThresholdsFlushEveryEvent)
{
    struct Case {
        const char* settings;
        bool discovered;
        int events;
        size_t padding;
        size_t batches;
    };
    const Case cases[] = {
        {R"({"shouldFlushAtQueueSize": true, "flushAtQueueSize": 8})", false, 12, 0, 0},
        {R"({"shouldFlushAtQueueSize": true, "flushAtQueueSize": 0, "flushAtQueueMemSizeBytes": 0})", true, 3, 0, 3},
        {R"({"shouldFlushAtQueueMemSize": true, "flushAtQueueSize": 0, "flushAtQueueMemSizeBytes": 0})", true, 2, 0, 2},
        {R"({"shouldFlushAtQueueMemSize": true, "flushAtQueueMemSizeBytes": 1})", true, 2, 1000, 2},
        {R"({"shouldFlushAtQueueMemSize": true, "flushAtQueueMemSizeBytes": 100000})", true, 3, 1000, 0},
        // The hard cap, whatever the flags say.
        {R"({"maxBufferBytes": 4000000})", true, 3, 800000, 1},
        {R"({"flushAtQueueSize": 0, "flushAtQueueMemSizeBytes": 0})", true, 3, 0, 0},
    };
    for (const Case& row : cases) {
        rig->reset();
        rig->script("\"/telemetry\": {\"batch\": {}}");
        telemetry->resetForTests();
        online(row.discovered);
        ASSERT_EQ(apply(row.settings), 0) << row.settings;
        for (int i = 0; i < row.events; ++i)
            EXPECT_EQ(queue("Low", nullptr, row.padding), 0) << row.settings;
        EXPECT_EQ(batches().size(), row.batches) << row.settings;
    }
}

TEST_F(Delivery, PeriodFlushesOnceAndSessionsShareOneBatch)
{
    ASSERT_EQ(apply(R"({"shouldFlushPeriodically": true, "periodicEventIntervalSeconds": 1e9})"), 0);
    telemetry->tick(0, 120000);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(batches().empty()) << "an idle buffer sends nothing";

    ASSERT_EQ(queue("Low", kSessionId), 0);
    ASSERT_EQ(queue("High"), 0);
    telemetry->tick(0, 119999);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(batches().empty()) << "one millisecond short";
    telemetry->tick(0, 1);
    ASSERT_TRUE(drain());
    const std::vector<Batch> sent = batches();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].sessions, (std::vector<std::string>{"BEST", kSessionId}));
    EXPECT_EQ(sent[0].sequences[0], (std::vector<int64_t>{2}));
    EXPECT_EQ(sent[0].sequences[1], (std::vector<int64_t>{1}));
    EXPECT_EQ(sent[0].count, 2);

    telemetry->tick(0, 60000);
    ASSERT_TRUE(drain());
    EXPECT_EQ(batches().size(), 1u) << "the timer started again";
}

TEST_F(Delivery, ServerPeriodsNeverWrapTheDueTests)
{
    struct Case {
        const char* settings;
        uint64_t elapsed;
        size_t batches;
    };
    const Case cases[] = {
        // Seconds past what milliseconds can hold saturate: never due.
        {R"({"shouldFlushPeriodically": true, "flushPeriodicallyIntervalSeconds": 1e300})", UINT64_MAX / 2, 0},
        {R"({"shouldFlushPeriodically": true, "flushPeriodicallyIntervalSeconds": 2e16})", UINT64_MAX / 2, 0},
        // A negative period counts as none: due at once, not after an eternity.
        {R"({"shouldFlushPeriodically": true, "flushPeriodicallyIntervalSeconds": -1e300})", 1, 1},
        {R"({"shouldFlushPeriodically": true, "flushPeriodicallyIntervalSeconds": -5.0})", 1, 1},
    };
    for (const Case& row : cases) {
        rig->reset();
        rig->script("\"/telemetry\": {\"batch\": {}}");
        telemetry->resetForTests();
        ASSERT_EQ(apply(row.settings), 0) << row.settings;
        ASSERT_EQ(queue("Low"), 0);
        telemetry->tick(0, row.elapsed);
        telemetry->tick(0, row.elapsed);
        ASSERT_TRUE(drain());
        EXPECT_EQ(batches().size(), row.batches) << row.settings;
    }
}

TEST_F(Delivery, BufferIdsSelectTheirBuffers)
{
    ASSERT_EQ(applyAnswer(R"({"result": [{"configDefId": "c", "name": "app", "type": "business", "properties": {},
        "serverTime": 1000, "eventDefGroups": [)" +
                          TelemetryTest::group(kGroupA, kDefinitions) + "]}]}"),
              0);
    ASSERT_STREQ(telemetry->buffer(0).m_type.c_str(), "business");
    struct Case {
        int64_t bufferId;
        bool fill;
        int32_t answer;
        size_t batches;
    };
    const Case cases[] = {
        {-5, true, 105, 1}, // buffer 0 sent, 1 and 2 empty
        {-2, true, 0, 0},   // no buffer of type "app"
        {-3, true, 1, 1},   // buffer 0 is "business"
        {-1, true, 0, 0},   // nor "internal"
        {0, false, -1, 0},  // nothing to send
        {0, true, 1, 1},    {3, true, -103, 0},
    };
    for (const Case& row : cases) {
        rig->reset();
        rig->script("\"/telemetry\": {\"batch\": {}}");
        if (row.fill) {
            ASSERT_EQ(queue("Low"), 0);
        }
        EXPECT_EQ(telemetry->FlushQueue(0, 0, nullptr, row.bufferId, nullptr), row.answer) << row.bufferId;
        EXPECT_EQ(batches().size(), row.batches) << row.bufferId;
        {
            tamber::ScopedLock hold(telemetry->lock());
            telemetry->buffer(0).clearQueue();
            telemetry->buffer(0).m_queuedCount = 0;
            telemetry->buffer(0).m_queuedBytes = 0;
        }
    }
}

TEST_F(Delivery, RetryableFailuresRetryThenDropAndCount)
{
    ASSERT_EQ(apply(R"({"flushRetryCount": 1, "flushDelayOnErrors": 0})"), 0);
    rig->script("\"/telemetry\": {\"status\": 500, \"body\": \"down\"}");
    ASSERT_EQ(queue("Low"), 0);
    ASSERT_EQ(queue("High"), 0);
    const int32_t answer = telemetry->FlushQueue(0, 0, nullptr, 0, nullptr);
    EXPECT_LT(answer, 0);
    EXPECT_EQ(rig->requestCount("/telemetry"), 2) << "sent once more at once";
    EXPECT_FALSE(pending(0));
    EXPECT_EQ(dropped(0), 2) << "the lost batch is counted";
    EXPECT_TRUE(TamberTest::logHas("2 events dropped after a failed send"));
}

TEST_F(Delivery, AHugeRetryCountWithoutDelayWaitsForTheTick)
{
    ASSERT_EQ(apply(R"({"flushRetryCount": 1000000000, "flushDelayOnErrors": 0})"), 0);
    rig->script("\"/telemetry\": {\"status\": 500, \"body\": \"down\"}");
    ASSERT_EQ(queue("Low"), 0);
    EXPECT_LT(telemetry->FlushQueue(0, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(rig->requestCount("/telemetry"), 4) << "a bounded number of exchanges in one call";
    EXPECT_TRUE(pending(0)) << "kept, not lost";
    EXPECT_EQ(dropped(0), 0);
}

TEST_F(Delivery, KeptBatchGoesOutWithNewerEventsAfterTheDelay)
{
    ASSERT_EQ(apply(R"({"flushRetryCount": 1, "flushDelayOnErrors": 30})"), 0);
    rig->script("\"/telemetry\": [{\"status\": 500, \"body\": \"down\"}, {\"batch\": {}}]");
    ASSERT_EQ(queue("Low"), 0);
    EXPECT_LT(telemetry->FlushQueue(0, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(rig->requestCount("/telemetry"), 1);
    EXPECT_TRUE(pending(0));
    ASSERT_EQ(queue("High"), 0);
    telemetry->tick(0, 29999);
    ASSERT_TRUE(drain());
    EXPECT_EQ(rig->requestCount("/telemetry"), 1);
    telemetry->tick(0, 1);
    ASSERT_TRUE(drain());
    const std::vector<Batch> sent = batches();
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(sent[1].count, 2) << "the kept request and the newer one";
    EXPECT_EQ(sent[1].sequences[0], (std::vector<int64_t>{1}));
    EXPECT_EQ(sent[1].sequences[1], (std::vector<int64_t>{2}));
    EXPECT_FALSE(pending(0));
    EXPECT_EQ(dropped(0), 0);
}

TEST_F(Delivery, HostileAnswersEndAsFailedOrRetriedFlushes)
{
    struct Case {
        const char* name;
        std::string reply;
        int32_t requests; // sent with one retry allowed and no delay
    };
    const Case cases[] = {
        {"not JSON", R"({"body": "<html>no</html>"})", 2},
        {"cut at 0", R"({"json": {"responses": [{"header": {"code": 0}}], "count": 1}, "cut_after": 0})", 2},
        {"cut at 1", R"({"json": {"responses": [{"header": {"code": 0}}], "count": 1}, "cut_after": 1})", 2},
        {"cut at 9", R"({"json": {"responses": [{"header": {"code": 0}}], "count": 1}, "cut_after": 9})", 2},
        {"cut at 40", R"({"json": {"responses": [{"header": {"code": 0}}], "count": 1}, "cut_after": 40})", 2},
        {"over the limit", TamberTest::kOverLimitReply, 2},
        {"stalled", R"({"delay_ms": 900, "body": "{}"})", 2},
        {"fewer answers", R"({"batch": {"count_delta": -1}})", 2},
        {"more answers", R"({"batch": {"count_delta": 1}})", 2},
        {"answers not objects", R"({"json": {"responses": [7], "count": 1}})", 2},
        {"length not matching count", R"({"json": {"responses": [{"header": {}}, {"header": {}}], "count": 1}})", 1},
        {"revocation as text", R"({"batch": {"header": {"revokeOnClient": "true"}}})", 1},
    };
    TamberTest::lowerResponseLimit();
    for (const Case& row : cases) {
        // The stalled answer is given up on by the transfer's time-out, twice.
        const bool stalled = std::string(row.name) == "stalled";
        tamber::Rest::setTimeoutsForTests(400, stalled ? TamberTest::kStalledRequestMs : 400);
        rig->reset();
        telemetry->resetForTests();
        ASSERT_EQ(apply(R"({"flushRetryCount": 1})"), 0);
        rig->script("\"/telemetry\": " + row.reply);
        ASSERT_EQ(queue("Low"), 0) << row.name;
        const int32_t answer = telemetry->FlushQueue(0, 0, nullptr, 0, nullptr);
        EXPECT_EQ(rig->requestCount("/telemetry"), row.requests) << row.name;
        EXPECT_FALSE(pending(0)) << row.name;
        if (std::string(row.name) == "revocation as text") {
            EXPECT_EQ(answer, 1) << row.name;
            EXPECT_EQ(dropped(0), 0) << row.name;
        } else {
            EXPECT_LT(answer, 0) << row.name;
            EXPECT_EQ(dropped(0), 1) << row.name << ": the lost event is counted";
        }
    }
}

TEST_F(Delivery, RevocationStopsTheSessionOfThatRequest)
{
    tamber::Session* sessions = tamber::HeapSingleton<tamber::Session>::getInstance();
    ASSERT_EQ(apply("{}"), 0);
    ASSERT_EQ(queue("Low"), 0);
    ASSERT_EQ(queue("Low", kSessionId), 0);
    // The second answer revokes: it belongs to the second request, the session's.
    rig->script(R"("/telemetry": {"batch": {"headers": [{}, {"revokeOnClient": true}]}})");
    EXPECT_EQ(telemetry->FlushQueue(0, 0, nullptr, 0, nullptr), 1);
    const auto& revoked = sessions->sessionsToRevoke();
    EXPECT_EQ(revoked.count(kSessionId), 1u);
    EXPECT_EQ(revoked.size(), 1u) << "the player's own request was not revoked";
}

TEST_F(Delivery, NothingIsLostWhileTheServiceIsUnreachable)
{
    ASSERT_EQ(apply(R"({"shouldFlushPeriodically": true, "shouldFlushAtQueueSize": true, "flushAtQueueSize": 20,
        "maxBufferBytes": 100000000, "periodicEventIntervalSeconds": 1e9})"),
              0);
    online(false);
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(queue(i % 3 == 0 ? "High" : "Low"), 0);
        telemetry->tick(0, 120000);
        ASSERT_TRUE(drain());
    }
    EXPECT_EQ(telemetry->FlushQueue(0, 0, nullptr, 0, nullptr), -107);
    EXPECT_EQ(rig->requestCount("/telemetry"), 0);
    EXPECT_EQ(queued(0), 50);

    online(true);
    telemetry->tick(0, 120000);
    ASSERT_TRUE(drain());
    const std::vector<Batch> sent = batches();
    ASSERT_EQ(sent.size(), 1u);
    std::multiset<int64_t> seen(sent[0].sequences[0].begin(), sent[0].sequences[0].end());
    ASSERT_EQ(seen.size(), 50u);
    for (int64_t n = 1; n <= 50; ++n)
        EXPECT_EQ(seen.count(n), 1u) << n;
    EXPECT_EQ(queued(0), 0);
}

TEST_F(Delivery, NothingIsLostWhileTheServiceIsStopped)
{
    ASSERT_EQ(apply(R"({"shouldFlushPeriodically": true, "shouldFlushAtQueueSize": true, "flushAtQueueSize": 20,
        "maxBufferBytes": 100000000, "periodicEventIntervalSeconds": 1e9})"),
              0);
    // Made here only for its request settings: a later case's start makes its own.
    const bool madeCommon = tamber::HeapSingleton<tamber::COMMON>::peekInstance() == nullptr;
    tamber::COMMON* common = tamber::HeapSingleton<tamber::COMMON>::getInstance();
    common->appPublicId = "0123456789abcdef0123456789abcdef";
    common->appSecret = "fedcba9876543210fedcba9876543210";
    const int32_t savedNetwork = discovery->networkState.load();
    discovery->networkState = 1;
    discovery->addRequestedService("telemetry");
    const auto bootstrapAt = [&](const std::string& url) {
        Container config;
        config.insertString(key("portvane_url"), url.c_str());
        discovery->loadClientConfig(&config);
    };
    const std::string host = std::string(TamberTest::FakeServices::kDiscoveryId) + ".localhost";
    int32_t state = 0;

    // The service stops: discovery against it is refused and the services go offline.
    StoppedPort stopped;
    ASSERT_GT(stopped.port(), 0);
    bootstrapAt("https://" + host + ":" + std::to_string(stopped.port()) + "/portvane/1");
    EXPECT_LT(discovery->retrieveServiceDefs(state), 0);
    EXPECT_NE(discovery->state(), PortvaneClient::kStateServiceDefsRetrieved);
    telemetry->m_restUrl = ("https://localhost:" + std::to_string(stopped.port()) + "/telemetry").c_str();
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(queue(i % 3 == 0 ? "High" : "Low"), 0);
        telemetry->tick(0, 120000);
        ASSERT_TRUE(drain());
    }
    EXPECT_EQ(telemetry->FlushQueue(0, 0, nullptr, 0, nullptr), -107);
    EXPECT_EQ(queued(0), 50);
    EXPECT_EQ(dropped(0), 0);

    // Back: discovery retrieves again and the next tick sends all fifty, each once.
    rig->script(R"("/portvane/1": {"json": {"header": {"code": 0}, "result": {"clientConfigSettings": {"logLevel": 0},
        "authorization": {"accessToken": "00112233445566778899aabbccddeeff", "expiresIn": 600,
        "refreshToken": "ffeeddccbbaa99887766554433221100", "refreshExpiresIn": 900}, "services": []}}},
        "/telemetry": {"batch": {}})");
    bootstrapAt(rig->url("/portvane/1", host));
    EXPECT_EQ(discovery->retrieveServiceDefs(state), 0);
    EXPECT_EQ(discovery->state(), PortvaneClient::kStateServiceDefsRetrieved);
    telemetry->m_restUrl = url("/telemetry").c_str();
    telemetry->tick(0, 120000);
    ASSERT_TRUE(drain());
    EXPECT_EQ(rig->requestCount("/telemetry"), 1);
    EXPECT_EQ(CheckBatches("once 50"), "ok\n");
    EXPECT_EQ(queued(0), 0);

    discovery->resetServiceDefs(true);
    discovery->networkState = savedNetwork;
    common->appPublicId.clear();
    common->appSecret.clear();
    if (tamber::Session* session = tamber::HeapSingleton<tamber::Session>::peekInstance()) {
        session->setLoggingLockdown(false);
        session->setLogLevel(0);
    }
    if (madeCommon)
        tamber::HeapSingleton<tamber::COMMON>::destroyInstance();
}

TEST_F(Delivery, TheHardCapBoundsABufferThatCannotBeSent)
{
    ASSERT_EQ(apply(R"({"maxBufferBytes": 100000000})"), 0);
    online(false);
    int32_t refused = 0;
    for (int i = 0; i < 12; ++i)
        if (queue("Low", nullptr, 200000) == 6) {
            ++refused;
        }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(dropped(0), refused);
    tamber::ScopedLock hold(telemetry->lock());
    EXPECT_LE(telemetry->buffer(0).m_queuedBytes, tamber::TelemetryBuffers::kHardCapBytes);
    EXPECT_EQ(telemetry->buffer(0).m_queuedCount, 12 - refused);
}

TEST_F(Delivery, DeviceInfoTakesItsDefaults)
{
    ASSERT_EQ(applyAnswer(configWith("{}", kSelfReports)), 0);
    Container* facts = Container::create();
    facts->insertString(key("screenResX"), "1920");
    facts->insertString(key("deviceId"), "dev-7");
    EXPECT_EQ(telemetry->_sendDeviceInfo(facts), 101);
    ASSERT_TRUE(drain());
    tamber::ScopedLock hold(telemetry->lock());
    auto& best = telemetry->buffer(0).m_queue[tamber::string("BEST")];
    ASSERT_EQ(best[1].size(), 1u);
    Container* data = nullptr;
    best[1][0].m_event->findContainer(key("eventData"), data);
    ASSERT_NE(data, nullptr);
    int64_t resX = -1;
    int64_t resY = -1;
    tamber::string text;
    EXPECT_NE(data->findI64(key("screenResX"), resX), Container::end());
    EXPECT_EQ(resX, 0) << "text is not the expected type";
    data->findI64(key("screenResY"), resY);
    EXPECT_EQ(resY, 0);
    data->findString(key("deviceId"), text);
    EXPECT_STREQ(text.c_str(), "dev-7");
    for (const char* name : {"systemId", "consoleSoftwareVersion", "consoleFirmwareVersion", "screenResTV"}) {
        tamber::string value;
        data->findString(key(name), value);
        EXPECT_STREQ(value.c_str(), "N/A") << name;
    }
}

TEST_F(Delivery, NetStatisticsGoOutOncePerReportWhenTheCountersAreHandedOver)
{
    ASSERT_EQ(applyAnswer(configWith("{}", kSelfReports)), 0);
    tamber::RestRequest* rest = tamber::HeapSingleton<tamber::RestRequest>::peekInstance();
    ASSERT_NE(rest, nullptr);
    tamber::RequestStatistics earlier;
    ASSERT_TRUE(rest->getStatistics(earlier));
    // Two exchanges with the service, then all three buffers due for their reports.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(queue("Low"), 0);
        ASSERT_EQ(telemetry->FlushQueue(0, 0, nullptr, 0, nullptr), 1);
    }
    telemetry->tick(0, 120000);
    ASSERT_TRUE(drain());
    std::vector<std::string> reports = filedReports("NetStatistics");
    ASSERT_EQ(reports.size(), 1u) << "one per report, not one per buffer";
    EXPECT_EQ(TamberTest::jqSorted(reports[0], "[.numRequests, .numErrors, .numTimeouts, .numSSLErrors]"), "[2,0,0,0]");
    EXPECT_EQ(TamberTest::jqSorted(reports[0], "[.uploadSize > 0, .downloadSize > 0]"), "[true,true]");

    // The next buffer's report: the counters were handed over, so they start again from zero.
    telemetry->tick(0, 0);
    ASSERT_TRUE(drain());
    reports = filedReports("NetStatistics");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(TamberTest::jqSorted(reports[1], "[.numRequests, .uploadSize, .downloadSize]"), "[0,0,0]");

    // A request holds the REST engine: that report goes without them, and they stay for later.
    rest->recordTransfer(10, 20, 1, true, false, false);
    std::atomic<int> step{0};
    std::thread holder([&] {
        tamber::ScopedLock busy(rest->lock());
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
    });
    while (step.load() != 1)
        std::this_thread::yield();
    telemetry->tick(0, 0);
    step = 2;
    holder.join();
    ASSERT_TRUE(drain());
    EXPECT_EQ(filedReports("NetStatistics").size(), 2u);
    EXPECT_EQ(filedReports("EventStatistics").size(), 3u) << "the buffer's own report went out";
    tamber::RequestStatistics kept;
    ASSERT_TRUE(rest->getStatistics(kept));
    EXPECT_EQ(kept.numRequests, 1);
    EXPECT_EQ(kept.numErrors, 1);
}

TEST_F(Delivery, WithoutAConfigurationTheCountersAreKeptForTheFirstReport)
{
    tamber::RestRequest* rest = tamber::HeapSingleton<tamber::RestRequest>::peekInstance();
    ASSERT_NE(rest, nullptr);
    tamber::RequestStatistics earlier;
    ASSERT_TRUE(rest->getStatistics(earlier));
    rest->recordTransfer(100, 200, 5, false, false, false);
    {
        tamber::ScopedLock hold(telemetry->lock());
        ASSERT_EQ(telemetry->activeEvents(), nullptr);
        telemetry->buffer(0).m_totalEvents = 7;
        telemetry->buffer(0).m_sentEvents = 3;
        telemetry->buffer(0).m_droppedEvents = 2;
    }
    telemetry->tick(0, 120000);
    ASSERT_TRUE(drain());
    {
        tamber::ScopedLock hold(telemetry->lock());
        EXPECT_EQ(telemetry->buffer(0).m_totalEvents, 7);
        EXPECT_EQ(telemetry->buffer(0).m_sentEvents, 3);
        EXPECT_EQ(telemetry->buffer(0).m_droppedEvents, 2);
        EXPECT_EQ(telemetry->buffer(0).m_statsTimerMs, 120000u) << "the timer runs on";
    }
    tamber::RequestStatistics kept;
    ASSERT_TRUE(rest->getStatistics(kept));
    EXPECT_EQ(kept.numRequests, 1) << "not handed to a report that could not be filed";
    rest->recordTransfer(100, 200, 5, false, false, false);

    // Once a configuration is applied, the first report carries them.
    ASSERT_EQ(applyAnswer(configWith("{}", kSelfReports)), 0);
    telemetry->tick(0, 0);
    ASSERT_TRUE(drain());
    const std::vector<std::string> events = filedReports("EventStatistics");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(TamberTest::jqSorted(events[0], "[.totalEvents, .sentEvents, .droppedEvents]"), "[7,3,2]");
    const std::vector<std::string> network = filedReports("NetStatistics");
    ASSERT_EQ(network.size(), 1u);
    EXPECT_EQ(TamberTest::jqSorted(network[0], ".numRequests"), "1");
}

TEST_F(Delivery, EachSignOnReportsTheDevice)
{
    ASSERT_EQ(applyAnswer(configWith("{}", kSelfReports)), 0);
    // The broadcast the sign-on makes once a logon has succeeded.
    tamber::APIManager::GetInstance().notifyLoggedOn(false);
    ASSERT_TRUE(drain());
    std::vector<std::string> reports = filedReports("DeviceInfo");
    ASSERT_EQ(reports.size(), 1u);
    // The system and its kernel release; what no one knows keeps its default.
    utsname system = {};
    ASSERT_EQ(::uname(&system), 0);
    EXPECT_EQ(TamberTest::jqSorted(reports[0], "[.eventName, .systemId, .consoleSoftwareVersion]"),
              std::string("[\"DeviceInfo\",\"Linux\",\"") + system.release + "\"]");
    EXPECT_EQ(TamberTest::jqSorted(reports[0], "[.consoleFirmwareVersion, .screenResX, .screenResY, .screenResTV]"),
              "[\"N/A\",0,0,\"N/A\"]");
    const std::string deviceId = TamberTest::jqSorted(reports[0], ".deviceId");
    if (std::filesystem::exists("/etc/machine-id")) {
        EXPECT_EQ(deviceId.size(), 66u) << deviceId; // 64 hex digits in quotes
    } else {
        EXPECT_EQ(deviceId, "\"N/A\"");
    }
    // A sign-on from the cache reports it as well.
    tamber::APIManager::GetInstance().notifyLoggedOn(true);
    ASSERT_TRUE(drain());
    EXPECT_EQ(filedReports("DeviceInfo").size(), 2u);
}

TEST_F(Delivery, StatisticsReportOneBufferPerTickAndReset)
{
    ASSERT_EQ(applyAnswer(configWith("{}", kSelfReports)), 0);
    for (int i = 0; i < 240; ++i)
        ASSERT_EQ(queue("Low"), 0);
    telemetry->tick(0, 120000);
    ASSERT_TRUE(drain());
    Container* report = nullptr;
    {
        tamber::ScopedLock hold(telemetry->lock());
        EXPECT_LE(telemetry->buffer(0).m_totalEvents, 2) << "reset; only the reports were filed since";
        EXPECT_EQ(telemetry->buffer(0).m_statsTimerMs, 0u);
        auto& reports = telemetry->buffer(0).m_queue[tamber::string("BEST")][1];
        ASSERT_GE(reports.size(), 1u);
        for (auto& each : reports) {
            Container* data = nullptr;
            each.m_event->findContainer(key("eventData"), data);
            tamber::string name;
            if (data != nullptr && data->findString(key("eventName"), name) != Container::end() &&
                name == tamber::string("EventStatistics"))
                report = data;
        }
        ASSERT_NE(report, nullptr);
        double freq = -1;
        auto found = report->find(key("freq"), Container::T_Real);
        ASSERT_NE(found, Container::end());
        freq = found->AsDouble();
        EXPECT_DOUBLE_EQ(freq, 240.0 / 120000.0 / 1000.0);
        int64_t total = 0;
        report->findI64(key("totalEvents"), total);
        EXPECT_EQ(total, 240);
        // Buffers 1 and 2 are due as well but wait for the next ticks.
        EXPECT_EQ(telemetry->buffer(1).m_statsTimerMs, 120000u);
    }
    telemetry->tick(0, 0);
    ASSERT_TRUE(drain());
    tamber::ScopedLock hold(telemetry->lock());
    EXPECT_EQ(telemetry->buffer(1).m_statsTimerMs, 0u);
    EXPECT_EQ(telemetry->buffer(2).m_statsTimerMs, 120000u);
}

} // namespace
} // namespace TelemetryDeliveryTests

// The session API against the loopback rig: opening and closing play sessions, the queue or
// run of its entries, its discovery notifications, and session info and player lists.
#include "Tamber/Session/Session.h"

#include <string>
#include <vector>

#include "SessionRig.h"
#include "ResponseLimit.h"
#include "TamberTestSupport.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TimerCommand.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/TokenStore.h"

namespace SessionTests {

using tamber::Container;
using tamber::Session;
using tamber::staticstring;
using tamber::Token;
using TamberTest::hexId;
using TamberTest::jqSorted;

const std::string kSessionId = hexId("5a");
const std::string kAccess = hexId("a1");
const std::string kRefresh = hexId("b1");

std::string StartReply(const std::string& sessionId, const std::string& extra = "")
{
    return R"({"json": {"header": {"code": 0}, "result": {"sessionId": ")" + sessionId +
           R"(", "tokenType": "bearer", "accessToken": ")" + kAccess + R"(", "expiresIn": 600, "refreshToken": ")" +
           kRefresh + R"(", "refreshExpiresIn": 900)" + extra + "}}}";
}

Container* Params(const std::string& json)
{
    return Container::fromJsonText(json.c_str());
}

std::string Json(Container& container)
{
    tamber::string out;
    container.toJson(out, false, false);
    return out.c_str();
}

class SessionStart : public TamberTest::SessionRig {
protected:
    int32_t start(const std::string& params, Container& response, uint32_t flags = 0)
    {
        Container* parsed = Params(params);
        const int32_t type = static_cast<int32_t>(parsed->Get(staticstring("sessionType")).toI64());
        const int32_t result = session->Start(type, 7, *parsed, response, flags);
        Container::destroy(parsed);
        return result;
    }
};

TEST_F(SessionStart, AGroupSessionTheServerCallsNewIsHostedWithItsMembersAndTokens)
{
    rig->script(R"("/sessions#sessions.start": )" + StartReply(kSessionId, R"(, "newSession": true)"));
    Container response;
    const std::string members = hexId("01") + ",," + hexId("02");
    EXPECT_EQ(
        start(R"({"sessionType": 2, "members": ")" + members + R"(", "metaData": "m", "locked": true})", response), 0);
    const std::vector<std::string> sent = bodiesOf("sessions.start");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(jqSorted(sent[0], ".params"),
              jqSorted(R"({"sessionType": 2, "metaData": "m", "locked": true, "members": [")" + hexId("01") +
                       R"(", ")" + hexId("02") + R"("]})"));
    EXPECT_EQ(session->hostedSessions().count(kSessionId), 1u);
    ASSERT_EQ(session->sessionMembers().count(kSessionId), 1u);
    EXPECT_EQ(session->sessionMembers().at(kSessionId), (std::vector<std::string>{hexId("01"), hexId("02")}));
    const tamber::SessionInfo* info = Token::getInstance().findSession(kSessionId.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->access.token.c_str(), kAccess.c_str());
    Container* result = nullptr;
    ASSERT_NE(response.findContainer(staticstring("result"), result), Container::end());
    EXPECT_TRUE(result->exists(staticstring("expiresOn")));
    EXPECT_TRUE(result->exists(staticstring("refreshExpiresOn")));
}

TEST_F(SessionStart, RefusalsAndUnusableAnswers)
{
    struct Case {
        const char* name;
        std::string params;
        std::string reply;
        int32_t result;
        size_t sent;
    };
    const Case cases[] = {
        {"members with a type other than GROUP", R"({"sessionType": 1, "members": "a,b"})", StartReply(kSessionId), -1,
         0},
        {"upper-case session id", R"({"sessionType": 1})", StartReply("0123456789ABCDEF0123456789abcd5a"), -102, 1},
        {"28-character session id", R"({"sessionType": 1})", StartReply(kSessionId.substr(0, 28)), -102, 1},
        {"no result", R"({"sessionType": 1})", R"({"json": {"header": {"code": 0}}})", -102, 1},
        {"truncated answer", R"({"sessionType": 1})",
         R"({"json": {"header": {"code": 0}, "result": {}}, "cut_after": 10})", -1, 1},
        {"service error", R"({"sessionType": 1})", R"({"json": {"header": {"code": 1000, "detailedCode": 10011}}})",
         -103, 1},
    };
    for (const Case& row : cases) {
        rig->reset();
        rig->script(R"("/sessions": )" + row.reply);
        Container response;
        EXPECT_EQ(start(row.params, response), row.result) << row.name;
        EXPECT_EQ(bodiesOf("sessions.start").size(), row.sent) << row.name;
        EXPECT_EQ(Token::getInstance().sessionCount(), 0u) << row.name;
        Container* result = nullptr;
        if (response.findContainer(staticstring("result"), result) != Container::end()) {
            for (const char* key : {"accessToken", "refreshToken", "expiresIn", "expiresOn", "tokenType"})
                EXPECT_FALSE(result->exists(staticstring(key))) << row.name << " keeps " << key;
        }
    }
    EXPECT_TRUE(TamberTest::logHas(
        "Calling with type not as GROUP and with playerList or playerList with open session is not allowed"));
}

TEST_F(SessionStart, AGroupStartWithoutNewSessionLeavesThePlayerListToTheHost)
{
    rig->script(R"("/sessions#sessions.start": )" + StartReply(kSessionId));
    Container response;
    ASSERT_EQ(start(R"({"sessionType": 2})", response), 0);
    EXPECT_EQ(session->hostedSessions().count(kSessionId), 0u);
    Container* params = Params(R"({"sessionId": ")" + kSessionId + R"(", "addMembers": ")" + hexId("03") + R"("})");
    Container update;
    EXPECT_EQ(session->updatePlayers(*params, update, 0), -100);
    Container::destroy(params);
    EXPECT_TRUE(TamberTest::logHas("Sorry. A member cannot update the playerList. Only host can"));
    EXPECT_TRUE(bodiesOf("sessions.update").empty());
}

TEST_F(SessionStart, StopDropsHostAndMembersAndTokensOnlyWhenConfirmed)
{
    struct Case {
        const char* name;
        const char* reply;
        int32_t result;
        bool tokensKept;
        bool hostKept;
    };
    const Case cases[] = {
        {"confirmed", R"({"json": {"header": {"code": 0}, "result": {"success": true}}})", 0, false, false},
        {"success 0", R"({"json": {"header": {"code": 0}, "result": {"success": 0}}})", -1, true, false},
        {"refused", R"({"status": 500, "body": "no"})", -1, true, true},
    };
    for (const Case& row : cases) {
        rig->reset();
        rig->script(R"("/sessions#sessions.start": )" + StartReply(kSessionId, R"(, "newSession": true)") +
                    R"(, "/sessions#sessions.stop": )" + row.reply);
        Container started;
        ASSERT_EQ(start(R"({"sessionType": 2, "members": ")" + hexId("01") + R"("})", started), 0) << row.name;
        Container* params = Params(R"({"metaData": "bye", "revokeNow": true})");
        Container response;
        EXPECT_EQ(session->Stop(2, 0, kSessionId.c_str(), &response, params), row.result) << row.name;
        Container::destroy(params);
        EXPECT_EQ(session->hostedSessions().count(kSessionId), row.hostKept ? 1u : 0u) << row.name;
        EXPECT_EQ(Token::getInstance().findSession(kSessionId.c_str()) != nullptr, row.tokensKept) << row.name;
        if (row.result != 0) {
            EXPECT_TRUE(response.empty()) << row.name;
        }
        const std::vector<std::string> sent = bodiesOf("sessions.stop");
        ASSERT_EQ(sent.size(), 1u) << row.name;
        EXPECT_EQ(jqSorted(sent[0], ".params"),
                  jqSorted(R"({"metaData": "bye", "revokeNow": true, "sessionId": ")" + kSessionId + R"("})"));
        EXPECT_EQ(jqSorted(sent[0], ".header.accessToken"), "\"" + kAccess + "\"") << "the session's own token";
        Token::getInstance().removeSession(kSessionId.c_str());
    }
}

TEST_F(SessionStart, StopRefusesWhatItCannotStop)
{
    Container response;
    response.insertInt(staticstring("kept"), 1);
    EXPECT_EQ(session->Stop(2, 0, kSessionId.c_str(), &response, nullptr), -100);
    EXPECT_TRUE(response.empty());
    Token::getInstance().setOfflineMarker();
    EXPECT_EQ(session->Stop(0, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_STREQ(Token::getInstance().getStringValue("accessToken").c_str(), "");
    EXPECT_EQ(session->Stop(-1, 0, nullptr, nullptr, nullptr), -1);
    EXPECT_TRUE(rig->requests().empty());
}

TEST_F(SessionStart, HostileAnswersToStartStopAndInfo)
{
    struct Case {
        const char* name;
        std::string reply;
        bool untrusted;
    };
    const Case cases[] = {
        {"truncated JSON", R"({"json": {"header": {"code": 0}, "result": {"success": true}}, "cut_after": 12})", false},
        {"wrong appContext", R"({"json": {"header": {"code": 0, "appContext": 7}, "result": {"success": true}}})",
         false},
        {"body over the limit", TamberTest::kOverLimitReply, false},
        {"TLS failure", "", true},
    };
    TamberTest::lowerResponseLimit();
    for (const Case& row : cases) {
        rig->reset();
        rig->script(R"("/sessions": )" + (row.untrusted ? std::string(R"({"status": 200})") : row.reply));
        session->sessionsEndpoint = (row.untrusted ? rig->untrustedUrl("/sessions") : rig->url("/sessions")).c_str();
        Container started;
        EXPECT_LT(start(R"({"sessionType": 1, "sessionId": ")" + kSessionId + R"("})", started), 0) << row.name;
        EXPECT_TRUE(started.empty()) << row.name << ": a failed start leaves nothing";
        addSession(kSessionId, kAccess, kRefresh);
        Container stopped;
        EXPECT_EQ(session->Stop(1, 0, kSessionId.c_str(), &stopped, nullptr), -1) << row.name;
        EXPECT_TRUE(stopped.empty()) << row.name;
        EXPECT_NE(Token::getInstance().findSession(kSessionId.c_str()), nullptr) << row.name;
        Container none;
        Container info;
        EXPECT_EQ(session->getSessionInfo(none, info, 0), -100) << row.name;
        EXPECT_NE(tamber::ErrorCodes::getCode(info), 0) << row.name << ": the error fields tell why";
        Token::getInstance().removeSession(kSessionId.c_str());
    }
}

// --- entries: queue or run ---

struct Delivery {
    int32_t command = 0;
    int32_t packed = 0;
    void* container = nullptr;
    int32_t calls = 0;
};
Delivery g_delivery;

void Deliver(int32_t command, int32_t packed, void* container)
{
    g_delivery = Delivery{command, packed, container, g_delivery.calls + 1};
}

TEST_F(SessionStart, EntriesAnswerAtOnceOrAfterAPump)
{
    g_delivery = Delivery{};
    Token::getInstance().setOfflineMarker();
    Container response;
    // Without the flag: run here, the callback before the entry returns.
    EXPECT_EQ(session->stopEntry(Params(R"({"sessionType": 0})"), 0, 1234, &response, &Deliver), -1);
    EXPECT_EQ(g_delivery.calls, 1);
    EXPECT_EQ(g_delivery.command, 1234);
    EXPECT_EQ(g_delivery.packed & 0xFFFFFF, 0xFFFFFF) << "-1 in 24 bits";
    EXPECT_EQ(g_delivery.container, nullptr) << "a stop hands no response";

    rig->script(R"("/sessions": {"json": {"header": {"code": 0}, "result": {"sessionId": "x"}}})");
    addSession(kSessionId, kAccess, kRefresh);
    EXPECT_EQ(
        session->infoEntry(Params(R"({"sessionId": ")" + kSessionId + R"("})"), 0x00800000, 1235, &response, &Deliver),
        101);
    EXPECT_EQ(g_delivery.calls, 1);
    tamber::Global& global = tamber::Global::GetInstance();
    ASSERT_TRUE(TamberTest::waitUntil([&] {
        int32_t command = 0;
        int32_t packed = 0;
        global.pump(0, command, packed);
        return g_delivery.calls == 2;
    }));
    EXPECT_EQ(g_delivery.command, 1235);
    EXPECT_EQ(g_delivery.packed & 0xFFFFFF, 0);
    EXPECT_EQ(g_delivery.container, &response);
    EXPECT_EQ(bodiesOf("sessions.get").size(), 1u);
}

TEST_F(SessionStart, EntriesBeforeInitAnswerNotReady)
{
    session->deinit();
    Container response;
    EXPECT_EQ(session->startEntry(Params(R"({"sessionType": 1})"), 0, 1, &response, nullptr), -111);
    EXPECT_EQ(session->stopEntry(Params(R"({"sessionType": 1})"), 0, 1, &response, nullptr), -111);
    EXPECT_EQ(session->updateEntry(Params("{}"), 0x00800000, 1, &response, nullptr), -111);
    EXPECT_EQ(session->infoEntry(Params("{}"), 0, 1, &response, nullptr), -111);
    EXPECT_EQ(session->heartbeat(1, 0), -111);
    EXPECT_TRUE(rig->requests().empty());
}

TEST_F(SessionStart, AnInitWithoutMemoryLeavesTheApiNotReady)
{
    session->deinit();
    Container info;
    TamberTest::MemoryProbe::install(3);
    EXPECT_EQ(session->init(info), -109);
    tamber::setMemoryFunctions(nullptr, nullptr);
    EXPECT_FALSE(session->initialised);
    EXPECT_EQ(tamber::TimerCommand::getInstance().removeTimer(Session::kTimerId), 0) << "no heartbeat behind it";
    EXPECT_EQ(session->init(info), 0);
    EXPECT_EQ(tamber::TimerCommand::getInstance().removeTimer(Session::kTimerId), 1);
}

// --- discovery ---

TEST_F(SessionStart, DiscoveryNotificationsKeepBothEndpointsOrNeither)
{
    session->onServiceDefsRetrieved(true);
    EXPECT_TRUE(session->isOffline());
    EXPECT_TRUE(session->sessionsEndpoint.empty());
    EXPECT_TRUE(session->heartbeatEndpoint.empty());

    session->sessionsEndpoint = "https://a";
    session->heartbeatEndpoint = "https://a";
    session->m_isOffline = false;
    session->onPortvaneOnline();
    EXPECT_FALSE(session->isOffline());
    session->onPortvaneOffline();
    EXPECT_TRUE(session->isOffline());
    EXPECT_TRUE(session->sessionsEndpoint.empty());
    session->onPortvaneOnline();
    EXPECT_EQ(TamberTest::assertExpressions(), (std::vector<std::string>{"!m_isOffline"}));

    // Off the command thread, or while online, there is nothing to rediscover.
    session->DoPortvane();
    EXPECT_TRUE(rig->requests().empty());
}

TEST_F(SessionStart, QueuedDiscoveryRunsOnlyWhileOfflineWithHeartbeatsOn)
{
    tamber::PortvaneClient* discovery = tamber::HeapSingleton<tamber::PortvaneClient>::peekInstance();
    ASSERT_NE(discovery, nullptr);
    discovery->networkState = 1;
    tamber::Global& global = tamber::Global::GetInstance();
    auto pumpedHas = [&](const char* part) {
        int32_t command = 0;
        int32_t packed = 0;
        global.pump(0, command, packed);
        return TamberTest::logHas(part);
    };
    // Queued in order: the first two do nothing, the third retries discovery.
    struct Case {
        bool offline;
        bool heartbeatsOn;
    };
    for (const Case row : {Case{false, true}, Case{true, false}, Case{true, true}}) {
        ASSERT_TRUE(TamberTest::waitUntil([] { return !tamber::ThreadCommand::getInstance().hasBusyCommand(); }));
        session->m_isOffline = row.offline;
        session->sessionHeartbeatsOn = row.heartbeatsOn;
        session->QueuePortvane();
    }
    EXPECT_TRUE(TamberTest::waitUntil([&] { return pumpedHas("attempting to connect with bootstrap urls"); }));
    int32_t retrievals = 0;
    for (const std::string& line : TamberTest::capturedLines())
        retrievals += line.find("attempting to connect with bootstrap urls") != std::string::npos ? 1 : 0;
    EXPECT_EQ(retrievals, 1);
    discovery->networkState = 0;
}

// --- session info and player list ---

class SessionPlayers : public SessionStart {
protected:
    void SetUp() override
    {
        SessionStart::SetUp();
        if (rig == nullptr)
            return;
        rig->script(R"("/sessions#sessions.start": )" + StartReply(kSessionId, R"(, "newSession": true)"));
        Container response;
        ASSERT_EQ(start(R"({"sessionType": 2, "members": ")" + hexId("01") + R"("})", response), 0);
        rig->reset();
    }
    int32_t update(const std::string& params, Container& response)
    {
        Container* parsed = Params(params);
        const int32_t result = session->updatePlayers(*parsed, response, 0);
        Container::destroy(parsed);
        return result;
    }
};

TEST_F(SessionPlayers, TheHostSendsOnlyRealChangesAndKeepsTheList)
{
    rig->script(
        R"("/sessions#sessions.update": {"json": {"header": {"code": 0}, "result": {"alreadyAddedMembers": 0}}})");
    Container response;
    const std::string params = R"({"sessionId": ")" + kSessionId + R"(", "addMembers": ")" + hexId("02") + ",," +
                               hexId("03") + "," + hexId("01") + R"(", "revokeNow": false})";
    EXPECT_EQ(update(params, response), 0);
    const std::vector<std::string> sent = bodiesOf("sessions.update");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(jqSorted(sent[0], ".params"),
              jqSorted(R"({"addMembers": [")" + hexId("02") + R"(", ")" + hexId("03") +
                       R"("], "revokeNow": false, "sessionId": ")" + kSessionId + R"("})"));
    EXPECT_EQ(jqSorted(sent[0], ".header.accessToken"), "\"" + kAccess + "\"");
    EXPECT_TRUE(TamberTest::logHas("player:" + hexId("01") + " already present in this session"));
    EXPECT_EQ(session->sessionMembers().at(kSessionId),
              (std::vector<std::string>{hexId("01"), hexId("02"), hexId("03")}));
    EXPECT_EQ(jqSorted(Json(response), ".result.alreadyAddedMembers"), "1");
    EXPECT_TRUE(TamberTest::assertExpressions().empty()) << "a server count of 0 is no fault";
}

TEST_F(SessionPlayers, RefusedChangesSendNothing)
{
    struct Case {
        const char* name;
        std::string params;
        int32_t result;
        const char* line;
    };
    const Case cases[] = {
        {"absent ids only",
         R"({"sessionId": ")" + kSessionId + R"(", "removeMembers": ")" + hexId("07") + "," + hexId("08") + R"("})", 0,
         "Sorry no players present in playerlist"},
        {"an id that is not one",
         R"({"sessionId": ")" + kSessionId + R"(", "addMembers": ")" + hexId("07") + R"(,x'; drop"})", -103,
         "refused a player id that is not an id"},
        {"unknown session", R"({"sessionId": ")" + hexId("99") + R"(", "addMembers": ")" + hexId("07") + R"("})", -100,
         "Calling update Session without a session Id is not valid"},
    };
    for (const Case& row : cases) {
        Container response;
        response.insertInt(staticstring("kept"), 1);
        EXPECT_EQ(update(row.params, response), row.result) << row.name;
        EXPECT_TRUE(response.empty()) << row.name;
        EXPECT_TRUE(TamberTest::logHas(row.line)) << row.name;
    }
    EXPECT_TRUE(TamberTest::logHas("Sorry no player of id: " + hexId("07") + " is in the session"));
    EXPECT_TRUE(TamberTest::logHas("Sorry no player of id: " + hexId("08") + " is in the session"));
    EXPECT_TRUE(rig->requests().empty());
}

TEST_F(SessionPlayers, InfoAsksAboutTheGivenOrTheLastSession)
{
    addSession(hexId("6b"), hexId("a2"), hexId("b2"));
    Container none;
    Container response;
    EXPECT_EQ(session->getSessionInfo(none, response, 0), 0);
    Container* named = Params(R"({"sessionId": ")" + kSessionId + R"("})");
    EXPECT_EQ(session->getSessionInfo(*named, response, 0x10000000), -100) << "the cache holds no answer";
    Container::destroy(named);
    const std::vector<std::string> sent = bodiesOf("sessions.get");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(jqSorted(sent[0], ".params"), R"({"sessionId":""})");
    EXPECT_EQ(jqSorted(sent[0], ".header.accessToken"), "\"" + hexId("a2") + "\"");

    Token::getInstance().clear(Token::TOKEN_PLAYER_OR_APP);
    EXPECT_EQ(session->getSessionInfo(none, response, 0), -100);
    EXPECT_TRUE(TamberTest::logHas("Calling get host Session info without a session Id is not valid"));
}

} // namespace SessionTests

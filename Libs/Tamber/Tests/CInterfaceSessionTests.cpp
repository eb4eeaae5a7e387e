// The session family of the C interface against the session stand-in: ids checked before any
// request, request ids taken in order, and exactly the parameters each call owes the service.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Tamber/API/Legal/Legal.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Session/Session.h"

namespace CSessionTests {

using tamber::Container;
using tamber::Session;

class CSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = tamber::HeapSingleton<Session>::getInstance();
        telemetry = tamber::HeapSingleton<tamber::Telemetry>::getInstance();
        ASSERT_NE(session, nullptr);
        ASSERT_NE(telemetry, nullptr);
        session->clearCalls();
        telemetry->clearFlushes();
        tamber::Context::GetInstance().setNextId(1001);
    }
    void TearDown() override
    {
        session->clearCalls();
        telemetry->clearFlushes();
    }
    std::string params() const
    {
        if (session->lastCall.params == nullptr)
            return "(none)";
        tamber::string out;
        session->lastCall.params->toJson(out, false, false);
        return out.c_str();
    }
    Session* session = nullptr;
    tamber::Telemetry* telemetry = nullptr;
};

void Completed(int32_t, int32_t, void*) {}

TEST_F(CSession, CallsSendExactlyTheirKeysAndTakeIdsInOrder)
{
    Container result;
    const std::string longId(65, 'a');
    struct Case {
        const char* name;
        std::function<int32_t(int32_t*)> call;
        int32_t result;
        Session::Operation operation; // None: nothing sent
        const char* params;
        bool takesId;
    };
    const std::vector<Case> cases = {
        {"start", [&](int32_t* id) { return Session_StartSession(0, &result, id, &Completed, 3, "x", "", "0a", "p1,p2", 0); },
         0, Session::Operation::Start,
         R"({"actionType":7,"joinOnly":false,"locked":true,"members":"p1,p2","sessionId":"0a","sessionType":3})", true},
        {"start custom, options 6",
         [&](int32_t* id) { return Session_StartSession(0, &result, id, nullptr, 99, "raid", "m", nullptr, nullptr, 6); },
         0, Session::Operation::Start,
         R"({"actionType":7,"joinOnly":true,"locked":false,"metaData":"m","sessionCustomTypeLabel":"raid","sessionType":99})",
         true},
        {"start options 0", [&](int32_t* id) { return Session_StartSession(0, &result, id, nullptr, 1, nullptr, nullptr, "", "", 0); },
         0, Session::Operation::Start, R"({"actionType":7,"joinOnly":false,"locked":true,"sessionType":1})", true},
        {"custom type without label",
         [&](int32_t* id) { return Session_StartSession(0, &result, id, nullptr, 99, "", nullptr, "0a", nullptr, 0); },
         -7, Session::Operation::None, "(none)", false},
        {"upper-case session id",
         [&](int32_t* id) { return Session_StartSession(0, &result, id, nullptr, 1, nullptr, nullptr, "0A", nullptr, 0); },
         -7, Session::Operation::None, "(none)", false},
        {"over-long session id",
         [&](int32_t* id) { return Session_StartSession(0, &result, id, nullptr, 1, nullptr, nullptr, longId.c_str(), nullptr, 0); },
         -7, Session::Operation::None, "(none)", false},
        {"start without result",
         [&](int32_t* id) { return Session_StartSession(0, nullptr, id, nullptr, 1, nullptr, nullptr, nullptr, nullptr, 0); },
         -7, Session::Operation::None, "(none)", false},
        {"stop", [&](int32_t* id) { return Session_StopSession(5, &result, id, nullptr, "ff00", "bye", 1); }, 0,
         Session::Operation::Stop, R"({"metaData":"bye","revokeNow":true,"sessionId":"ff00","sessionType":99})", true},
        {"stop without id", [&](int32_t* id) { return Session_StopSession(5, &result, id, nullptr, nullptr, "", 0); },
         -7, Session::Operation::None, "(none)", false},
        {"update", [&](int32_t* id) { return Session_UpdateMembers(0, &result, id, nullptr, "ab", "p3", "", 0); }, 0,
         Session::Operation::UpdatePlayers, R"({"addMembers":"p3","revokeNow":false,"sessionId":"ab"})", true},
        {"update without id: refused, yet an id is taken",
         [&](int32_t* id) { return Session_UpdateMembers(0, &result, id, nullptr, nullptr, "p3", "p4", 0); }, -7,
         Session::Operation::None, "(none)", true},
        {"info", [&](int32_t* id) { return Session_RequestInfo(0, &result, id, nullptr, "cd"); }, 0,
         Session::Operation::GetSessionInfo, R"({"sessionId":"cd"})", true},
        {"info with a capital", [&](int32_t* id) { return Session_RequestInfo(0, &result, id, nullptr, "Cd"); }, -7,
         Session::Operation::None, "(none)", true},
    };
    int32_t expectedId = 1001;
    for (const Case& row : cases) {
        session->clearCalls();
        int32_t id = 0;
        EXPECT_EQ(row.call(&id), row.result) << row.name;
        EXPECT_EQ(session->lastCall.operation, row.operation) << row.name;
        EXPECT_EQ(params(), row.params) << row.name;
        if (row.takesId) {
            EXPECT_EQ(id, expectedId) << row.name;
            ++expectedId;
        } else {
            EXPECT_EQ(id, 0) << row.name;
        }
        if (row.operation != Session::Operation::None) {
            EXPECT_EQ(session->lastCall.requestId, id) << row.name;
            EXPECT_EQ(session->lastCall.result, &result) << row.name;
        }
        if (row.operation == Session::Operation::Stop)
            ++expectedId; // the telemetry flush took the next one
    }

    // Stopping flushes every telemetry buffer for that session first, with the call's flags.
    tamber::Telemetry::FlushRequest flush;
    ASSERT_TRUE(telemetry->lastFlush(flush));
    EXPECT_EQ(telemetry->flushCount(), 1u);
    EXPECT_EQ(flush.bufferId, -5);
    EXPECT_EQ(flush.flags, 5u);
    EXPECT_STREQ(flush.text.c_str(), "ff00");

    // Results are converted; the stand-in's callback is the caller's.
    session->operationAnswer = 101;
    EXPECT_EQ(Session_RequestInfo(0, &result, nullptr, &Completed, "cd"), 1);
    EXPECT_EQ(session->lastCall.callback, &Completed);
}

TEST_F(CSession, KeepingTheParametersIsReportedAndTheyAreFreedAnyway)
{
    TamberTest::captureAsserts();
    Container result;
    EXPECT_EQ(Session_RequestInfo(0x2000000, &result, nullptr, nullptr, "cd"), 0);
    const std::vector<std::string> asserts = TamberTest::assertExpressions();
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_EQ(asserts[0], "!( commonFlags & COMMON_DO_NOT_DELETE_PARAMS )");
}

class Answering : public tamber::DispatchCommand::Handler {
public:
    int32_t handleEvent(int32_t, uint32_t, int32_t*, tamber::DispatchCommand*) override { return tamber::kDispatchHandled; }
};

TEST_F(CSession, ResultsAreReadOnlyFromSessionSlots)
{
    Answering sessions;
    Answering other;
    tamber::DispatchCommand& queue = tamber::DispatchCommand::GetInstance();
    const int32_t slot = queue.addHandler(&sessions, 10);
    const int32_t otherSlot = queue.addHandler(&other, 9);
    EXPECT_EQ(Session_GetSessionResult((slot << 24) | 101), 1);
    EXPECT_EQ(Session_GetSessionResult((slot << 24) | 0xFFFFFF), -1);
    EXPECT_EQ(Session_GetSessionResult((otherSlot << 24) | 101), -1);
    EXPECT_EQ(Session_GetSessionResult(101), -1);
    EXPECT_TRUE(queue.removeHandler(&sessions));
    EXPECT_TRUE(queue.removeHandler(&other));
}

} // namespace CSessionTests

namespace CLegalTests {

void Arrived(int32_t, int32_t, void*) {}

TEST(CLegal, RequestsNeedAResultAndAUsableApi)
{
    TamberTest::captureLog();
    tamber::APIManager::GetInstance().clearEntriesForTests();
    tamber::Context::GetInstance().setNextId(4000);
    int32_t requestId = 0;
    EXPECT_EQ(Legal_RequestManifest(0, nullptr, "eu", nullptr, &requestId, nullptr), -1);
    EXPECT_EQ(requestId, 0) << "no request id taken";
    EXPECT_EQ(Legal_RequestText(0, "fr-FR", nullptr, 2, 0, 1, nullptr, &requestId, nullptr), -1);

    tamber::Container result;
    EXPECT_EQ(Legal_RequestManifest(0, nullptr, nullptr, &result, &requestId, &Arrived),
              tamber::ConvertCPPLegalResultToCAPI(-111));
    EXPECT_EQ(requestId, 4000);
    EXPECT_TRUE(TamberTest::logHas("tamber::Legal::GetManifest: Calling API function without initializing Legal."));
    EXPECT_EQ(Legal_RequestText(0, nullptr, "eu", 6, 3, 9, &result, nullptr, nullptr),
              tamber::ConvertCPPLegalResultToCAPI(-111));
}

} // namespace CLegalTests

namespace CSessionRecordTests {

using tamber::Container;

Container* Response(const char* json)
{
    Container* made = Container::fromJsonText(json);
    EXPECT_NE(made, nullptr) << json;
    return made;
}

TEST(CSessionRecords, ResponsesBecomeRecordsOrNothing)
{
    Container* response = Response(R"({"result":{"success":true}})");
    SessionStopInfo* stop = Session_ParseStopResponse(response);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->success, 1);
    EXPECT_EQ(stop->membersRevoked, 0);
    EXPECT_EQ(stop->membersUpdated, 1);
    Session_FreeStopInfo(stop);
    Container::destroy(response);

    response = Response(R"({"result":{"sessionId":"0123456789abcdef0123456789abcdef0123","sessionType":"3",)"
                        R"("members":[{"playerPublicId":"aa","active":true},{"playerPublicId":"bb","active":false}]}})");
    SessionHostInfo* host = parseSessionHostInfoFromResponse(response);
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host->sessionId, "0123456789abcdef0123456789abcdef") << "cut to 32, always terminated";
    EXPECT_STREQ(host->sessionType, "3");
    ASSERT_EQ(host->memberCount, 2);
    EXPECT_STREQ(host->members[1].playerPublicId, "bb");
    EXPECT_EQ(host->members[0].active, 1);
    EXPECT_EQ(host->locked, 0);
    Session_FreeHostInfo(host);
    Container::destroy(response);

    response = Response(R"({"result":{"sessionId":"ab","sessionType":"1"}})");
    host = parseSessionHostInfoFromResponse(response);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->members, nullptr);
    EXPECT_EQ(host->memberCount, 0);
    Session_FreeHostInfo(host);
    Container::destroy(response);

    response = Response(R"({"result":{"sessionId":"ab","sessionType":"1","newSession":false}})");
    SessionStartInfo* start = Session_ParseStartResponse(response);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->newSession, 0);
    EXPECT_EQ(start->newMember, 1);
    Session_FreeStartInfo(start);
    Container::destroy(response);

    response = Response(R"({"result":{"sessionId":"ab","members":[{"playerPublicId":"cc","active":true}],)"
                        R"("addedMembers":1,"removedMembers":0}})");
    SessionUpdateInfo* update = Session_ParseUpdateResponse(response);
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->memberCount, 1);
    EXPECT_EQ(update->addedMembers, 1);
    Session_FreeUpdateInfo(update);
    Container::destroy(response);

    // Anything required missing or mistyped: null, and nothing left allocated (leak check).
    struct Case {
        const char* name;
        const char* json;
        std::function<bool(Container*)> parses;
    };
    const auto host_ = [](Container* c) {
        SessionHostInfo* made = parseSessionHostInfoFromResponse(c);
        Session_FreeHostInfo(made);
        return made != nullptr;
    };
    const auto start_ = [](Container* c) {
        SessionStartInfo* made = Session_ParseStartResponse(c);
        Session_FreeStartInfo(made);
        return made != nullptr;
    };
    const auto update_ = [](Container* c) {
        SessionUpdateInfo* made = Session_ParseUpdateResponse(c);
        Session_FreeUpdateInfo(made);
        return made != nullptr;
    };
    const auto stop_ = [](Container* c) {
        SessionStopInfo* made = Session_ParseStopResponse(c);
        Session_FreeStopInfo(made);
        return made != nullptr;
    };
    const std::vector<Case> cases = {
        {"host without type", R"({"result":{"sessionId":"ab","members":[{"playerPublicId":"a","active":true}]}})", host_},
        {"member without active", R"({"result":{"sessionId":"ab","sessionType":"1","members":[{"playerPublicId":"a"}]}})",
         host_},
        {"member not an object", R"({"result":{"sessionId":"ab","sessionType":"1","members":[5]}})", host_},
        {"start type not a text", R"({"result":{"sessionId":"ab","sessionType":1,"newSession":true}})", start_},
        {"update without counts", R"({"result":{"sessionId":"ab"}})", update_},
        {"stop success as text", R"({"result":{"success":"true"}})", stop_},
        {"no result", R"({"success":true})", stop_},
        {"result not an object", R"({"result":7})", stop_},
    };
    for (const Case& row : cases) {
        Container* made = Response(row.json);
        EXPECT_FALSE(row.parses(made)) << row.name;
        Container::destroy(made);
    }
    EXPECT_EQ(Session_ParseStopResponse(nullptr), nullptr);
    Session_FreeHostInfo(nullptr);
}

} // namespace CSessionRecordTests

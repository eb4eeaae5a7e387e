// The session family of the C interface over the session API and the loopback rig: ids
// checked before any request, each call's parameters as the service receives them, the
// telemetry flush before a stop, and the results converted.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SessionRig.h"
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
using TamberTest::hexId;
using TamberTest::jqSorted;

// Spliced into the scripted start reply and the expected parameters, and compared with the text of
// the telemetry flush, so all three must use this one value.
const std::string kSessionId = hexId("5a");

// Adds the telemetry singleton to the session rig. The pointer stays null when the rig did not
// come up, and teardown relies on that.
class CSession : public TamberTest::SessionRig {
protected:
    // Returns early without a rig. Flushes recorded by earlier tests are dropped because the
    // singleton outlives each test and the first case counts exactly one flush.
    void SetUp() override
    {
        SessionRig::SetUp();
        if (rig == nullptr)
            return;
        telemetry = tamber::HeapSingleton<tamber::Telemetry>::getInstance();
        ASSERT_NE(telemetry, nullptr);
        telemetry->clearFlushes();
    }
    // Scripts the start and stop replies in a single call. The text is a list of JSON members
    // without outer braces, each keyed by path and action. The loop calls this again after each
    // rig reset, before the row's own call.
    void scriptReplies()
    {
        // A bare run of members with no braces, so it can be joined into the start result behind
        // the session id. The quote before each closing parenthesis belongs to the JSON and opens
        // the id's text.
        const std::string tokens = R"("tokenType": "bearer", "accessToken": ")" + hexId("a1") +
                                   R"(", "expiresIn": 600, "refreshToken": ")" + hexId("b1") +
                                   R"(", "refreshExpiresIn": 900)";
        rig->script(
            R"("/sessions#sessions.start": {"json": {"header": {"code": 0}, "result": {"sessionId": ")" + kSessionId +
            R"(", )" + tokens +
            R"(}}}, "/sessions#sessions.stop": {"json": {"header": {"code": 0}, "result": {"success": true}}})");
    }
    // The null check covers a SetUp that returned early. Flushes are cleared before the base
    // teardown so that none are left for the next test.
    void TearDown() override
    {
        if (telemetry != nullptr)
            telemetry->clearFlushes();
        SessionRig::TearDown();
    }
    tamber::Telemetry* telemetry = nullptr;
};

// Global because the completion callback is a plain function pointer and cannot capture. It is set
// back to 0 before each call, so an id left by an earlier row cannot pass for a new answer.
int32_t g_completedId = 0;
void Completed(int32_t requestId, int32_t, void*)
{
    g_completedId = requestId;
}

// Runs one table through a single id counter, so the order of the rows matters: each row's
// expected id follows from what the rows before it used up. The flush check after the loop also
// counts over the whole table.
TEST_F(CSession, CallsSendExactlyTheirKeysAndTakeIdsInOrder)
{
    Container result;
    // Every character is a valid lower-case hex digit, so the length alone can be the reason for
    // the refusal.
    const std::string longId(65, 'a');
    // One call and what must follow from it: the return value, the single action sent with its
    // parameters, and whether an id is used up. A refusal with -7 does not settle the last point:
    // start and stop refuse before taking an id, update and info after.
    struct Case {
        const char* name;
        std::function<int32_t(int32_t*)> call;
        int32_t result;
        const char* action; // null: nothing sent
        std::string params;
        bool takesId;
    };
    const std::vector<Case> cases = {
        {"start",
         [&](int32_t* id) {
             // Label "x" does not appear in the expected parameters because type 1 sends none. The
             // empty member list becomes an empty array, and options 0 gives joinOnly false and
             // locked true.
             return Session_StartSession(0, &result, id, &Completed, 1, "x", "m", kSessionId.c_str(), "", 0);
         },
         0, "sessions.start",
         R"({"joinOnly":false,"locked":true,"members":[],"metaData":"m","sessionId":")" + kSessionId +
             R"(","sessionType":1})",
         true},
        {"start custom, options 6",
         [&](int32_t* id) {
             // Type 99 does send its label. Options 6 turns both booleans round against options 0,
             // the empty part between the commas in "p1,,p2" is dropped, and the null metadata and
             // session id leave their keys out altogether.
             return Session_StartSession(0, &result, id, &Completed, 99, "raid", nullptr, nullptr, "p1,,p2", 6);
         },
         0, "sessions.start",
         R"({"joinOnly":true,"locked":false,"members":["p1","p2"],"sessionCustomTypeLabel":"raid","sessionType":99})",
         true},
        {"custom type without label",
         [&](int32_t* id) { return Session_StartSession(0, &result, id, nullptr, 99, "", nullptr, "0a", nullptr, 0); },
         -7, nullptr, "", false},
        {"upper-case session id",
         [&](int32_t* id) {
             return Session_StartSession(0, &result, id, nullptr, 1, nullptr, nullptr, "0A", nullptr, 0);
         },
         -7, nullptr, "", false},
        {"over-long session id",
         [&](int32_t* id) {
             return Session_StartSession(0, &result, id, nullptr, 1, nullptr, nullptr, longId.c_str(), nullptr, 0);
         },
         -7, nullptr, "", false},
        {"start without result",
         [&](int32_t* id) {
             return Session_StartSession(0, nullptr, id, nullptr, 1, nullptr, nullptr, nullptr, nullptr, 0);
         },
         -7, nullptr, "", false},
        {"stop",
         [&](int32_t* id) { return Session_StopSession(5, &result, id, &Completed, kSessionId.c_str(), "bye", 1); }, 0,
         "sessions.stop", R"({"metaData":"bye","revokeNow":true,"sessionId":")" + kSessionId + R"("})", true},
        {"stop without id", [&](int32_t* id) { return Session_StopSession(5, &result, id, nullptr, nullptr, "", 0); },
         -7, nullptr, "", false},
        {"update of a session this client does not host",
         [&](int32_t* id) {
             // The id is well formed, so the call gets past the argument check, takes a request id
             // and completes through the callback with -1, but sends nothing.
             return Session_UpdateMembers(0, &result, id, &Completed, kSessionId.c_str(), hexId("01").c_str(), "", 0);
         },
         -1, nullptr, "", true},
        {"update without id: refused, yet an id is taken",
         [&](int32_t* id) { return Session_UpdateMembers(0, &result, id, nullptr, nullptr, "p3", "p4", 0); }, -7,
         nullptr, "", true},
        {"info of a session the store does not hold",
         [&](int32_t* id) { return Session_RequestInfo(0, &result, id, &Completed, "cd"); }, -1, nullptr, "", true},
        {"info with a capital", [&](int32_t* id) { return Session_RequestInfo(0, &result, id, nullptr, "Cd"); }, -7,
         nullptr, "", true},
    };
    // A counter that was reset (or never used) hands out 1001 first; each call takes the
    // counter's next id before anything it sends takes its own.
    tamber::Context& counter = tamber::Context::GetInstance();
    // Fixes the start of the sequence, whatever ids earlier tests used.
    counter.setNextId(0);
    int32_t nextId = tamber::Context::kFirstId;
    for (const Case& row : cases) {
        // The reset also forgets the requests of the row before, so the count below covers this
        // call alone. The replies have to be scripted again after it.
        rig->reset();
        scriptReplies();
        g_completedId = 0;
        int32_t id = 0;
        EXPECT_EQ(row.call(&id), row.result) << row.name;
        const std::vector<std::string> sent = row.action != nullptr ? bodiesOf(row.action) : std::vector<std::string>{};
        // Compares the count of all requests with the count for the expected action, so an extra
        // request of another kind fails the row too. With no action both sides must be 0.
        EXPECT_EQ(rig->requests().size(), sent.size()) << row.name;
        if (row.action != nullptr) {
            // Has to stop the test here, since the next line reads the first element.
            ASSERT_EQ(sent.size(), 1u) << row.name;
            EXPECT_EQ(jqSorted(sent[0], ".params"), jqSorted(row.params)) << row.name;
        }
        // Taking an id is how the test reads the counter. After a refusal where 1005 was next, the
        // probe itself gets 1005 and the next row expects 1006. After a call that sent requests
        // the probe lies further on, by however many ids those took.
        const int32_t probe = counter.nextRequestId();
        if (row.takesId) {
            EXPECT_EQ(id, nextId) << row.name;
        } else {
            EXPECT_EQ(id, 0) << row.name;
            EXPECT_EQ(probe, nextId) << row.name << ": refused before any id was taken";
        }
        nextId = probe + 1;
        // The -7 rows are left out because a refused call has no completion to wait for. The -1
        // rows do complete, and before the call returns.
        if (row.result != -7 && row.takesId) {
            EXPECT_EQ(g_completedId, id) << row.name << ": answered before the call returned";
        }
    }

    // Stopping flushes every telemetry buffer for that session first, with the call's flags.
    tamber::Telemetry::FlushRequest flush;
    // The stop row passed flags 5, and they arrive here unchanged. A count of 1 also shows that
    // neither the stop refused for its missing id nor any of the start rows flushed.
    ASSERT_TRUE(telemetry->lastFlush(flush));
    EXPECT_EQ(telemetry->flushCount(), 1u);
    EXPECT_EQ(flush.bufferId, -5);
    EXPECT_EQ(flush.flags, 5u);
    EXPECT_STREQ(flush.text.c_str(), kSessionId.c_str());

    // Queued: 101 becomes 1. The command thread writes into the results later: they must
    // outlive the command, so the case waits for its answer before its container goes away.
    int32_t queuedId = 0;
    g_completedId = 0;
    EXPECT_EQ(Session_RequestInfo(0x00800000, &result, &queuedId, &Completed, "cd"), 1);
    // Each poll runs a dispatch pass on this thread and then looks for the id, so the wait itself
    // drives the queue.
    EXPECT_TRUE(TamberTest::waitUntil([&] {
        int32_t command = 0;
        int32_t packed = 0;
        tamber::DispatchCommand::GetInstance().processCommands(0, command, packed);
        return g_completedId == queuedId;
    }));
}

// The flag does not change the outcome: the call still ends in -1, as it does for the same id in
// the table above, and one assertion is recorded. The comparison is with the exact expression
// text, so rewording the assertion in the library breaks this case.
TEST_F(CSession, KeepingTheParametersIsReportedAndTheyAreFreedAnyway)
{
    Container result;
    EXPECT_EQ(Session_RequestInfo(0x2000000, &result, nullptr, nullptr, "cd"), -1);
    const std::vector<std::string> asserts = TamberTest::assertExpressions();
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_EQ(asserts[0], "!( commonFlags & COMMON_DO_NOT_DELETE_PARAMS )");
}

// Reports every event as handled. The case below needs handlers only to occupy slots, so neither
// is expected to do any work.
class Answering : public tamber::DispatchCommand::Handler {
public:
    int32_t handleEvent(int32_t, uint32_t, int32_t*, tamber::DispatchCommand*) override
    {
        return tamber::kDispatchHandled;
    }
};

// A dispatch value holds the slot in its top byte and the result in the low 24 bits. The handler's
// kind decides whether the result is read: 101 becomes 1 in a slot registered with kind 10, but
// gives -1 in one of kind 9.
TEST_F(CSession, ResultsAreReadOnlyFromSessionSlots)
{
    Answering sessions;
    Answering other;
    tamber::DispatchCommand& queue = tamber::DispatchCommand::GetInstance();
    const int32_t slot = queue.addHandler(&sessions, 10);
    const int32_t otherSlot = queue.addHandler(&other, 9);
    EXPECT_EQ(Session_GetSessionResult((slot << 24) | 101), 1);
    // The low 24 bits are all ones, which is -1 in 24 bits, and it comes back as -1.
    EXPECT_EQ(Session_GetSessionResult((slot << 24) | 0xFFFFFF), -1);
    EXPECT_EQ(Session_GetSessionResult((otherSlot << 24) | 101), -1);
    // Without a slot in the top byte the value names slot 0, which is not one of the session
    // slots, so even 101 gives -1.
    EXPECT_EQ(Session_GetSessionResult(101), -1);
    // Both handlers live on this stack frame while the queue is a singleton, so they must be taken
    // out before the test returns.
    EXPECT_TRUE(queue.removeHandler(&sessions));
    EXPECT_TRUE(queue.removeHandler(&other));
}

} // namespace CSessionTests

namespace CLegalTests {

// Does nothing; it only gives one call a callback that is not null.
void Arrived(int32_t, int32_t, void*)
{
}

// Emptying the API manager makes every legal call fail for want of a registered API. That
// separates two refusals: a missing result gives -1 and takes no id, an API that is not ready
// gives the converted -111 after an id was taken.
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
    // Still the first id set above, which shows that neither of the two refused calls used one up.
    EXPECT_EQ(requestId, 4000);
    EXPECT_TRUE(TamberTest::logHas("tamber::Legal::GetManifest: Calling API function without initializing Legal."));
    EXPECT_EQ(Legal_RequestText(0, nullptr, "eu", 6, 3, 9, &result, nullptr, nullptr),
              tamber::ConvertCPPLegalResultToCAPI(-111));
}

} // namespace CLegalTests

namespace CSessionRecordTests {

using tamber::Container;

// The caller owns the container and must pass it to Container::destroy. The check is an EXPECT
// because a fatal ASSERT can only be used in a function returning void.
Container* Response(const char* json)
{
    Container* made = Container::fromJsonText(json);
    EXPECT_NE(made, nullptr) << json;
    return made;
}

// Each parser builds a record of its own, released by the free function of the same kind, while
// the response is destroyed separately. The first half covers complete and partly filled
// responses, the table at the end those that must give no record.
TEST(CSessionRecords, ResponsesBecomeRecordsOrNothing)
{
    Container* response = Response(R"({"result":{"success":true}})");
    SessionStopInfo* stop = Session_ParseStopResponse(response);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->success, 1);
    // The response holds only success, so these two are the defaults for absent keys, and they
    // differ: 0 for membersRevoked, 1 for membersUpdated.
    EXPECT_EQ(stop->membersRevoked, 0);
    EXPECT_EQ(stop->membersUpdated, 1);
    Session_FreeStopInfo(stop);
    Container::destroy(response);

    response =
        Response(R"({"result":{"sessionId":"0123456789abcdef0123456789abcdef0123","sessionType":"3",)"
                 R"("members":[{"playerPublicId":"aa","active":true},{"playerPublicId":"bb","active":false}]}})");
    SessionHostInfo* host = parseSessionHostInfoFromResponse(response);
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host->sessionId, "0123456789abcdef0123456789abcdef") << "cut to 32, always terminated";
    EXPECT_STREQ(host->sessionType, "3");
    ASSERT_EQ(host->memberCount, 2);
    EXPECT_STREQ(host->members[1].playerPublicId, "bb");
    EXPECT_EQ(host->members[0].active, 1);
    // The key is absent from the response and reads as 0.
    EXPECT_EQ(host->locked, 0);
    Session_FreeHostInfo(host);
    Container::destroy(response);

    // Ids of exactly 32 characters are kept whole, longer ones cut; every field ends with NUL.
    const std::string id32(32, 'c');
    // 32 is the longest id that fits and 33 the first that is cut. The larger sizes would show a
    // copy that follows the length of the source instead of the field. The member ids go through
    // the same limits as the session id.
    for (const size_t length : {size_t{32}, size_t{33}, size_t{64}, size_t{4096}}) {
        const std::string id(length, 'd');
        const std::string json = R"({"result":{"sessionId":")" + id +
                                 R"(","sessionType":"1","members":[{"playerPublicId":")" + id +
                                 R"(","active":true},{"playerPublicId":")" + id32 + R"(","active":false}]}})";
        response = Response(json.c_str());
        host = parseSessionHostInfoFromResponse(response);
        ASSERT_NE(host, nullptr) << length;
        EXPECT_EQ(host->sessionId[SESSION_ID_FIELD_SIZE - 1], '\0') << length;
        EXPECT_EQ(std::string(host->sessionId), std::string(32, 'd')) << length;
        ASSERT_EQ(host->memberCount, 2) << length;
        EXPECT_EQ(std::string(host->members[0].playerPublicId), std::string(32, 'd')) << length;
        EXPECT_EQ(host->members[0].active, 1) << length;
        EXPECT_EQ(std::string(host->members[1].playerPublicId), id32) << length;
        EXPECT_EQ(host->members[1].active, 0) << length;
        // A caller that wrote its fixed fields to the brim, without a terminator, still frees
        // the record: the free functions never read the texts.
        std::memset(host->sessionId, 'z', sizeof host->sessionId);
        std::memset(host->members[1].playerPublicId, 'z', sizeof host->members[1].playerPublicId);
        Session_FreeHostInfo(host);
        Container::destroy(response);
    }

    response = Response(R"({"result":{"sessionId":"ab","sessionType":"1"}})");
    host = parseSessionHostInfoFromResponse(response);
    ASSERT_NE(host, nullptr);
    // A missing member list is allowed and gives a null array with count 0, whereas a malformed
    // member, as in the table below, refuses the whole record.
    EXPECT_EQ(host->members, nullptr);
    EXPECT_EQ(host->memberCount, 0);
    Session_FreeHostInfo(host);
    Container::destroy(response);

    response = Response(R"({"result":{"sessionId":"ab","sessionType":"1","newSession":false}})");
    SessionStartInfo* start = Session_ParseStartResponse(response);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->newSession, 0);
    // Absent from the response, so this is the default of 1; newSession was sent as false and must
    // not be replaced by a default.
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
    // The four helpers free whatever they got before answering, so an unexpected record fails its
    // row without leaking as well. They also rely on the free functions accepting null.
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
    // Each row breaks one requirement. Types are strict: a number is no session type, and the text
    // "true" is no success flag.
    const std::vector<Case> cases = {
        {"host without type", R"({"result":{"sessionId":"ab","members":[{"playerPublicId":"a","active":true}]}})",
         host_},
        {"member without active",
         R"({"result":{"sessionId":"ab","sessionType":"1","members":[{"playerPublicId":"a"}]}})", host_},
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

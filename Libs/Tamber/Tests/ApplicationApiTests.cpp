/*
 * Drives Application::FindSiblings against a loopback service whose "/apps" reply is scripted by
 * the case, then checks the returned code, what the results container holds and how many requests
 * went out. The fixture starts the SDK in a per-process folder, puts its shared singletons into a
 * signed-on state, and undoes this afterwards because the next case uses the same objects.
 * Completions reach one callback that records into a global: a direct call has filled it by the
 * time it returns, a queued one only once the dispatch queue is pumped. Cases that expect a
 * transfer script the reply before they call.
 */
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "FakeServices.h"
#include "ResponseLimit.h"
#include "TamberTestSupport.h"
#include "Tamber/API/Application/ApplicationAPI.h"
#include "Tamber/Auth/OAuth.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ContainerJson.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/SSO/SSO_API.h"
#include "Tamber/Session/Session.h"

namespace ApplicationApiTests {

namespace fs = std::filesystem;
using tamber::APIManager;
using tamber::Application;
using tamber::Container;
using tamber::ErrorCodes;
using tamber::HeapSingleton;
using TamberTest::FakeServices;

// Holds the latest completion plus a running count. The count is what tells "never delivered" from
// a delivery whose values happen to be zero.
struct Delivered {
    int32_t command = 0;
    int32_t packed = 0;
    void* userData = nullptr;
    int32_t calls = 0;
};
Delivered g_delivered;

int32_t Deliver(int32_t command, int32_t packed, void* userData)
{
    // The old count is read before the assignment replaces the struct, so calls grows by one per
    // delivery while the other fields keep just the newest values.
    g_delivered = {command, packed, userData, g_delivered.calls + 1};
    return 0;
}

class ApplicationApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip leaves SetUp here with rig still null, and TearDown, which runs all the same,
        // uses that to know there is nothing to undo.
        rig = FakeServices::get();
        if (rig == nullptr)
            GTEST_SKIP() << "openssl or python3 is missing";
        // The process id keeps test processes that run side by side out of each other's folder.
        // Cases within one process share the name, so each has to remove the folder at its end.
        folder = fs::temp_directory_path() / ("tamber-apps-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        fs::copy_file(rig->caPem(), folder / "ca-bundle.crt", fs::copy_options::overwrite_existing);
        auto& paths = tamber::FilepathManager::GetInstance();
        paths.reset();
        paths.init();
        // The path text has no trailing slash of its own, so one is added. A failed ASSERT from
        // here on skips the test body, but TearDown still runs and cleans up.
        ASSERT_TRUE(paths.SetPath(tamber::FilepathManager::TYPE_ALL, (folder.string() + "/").c_str()));
        tamber::Rest::resetForTests();
        tamber::Rest::setTimeoutsForTests(1000, 1000);
        TamberTest::captureLog();
        tamber::Global::Startup record;
        ASSERT_TRUE(tamber::Global::GetInstance().init(record));
        api = HeapSingleton<Application>::getInstance();
        ASSERT_TRUE(api->initialised);
        api->m_restUrl = rig->url("/apps").c_str();
        // From here the singletons are put into the state in which a call goes through: online, no
        // wait between authorisation retries, a player token that expires 600 past the current
        // time, and an account type. RefusalsInTheirOrder starts from this state and spoils it
        // step by step.
        HeapSingleton<tamber::RestRequest>::getInstance()->m_isPortvaneOnline = true;
        HeapSingleton<tamber::OAuth>::getInstance()->m_appAuthRetryDelay = 0;
        tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01",
                                              tamber::Utility::getTime() + 600);
        HeapSingleton<tamber::SSO_API>::getInstance()->m_sessionStatus.accountType = 1;
        // The transfer trace goes to the case's folder, not to the test's output.
        HeapSingleton<tamber::Session>::getInstance()->restLogToFile = 1;
        // Cleared last, so that a case counts its deliveries from zero whatever an earlier case
        // left in the global.
        g_delivered = {};
    }
    void TearDown() override
    {
        if (rig == nullptr)
            return;
        // RefusalsInTheirOrder leaves a cached logon and a client state of -3 behind. Both are put
        // back here, or the next case would be refused before it sent anything.
        HeapSingleton<tamber::SSO_API>::getInstance()->m_sessionStatus.reset();
        HeapSingleton<tamber::Session>::getInstance()->restLogToFile = 0;
        HeapSingleton<tamber::PortvaneClient>::getInstance()->m_state = tamber::PortvaneClient::kStateIdle;
        tamber::Global::GetInstance().shutdown();
        // The flag is cleared by hand after the shutdown so that the next SetUp can start the SDK
        // again in the same process.
        tamber::Global::GetInstance().shuttingDown = 0;
        APIManager::Registrar::getInstance().clearForTests();
        tamber::Rest::resetForTests();
        tamber::Rest::setTimeoutsForTests(0, 0);
        tamber::FilepathManager::GetInstance().reset();
        // The folder goes last, once the SDK is down and its paths no longer point there.
        fs::remove_all(folder);
    }

    // The defaults make a request that passes the parameter checks, so a case names just what it
    // varies. The context 1500 comes back as the command of the completion, and the address of
    // results as its userData. With a queued call, results must therefore live until the delivery.
    int32_t find(Container& results, int32_t searchType = 0, int32_t startIndex = 0, int32_t count = 10,
                 uint32_t flags = 0)
    {
        return api->FindSiblings(1500, flags, startIndex, count, searchType, &results, &Deliver);
    }
    static std::string json(Container& container)
    {
        tamber::string text;
        container.toJson(text, false, false);
        return text.c_str();
    }

    FakeServices* rig = nullptr;
    Application* api = nullptr;
    fs::path folder;
};

TEST_F(ApplicationApi, ParametersAreCheckedBeforeAnyTransfer)
{
    // Search types from -3 to 3 pass and 4 on either side does not. Each refused row has a single
    // bad value, so it tests that one check.
    const struct {
        int32_t searchType, startIndex, count;
        bool accepted;
    } rows[] = {
        {-3, 0, 1, true}, {3, 5, 1, true},   {-4, 0, 1, false}, {4, 0, 1, false},
        {0, 0, 0, false}, {0, -1, 1, false}, {0, 0, 1, true},
    };
    rig->script("\"/apps\": {\"json\": {\"header\": {\"code\": 0}, \"result\": [], \"params\": {\"count\": 0}}}");
    int expectedSends = 0;
    for (const auto& row : rows) {
        Container results;
        const int32_t result = find(results, row.searchType, row.startIndex, row.count);
        // The expected total runs 1, 2, 2, 2, 2, 2, 3 over the rows. Comparing it after each row
        // pins a wrongly sent request to the row that caused it.
        expectedSends += row.accepted ? 1 : 0;
        EXPECT_EQ(result, row.accepted ? 0 : -103) << row.searchType << " " << row.startIndex << " " << row.count;
        if (!row.accepted) {
            EXPECT_EQ(ErrorCodes::getCode(results), -3000);
            EXPECT_EQ(ErrorCodes::getDetailCode(results), -3002);
        }
        EXPECT_EQ(rig->requestCount("/apps"), expectedSends);
    }
    // The first request stems from the first row, hence the search type -3 looked for below. If
    // nothing was sent, at() throws instead of reading past the end.
    const auto sent = rig->requests().at(0).body;
    EXPECT_NE(sent.find("\"action\":\"siblings.find\""), std::string::npos) << sent;
    EXPECT_NE(sent.find("\"appSearchType\":-3"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\"appContext\":1500"), std::string::npos) << sent;
    // The direct form delivers through the dispatch handler at once.
    EXPECT_EQ(g_delivered.calls, 7);
    EXPECT_EQ(g_delivered.command, 1500);
}

TEST_F(ApplicationApi, AnswersAndServiceErrors)
{
    // One element more than an answer's array may hold.
    const std::string big = "{\"json\": {\"header\": {\"code\": 0}, \"params\": {\"count\": 1}, \"result\": [" + [] {
        std::string list;
        // The bound is inclusive on purpose. With a limit of 2 the loop would run for 0, 1 and 2
        // and write three elements, the first without a comma.
        for (uint64_t i = 0; i <= tamber::kJsonMaxArray; ++i)
            list += (i > 0 ? ",{\"appId\":\"a\",\"onlineServicePlatform\":\"p\"}"
                           : "{\"appId\":\"a\",\"onlineServicePlatform\":\"p\"}");
        return list;
    }() + "]}}";
    // A reply with code 0 but the wrong shape gives -102 and keeps its content. A service error is
    // mapped by its detailed code: 10009 to -100, 10012 to -101, 10011 to -103, anything else to
    // -1. The warning row shows that isWarning does not turn a non-zero code into success.
    const struct {
        const char* what;
        std::string reply;
        int32_t result;
        // "kept", "error" (only the error fields) or "" (nothing checked).
        const char* left;
    } rows[] = {
        {"found",
         "{\"json\": {\"header\": {\"code\": 0}, \"result\": [{\"appId\": \"x\", "
         "\"onlineServicePlatform\": \"p\"}], \"params\": {\"count\": 1}}}",
         0, "kept"},
        {"no platform",
         "{\"json\": {\"header\": {\"code\": 0}, \"result\": [{\"appId\": \"x\"}], "
         "\"params\": {\"count\": 1}}}",
         -102, "kept"},
        {"no count", "{\"json\": {\"header\": {\"code\": 0}, \"result\": [], \"params\": {}}}", -102, "kept"},
        {"result an object",
         "{\"json\": {\"header\": {\"code\": 0}, \"result\": {\"appId\": \"x\"}, "
         "\"params\": {\"count\": 1}}}",
         -102, "kept"},
        {"result a text", "{\"json\": {\"header\": {\"code\": 0}, \"result\": \"x\", \"params\": {\"count\": 1}}}",
         -102, "kept"},
        {"not found", "{\"json\": {\"header\": {\"code\": 1000, \"detailedCode\": 10009}, \"result\": [1]}}", -100,
         "error"},
        {"bad config", "{\"json\": {\"header\": {\"code\": 1000, \"detailedCode\": 10012}}}", -101, "error"},
        {"bad params", "{\"json\": {\"header\": {\"code\": 1000, \"detailedCode\": 10011}}}", -103, "error"},
        {"other", "{\"json\": {\"header\": {\"code\": 1000, \"detailedCode\": 77}}}", -1, "error"},
        {"a warning", "{\"json\": {\"header\": {\"code\": 5, \"isWarning\": true}, \"result\": []}}", -1, "error"},
        {"not JSON", "{\"body\": \"<html>nope</html>\"}", -1, "error"},
        {"cut body", "{\"json\": {\"header\": {\"code\": 0}, \"result\": [1, 2, 3]}, \"cut_after\": 12}", -1, "error"},
        {"over the limit", TamberTest::kOverLimitReply, -1, "error"},
        {"an array over the limit", big, -1, "error"},
    };
    for (const auto& row : rows) {
        // Called for every row, so the lowered limit is lifted again after its one row. The
        // oversized array that follows must fail on its element count, not on its bytes.
        TamberTest::lowerResponseLimit(row.reply == TamberTest::kOverLimitReply);
        rig->script("\"/apps\": " + row.reply);
        Container results;
        EXPECT_EQ(find(results), row.result) << row.what;
        const std::string left = json(results);
        if (std::string(row.left) == "kept") {
            EXPECT_NE(left.find("\"result\""), std::string::npos) << row.what << ": " << left;
        } else {
            // Nothing of the answer but its error fields.
            EXPECT_EQ(left.find("\"result\""), std::string::npos) << row.what << ": " << left;
            EXPECT_NE(ErrorCodes::getCode(results), 0) << row.what << ": " << left;
        }
    }
}

TEST_F(ApplicationApi, CacheOnlyCallSendsNothing)
{
    Container results;
    // No reply is scripted here. The call fails with -1, and the detail code -1004 tells this
    // failure from others that return -1.
    EXPECT_EQ(find(results, 0, 0, 10, Application::kCacheOnlyCall), -1);
    EXPECT_EQ(ErrorCodes::getDetailCode(results), -1004);
    EXPECT_EQ(rig->requestCount("/apps"), 0);
}

TEST_F(ApplicationApi, QueuedCallArrivesThroughTheDispatchQueue)
{
    rig->script("\"/apps\": {\"json\": {\"header\": {\"code\": 0}, \"result\": [], \"params\": {\"count\": 0}}}");
    Container results;
    // 101 means the call was queued, not finished; the direct form returns 0 here.
    EXPECT_EQ(find(results, 1, 0, 5, Application::kQueuedCall), 101);
    // Delivery happens inside pump, so the wait has to pump on each try. A try that finds the
    // queue empty leaves the count at 0 and the wait goes on.
    const bool arrived = TamberTest::waitUntil([&] {
        int32_t command = 0;
        int32_t packed = 0;
        tamber::Global::GetInstance().pump(0, command, packed);
        return g_delivered.calls > 0;
    });
    ASSERT_TRUE(arrived);
    EXPECT_EQ(g_delivered.command, 1500);
    EXPECT_EQ(g_delivered.userData, &results);
    // The top byte of packed is the dispatch id and the low 24 bits are 0 here: an id of 5 would
    // arrive as 0x05000000. The 0xFF mask strips the sign bits that shifting a negative int32_t
    // would bring in.
    EXPECT_EQ((g_delivered.packed >> 24) & 0xFF, api->m_dispatchId);
    EXPECT_EQ(g_delivered.packed & 0xFFFFFF, 0);
    EXPECT_EQ(rig->requestCount("/apps"), 1);
}

// The obstacles are piled up without removing the earlier ones, so each new answer also proves
// that its check comes before the previous one: -108, then -107, then -111.
TEST_F(ApplicationApi, RefusalsInTheirOrder)
{
    Container results;
    HeapSingleton<tamber::SSO_API>::getInstance()->m_sessionStatus.isCached = true;
    EXPECT_EQ(find(results), -108);
    // A banned client is refused first, before the logon is looked at.
    HeapSingleton<tamber::PortvaneClient>::getInstance()->m_state = -3;
    EXPECT_EQ(find(results), -107);
    // Without its dependencies ready the API reports itself not initialised.
    HeapSingleton<tamber::SSO_API>::getInstance()->initialised = false;
    // The threshold drops to 0 so that the message checked below is not filtered out.
    TamberTest::captureLog();
    tamber::Logger::setThreshold(0);
    EXPECT_EQ(find(results), -111);
    EXPECT_TRUE(TamberTest::logHas("tamber::Application::FindSiblings: Calling API function without initializing "
                                   "Application."));
    // TearDown does not restore this flag, so the case does it itself.
    HeapSingleton<tamber::SSO_API>::getInstance()->initialised = true;
    EXPECT_EQ(rig->requestCount("/apps"), 0);
}

TEST_F(ApplicationApi, HandlersRefuseUnknownStates)
{
    TamberTest::captureLog();
    tamber::Logger::setThreshold(0);
    Container params;
    // Starts at 7 so that the 0 expected afterwards proves the handler wrote to it even while
    // refusing the state.
    uint64_t out = 7;
    EXPECT_EQ(api->commandHandler->handleCommand(2, 1500, 0, &out, &params, nullptr, nullptr), 10001);
    EXPECT_EQ(out, 0u);
    EXPECT_TRUE(TamberTest::logHas("ERROR: Application::handleCommand(): Unhandled Dispatch event (2)"));
    auto& queue = tamber::DispatchCommand::GetInstance();
    EXPECT_EQ(api->dispatchHandler->handleEvent(1, 0, nullptr, &queue), 10007);
    EXPECT_EQ(api->dispatchHandler->handleEvent(3, 0, nullptr, &queue), 10003);
    EXPECT_TRUE(TamberTest::logHas("ERROR: Application::DispatchHandler::handleEvent(): Unhandled Event: 3"));
    EXPECT_EQ(tamber::DispatchCommand::GetInstance().getApiType(api->m_dispatchId), 7);
}

} // namespace ApplicationApiTests

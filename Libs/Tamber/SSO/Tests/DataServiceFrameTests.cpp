// The data-service frame: the table of the nine APIs and their registration, readiness over
// the dependency mask, init and deinit of the handlers, and a queued call's way to its
// completion through the command thread and the pump.
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "TelemetryRig.h"
#include "Tamber/API/AnonymousDOB/AnonymousDOB.h"
#include "Tamber/API/DataServiceTable.h"
#include "Tamber/API/Languages/Languages.h"
#include "Tamber/API/Legal/Legal.h"
#include "Tamber/API/Player/Player.h"
#include "Tamber/API/Strings/Strings.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TokenStore.h"

namespace DataServiceFrameTests {
namespace {

using tamber::APIManager;
using tamber::DataServiceRow;

struct Expected {
    int32_t id;
    const char* name;
    const char* service;
    uint32_t mask;
    int32_t tag;
    void (*registration)();
};

// The published values of the nine APIs; News, PlayerStats and StorageAPI are not registered here.
const Expected kExpected[] = {
    {14, "Telemetry", "telemetry", 0x103, 4, &tamber::Telemetry::registerApi},
    {4, "Languages", "content", 0x3, 11, &tamber::Languages::registerApi},
    {15, "Legal", "content", 0x102, 9, &tamber::Legal::registerApi},
    {17, "News", "news", 0x103, 13, nullptr},
    {11, "Player", "players", 0x102, 8, &tamber::Player::registerApi},
    {16, "PlayerStats", "stats", 0x103, 12, nullptr},
    {5, "AnonymousDOB", "singlesignon", 0x3, 0, &tamber::AnonymousDOB::registerApi},
    {12, "StorageAPI", "storage", 0x103, 5, nullptr},
    {3, "Strings", "content", 0x3, 0, &tamber::Strings::registerApi},
};

TEST(DataServiceTable, NineRowsRegisterWithTheirPublishedValues)
{
    APIManager::Registrar& registrar = APIManager::Registrar::getInstance();
    // The start-up of other cases needs the table as it was.
    std::vector<APIManager::Registration> before;
    for (uint32_t i = 0; i < registrar.count(); ++i)
        before.push_back(registrar.at(i));
    registrar.clearForTests();
    ASSERT_EQ(std::size(tamber::kDataServiceTable), std::size(kExpected));
    for (const Expected& row : kExpected) {
        const DataServiceRow& table = tamber::dataServiceRow(static_cast<tamber::TAMBER_API>(row.id));
        EXPECT_STREQ(table.name, row.name);
        EXPECT_STREQ(table.serviceName, row.service) << row.name;
        EXPECT_EQ(table.dependencies, row.mask) << row.name;
        EXPECT_EQ(table.handlerTag, row.tag) << row.name;
        if (row.registration != nullptr)
            row.registration();
    }
    uint32_t registered = 0;
    for (const Expected& row : kExpected) {
        if (row.registration == nullptr)
            continue;
        ++registered;
        bool found = false;
        for (uint32_t i = 0; i < registrar.count(); ++i) {
            const APIManager::Registration& record = registrar.at(i);
            if (record.apiId != row.id)
                continue;
            found = true;
            EXPECT_STREQ(record.name, row.name);
            EXPECT_STREQ(record.serviceName, row.service);
            EXPECT_EQ(record.dependencies, row.mask) << row.name;
            EXPECT_FALSE(record.initEarly) << row.name;
            EXPECT_TRUE(record.requestsService) << row.name;
        }
        EXPECT_TRUE(found) << row.name;
    }
    EXPECT_EQ(registrar.count(), registered);
    registrar.clearForTests();
    for (const APIManager::Registration& record : before)
        registrar.registerApi(record.addFn, record.createFn, record.destroyFn, record.apiId, record.name,
                              record.serviceName, record.dependencies, record.initEarly, record.requestsService);
}

class Frame : public TelemetryTest::TelemetryRig {
protected:
    static bool pumpUntil(const std::function<bool()>& done)
    {
        return TamberTest::waitUntil([&] {
            int32_t command = 0;
            int32_t packed = 0;
            tamber::DispatchCommand::GetInstance().processCommands(0, command, packed);
            return done();
        });
    }
};

TEST_F(Frame, ReadinessFollowsTheDependencyMask)
{
    APIManager& manager = APIManager::GetInstance();
    EXPECT_TRUE(manager.isApiRegistered(tamber::TAMBER_API_Telemetry));
    signOn.initialised = false;
    EXPECT_FALSE(manager.isApiRegistered(tamber::TAMBER_API_Telemetry)) << "sign-on is in the mask";
    EXPECT_EQ(queue("Anything"), -111);
    EXPECT_EQ(telemetry->getServerConfig(tamber::kCallQueued, 5, nullptr), -111) << "nothing is queued";
    signOn.initialised = true;
    EXPECT_TRUE(manager.isApiRegistered(tamber::TAMBER_API_Telemetry));
}

TEST_F(Frame, InitAndDeinitAreIdempotent)
{
    tamber::DispatchCommand& dispatcher = tamber::DispatchCommand::GetInstance();
    const int32_t handlers = dispatcher.getHandlerCount();
    const int32_t dispatchId = telemetry->dispatchId();
    ASSERT_GE(dispatchId, 1);
    EXPECT_EQ(dispatcher.getApiType(dispatchId), 4);
    tamber::Container info;
    EXPECT_EQ(telemetry->init(info), 0);
    EXPECT_EQ(dispatcher.getHandlerCount(), handlers) << "no second handler";
    EXPECT_EQ(telemetry->dispatchId(), dispatchId);
    EXPECT_STREQ(telemetry->getName().c_str(), "Telemetry");
    EXPECT_STREQ(telemetry->getServiceName().c_str(), "telemetry");
    EXPECT_EQ(telemetry->getApiId(), 14);

    telemetry->deinit();
    EXPECT_EQ(telemetry->dispatchId(), 0);
    EXPECT_EQ(telemetry->commandHandlerId(), 0);
    EXPECT_FALSE(dispatcher.hasHandler(dispatchId));
    EXPECT_STREQ(telemetry->getName().c_str(), "");
    EXPECT_STREQ(telemetry->getServiceName().c_str(), "");
    telemetry->deinit();
    EXPECT_EQ(telemetry->getStatus(), -111);
    EXPECT_EQ(telemetry->init(info), 0);
    EXPECT_STREQ(telemetry->getName().c_str(), "Telemetry") << "the names come back";
}

std::atomic<int32_t> g_calls{0};
std::atomic<int32_t> g_requestId{0};
std::atomic<int32_t> g_packed{0};
void Completed(int32_t requestId, int32_t packed, void*)
{
    g_requestId = requestId;
    g_packed = packed;
    ++g_calls;
}

TEST_F(Frame, AQueuedCallAnswersLaterOnThePumpingThread)
{
    g_calls = 0;
    // No access token: the exchange answers -1 and sends nothing.
    tamber::Token::getInstance().clear(tamber::Token::TOKEN_PLAYER_OR_APP);
    EXPECT_EQ(telemetry->getServerConfig(tamber::kCallQueued | 0x10000, 4242, &Completed), 101);
    EXPECT_TRUE(TamberTest::logHas("getServerConfig(00810000): Command 4242 Queued"));
    ASSERT_TRUE(pumpUntil([] { return g_calls.load() == 1; }));
    EXPECT_EQ(g_requestId.load(), 4242);
    const uint32_t packed = static_cast<uint32_t>(g_packed.load());
    EXPECT_EQ(packed >> 24, static_cast<uint32_t>(telemetry->dispatchId()));
    EXPECT_EQ(packed & 0xFFFFFFu, 0xFFFFFFu) << "-1 in the low 24 bits";
    // The command thread's lines reach the log through the pump.
    EXPECT_TRUE(pumpUntil([] { return TamberTest::logHas("Failed to get ServerConfig, no access token available."); }));
    // Run at once on the command thread: it is not queued a second time.
    EXPECT_FALSE(TamberTest::logHas("getServerConfig(00810000)\n"));
    EXPECT_EQ(g_calls.load(), 1);

    // Called directly, the completion comes at once.
    EXPECT_EQ(telemetry->getServerConfig(0, 4243, &Completed), -1);
    EXPECT_EQ(g_calls.load(), 2);
    EXPECT_EQ(g_requestId.load(), 4243);
}

TEST_F(Frame, UnknownCommandsAndEventsAreLogged)
{
    tamber::ThreadCommand& commands = tamber::ThreadCommand::getInstance();
    ASSERT_TRUE(commands.addCommand(9, telemetry->commandHandlerId(), 1, 0, nullptr, nullptr, nullptr, false, false));
    EXPECT_TRUE(
        pumpUntil([] { return TamberTest::logHas("ERROR: CommandHandler::handleCommand(): Unhandled command (9)"); }));
    tamber::DispatchCommand::GetInstance().addCommand(0, 0, 3, telemetry->dispatchId(), 7, 0, false, nullptr, nullptr);
    EXPECT_TRUE(pumpUntil(
        [] { return TamberTest::logHas("ERROR: Telemetry::DispatchHandler::handleEvent(): Unhandled Event: 3"); }));
}

} // namespace
} // namespace DataServiceFrameTests

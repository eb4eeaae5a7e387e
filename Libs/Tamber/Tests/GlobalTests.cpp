// The SDK's pump over the dispatch queue, the C interface's decoding of dispatch values over
// the real handler table, the common API's mapping of failed answers, and the token store's
// life with the SDK.
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/ThreadManager.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Session/Session.h"
#include "TamberTestSupport.h"

namespace GlobalTests {

using tamber::DispatchCommand;
using tamber::FilepathManager;

class Answering : public DispatchCommand::Handler {
public:
    int32_t handleEvent(int32_t, uint32_t, int32_t*, DispatchCommand*) override { return tamber::kDispatchHandled; }
};

int32_t PassResult(int32_t, int32_t packedResult, void*)
{
    return packedResult;
}

TEST(TamberGlobal, PumpRunsTheDispatchQueueAndMapsItsCodes)
{
    int32_t command = 7;
    int32_t count = 7;
    EXPECT_EQ(tamber::Global::GetInstance().pump(0, command, count), 104);
    EXPECT_EQ(command, -1);

    Answering handler;
    DispatchCommand& queue = DispatchCommand::GetInstance();
    const int32_t id = queue.addHandler(&handler, 1);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(queue.addCommand(0, 0, 1, id, 1234, -5, false, nullptr, &PassResult));
    EXPECT_EQ(tamber::Global::GetInstance().pump(0, command, count), 0);
    EXPECT_EQ(command, 1234);
    // The packed value names the dispatcher and carries the 24-bit result back through C.
    EXPECT_EQ(Common_GetRequestApiType(count), 1);
    EXPECT_EQ(tamber::Global::GetInstance().pump(0, command, count), 104);

    const int32_t packed = (id << 24) | 0x000123;
    EXPECT_EQ(Common_GetRequestApiType(packed), 1);
    EXPECT_TRUE(queue.removeHandler(&handler));
    EXPECT_EQ(Common_GetRequestApiType(packed), 0);
    EXPECT_EQ(Common_GetCommonResult(packed), -1);
}

TEST(TamberGlobal, TheTokenStoreLivesWithTheSdk)
{
    // The start-up writes "tamberC.log" and reads "client.mzq": both in a folder of the case's own.
    const std::string folder = ::testing::TempDir() + "tamber-global-" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder);
    FilepathManager& paths = FilepathManager::GetInstance();
    paths.reset();
    paths.init();
    ASSERT_TRUE(paths.SetPath(FilepathManager::TYPE_ALL, folder.c_str()));
    tamber::Token& store = tamber::Token::getInstance();
    store.deinit();
    tamber::Global::Startup record;
    ASSERT_TRUE(tamber::Global::GetInstance().init(record));
    EXPECT_TRUE(store.isInitialized());
    store.setToken(1, "0123456789abcdef0123456789abcdef", tamber::Utility::getTime() + 60);
    tamber::Global::GetInstance().shutdown();
    EXPECT_FALSE(store.isInitialized());
    tamber::string key;
    EXPECT_TRUE(store.getToken(1, key, false).empty());
    tamber::Global::GetInstance().shuttingDown = 0;
    EXPECT_NE(TamberTest::readFile(folder + "tamberC.log").find("\"initialized\":\"Tamber API\""), std::string::npos);
    paths.reset();
    std::filesystem::remove_all(folder);
}

} // namespace GlobalTests

namespace GlobalTests {

struct ClientConfigPaths : ::testing::Test {
    void SetUp() override
    {
        paths.reset();
        paths.init();
        ASSERT_TRUE(paths.SetPath(FilepathManager::TYPE_ALL, "/tmp/tamber-app/"));
        TamberTest::captureLog();
    }
    void TearDown() override { paths.reset(); }

    void apply(std::initializer_list<std::pair<const char*, const char*>> keys)
    {
        tamber::Container config;
        for (const auto& [key, value] : keys)
            config.insertString(tamber::staticstring(key), value);
        common.onClientConfig(&config);
    }
    std::string path(FilepathManager::Type type) { return paths.GetPath(type).c_str(); }

    FilepathManager& paths = FilepathManager::GetInstance();
    tamber::COMMON common;
};

TEST_F(ClientConfigPaths, OverridesInsideTheApplicationsFoldersAreTaken)
{
    apply({{"overridePathAll", "/tmp/tamber-app/all/"}, {"overridePathLog", "/tmp/tamber-app/./logs/../log/"}});
    EXPECT_EQ(path(FilepathManager::TYPE_TEMP), "/tmp/tamber-app/all/");
    EXPECT_EQ(path(FilepathManager::TYPE_PERM), "/tmp/tamber-app/all/");
    EXPECT_EQ(path(FilepathManager::TYPE_LOG), "/tmp/tamber-app/./logs/../log/");
    EXPECT_EQ(path(FilepathManager::TYPE_CERTS), "/tmp/tamber-app/");
    common.onClientConfig(nullptr);
    EXPECT_EQ(path(FilepathManager::TYPE_TEMP), "/tmp/tamber-app/all/");
}

TEST_F(ClientConfigPaths, OverridesOutsideAreIgnoredWithALine)
{
    const char* outside[] = {"/etc/", "/tmp/tamber-app/../elsewhere/", "/tmp/tamber-appendix/", "relative/", ""};
    for (const char* value : outside) {
        apply({{"overridePathAll", value}, {"overridePathTemp", value}, {"overridePathPerm", value}});
        EXPECT_EQ(path(FilepathManager::TYPE_TEMP), "/tmp/tamber-app/") << value;
        EXPECT_EQ(path(FilepathManager::TYPE_PERM), "/tmp/tamber-app/") << value;
        EXPECT_EQ(path(FilepathManager::TYPE_LOG), "/tmp/tamber-app/") << value;
    }
    EXPECT_TRUE(TamberTest::logHas("Ignoring overridePathAll outside the application's folders: /etc/"));
    // The folder itself is inside.
    apply({{"overridePathTemp", "/tmp/tamber-app"}});
    EXPECT_EQ(path(FilepathManager::TYPE_TEMP), "/tmp/tamber-app");
}

} // namespace GlobalTests

namespace GlobalTests {

using tamber::APIManager;
using tamber::COMMON;

// An API that needs only the core API, to see the manager's dependency test follow it.
class NeedsCore : public tamber::APIPluggable, public tamber::HeapSingleton<NeedsCore> {
public:
    static constexpr int32_t kId = tamber::TAMBER_API_Strings;
    int32_t init(tamber::Container&) override
    {
        initialised = true;
        return 0;
    }
    void deinit() override { initialised = false; }
    const tamber::string& getName() override { return name; }
    const tamber::string& getServiceName() override { return name; }
    int32_t getApiId() override { return kId; }
    tamber::string name{"NeedsCore"};

    static void registerApi()
    {
        APIManager::Registrar::getInstance().registerApi(
            [](const APIManager::Registration& record) {
                APIManager::GetInstance().addApi(tamber::HeapSingleton<NeedsCore>::getInstance(), record);
            },
            []() -> tamber::APIPluggable* { return tamber::HeapSingleton<NeedsCore>::CreateInstance(); },
            []() { tamber::HeapSingleton<NeedsCore>::destroyInstance(); }, kId, "NeedsCore", "content", 0x1, false,
            false);
    }
};

// The whole start-up and shut-down with the core API managed, in a folder of the case's own.
struct SdkLifecycle : ::testing::Test {
    void SetUp() override
    {
        folder = ::testing::TempDir() + "tamber-life-" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(folder);
        paths.reset();
        paths.init();
        ASSERT_TRUE(paths.SetPath(FilepathManager::TYPE_ALL, folder.c_str()));
    }
    void TearDown() override
    {
        tamber::Global::GetInstance().shutdown();
        tamber::Global::GetInstance().shuttingDown = 0;
        APIManager::Registrar::getInstance().clearForTests();
        paths.reset();
        std::filesystem::remove_all(folder);
    }
    static bool start()
    {
        tamber::Global::Startup record;
        return tamber::Global::GetInstance().init(record);
    }
    static int32_t pump()
    {
        int32_t command = 0;
        int32_t count = 0;
        return tamber::Global::GetInstance().pump(0, command, count);
    }

    std::string folder;
    FilepathManager& paths = FilepathManager::GetInstance();
};

TEST_F(SdkLifecycle, CoreApiBringsTheServicesUpAndTakesThemDownLast)
{
    tamber::Session* session = tamber::HeapSingleton<tamber::Session>::getInstance();
    ASSERT_NE(session, nullptr);
    session->debugMode = 0;
    ASSERT_TRUE(start());
    // Start-up logs in full (the level-1 line of the core API), then the session's mode is back.
    EXPECT_NE(TamberTest::readFile(folder + "tamberC.log").find("productEdition: "), std::string::npos);
    EXPECT_EQ(session->debugMode.load(), 0);

    COMMON* common = tamber::HeapSingleton<COMMON>::peekInstance();
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(APIManager::GetInstance().getInitStatus(tamber::TAMBER_API_COMMON), 0);
    EXPECT_EQ(APIManager::GetInstance().lookup(tamber::TAMBER_API_COMMON), common);
    EXPECT_STREQ(common->getName().c_str(), "COMMON");
    ASSERT_GE(common->m_dispatchId, 1);
    EXPECT_EQ(DispatchCommand::GetInstance().getApiType(common->m_dispatchId), 1);
    EXPECT_GE(common->commandHandlerIndex, 0);
    EXPECT_TRUE(tamber::ThreadCommand::getInstance().isInitialized());
    EXPECT_TRUE(tamber::Token::getInstance().isInitialized());
    EXPECT_EQ(pump(), 104);

    // A second start changes nothing.
    const int32_t id = common->m_dispatchId;
    ASSERT_TRUE(start());
    EXPECT_EQ(tamber::HeapSingleton<COMMON>::peekInstance(), common);
    EXPECT_EQ(common->m_dispatchId, id);
    // The core API, the REST engine, service discovery, the token endpoints, sessions, sign-on,
    // the application API, the five content APIs, telemetry, news, player statistics and storage.
    EXPECT_EQ(APIManager::GetInstance().entryCount(), 16u);
    for (int32_t content : {tamber::TAMBER_API_Strings, tamber::TAMBER_API_Languages, tamber::TAMBER_API_AnonymousDOB,
                            tamber::TAMBER_API_Player, tamber::TAMBER_API_Legal, tamber::TAMBER_API_Session,
                            tamber::TAMBER_API_SSO_API, tamber::TAMBER_API_Telemetry, tamber::TAMBER_API_News,
                            tamber::TAMBER_API_PlayerStats, tamber::TAMBER_API_StorageAPI})
        EXPECT_EQ(APIManager::GetInstance().getInitStatus(content), 0) << content;
    EXPECT_EQ(APIManager::GetInstance().getInitStatus(tamber::TAMBER_API_PortvaneClient), 0);
    EXPECT_EQ(APIManager::GetInstance().getInitStatus(tamber::TAMBER_API_RestRequest), 0);
    EXPECT_EQ(APIManager::GetInstance().getInitStatus(tamber::TAMBER_API_OAuth), 0);
    EXPECT_TRUE(tamber::CacheManager::GetInstance().isInitialized());

    tamber::Global::GetInstance().shutdown();
    EXPECT_EQ(tamber::HeapSingleton<COMMON>::peekInstance(), nullptr);
    EXPECT_FALSE(tamber::ThreadCommand::getInstance().isInitialized());
    EXPECT_FALSE(DispatchCommand::GetInstance().isInitialized());
    EXPECT_FALSE(tamber::Token::getInstance().isInitialized());
    EXPECT_FALSE(tamber::CacheManager::GetInstance().isInitialized());
    // The queue is down until the next start: a pump in between fails rather than reporting
    // an empty queue.
    EXPECT_EQ(pump(), -1);
    EXPECT_EQ(Common_Dispatch(0, nullptr, nullptr), -1);

    tamber::Global::GetInstance().shuttingDown = 0;
    ASSERT_TRUE(paths.SetPath(FilepathManager::TYPE_ALL, folder.c_str()));
    ASSERT_TRUE(start());
    EXPECT_EQ(pump(), 104);
    EXPECT_EQ(APIManager::GetInstance().entryCount(), 16u) << "a restart gives no API a second entry";
    EXPECT_STREQ(tamber::HeapSingleton<COMMON>::peekInstance()->getName().c_str(), "COMMON");
}

TEST_F(SdkLifecycle, HandlerAllocationFailureRefusesTheCoreAndItsDependents)
{
    for (const bool dispatchHandler : {true, false}) {
        SCOPED_TRACE(dispatchHandler ? "dispatch handler" : "command handler");
        NeedsCore::registerApi();
        COMMON::failNextHandlerAllocationForTests(dispatchHandler);
        ASSERT_TRUE(start());
        COMMON* common = tamber::HeapSingleton<COMMON>::peekInstance();
        ASSERT_NE(common, nullptr);
        EXPECT_EQ(APIManager::GetInstance().getInitStatus(tamber::TAMBER_API_COMMON), -109);
        EXPECT_EQ(common->getStatus(), -111);
        EXPECT_FALSE(APIManager::GetInstance().isApiRegistered(tamber::TAMBER_API_COMMON));
        EXPECT_FALSE(APIManager::GetInstance().isApiRegistered(NeedsCore::kId));
        // Nothing half-made stays behind.
        EXPECT_EQ(common->dispatchHandler, nullptr);
        EXPECT_EQ(common->commandHandler, nullptr);
        EXPECT_EQ(common->m_dispatchId, 0);
        tamber::Global::GetInstance().shutdown();
        tamber::Global::GetInstance().shuttingDown = 0;
        ASSERT_TRUE(paths.SetPath(FilepathManager::TYPE_ALL, folder.c_str()));
    }
    NeedsCore::registerApi();
    ASSERT_TRUE(start());
    EXPECT_TRUE(APIManager::GetInstance().isApiRegistered(NeedsCore::kId));
}

// Start-up logs in full through the core API's switches, each given back afterwards.
TEST_F(SdkLifecycle, StartUpLogsInFullAndGivesTheSettingsBack)
{
    tamber::Session* session = tamber::HeapSingleton<tamber::Session>::getInstance();
    session->debugMode = 0;
    session->restLogToFile = 0;
    tamber::Logger::setThreshold(3);
    ASSERT_TRUE(start());
    EXPECT_NE(TamberTest::readFile(folder + "tamberC.log").find("productEdition: "), std::string::npos);
    EXPECT_EQ(session->debugMode.load(), 0);
    EXPECT_EQ(session->restLogToFile.load(), 0);
    EXPECT_EQ(tamber::Logger::getThreshold(), 3);
    int32_t mode = 0;
    bool set = true;
    tamber::HeapSingleton<COMMON>::peekInstance()->getSavedDebugMode(mode, set);
    EXPECT_EQ(mode, -1);
    EXPECT_FALSE(set);
    tamber::Logger::setThreshold(0);
}

// A worker thread's line goes to the core API's dispatcher and is written when the
// application pumps; no stand-in handler is added for it.
TEST_F(SdkLifecycle, AWorkerThreadsLineGoesThroughTheCoreDispatcher)
{
    ASSERT_TRUE(start());
    tamber::HeapSingleton<tamber::Session>::getInstance()->debugMode = 1;
    const int32_t handlers = DispatchCommand::GetInstance().getHandlerCount();
    std::thread worker([] {
        tamber::ThreadManager::registerCurrentThread(tamber::TT_ThreadCommand);
        tamber::Logger::log(1, "a line from the command thread");
        tamber::ThreadManager::unregisterThread(tamber::TT_ThreadCommand);
    });
    worker.join();
    EXPECT_EQ(DispatchCommand::GetInstance().getHandlerCount(), handlers);
    EXPECT_EQ(TamberTest::readFile(folder + "tamberC.log").find("a line from the command thread"), std::string::npos)
        << "written by the pumping thread only";
    pump();
    EXPECT_NE(TamberTest::readFile(folder + "tamberC.log").find("a line from the command thread"), std::string::npos);
}

// Once the shut-down has begun nothing pumps again: a worker's last lines (a transfer the
// shut-down stopped) are written by the worker itself.
TEST_F(SdkLifecycle, AWorkerThreadsLineDuringTheShutDownIsWrittenAtOnce)
{
    ASSERT_TRUE(start());
    tamber::HeapSingleton<tamber::Session>::getInstance()->debugMode = 1;
    tamber::Global::GetInstance().shuttingDown = 1;
    std::thread worker([] {
        tamber::ThreadManager::registerCurrentThread(tamber::TT_ThreadCommand);
        tamber::Logger::log(1, "a last line from the command thread");
        tamber::ThreadManager::unregisterThread(tamber::TT_ThreadCommand);
    });
    worker.join();
    tamber::Global::GetInstance().shuttingDown = 0;
    EXPECT_NE(TamberTest::readFile(folder + "tamberC.log").find("a last line from the command thread"),
              std::string::npos);
}

TEST_F(SdkLifecycle, ForwardedLogLineIsWrittenByTheCoreDispatcher)
{
    ASSERT_TRUE(start());
    COMMON* common = tamber::HeapSingleton<COMMON>::peekInstance();
    ASSERT_NE(common, nullptr);
    tamber::string header("01/01/2027-00:00:00:CMD:INFO");
    tamber::string message("forwarded line");
    tamber::string* strings[3] = {&header, &message, nullptr};
    ASSERT_TRUE(
        DispatchCommand::GetInstance().AddEventCommand(0, 2, common->m_dispatchId, 1, false, nullptr, strings, false));
    int32_t command = 0;
    int32_t count = 0;
    tamber::Global::GetInstance().pump(0, command, count);
    EXPECT_NE(TamberTest::readFile(folder + "tamberC.log").find("01/01/2027-00:00:00:CMD:INFO: forwarded line"),
              std::string::npos);
}

} // namespace GlobalTests

namespace GlobalTests {

TEST(TamberGlobal, InternalTelemetryEventsAreRefusedUntilTheApiIsUsable)
{
    tamber::APIManager::GetInstance().clearEntriesForTests();
    EXPECT_EQ(tamber::Telemetry::queueInternalEvent(nullptr), -103);
    // Ownership passes even when refused: the sanitizer's leak check holds it to that.
    tamber::Container* event = tamber::Container::create();
    ASSERT_NE(event, nullptr);
    event->insertString(tamber::staticstring("name"), "discovery");
    EXPECT_EQ(tamber::Telemetry::queueInternalEvent(event), -111);
}

} // namespace GlobalTests

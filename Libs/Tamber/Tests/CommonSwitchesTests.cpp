#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "FakeServices.h"
#include "TamberTestSupport.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TimerCommand.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/SSO/SSO_API.h"
#include "Tamber/Session/Session.h"

namespace CommonSwitchesTests {

namespace fs = std::filesystem;
using tamber::COMMON;
using tamber::Container;
using tamber::HeapSingleton;
using tamber::staticstring;

TEST(CommonSwitches, LimitsAndUnknownOptions)
{
    COMMON* common = HeapSingleton<COMMON>::getInstance();
    auto& queue = tamber::DispatchCommand::GetInstance();
    auto& commands = tamber::ThreadCommand::getInstance();
    EXPECT_TRUE(common->setLimit(3, 1));
    EXPECT_EQ(commands.getSleepIntervalMs(), 5);
    EXPECT_TRUE(common->setLimit(3, 12));
    EXPECT_EQ(commands.getSleepIntervalMs(), 12);
    EXPECT_TRUE(common->setLimit(1, 2));
    EXPECT_EQ(queue.getEventWaitIntervalMs(), 8);
    EXPECT_TRUE(common->setLimit(2, 30));
    EXPECT_EQ(queue.getEventWaitIntervalMs(), 30);
    EXPECT_EQ(queue.getUiWaitIntervalMs(), 30);
    EXPECT_TRUE(common->setLimit(0, 7));
    EXPECT_EQ(queue.getUiWaitIntervalMs(), 8);
    EXPECT_TRUE(common->setLimit(4, 3));
    EXPECT_EQ(tamber::TimerCommand::getSleepIntervalMs(), 8);
    EXPECT_FALSE(common->setLimit(9, 100));
    EXPECT_FALSE(common->setLimit(-1, 100));
    EXPECT_EQ(queue.getEventWaitIntervalMs(), 30);
    // Back to the loops' own steps.
    common->setLimit(2, 8);
    common->setLimit(3, 5);

    EXPECT_FALSE(common->setDebugOption(2, true));
    EXPECT_FALSE(common->setDebugValue(3, 1));
}

TEST(CommonSwitches, ForcedLoggingIsGivenBack)
{
    COMMON* common = HeapSingleton<COMMON>::getInstance();
    tamber::Session* session = HeapSingleton<tamber::Session>::getInstance();
    const int32_t before = tamber::Logger::getThreshold();
    session->setLogLevel(3);
    common->forceLogLevel(0);
    EXPECT_EQ(tamber::Logger::getThreshold(), 0);
    common->forceLogLevel(0);
    common->restoreLogLevel();
    // The second force saved the level the first one set.
    EXPECT_EQ(tamber::Logger::getThreshold(), 0);
    EXPECT_EQ(common->savedLogLevel, 5);
    common->restoreLogLevel();
    EXPECT_EQ(tamber::Logger::getThreshold(), 0);

    session->debugMode = 0;
    session->restLogToFile = 0;
    common->forceDebugMode(true, true, true);
    common->forceRestLogToFile(true);
    EXPECT_EQ(session->debugMode.load(), 1);
    EXPECT_EQ(session->restLogToFile.load(), 1);
    int32_t mode = 0;
    bool set = false;
    common->getSavedDebugMode(mode, set);
    EXPECT_EQ(mode, 0);
    EXPECT_TRUE(set);
    // A second force keeps the first saved value.
    common->forceDebugMode(true, true, true);
    common->restoreDebugMode();
    common->restoreRestLogToFile();
    EXPECT_EQ(session->restLogToFile.load(), 0);
    common->getSavedDebugMode(mode, set);
    EXPECT_EQ(mode, -1);
    EXPECT_FALSE(set);
    // The limits stay at on..on: the restored off is held on until the configuration says otherwise.
    EXPECT_EQ(session->debugMode.load(), 1);

    session->debugModeMin = false;
    session->debugModeMax = true;
    session->debugMode = 0;
    session->setLogLevel(before);
}

// The pre-cache mode against the response cache in a folder of its own; the network restart
// waits are cut to nothing except where a case measures them.
class PrecacheMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("tamber-precache-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        auto& paths = tamber::FilepathManager::GetInstance();
        paths.reset();
        paths.init();
        for (tamber::FilepathManager::Type type :
             {tamber::FilepathManager::TYPE_CERTS, tamber::FilepathManager::TYPE_LOG,
              tamber::FilepathManager::TYPE_PERM})
            paths.SetPath(type, (folder.string() + "/").c_str());
        TamberTest::captureLog();
        tamber::Token::getInstance().init();
        cache().init();
        cache().clearCache();
        common = HeapSingleton<COMMON>::getInstance();
        common->precacheRestartWaitMs = 0;
        common->setAppCredentials("0123456789abcdef0123456789abcdef", "secret-text");
        common->productEditionLoaded = false;
        common->productEdition.clear();
        session()->sessionHeartbeatsOn = true;
        level = tamber::Logger::getThreshold();
    }
    void TearDown() override
    {
        common->precacheRestartWaitMs = 1000;
        common->precacheMode = 0;
        common->productVersion = -1;
        common->productEditionLoaded = false;
        common->productEdition.clear();
        common->precacheProductEdition.clear();
        common->setAppCredentials(nullptr, nullptr);
        session()->sessionHeartbeatsOn = true;
        session()->debugMode = 0;
        session()->setLogLevel(level);
        HeapSingleton<tamber::PortvaneClient>::getInstance()->networkState = 0;
        cache().deinit();
        tamber::Token::getInstance().clear(tamber::Token::TOKEN_PLAYER_OR_APP);
        tamber::FilepathManager::GetInstance().reset();
        fs::remove_all(folder);
    }

    static tamber::CacheManager& cache() { return tamber::CacheManager::GetInstance(); }
    static tamber::Session* session() { return HeapSingleton<tamber::Session>::getInstance(); }
    static tamber::SSO_API* sso() { return HeapSingleton<tamber::SSO_API>::getInstance(); }

    // The product edition item's stored title, "" when there is none.
    static std::string storedEdition()
    {
        Container request;
        Container* header = Container::create();
        header->insertString(tamber::keys::k_action, "productEdition");
        header->insertI64(tamber::keys::k_actionVersion, 1);
        header->insertI64(tamber::keys::k_appContext, 0);
        header->insertI64(tamber::keys::k_tokenSelector, 2);
        request.insert(tamber::keys::k_header, header);
        tamber::CacheKeys keys;
        Container* item = cache().findItem("global", "", request, keys);
        Container* stored = nullptr;
        tamber::string title;
        if (item != nullptr && item->findContainer(tamber::keys::k_cachedResponse, stored) != Container::end())
            stored->findString(tamber::keys::k_title, title);
        return item != nullptr ? "[" + std::string(title.c_str()) + "]" : "";
    }

    COMMON* common = nullptr;
    fs::path folder;
    int32_t level = 0;
};

TEST_F(PrecacheMode, BuildingModeResetsIdentityEditionAndCache)
{
    tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_REFRESH, "0123456789abcdef0123456789abcd03",
                                          tamber::Utility::getTime() + 600);
    common->setPrecacheMode(2, 77, nullptr, nullptr, "Deluxe", "Shipping", nullptr);
    EXPECT_EQ(common->precacheMode, 2);
    EXPECT_EQ(common->productVersion, 77);
    EXPECT_EQ(storedEdition(), "[Deluxe]");
    EXPECT_EQ(std::string(common->precacheProductEdition.c_str()), "Shipping");
    EXPECT_FALSE(session()->sessionHeartbeatsOn);
    EXPECT_EQ(tamber::Logger::getThreshold(), 4);
    EXPECT_FALSE(tamber::Token::getInstance().isSelectorValid(tamber::Token::TOKEN_PLAYER_REFRESH, false));
    // Only one of the two: both stored values stay.
    EXPECT_EQ(std::string(common->appPublicId.c_str()), "0123456789abcdef0123456789abcdef");
    // The edition is answered from the cached text, not from the cache again.
    cache().clearCache();
    EXPECT_EQ(std::string(common->getProductEdition().c_str()), "Deluxe");

    common->setPrecacheMode(2, 77, "fedcba9876543210fedcba9876543210", nullptr, "Deluxe", nullptr, nullptr);
    EXPECT_EQ(std::string(common->appPublicId.c_str()), "0123456789abcdef0123456789abcdef");
    EXPECT_TRUE(common->precacheProductEdition.empty());
    common->setPrecacheMode(1, 77, "fedcba9876543210fedcba9876543210", "other", nullptr, nullptr, nullptr);
    EXPECT_EQ(std::string(common->appPublicId.c_str()), "fedcba9876543210fedcba9876543210");
    EXPECT_EQ(std::string(common->appSecret.c_str()), "other");
    // A null edition removes the item.
    EXPECT_EQ(storedEdition(), "");
    EXPECT_EQ(std::string(common->getProductEdition().c_str()), "");
}

TEST_F(PrecacheMode, OtherModesAndTheFinish)
{
    // Through the C interface, as the application sets it.
    Common_SetPrecacheMode(5, 12, "fedcba9876543210fedcba9876543210", "other", "Deluxe", nullptr, nullptr);
    EXPECT_EQ(common->precacheMode, 5);
    EXPECT_EQ(common->productVersion, 12);
    EXPECT_EQ(std::string(common->appSecret.c_str()), "secret-text");
    EXPECT_TRUE(session()->sessionHeartbeatsOn);
    EXPECT_EQ(storedEdition(), "");

    // The finish without a path writes nothing and still empties the cache; logging comes
    // back to what the building mode found.
    session()->debugMode = 1;
    session()->setLogLevel(2);
    common->setPrecacheMode(3, 12, nullptr, nullptr, "Deluxe", nullptr, nullptr);
    EXPECT_EQ(session()->debugMode.load(), 0);
    ASSERT_EQ(storedEdition(), "[Deluxe]");
    common->setPrecacheMode(-1, 12, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(common->precacheMode, 0);
    EXPECT_EQ(storedEdition(), "");
    for (const auto& file : fs::directory_iterator(folder))
        EXPECT_EQ(file.path().filename().string().find("precache"), std::string::npos) << file.path();
    EXPECT_EQ(session()->debugMode.load(), 1);
    EXPECT_EQ(tamber::Logger::getThreshold(), 2);

    // Normal use turns the heartbeats back on.
    session()->sessionHeartbeatsOn = false;
    common->setPrecacheMode(0, 12, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(session()->sessionHeartbeatsOn);
}

// The one case with the real waits: the running network is stopped and started again.
TEST_F(PrecacheMode, ResetRestartsARunningNetwork)
{
    // The wait is a setting: a short one still shows both waits (stop, then start).
    common->precacheRestartWaitMs = 150;
    HeapSingleton<tamber::PortvaneClient>::getInstance()->networkState = 1;
    const auto begin = std::chrono::steady_clock::now();
    common->setPrecacheMode(1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    // Stopped, then started again from the stopped state: running, networking switched on.
    EXPECT_EQ(HeapSingleton<tamber::PortvaneClient>::getInstance()->networkState, 1);
    EXPECT_EQ(sso()->getNetworkSwitch(), 0);
    EXPECT_TRUE(TamberTest::logHas("setPrecacheMode::Resetting portvane."));

    // A network that was not running is only stopped.
    common->precacheRestartWaitMs = 0;
    HeapSingleton<tamber::PortvaneClient>::getInstance()->networkState = 0;
    common->setPrecacheMode(1, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(HeapSingleton<tamber::PortvaneClient>::getInstance()->networkState, 0);
    EXPECT_EQ(sso()->getNetworkSwitch(), -1);
}

// A whole build against the rig: answers fetched while building go into the file, the
// player's stored refresh token never does, and a fresh start merges the file.
TEST_F(PrecacheMode, BuiltPrecacheCarriesNoCredentialsAndMerges)
{
    TamberTest::FakeServices* rig = TamberTest::FakeServices::get();
    if (rig == nullptr)
        GTEST_SKIP() << "openssl or python3 is missing";
    fs::copy_file(rig->caPem(), folder / "ca-bundle.crt", fs::copy_options::overwrite_existing);
    tamber::Rest::resetForTests();
    tamber::Rest::setTimeoutsForTests(1000, 1000);
    tamber::RestRequest* rest = HeapSingleton<tamber::RestRequest>::getInstance();
    Container info;
    rest->init(info);
    rest->m_isPortvaneOnline = true;
    session()->restLogToFile = 1;

    common->setPrecacheMode(1, 5, nullptr, nullptr, "Deluxe", "Shipping", nullptr);
    const char* refreshToken = "0123456789abcdef0123456789abcd03";
    tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_REFRESH, refreshToken,
                                          tamber::Utility::getTime() + 600);
    // The sign-on API's stored token as it lands in the object cache after a logon.
    Container* settings = Container::create();
    settings->insertString(tamber::keys::k_refreshToken, refreshToken);
    cache().objectCache().insert(staticstring("SSO::TokenSettings"), settings);

    rig->script("\"/svc\": {\"json\": {\"header\": {\"code\": 0, \"cache\": {\"onlyFields\": {\"params\": \"key1\"}, "
                "\"onlineTtl\": 1000, \"offlineTtl\": 1000, \"cacheId\": \"c1\"}}, \"result\": {\"shipped\": 1}}}");
    tamber::Message message("svc", "act", 1, 1001);
    message.params()->insertI64(staticstring("key1"), 23);
    Container response;
    ASSERT_EQ(rest->Request("svc", "PrecacheMode", rig->url("/svc").c_str(), message, response, false, 0x10), 0);
    EXPECT_NE(rig->requests().at(0).body.find("\"preCache\":true"), std::string::npos);

    // The file name is taken within the pre-cache folder.
    const std::string path = (folder / "precache.mzq").string();
    common->setPrecacheMode(-1, 5, nullptr, nullptr, nullptr, nullptr, "precache.mzq");
    ASSERT_TRUE(fs::exists(path));
    EXPECT_FALSE(cache().objectCache().exists(staticstring("SSO::TokenSettings")));
    const std::string check = "jq -e 'has(\"objectCache\") | not' '" + path + "' > /dev/null && ! grep -q '" +
                              std::string(refreshToken) + "' '" + path + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << TamberTest::readFile(path);
    // The cache file was saved again without it.
    ASSERT_TRUE(fs::exists(folder / "cache.mzq"));
    EXPECT_EQ(TamberTest::readFile((folder / "cache.mzq").string()).find("TokenSettings"), std::string::npos);

    // A new start merges the file: the request is answered from the cache.
    cache().deinit();
    cache().init();
    cache().clearCache();
    ASSERT_TRUE(cache().loadPrecache("precache.mzq"));
    tamber::Message again("svc", "act", 1, 1002);
    again.params()->insertI64(staticstring("key1"), 23);
    Container cached;
    EXPECT_EQ(rest->Request("svc", "PrecacheMode", rig->url("/svc").c_str(), again, cached, false, 0x01), 1);
    EXPECT_EQ(rig->requests().size(), 1u);

    rest->deinit();
    session()->restLogToFile = 0;
    tamber::Rest::resetForTests();
    tamber::Rest::setTimeoutsForTests(0, 0);
}

} // namespace CommonSwitchesTests

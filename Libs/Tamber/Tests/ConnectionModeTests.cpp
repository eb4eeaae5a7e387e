// The C interface's connection mode once the SDK is up: the core API reads the REST layer,
// service discovery and the sign-on record, in that order of precedence.
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/SSO/SSO_API.h"

namespace ConnectionModeTests {

using tamber::FilepathManager;
using tamber::HeapSingleton;

struct ConnectionMode : ::testing::Test {
    void SetUp() override
    {
        folder = ::testing::TempDir() + "tamber-mode-" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(folder);
        FilepathManager::GetInstance().reset();
        FilepathManager::GetInstance().init();
        ASSERT_TRUE(FilepathManager::GetInstance().SetPath(FilepathManager::TYPE_ALL, folder.c_str()));
        tamber::Global::Startup record;
        ASSERT_TRUE(tamber::Global::GetInstance().init(record));
        common = HeapSingleton<tamber::COMMON>::peekInstance();
        rest = HeapSingleton<tamber::RestRequest>::peekInstance();
        discovery = HeapSingleton<tamber::PortvaneClient>::peekInstance();
        signOn = HeapSingleton<tamber::SSO_API>::peekInstance();
        ASSERT_TRUE(common != nullptr && rest != nullptr && discovery != nullptr && signOn != nullptr);
    }
    void TearDown() override
    {
        if (signOn != nullptr) {
            signOn->m_sessionStatus.reset();
            signOn->refusedOtherPlatform = false;
        }
        tamber::Token::getInstance().clear(tamber::Token::TOKEN_PLAYER_OR_APP);
        tamber::Global::GetInstance().shutdown();
        tamber::Global::GetInstance().shuttingDown = 0;
        tamber::APIManager::Registrar::getInstance().clearForTests();
        FilepathManager::GetInstance().reset();
        std::filesystem::remove_all(folder);
    }

    std::string folder;
    tamber::COMMON* common = nullptr;
    tamber::RestRequest* rest = nullptr;
    tamber::PortvaneClient* discovery = nullptr;
    tamber::SSO_API* signOn = nullptr;
};

TEST_F(ConnectionMode, AnswersFromTheRunningSdk)
{
    struct State {
        bool online = false;
        int32_t network = 1;
        int32_t listener = 0;
        bool noAnonymousFlag = false;
        bool legalAgreed = false;
        bool otherPlatform = false;
        int32_t accountType = 0;
        bool cachedLogon = false;
        bool playerToken = false;
    };
    const struct {
        const char* name;
        State state;
        int32_t mode;
        bool accepted;
        bool anonymous;
    } rows[] = {
        {"nothing retrieved", {}, -5, false, true},
        {"anonymous calls not allowed", {.noAnonymousFlag = true}, -5, false, false},
        {"services online", {.online = true}, 3, false, true},
        {"network blocked", {.online = true, .network = -2}, -2, false, true},
        {"network refused", {.online = true, .network = -3}, -1, false, true},
        {"discovery banned", {.online = true, .listener = -4}, -3, false, true},
        {"legal agreed offline", {.online = true, .legalAgreed = true}, 0, true, true},
        {"other platform refused", {.network = -2, .otherPlatform = true}, -4, false, true},
        {"signed on from the cache", {.online = true, .accountType = 2, .cachedLogon = true}, 1, true, true},
        {"signed on, services online", {.online = true, .accountType = 3, .playerToken = true}, 4, true, true},
        {"signed on, services offline", {.accountType = 2, .playerToken = true}, 2, true, true},
        {"anonymous account keeps anonymous calls",
         {.noAnonymousFlag = true, .accountType = 1, .cachedLogon = true},
         1,
         false,
         true},
        {"full account without anonymous calls",
         {.noAnonymousFlag = true, .accountType = 2, .cachedLogon = true},
         1,
         true,
         false},
    };
    const uint32_t savedFlags = common->flags;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        rest->m_isPortvaneOnline = row.state.online;
        discovery->networkState = row.state.network;
        discovery->listenerState = row.state.listener;
        common->flags = row.state.noAnonymousFlag ? (savedFlags | 0x400000u) : (savedFlags & ~0x400000u);
        signOn->m_sessionStatus.reset();
        signOn->m_sessionStatus.offlineLegalAgreed = row.state.legalAgreed;
        signOn->m_sessionStatus.accountType = row.state.accountType;
        signOn->m_sessionStatus.isCached = row.state.cachedLogon;
        signOn->refusedOtherPlatform = row.state.otherPlatform;
        tamber::Token::getInstance().clear(tamber::Token::TOKEN_PLAYER_OR_APP);
        if (row.state.playerToken)
            tamber::Token::getInstance().setToken(tamber::Token::TOKEN_PLAYER_ACCESS,
                                                  "0123456789abcdef0123456789abcdef", tamber::Utility::getTime() + 600);
        bool accepted = !row.accepted;
        bool anonymous = !row.anonymous;
        EXPECT_EQ(Common_GetConnectionMode(&accepted, &anonymous), row.mode);
        EXPECT_EQ(accepted, row.accepted);
        EXPECT_EQ(anonymous, row.anonymous);
        EXPECT_EQ(Common_GetConnectionMode(nullptr, nullptr), row.mode) << "the outputs are optional";
    }
    common->flags = savedFlags;
    rest->m_isPortvaneOnline = false;
}

} // namespace ConnectionModeTests

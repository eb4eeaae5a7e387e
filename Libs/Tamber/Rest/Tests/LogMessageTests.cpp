#include "Tamber/Rest/LogMessage.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "Tamber/Framework/LogMask.h"

#include "TamberTestSupport.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Logger.h"

namespace LogMessageTests {

using tamber::Container;
using tamber::staticstring;

// Every credential form: each value is unique, so finding one in the log names the leak.
const struct {
    const char* key;
    const char* value;
} kCredentials[] = {
    {"accessToken", "leak-access-1"},
    {"refreshToken", "leak-refresh-2"},
    {"appAccessToken", "leak-appaccess-3"},
    {"servicePlatformTicket", "leak-ticket-4"},
    {"portvaneSecret", "leak-portvane-5"},
    {"appSecret", "leak-appsecret-6"},
    {"dob", "leak-dob-7"},
    {"password", "leak-password-8"},
    {"newPassword", "leak-newpassword-9"},
    {"clientSecret", "leak-clientsecret-10"},
    {"authCode", "leak-authcode-11"},
    {"authorizationCode", "leak-authorization-12"},
    {"sessionToken", "leak-sessiontoken-13"},
};

TEST(LogMessage, NoCredentialOrMailboxReachesTheLogFile)
{
    std::string pattern = ::testing::TempDir() + "/tamber_mask_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern + "/";
    ASSERT_TRUE(tamber::FilepathManager::GetInstance().SetPath(tamber::FilepathManager::TYPE_LOG, folder.c_str()));
    TamberTest::sessionSwitches()->debugMode = 1;
    tamber::Logger::GetInstance().init(0, nullptr, nullptr);

    // Credentials at the top, in a nested header and inside an array of objects.
    Container message;
    Container* header = Container::create();
    Container* list = Container::create();
    Container* entry = Container::create();
    ASSERT_TRUE(header && list && entry);
    message.insert(staticstring("header"), header);
    message.insert(staticstring("list"), list);
    list->pushBackContainer(entry);
    int32_t index = 0;
    for (const auto& row : kCredentials) {
        Container& into = index % 3 == 0 ? message : (index % 3 == 1 ? *header : *entry);
        into.insertString(staticstring(row.key), row.value);
        ++index;
    }
    header->insertI64(staticstring("dob"), 19840229);
    header->insertString(staticstring("email"), "leakname@example.invalid");
    header->insertString(staticstring("action"), "auths.logon");

    EXPECT_TRUE(tamber::Utility::logMessage(0, "tamber::OAuth::authLogon", "Message", message));
    const std::string text = TamberTest::readFile(folder + "tamberC.log");
    tamber::Logger::GetInstance().deinit();
    tamber::FilepathManager::GetInstance().reset();
    ::unlink((folder + "tamberC.log").c_str());
    ::rmdir(folder.c_str());

    EXPECT_NE(text.find("tamber::OAuth::authLogon:Message "), std::string::npos) << text;
    EXPECT_NE(text.find("\"action\":\"auths.logon\""), std::string::npos) << text;
    EXPECT_NE(text.find("@example.invalid"), std::string::npos) << text;
    for (const char* leak : {"leak", "leakname", "19840229"})
        EXPECT_EQ(text.find(leak), std::string::npos) << leak << " in " << text;
    // The caller's container is left as it was.
    tamber::string held;
    message.findString(staticstring("accessToken"), held);
    EXPECT_STREQ(held.c_str(), "leak-access-1");
}

TEST(LogMessage, OnlyCredentialKeysAreMasked)
{
    for (const char* key :
         {"accessToken", "REFRESHTOKEN", "appSecret", "dob", "servicePlatformTicket", "xPassword", "sessionId"})
        EXPECT_TRUE(tamber::Utility::isMaskedKey(key)) << key;
    for (const char* key : {"code", "detailedCode", "tokenSelector", "action", "sessionType", "appPublicId", ""})
        EXPECT_FALSE(tamber::Utility::isMaskedKey(key)) << key;
}

TEST(LogMessage, IdsAreShownByAShortPrefix)
{
    const struct {
        const char* id;
        const char* shown;
    } rows[] = {
        {"0123456789abcdef0123456789abc001", "0123..."},
        {"abcde", "abcd..."},
        {"abcd", "abcd"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(tamber::Utility::shownId(row.id).c_str(), row.shown) << (row.id != nullptr ? row.id : "null");
}

TEST(LogMessage, NothingWrittenWhenTheLevelIsOff)
{
    TamberTest::captureLog();
    TamberTest::sessionSwitches()->debugMode = 0;
    Container message;
    message.insertString(staticstring("action"), "quiet");
    EXPECT_FALSE(tamber::Utility::logMessage(0, nullptr, nullptr, message));
    EXPECT_FALSE(TamberTest::logHas("quiet"));
    TamberTest::sessionSwitches()->debugMode = 1;
    EXPECT_TRUE(tamber::Utility::logMessage(0, nullptr, nullptr, message));
    EXPECT_TRUE(TamberTest::logHas(": {\"action\":\"quiet\"}"));
}

} // namespace LogMessageTests

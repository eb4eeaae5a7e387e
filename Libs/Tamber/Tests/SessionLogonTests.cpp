// The logon step of the session API: the flag and input checks before any request, what each
// action sends to the sign-on service, and the outcome table of an exchange's answer.
#include <string>
#include <vector>

#include "SessionRig.h"
#include "TamberTestSupport.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Session/Session.h"
#include "Tamber/Session/SessionSupport.h"

namespace SessionLogonTests {

using tamber::Container;
using tamber::ErrorCodes;
using tamber::staticstring;
using TamberTest::hexId;
using TamberTest::jqSorted;

constexpr uint32_t kCreate = 0x01;
constexpr uint32_t kPlatform = 0x04;
constexpr uint32_t kLink = 0x08;
constexpr uint32_t kNoAnonymous = 0x00400000;

class SessionLogon : public TamberTest::SessionRig {
protected:
    int32_t logon(int32_t action, const std::string& params, uint32_t flags, Container& response)
    {
        Container* parsed = Container::fromJsonText(params.c_str());
        EXPECT_NE(parsed, nullptr) << params;
        const int32_t result = session->Start(0, action, *parsed, response, flags);
        Container::destroy(parsed);
        return result;
    }
    std::string tokens(const std::string& extra = "") const
    {
        return R"("tokenType": "bearer", "accessToken": ")" + hexId("a1") +
               R"(", "expiresIn": 600, "refreshToken": ")" + hexId("b1") + R"(", "refreshExpiresIn": 900)" + extra;
    }
};

TEST_F(SessionLogon, RefusalsBeforeAnyRequest)
{
    const std::string past = std::to_string(tamber::Utility::getTime() - 10);
    struct Case {
        const char* name;
        int32_t action;
        std::string params;
        uint32_t flags;
        int32_t result;
        int32_t code;
        int32_t detailedCode;
        const char* line;
    };
    const Case cases[] = {
        {"link without its link flag", 2, R"({"firstPartyPlayerId": "p"})", kPlatform, -103, 0, 0, nullptr},
        {"password logon with the create flag", 0, "{}", kCreate, -103, 0, 0, nullptr},
        {"empty e-mail", 0, R"({"email": "", "password": "secret1"})", 0, -104, 1000, 1003,
         "Session::Start(SSO): Invalid email []."},
        {"short password", 0, R"({"email": "pat@example.com", "password": "ab"})", 0, -104, 1000, 1003,
         "Session::Start(SSO): Invalid password [size 2]."},
        {"link with a bad password", 2, R"({"firstPartyPlayerId": "p", "email": "pat@example.com", "password": "a b"})",
         kPlatform | kLink, -1, 1000, 1003, "Session::Start(LINK): Invalid password [size 3]."},
        {"create without an age", 4, R"({"email": "pat@example.com"})", kCreate, -104, 1000, 1003,
         "Session::Start(CREATE): Invalid Action: Create missing dob/ageGroup"},
        {"create with an age and a bad e-mail", 4, R"({"email": "pat@example", "ageGroup": 2})", kCreate, -103, 1000,
         1001, "Session::Start(CREATE): Invalid email [p***@example]."},
        {"platform without an id", 1, "{}", kPlatform, -104, 1000, 1003,
         "Session::Start(PLATFORM): Invalid Action: Platform Logon missing 1st party id."},
        {"platform with the local id only", 1, R"({"firstPartyLocalPlayerId": "local"})", kPlatform, -110, 0, 0,
         "Platform Logon failed due to localUserId only"},
        {"refresh with an expired token", 6,
         R"({"refreshToken": ")" + hexId("b1") + R"(", "refreshExpiresOn": )" + past + "}", 0, -104, 1000, 1003,
         "Session::Start(REFRESH): Invalid Action: Refresh missing valid token."},
        {"unknown action", 9, "{}", 0, -1, 0, 0, "Session::Start(SSO): failed due to invalid action."},
    };
    for (const Case& row : cases) {
        Container response;
        EXPECT_EQ(logon(row.action, row.params, row.flags, response), row.result) << row.name;
        EXPECT_EQ(ErrorCodes::getCode(response), row.code) << row.name;
        EXPECT_EQ(ErrorCodes::getDetailCode(response), row.detailedCode) << row.name;
        if (row.line != nullptr) {
            EXPECT_TRUE(TamberTest::logHas(row.line)) << row.name;
        }
    }
    EXPECT_TRUE(rig->requests().empty());
    // No credential in the log: the e-mail masked, the password by its length.
    for (const std::string& line : TamberTest::capturedLines()) {
        EXPECT_EQ(line.find("pat@"), std::string::npos) << line;
        EXPECT_EQ(line.find("secret1"), std::string::npos) << line;
    }
}

TEST_F(SessionLogon, EachActionSendsItsGrantAndItsInputs)
{
    struct Case {
        const char* name;
        int32_t action;
        std::string params;
        uint32_t flags;
        std::string sent;
        const char* selector;
        int32_t result;
    };
    const Case cases[] = {
        {"create with age group 0", 4, R"({"email": "pat@example.com", "ageGroup": 0})", kCreate,
         R"({"ageGroup": 0, "anonymous": true, "email": "pat@example.com", "grantType": "username"})", "10", 4},
        {"no anonymous accounts", 0, R"({"email": "pat@example.com", "password": "secret1"})", kNoAnonymous,
         R"({"anonymous": false, "email": "pat@example.com", "grantType": "password", "password": "secret1"})", "5", 0},
        {"anonymous asked for", 0, R"({"email": "pat@example.com", "password": "secret1", "anonymous": true})",
         kNoAnonymous | 0x00200000,
         R"({"anonymous": true, "email": "pat@example.com", "grantType": "password", "legacyTos": true, "password": "secret1"})",
         "5", 0},
    };
    for (const Case& row : cases) {
        rig->reset();
        rig->script(R"("/sso": {"json": {"header": {"code": 0}, "result": {)" + tokens() + "}}}");
        Container response;
        EXPECT_EQ(logon(row.action, row.params, row.flags, response), row.result) << row.name;
        const std::vector<std::string> sent = bodiesOf("auths.logon");
        ASSERT_EQ(sent.size(), 1u) << row.name;
        EXPECT_EQ(jqSorted(sent[0], ".params"), jqSorted(row.sent)) << row.name;
    }
    EXPECT_TRUE(TamberTest::logHas("Session::Start(): Can not allow anonymous logon"));
    EXPECT_TRUE(TamberTest::logHas("Session::Start(): Using merged TOS & PP method."));
}

TEST_F(SessionLogon, ServiceAnswersBecomeTheirResults)
{
    const std::string future = std::to_string(tamber::Utility::getTime() + 600);
    struct Case {
        const char* name;
        int32_t action;
        std::string params;
        uint32_t flags;
        std::string reply;
        int32_t result;
    };
    const std::string platform = R"({"firstPartyPlayerId": "p1"})";
    const std::string link = R"({"firstPartyPlayerId": "p1", "email": "pat@example.com", "password": "secret1"})";
    const Case cases[] = {
        {"age gate without a token", 1, platform, kPlatform, R"({"header": {"code": 1000, "detailedCode": 1008}})",
         -12},
        {"age gate with a token", 1, platform, kPlatform,
         R"({"header": {"code": 1000, "detailedCode": 1008}, "result": {)" + tokens(R"(, "expiresOn": )" + future) +
             "}}",
         5},
        {"full account already linked", 2, link, kPlatform | kLink,
         R"({"header": {"code": 1000, "detailedCode": 17002}, "result": {)" + tokens(R"(, "expiresOn": )" + future) +
             "}}",
         11},
        // The exchange turns a pair-less answer into a retriable client error.
        {"link answered without tokens", 2, link, kPlatform | kLink, R"({"header": {"code": 0}, "result": {}})", -110},
    };
    for (const Case& row : cases) {
        rig->reset();
        rig->script(R"("/sso": {"json": )" + row.reply + "}");
        Container response;
        EXPECT_EQ(logon(row.action, row.params, row.flags, response), row.result) << row.name;
        EXPECT_EQ(bodiesOf("auths.logon").size(), 1u) << row.name << ": exactly one exchange";
    }
    EXPECT_TRUE(TamberTest::logHas("Session::Start(PLATFORM): Server rejected based on age gate."));
}

// The outcome table on its own: answers the rig cannot give (a cached one) and every row.
TEST(SessionLogonOutcome, TheFirstMatchingRowWins)
{
    const int64_t now = tamber::Utility::getTime();
    struct Case {
        const char* name;
        int32_t action;
        int32_t code;
        int32_t detailedCode;
        bool validAccess;
        bool validRefresh;
        bool cached;
        int32_t accountType;
        int32_t result;
    };
    const Case cases[] = {
        {"password logon", 0, 0, 0, true, true, false, 0, 0},
        {"cached, access expired, refresh valid", 0, 0, 0, false, true, true, 0, 0},
        {"not cached, access expired", 0, 0, 0, false, true, false, 0, -110},
        {"password retriable", 0, -1000, 0, false, false, false, 0, -110},
        {"password refused", 0, 1000, 1003, false, false, false, 0, -1},
        {"refresh retriable", 6, -1000, 0, false, false, false, 0, -110},
        {"platform missing scope", 1, 1000, -3001, true, true, false, 0, 5},
        {"platform missing scope, no token", 1, 1000, -3001, false, false, false, 0, -110},
        {"platform other", 1, 1000, 1, true, true, false, 0, -1},
        {"link platform already linked", 2, 1000, 17001, true, true, false, 0, 10},
        {"link platform already linked, no token", 2, 1000, 17001, false, false, false, 0, -7},
        {"link full already linked, no token", 2, 1000, 17002, false, false, false, 0, -8},
        {"link retriable", 2, -1000, 0, false, false, false, 0, -110},
        {"link failed, still logged in", 2, 1000, 1, false, false, false, 2, 6},
        {"unlink", 3, 0, 0, true, true, false, 0, 0},
        {"unlink failed, still logged in", 3, 1000, 1, false, false, false, 1, 7},
        {"create", 4, 0, 0, true, true, false, 0, 4},
        {"create and link failed", 4, 1000, 1, false, false, false, 1, 8},
        {"create already linked", 4, 1000, 17001, true, true, false, 0, 10},
        {"upgrade", 5, 0, 0, false, false, false, 0, -110},
        {"upgrade too young", 5, 1000, 1008, true, true, false, 0, 12},
        {"upgrade failed for account type 1", 5, 1000, 1, false, false, false, 1, 5},
        {"upgrade failed", 5, 1000, 1, false, false, false, 2, -1},
    };
    for (const Case& row : cases) {
        Container response;
        ErrorCodes::setCodes(response, row.code, row.detailedCode);
        Container* header = nullptr;
        response.findContainer(staticstring("header"), header);
        ASSERT_NE(header, nullptr);
        if (row.cached)
            header->insertBool(staticstring("isCached"), true);
        response.insertString(staticstring("accessToken"), hexId("a1").c_str());
        response.insertI64(staticstring("expiresOn"), row.validAccess ? now + 60 : now - 60);
        response.insertString(staticstring("refreshToken"), hexId("b1").c_str());
        response.insertI64(staticstring("refreshExpiresOn"), row.validRefresh ? now + 60 : now - 60);
        if (row.accountType != 0)
            response.insertInt(staticstring("accountType"), row.accountType);
        EXPECT_EQ(tamber::logonOutcome(row.action, response), row.result) << row.name;
    }
}

} // namespace SessionLogonTests

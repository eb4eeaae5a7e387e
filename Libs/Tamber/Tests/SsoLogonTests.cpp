// The logon of the sign-on API end to end against the loopback rig: the logon kinds and
// their request bodies, the retries and refusals, the outcome dialogues, the age gate and
// legal questions, the offline fallback, a restart with the stored token, and hostile answers.
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SessionRig.h"
#include "ResponseLimit.h"
#include "TamberTestSupport.h"
#include "TelemetryRig.h"
#include "Tamber/API/AnonymousDOB/AnonymousDOB.h"
#include "Tamber/Auth/OAuth.h"
#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/ListenerBridge.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/API/Languages/Languages.h"
#include "Tamber/API/Legal/Legal.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/API/Strings/Strings.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/KeyMaterial.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/Memory.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TimerCommand.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Rest/Message.h"
#include "Tamber/Rest/RestRequest.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/SSO/SSO_API.h"
#include "Tamber/SSO/TokenSettings.h"
#include "Platform/Time.h"
#include "Tamber/Session/Session.h"

namespace SsoLogonTests {

using tamber::Container;
using tamber::HeapSingleton;
using tamber::SSO_API;
using tamber::staticstring;
using tamber::Token;
using TamberTest::hexId;
using TamberTest::jqSorted;

// Answers each question from a list of JSON objects (the last one repeating) and records
// what it was asked.
class ScriptedListener final : public tamber::SSO_Listener {
public:
    struct Asked {
        std::string question;
        std::string title;
        std::string body;
    };
    std::vector<Asked> asked;
    std::map<std::string, std::vector<std::string>> script;
    std::map<std::string, size_t> next;

    int32_t GetMenuChoice(const char* t, const char* b, const char*, Container* a) override
    {
        return on("menu", t, b, a);
    }
    int32_t GetLogonInfo(const char* t, const char* b, const char*, Container* a) override
    {
        return on("logon", t, b, a);
    }
    int32_t GetPlatformInfo(Container* a) override { return on("platform", "", "", a); }
    int32_t GetNewAccountInfo(const char* t, const char* b, const char*, Container* a) override
    {
        return on("create", t, b, a);
    }
    int32_t GetDOBInfo(const char* t, const char* b, const char*, Container* a) override { return on("dob", t, b, a); }
    int32_t GetTOSAccept(const char* t, const char* b, const char*, Container* a) override
    {
        return on("tos", t, b, a);
    }
    int32_t GetLegalAccept(const char* t, const char* b, const char*, Container*, Container* a) override
    {
        return on("legal", t, b, a);
    }
    int32_t ConnectionStatus(const char* t, const char* b, const char*) override { return on("status", t, b, nullptr); }
    int32_t LoggedOff(const char* t, const char* b, const char*) override { return on("loggedOff", t, b, nullptr); }
    int32_t SetBusyStatus(const char* text, uint8_t show, float) override
    {
        return on(show != 0 ? "busy" : "idle", text, "", nullptr);
    }

    int32_t count(const std::string& question) const
    {
        int32_t n = 0;
        for (const Asked& one : asked)
            n += one.question == question ? 1 : 0;
        return n;
    }
    // The bodies of the status dialogues, in order.
    std::vector<std::string> statusBodies() const
    {
        std::vector<std::string> out;
        for (const Asked& one : asked)
            if (one.question == "status")
                out.push_back(one.body);
        return out;
    }

private:
    int32_t on(const char* question, const char* t, const char* b, Container* answer)
    {
        asked.push_back({question, t != nullptr ? t : "", b != nullptr ? b : ""});
        auto found = script.find(question);
        if (answer == nullptr || found == script.end() || found->second.empty())
            return 0;
        size_t& at = next[question];
        const std::string& json = found->second[std::min(at, found->second.size() - 1)];
        ++at;
        Container* parsed = Container::fromJsonText(json.c_str());
        EXPECT_NE(parsed, nullptr) << json;
        if (parsed != nullptr)
            answer->merge(*parsed, true, true);
        return 0;
    }
};

// Counts what the API manager tells every API.
class ProbeApi final : public tamber::APIPluggable {
public:
    ProbeApi() { initialised = true; }
    int32_t init(Container&) override { return 0; }
    void deinit() override {}
    void onLoggedOn(bool cached) override
    {
        ++loggedOn;
        lastCached = cached;
    }
    void onFailedLogon() override { ++failed; }
    const tamber::string& getName() override { return m_name; }
    const tamber::string& getServiceName() override { return m_name; }
    int32_t getApiId() override { return 30; }
    int32_t loggedOn = 0;
    int32_t failed = 0;
    bool lastCached = false;

private:
    tamber::string m_name{"Probe"};
};

struct Delivery {
    int32_t calls = 0;
    int32_t command = 0;
    int32_t packed = 0;
};
Delivery g_delivery;
void Deliver(int32_t command, int32_t packed, void*)
{
    g_delivery = {g_delivery.calls + 1, command, packed};
}

const std::string kPlayer = hexId("a7");
const std::string kSessionId = hexId("5e");
const std::string kAccess = hexId("a1");
const std::string kRefresh = hexId("b1");

std::string jsonOf(Container& container)
{
    tamber::string out;
    container.toJson(out, false, false);
    return out.c_str();
}

// A successful logon answer of the sign-on service; extra members join its "result".
std::string logonAnswer(const std::string& extra = "", int accountType = 3)
{
    return R"({"json": {"header": {"code": 0}, "result": {"tokenType": "bearer", "accessToken": ")" + kAccess +
           R"(", "expiresIn": 600, "refreshToken": ")" + kRefresh + R"(", "refreshExpiresIn": 900, "sessionId": ")" +
           kSessionId + R"(", "playerId": ")" + kPlayer + R"(", "accountType": )" + std::to_string(accountType) +
           R"(, "platformType": 3, "onlineStoreType": 1, "onlineServicePlatform": 2)" + extra + "}}}";
}

// A failed logon answer with its codes.
std::string failedAnswer(int code, int detailedCode, const std::string& result = "{}")
{
    return R"({"json": {"header": {"code": )" + std::to_string(code) + R"(, "detailedCode": )" +
           std::to_string(detailedCode) + R"(}, "result": )" + result + "}}";
}

class SsoLogon : public TamberTest::SessionRig {
protected:
    void SetUp() override
    {
        SessionRig::SetUp();
        if (rig == nullptr)
            return;
        tamber::APIManager& manager = tamber::APIManager::GetInstance();
        sso = HeapSingleton<SSO_API>::getInstance();
        if (manager.lookup(tamber::TAMBER_API_SSO_API) == nullptr) {
            Container info;
            ASSERT_EQ(sso->init(info), 0);
            add(sso, tamber::TAMBER_API_SSO_API, 0);
        }
        sso->listener = &listener;
        strings = HeapSingleton<tamber::Strings>::getInstance();
        addData(strings, "/strings", 0x3);
        legal = HeapSingleton<tamber::Legal>::getInstance();
        addData(legal, "/legal", tamber::Legal::kRow.dependencies);
        dob = HeapSingleton<tamber::AnonymousDOB>::getInstance();
        addData(dob, "/dob", 0x3);
        add(&probe, probe.getApiId(), 0);
        if (tamber::COMMON* common = HeapSingleton<tamber::COMMON>::peekInstance())
            common->locale = "en-US";
        tamber::Logger::setThreshold(0);
        g_delivery = {};
        serveStrings();
        savedNetworkState = HeapSingleton<tamber::PortvaneClient>::getInstance()->networkState.load();
    }
    void TearDown() override
    {
        settle();
        if (SSO_API* live = HeapSingleton<SSO_API>::peekInstance()) {
            live->listener = nullptr;
            live->m_sessionStatus.reset();
            live->m_savedSessionStatus.reset();
        }
        if (auto* discovery = HeapSingleton<tamber::PortvaneClient>::peekInstance();
            rig != nullptr && discovery != nullptr) {
            discovery->m_uiMessage.clear();
            discovery->m_uiLabel.clear();
            discovery->m_state = tamber::PortvaneClient::kStateIdle;
            // Later cases of the process find the network as this one found it.
            discovery->networkState = savedNetworkState;
            discovery->networkSwitch = 0;
        }
        for (tamber::APIPluggable* api : dataApis)
            api->deinit();
        SessionRig::TearDown();
    }
    void add(tamber::APIPluggable* api, int32_t id, uint32_t dependencies)
    {
        tamber::APIManager::Registration record;
        record.apiId = id;
        record.dependencies = dependencies;
        tamber::APIManager::GetInstance().addApi(api, record);
    }
    void addData(tamber::APIPluggable* api, const std::string& path, uint32_t dependencies)
    {
        Container info;
        api->init(info);
        api->m_restUrl = rig->url(path).c_str();
        add(api, api->getApiId(), dependencies);
        dataApis.push_back(api);
    }
    // The "sso" texts the rig answers; the built-in table fills the rest.
    void serveStrings(const std::string& extra = "", const std::string& more = "")
    {
        rig->script(R"("/strings": {"json": {"header": {"code": 0}, "result": {"LogOn_Body": "Sign on",)"
                    R"( "LogOn_Body_InvalidCreds": "Wrong e-mail or password")" +
                    extra + "}}}" + (more.empty() ? "" : ", " + more));
    }
    // The rig's answers besides the strings.
    void serve(const std::string& members, const std::string& stringExtra = "") { serveStrings(stringExtra, members); }
    int32_t logon(uint32_t flags, Container* results = nullptr)
    {
        const int32_t result = sso->Logon(1234, flags, results != nullptr ? results : &ownResults, &Deliver);
        if ((flags & tamber::COMMON_ASYNC) == 0)
            settle();
        return result;
    }
    // What the logon queued for other APIs (their configurations, say) has run: the case may
    // touch the sign-on record again without racing the command thread.
    static void settle() { TamberTest::waitForIdleCommands(); }
    std::string text(const char* key) { return sso->getString(key).c_str(); }
    // The "params" of each "auths.logon" the rig received, sorted.
    std::vector<std::string> logonParams() const
    {
        std::vector<std::string> out;
        for (const std::string& body : bodiesOf("auths.logon"))
            out.push_back(jqSorted(body, ".params | del(.appContext)"));
        return out;
    }
    static int32_t resultOf(int32_t packed)
    {
        // The low 24 bits, sign-extended.
        return static_cast<int32_t>(static_cast<uint32_t>(packed) << 8) >> 8;
    }

    SSO_API* sso = nullptr;
    int32_t savedNetworkState = 0;
    tamber::Strings* strings = nullptr;
    tamber::Legal* legal = nullptr;
    tamber::AnonymousDOB* dob = nullptr;
    ProbeApi probe;
    ScriptedListener listener;
    Container ownResults;
    std::vector<tamber::APIPluggable*> dataApis;
};

TEST_F(SsoLogon, AFullAccountLogonSetsTheRecordAndTellsEveryApi)
{
    serve(R"("/sso": )" + logonAnswer(R"(, "fullAccountId": ")" + hexId("f1") + "\""));
    listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};
    Container results;
    EXPECT_EQ(logon(0, &results), 0);
    EXPECT_EQ(g_delivery.calls, 1);
    EXPECT_EQ(resultOf(g_delivery.packed), 0);
    EXPECT_EQ(sso->getLoginState(), 1);
    EXPECT_EQ(sso->getAccountType(), 3);
    EXPECT_STREQ(sso->getPlayerId().c_str(), kPlayer.c_str());
    EXPECT_STREQ(sso->getSessionId().c_str(), kSessionId.c_str());
    EXPECT_FALSE(sso->m_sessionStatus.logonInProgress);
    EXPECT_EQ(probe.loggedOn, 1);
    // The caller's results: the answer without its private members, the access token added.
    EXPECT_EQ(jqSorted(jsonOf(results), "[.playerId, .accessToken, has(\"tosText\"), has(\"expiresIn\")]"),
              "[\"" + kPlayer + "\",\"" + kAccess + "\",false,false]");
    const std::vector<std::string> sent = logonParams();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(
        sent[0],
        R"({"anonymous":true,"email":"pat@example.com","grantType":"password","locale":"en-US","password":"secret1"})");
    EXPECT_EQ(listener.statusBodies(), std::vector<std::string>{text("Status_Body_LogonSuccess")});
    // Neither the password nor the tokens reach the log; the e-mail is masked.
    for (const std::string& line : TamberTest::capturedLines()) {
        EXPECT_EQ(line.find("secret1"), std::string::npos) << line;
        EXPECT_EQ(line.find(kRefresh), std::string::npos) << line;
        EXPECT_EQ(line.find("pat@example.com"), std::string::npos) << line;
    }
}

TEST_F(SsoLogon, AnonymousAndRefreshTokenLogons)
{
    serve(R"("/sso": )" + logonAnswer("", 1));
    listener.script["logon"] = {
        R"({"status": "3", "email": "pat@example.com", "password": "secret1", "anonymous": true})"};
    const int32_t anonymous = logon(0);
    EXPECT_GE(anonymous, 0);
    EXPECT_EQ(sso->getAccountType(), 1);
    EXPECT_EQ(sso->getLoginState(), 1);
    EXPECT_EQ(probe.loggedOn, 1);
    ASSERT_TRUE(sso->hasRefreshToken());
    EXPECT_STREQ(sso->tokenSettings.refreshToken().c_str(), kRefresh.c_str()) << "kept for the next run";

    // Signed off with the token kept: the next plain logon asks nothing and refreshes.
    sso->m_sessionStatus.reset();
    Token::getInstance().reset(nullptr);
    Token::getInstance().setToken(Token::TOKEN_PLAYER_REFRESH, kRefresh.c_str(), tamber::Utility::getTime() + 900);
    rig->reset();
    serve(R"("/sso": )" + logonAnswer());
    listener.asked.clear();
    EXPECT_EQ(logon(0), 0);
    EXPECT_EQ(listener.count("logon"), 0);
    EXPECT_TRUE(TamberTest::logHas("Logon using Refresh Token: ********"));
    const std::vector<std::string> sent = logonParams();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(jqSorted(sent[0], ".grantType"), "\"refresh_token\"");
    EXPECT_EQ(sso->getAccountType(), 3);
    EXPECT_EQ(probe.loggedOn, 2);
}

TEST_F(SsoLogon, RefusedFlagsAnswerBeforeAnythingIsQueued)
{
    const int64_t now = tamber::Utility::getTime();
    // Signed on with a full account.
    sso->m_sessionStatus.accountType = 3;
    Token::getInstance().setToken(Token::TOKEN_PLAYER_ACCESS, kAccess.c_str(), now + 600);
    ASSERT_EQ(sso->getLoginState(), 1);
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t result;
    };
    const Case cases[] = {
        {"create and link",
         tamber::TAMBER_LOGON_CREATE | tamber::TAMBER_LOGON_LINK | tamber::TAMBER_LOGON_PLATFORM | tamber::COMMON_ASYNC,
         -5},
        {"plain logon while signed on", tamber::COMMON_ASYNC, -5},
        {"platform with the merged age gate", tamber::TAMBER_LOGON_PLATFORM | tamber::TAMBER_LOGON_MERGED_AGE_GATE,
         -103},
    };
    for (const Case& row : cases)
        EXPECT_EQ(logon(row.flags), row.result) << row.name;
    // An anonymous player may not mix modes either.
    sso->m_sessionStatus.accountType = 1;
    EXPECT_EQ(logon(tamber::TAMBER_LOGON_CREATE | tamber::TAMBER_LOGON_LINK | tamber::TAMBER_LOGON_PLATFORM |
                    tamber::COMMON_ASYNC),
              -1);
    EXPECT_TRUE(TamberTest::logHas("Trying to mix multiple modes"));
    TamberTest::waitUntil(
        [] {
            int32_t command = 0;
            int32_t packed = 0;
            tamber::DispatchCommand::GetInstance().processCommands(0, command, packed);
            return false;
        },
        100);
    EXPECT_EQ(g_delivery.calls, 0) << "nothing was queued or delivered";
    EXPECT_TRUE(rig->requests().empty());
}

TEST_F(SsoLogon, ATokenOnlyLogonWithoutATokenFails)
{
    EXPECT_EQ(logon(tamber::TAMBER_LOGON_TOKEN_ONLY), -1);
    EXPECT_EQ(g_delivery.calls, 1);
    EXPECT_EQ(resultOf(g_delivery.packed), -1);
    EXPECT_TRUE(bodiesOf("auths.logon").empty());
    EXPECT_EQ(listener.count("logon"), 0);
    EXPECT_EQ(sso->getLoginState(), 0);
}

TEST_F(SsoLogon, RetriesFollowTheServicesAnswers)
{
    struct Case {
        const char* name;
        int detailedCode;
        const char* line;
        const char* secondBody;
    };
    const Case cases[] = {
        {"invalid credentials", 1003, "Invalid credentials - Retrying Logon.", "Wrong e-mail or password"},
        {"invalid e-mail", 1001, "Invalid email - Retrying Logon.", "Sign on"},
    };
    for (const Case& row : cases) {
        rig->reset();
        listener.asked.clear();
        listener.next.clear();
        sso->m_sessionStatus.reset();
        Token::getInstance().reset(nullptr);
        serve(R"("/sso": [)" + failedAnswer(1000, row.detailedCode) + ", " + logonAnswer() + "]");
        listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};
        EXPECT_EQ(logon(0), 0) << row.name;
        EXPECT_TRUE(TamberTest::logHas(row.line)) << row.name;
        std::vector<std::string> bodies;
        for (const auto& one : listener.asked)
            if (one.question == "logon")
                bodies.push_back(one.body);
        EXPECT_EQ(bodies, (std::vector<std::string>{"Sign on", row.secondBody})) << row.name;
        EXPECT_EQ(logonParams().size(), 2u) << row.name;
    }
}

TEST_F(SsoLogon, OutcomesOfAnsweredLogons)
{
    struct Case {
        const char* name;
        std::string answer;
        uint32_t flags;
        int32_t result;
        std::vector<std::string> statusKeys;
    };
    const Case cases[] = {
        {"locked account", failedAnswer(1000, 6002), 0, -3, {"Status_Body_LogonFailLocked"}},
        {"verified flag present", logonAnswer(R"(, "isVerified": false)"), 0, 3, {"Status_Body_LogonSuccess"}},
        {"another platform's account",
         logonAnswer().replace(logonAnswer().find("\"platformType\": 3"), 17, "\"platformType\": 1"),
         0,
         -10,
         {"Status_Body_AccountBanned"}},
        {"success with failure-only status", logonAnswer(), tamber::COMMON_FAILURE_STATUS_ONLY, 0, {}},
        {"failure with failure-only status",
         failedAnswer(1000, 6002),
         tamber::COMMON_FAILURE_STATUS_ONLY,
         -3,
         {"Status_Body_LogonFailLocked"}},
    };
    for (const Case& row : cases) {
        rig->reset();
        listener.asked.clear();
        sso->m_sessionStatus.reset();
        Token::getInstance().reset(nullptr);
        session->sessionHeartbeatsOn = true;
        serve(R"("/sso": )" + row.answer);
        listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};
        EXPECT_EQ(logon(row.flags), row.result) << row.name;
        std::vector<std::string> expected;
        for (const std::string& key : row.statusKeys)
            expected.push_back(text(key.c_str()));
        EXPECT_EQ(listener.statusBodies(), expected) << row.name;
        EXPECT_EQ(session->sessionHeartbeatsOn.load(), row.result != -10) << row.name;
        EXPECT_EQ(sso->m_sessionStatus.heartbeatsOff, row.result == -10) << row.name;
    }
}

TEST_F(SsoLogon, ACachedLogonMayNotChangeAccounts)
{
    sso->m_sessionStatus.accountType = 1;
    sso->m_sessionStatus.isCached = true;
    ASSERT_EQ(sso->getLoginState(), 2);
    EXPECT_EQ(logon(tamber::TAMBER_LOGON_CREATE), -110);
    EXPECT_EQ(resultOf(g_delivery.packed), -110);
    EXPECT_EQ(listener.statusBodies(), std::vector<std::string>{text("Status_Body_CreateFailOffline")});
    EXPECT_TRUE(bodiesOf("auths.logon").empty());
}

TEST_F(SsoLogon, TheAgeGateOnTheFirstOfJune2026)
{
    // Noon in UTC: the first of June in every zone of the test machines.
    Platform::SetFixedTimeForTests(1780315200);
    struct Case {
        const char* name;
        const char* age;
        bool failed;
        bool dateGiven;
    };
    const Case cases[] = {
        {"born long before", R"({"dob": "12/31/2000"})", false, true},
        {"exactly thirteen", R"({"dob": "06/01/2013"})", false, true},
        {"a day short", R"({"dob": "06/02/2013"})", true, true},
        {"year first does not parse", R"({"dob": "2000-12-31"})", true, true},
        {"age group 2", R"({"ageGroup": 2})", false, true},
        {"age group 1", R"({"ageGroup": 1})", true, true},
        {"age group as text", R"({"ageGroup": "2"})", true, false},
        {"nothing", "{}", true, false},
    };
    for (const Case& row : cases) {
        Container* age = Container::fromJsonText(row.age);
        ASSERT_NE(age, nullptr);
        Container response;
        int32_t choice = 2;
        bool dateGiven = false;
        EXPECT_EQ(sso->verifyDOB(choice, response, *age, dateGiven), row.failed) << row.name;
        EXPECT_EQ(dateGiven, row.dateGiven) << row.name;
        EXPECT_EQ(choice, row.failed ? -1 : 2) << row.name;
        const bool dated = age->exists(staticstring("dob"));
        EXPECT_EQ(tamber::ErrorCodes::getDetailCode(response), row.failed && dated ? 1008 : 0) << row.name;
        EXPECT_EQ(tamber::ErrorCodes::getCode(response), row.failed && dated ? 1000 : 0) << row.name;
        Container::destroy(age);
    }

    // The service's threshold replaces the cutoff once fresh strings hold it.
    serveStrings(R"(, "AgeGate_Threshold": "2010-01-01")");
    ASSERT_EQ(sso->LoadStrings(77, 0, "en-US", nullptr), 0);
    for (const auto& [dobText, failed] : {std::pair{"01/01/2010", false}, std::pair{"01/02/2010", true}}) {
        Container age;
        age.insertString(staticstring("dob"), dobText);
        Container response;
        int32_t choice = 2;
        bool dateGiven = false;
        EXPECT_EQ(sso->verifyDOB(choice, response, age, dateGiven), failed) << dobText;
    }
    EXPECT_TRUE(TamberTest::logHas("Login String Threshold: 2010-01-01"));
    Platform::ClearFixedTimeForTests();
}

TEST_F(SsoLogon, ACreateThatFailsTheAgeGateSendsNothing)
{
    Platform::SetFixedTimeForTests(1780315200);
    listener.script["dob"] = {R"({"status": "1", "dob": "06/02/2013"})"};
    EXPECT_EQ(logon(tamber::TAMBER_LOGON_CREATE), -12);
    EXPECT_EQ(listener.count("create"), 0) << "the gate ended the create path";
    EXPECT_TRUE(bodiesOf("auths.logon").empty());
    EXPECT_EQ(listener.statusBodies(), std::vector<std::string>{text("Status_Body_CreateFailAge")});

    // A cancelled date dialogue ends the same way, as a cancel.
    rig->reset();
    serveStrings();
    listener.asked.clear();
    listener.script["dob"] = {R"({"status": "0"})"};
    EXPECT_EQ(logon(tamber::TAMBER_LOGON_CREATE), -108);
    EXPECT_TRUE(bodiesOf("auths.logon").empty());

    // An old enough player gets the new-account dialogue and the create request. The strings
    // are loaded now: the built-in threshold (21 March 2000) is the cutoff.
    rig->reset();
    serve(R"("/sso": )" + logonAnswer("", 1));
    listener.asked.clear();
    listener.script["dob"] = {R"({"status": "1", "dob": "03/21/2000"})"};
    listener.script["create"] = {R"({"status": "2", "email": "pat@example.com"})"};
    EXPECT_GE(logon(tamber::TAMBER_LOGON_CREATE), 0);
    const std::vector<std::string> sent = logonParams();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(jqSorted(sent[0], "[.grantType, .dob, .email]"), R"(["username","03/21/2000","pat@example.com"])");
    // The date of birth never reaches the log in clear.
    for (const std::string& line : TamberTest::capturedLines())
        EXPECT_EQ(line.find("03/21/2000"), std::string::npos) << line;
    Platform::ClearFixedTimeForTests();
}

// Containers fail on the logon's thread while armed: armed by the second new-account step,
// so the telemetry event of the retry is the allocation that fails.
std::atomic<bool> g_failContainers{false};
std::atomic<std::thread::id> g_failingThread{};
std::atomic<int32_t> g_createSteps{0};

void* FailingContainers(uint64_t size)
{
    if (g_failContainers.load() && size == sizeof(Container) && std::this_thread::get_id() == g_failingThread.load())
        return nullptr;
    return std::malloc(static_cast<size_t>(size));
}

void PlainFree(void* block)
{
    std::free(block);
}

void ArmOnTheSecondCreate(const char*, const char* message, void*)
{
    if (std::strstr(message, "Create New Account UI.") != nullptr && ++g_createSteps == 2) {
        g_failingThread = std::this_thread::get_id();
        g_failContainers = true;
    }
    if (std::strstr(message, "out of memory for the telemetry event") != nullptr)
        g_failContainers = false;
}

TEST_F(SsoLogon, NoMemoryForTheTelemetryEventEndsTheLogonWithoutADelivery)
{
    tamber::Telemetry* telemetry = HeapSingleton<tamber::Telemetry>::getInstance();
    telemetry->deinit();
    telemetry->resetForTests();
    addData(telemetry, "/telemetry", 0x103);
    ASSERT_TRUE(tamber::APIManager::GetInstance().isApiInitialized(tamber::TAMBER_API_Telemetry));
    Platform::SetFixedTimeForTests(1780315200);
    serve(R"("/sso": [)" + failedAnswer(1000, 1002) + ", " + logonAnswer("", 1) + "]");
    listener.script["dob"] = {R"({"status": "1", "dob": "03/21/2000"})"};
    listener.script["create"] = {R"({"status": "2", "email": "pat@example.com"})"};
    g_createSteps = 0;
    tamber::Logger::GetInstance().setCallback(&ArmOnTheSecondCreate, nullptr);
    tamber::setMemoryFunctions(&FailingContainers, &PlainFree);

    EXPECT_EQ(logon(tamber::TAMBER_LOGON_CREATE), -109);
    EXPECT_FALSE(g_failContainers.load()) << "the logon ended at the event";
    g_failContainers = false;
    tamber::setMemoryFunctions(nullptr, nullptr);
    EXPECT_EQ(g_delivery.calls, 0);
    EXPECT_EQ(listener.count("create"), 1) << "the retry's dialogue never came";
    EXPECT_EQ(bodiesOf("auths.logon").size(), 1u);
    EXPECT_FALSE(sso->m_sessionStatus.logonInProgress);
    EXPECT_EQ(sso->getLoginState(), 0);
    Platform::ClearFixedTimeForTests();
    telemetry->resetForTests();
}

TEST_F(SsoLogon, TermsAskedByTheServiceAreSentWithTheRetry)
{
    const std::string context = hexId("c1");
    serve(R"("/sso": [)" + failedAnswer(1000, -3001, R"({"tosContext": ")" + context + R"(", "tosText": "Be nice"})") +
          ", " + logonAnswer() + "]");
    listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};
    listener.script["tos"] = {R"({"tosAccepted": "true"})"};
    EXPECT_EQ(logon(0), 0);
    ASSERT_EQ(listener.count("tos"), 1);
    EXPECT_EQ(listener.count("logon"), 1) << "the retry reuses the choice";
    const std::vector<std::string> sent = logonParams();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(jqSorted(sent[1], "[.tosContext, .tosAccepted]"), "[\"" + context + "\",true]");

    // A refusal ends the logon without a retry.
    rig->reset();
    sso->m_sessionStatus.reset();
    Token::getInstance().reset(nullptr);
    listener.next.clear();
    serve(R"("/sso": [)" + failedAnswer(1000, -3001, R"({"tosContext": ")" + context + R"(", "tosText": "Be nice"})") +
          ", " + logonAnswer() + "]");
    listener.script["tos"] = {R"({"tosAccepted": false})"};
    EXPECT_LT(logon(0), 0);
    EXPECT_EQ(logonParams().size(), 1u);
}

TEST_F(SsoLogon, ReadTosShowsNothingForTermsAlreadyAccepted)
{
    const std::string context = hexId("c1");
    Container response;
    response.insertString(staticstring("tosContext"), context.c_str());
    response.insertString(staticstring("tosText"), "Be nice");
    Container record;
    record.insertString(staticstring("tosContext"), context.c_str());
    record.insertBool(staticstring("tosAccepted"), true);
    bool asked = false;
    EXPECT_TRUE(sso->ReadTOS(asked, response, record, &listener));
    EXPECT_FALSE(asked);
    EXPECT_EQ(listener.count("tos"), 0);
    // Other terms are asked for; a text answer other than "true" is a refusal.
    record.insertString(staticstring("tosContext"), hexId("c2").c_str());
    listener.script["tos"] = {R"({"tosAccepted": "yes"})"};
    EXPECT_FALSE(sso->ReadTOS(asked, response, record, &listener));
    EXPECT_TRUE(asked);
    bool accepted = true;
    record.findBool(staticstring("tosAccepted"), accepted);
    EXPECT_FALSE(accepted);
}

// The documents of a legal answer: A and B, 100 characters each.
std::string legalDocs()
{
    return R"([{"context": ")" + hexId("d1") +
           R"(", "type": 1, "totalSize": 100, "title": "Terms", "mustRead": false},)"
           R"( {"context": ")" +
           hexId("d2") + R"(", "type": 2, "totalSize": 100, "title": "Privacy", "mustRead": false}])";
}

TEST_F(SsoLogon, LegalAgreementsAllOrNothing)
{
    struct Case {
        const char* name;
        const char* answer;
        bool agreed;
        bool allAccepted;
        const char* recorded;
    };
    const Case cases[] = {
        {"all true", R"({"all": true})", true, true, "[true,true]"},
        {"all false", R"({"all": false})", false, false, "[false,false]"},
        {"nothing answered", "{}", false, false, "[false,false]"},
    };
    for (const Case& row : cases) {
        Container* response = Container::fromJsonText(("{\"legalDocs\": " + legalDocs() + "}").c_str());
        ASSERT_NE(response, nullptr);
        Container record;
        listener.asked.clear();
        listener.next.clear();
        listener.script["legal"] = {row.answer};
        bool asked = false;
        bool all = false;
        bool optional = true;
        EXPECT_EQ(sso->ReadLegal(0, asked, all, optional, *response, record, &listener, "", false), row.agreed)
            << row.name;
        EXPECT_TRUE(asked) << row.name;
        EXPECT_EQ(all, row.allAccepted) << row.name;
        EXPECT_FALSE(optional) << row.name;
        EXPECT_EQ(jqSorted(jsonOf(record), "[.legalDocs[].accepted]"), row.recorded) << row.name;
        EXPECT_EQ(listener.count("legal"), 1) << row.name;
        Container::destroy(response);
    }
    EXPECT_TRUE(TamberTest::logHas("SSO_API::Logon:ReadLegal(): User cancelled UI for agreements."));
}

TEST_F(SsoLogon, LegalTextsAreReadPageByPage)
{
    const std::string page = std::string(100, 'x');
    serve(R"("/legal": {"json": {"header": {"code": 0}, "params": {"count": 5, "startIndex": 10, "totalSize": 100},)"
          R"( "result": {"title": "Terms", "body": ")" +
          page + R"("}}})");
    Container* response = Container::fromJsonText(("{\"legalDocs\": " + legalDocs() + "}").c_str());
    ASSERT_NE(response, nullptr);
    Container record;
    const std::string first = hexId("d1");
    // Read 5 characters from 10, then ask for 500 from 10 (the whole text), then OK; then agree.
    listener.script["legal"] = {"{\"" + first + "\": \"read,10,5\"}", R"({"all": true})"};
    listener.script["tos"] = {R"({"tosAccepted": "read,10,500"})", R"({"tosAccepted": "ok"})"};
    bool asked = false;
    bool all = false;
    bool optional = false;
    EXPECT_TRUE(sso->ReadLegal(0, asked, all, optional, *response, record, &listener, "", false));
    EXPECT_TRUE(all);
    std::vector<std::string> windows;
    for (const std::string& body : bodiesOf("legalDocs.getText"))
        windows.push_back(jqSorted(body, "[.params.startIndex, .params.count]"));
    EXPECT_EQ(windows, (std::vector<std::string>{"[10,5]", "[0,100]"}));
    EXPECT_EQ(listener.count("tos"), 2);
    EXPECT_EQ(listener.count("legal"), 2);
    Container::destroy(response);
}

TEST_F(SsoLogon, LegalDocumentsAskedByTheServiceAreSentWithTheRetry)
{
    serve(R"("/sso": [)" + failedAnswer(1000, -3001, "{\"legalDocs\": " + legalDocs() + "}") + ", " + logonAnswer() +
          "]");
    listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};
    listener.script["legal"] = {R"({"all": true})"};
    EXPECT_EQ(logon(0), 0);
    const std::vector<std::string> sent = logonParams();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(jqSorted(sent[1], "[.legalDocs[] | .accepted]"), "[true,true]");
    // The agreement is kept for offline use, under the player's hashed e-mail.
    Container* settings = sso->clientSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(jqSorted(jsonOf(*settings), ".legal.offline_info"), "true");
    EXPECT_EQ(jsonOf(*settings).find("pat@example.com"), std::string::npos);
}

// The manifest answer, kept in the response cache for offline use.
std::string cachedManifest()
{
    return R"({"json": {"header": {"code": 0, "cache": {"onlyFields": {"params": "locale,region"}, "onlineTtl": 1000,)"
           R"( "offlineTtl": 100000, "cacheId": "m1"}}, "params": {"count": 2}, "result": {"legalDocs": )" +
           legalDocs() + "}}}";
}

// The languages a French player's service supports: France and Canada.
constexpr char kFrenchLanguages[] =
    R"({"json": {"header": {"code": 0}, "params": {"count": 1}, "result": {"fr": {"Code": "fr",)"
    R"( "DefaultCountryCode": "FR", "IsPrimary": true, "Countries": {"FR": "France", "CA": "Canada"},)"
    R"( "CountriesNative": {}}}}})";

class SsoOffline : public SsoLogon {
protected:
    void SetUp() override
    {
        SsoLogon::SetUp();
        if (rig == nullptr)
            return;
        // Nothing listens there: every sign-on exchange fails to connect.
        oauth->m_restUrl = "https://127.0.0.1:1/sso";
        listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};
    }
    // The manifest fetched once while online, so that the offline check finds it.
    void cacheManifest()
    {
        serve(R"("/legal": )" + cachedManifest());
        Container results;
        ASSERT_EQ(legal->GetManifest(5, 0, "en-US", "", &results, nullptr), 0);
        rig->reset();
        serveStrings();
    }
};

TEST_F(SsoOffline, WithoutACachedManifestTheLogonIsRefused)
{
    EXPECT_EQ(logon(0), -11);
    EXPECT_EQ(resultOf(g_delivery.packed), -11);
    EXPECT_EQ(g_delivery.calls, 1) << "one delivery for the logon and its fallback";
    EXPECT_EQ(listener.statusBodies(), std::vector<std::string>{text("Status_Body_Offline")});
    EXPECT_EQ(listener.count("legal"), 0);
    EXPECT_EQ(probe.failed, 1);
    EXPECT_EQ(sso->getLoginState(), 0);
}

TEST_F(SsoOffline, AnAgreementWhileOfflineIsKeptPerPlayer)
{
    cacheManifest();
    listener.script["legal"] = {R"({"all": true})"};
    EXPECT_EQ(logon(0), -13);
    EXPECT_EQ(listener.statusBodies(), std::vector<std::string>{text("Status_Body_OfflineLegalAgreedManifest")});
    Container* settings = sso->clientSettings();
    ASSERT_NE(settings, nullptr);
    const std::string key = SSO_API::offlineEmailKey("pat@example.com").c_str();
    EXPECT_EQ(jqSorted(jsonOf(*settings), ".legal[\"" + key + "\"].offline_Legal_agree"), "true");

    // The next offline logon of the same player finds the agreement: nothing is asked.
    listener.asked.clear();
    g_delivery = {};
    EXPECT_EQ(logon(0), -13);
    EXPECT_EQ(listener.count("legal"), 0);
    EXPECT_TRUE(sso->m_sessionStatus.offlineLegalAgreed);
}

TEST_F(SsoOffline, ABlockedClientShowsTheAllowListMessageOnlyWhenConfigured)
{
    auto* discovery = HeapSingleton<tamber::PortvaneClient>::getInstance();
    struct Case {
        const char* name;
        bool displayWhitelist;
        uint32_t flags;
        bool shown;
    };
    const Case cases[] = {
        {"shown", true, 0, true},
        {"shown even when only failures are", true, tamber::COMMON_FAILURE_STATUS_ONLY, true},
        {"configured off", false, 0, false},
    };
    for (const Case& row : cases) {
        listener.asked.clear();
        discovery->m_state = tamber::PortvaneClient::kStateFailedWhiteList;
        sso->displayWhitelist = row.displayWhitelist;
        EXPECT_EQ(logon(row.flags), -114) << row.name;
        std::vector<std::string> expected;
        if (row.shown)
            expected.push_back(text("Status_Body_PortvaneWhitelisted"));
        EXPECT_EQ(listener.statusBodies(), expected) << row.name;
        EXPECT_EQ(listener.count("logon"), 0) << row.name;
    }
    sso->displayWhitelist = true;
}

TEST_F(SsoOffline, APlatformPlayerWithoutIdsIsKeptUnderTheOfflineKey)
{
    cacheManifest();
    // A platform answer without first-party ids (no account bridge fetched any).
    listener.script["platform"] = {R"({"status": "4", "servicePlatformTicket": "neutral-ticket"})"};
    listener.script["legal"] = {R"({"all": true})"};
    // The session refuses a platform logon without an id before any exchange.
    EXPECT_EQ(logon(tamber::TAMBER_LOGON_PLATFORM), -104);
    EXPECT_TRUE(bodiesOf("auths.logon").empty());
    // The offline check reads and writes such a player's record under "OFFLINE".
    listener.asked.clear();
    Container results;
    Container loginInfo;
    EXPECT_EQ(sso->CheckOfflineTOS(9, tamber::TAMBER_LOGON_PLATFORM, &results, &loginInfo, &Deliver, true), -13);
    EXPECT_EQ(listener.count("platform"), 1);
    EXPECT_EQ(listener.statusBodies(),
              std::vector<std::string>{text("Status_Body_OfflineLegalAgreedNo1stPartyManifest")});
    Container* settings = sso->clientSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(jqSorted(jsonOf(*settings), "[.legal.OFFLINE.offline_Legal_agree, .legal.offline_1stparty_info]"),
              "[true,true]");
    // The store ticket never reaches the log.
    for (const std::string& line : TamberTest::capturedLines())
        EXPECT_EQ(line.find("neutral-ticket"), std::string::npos) << line;
}

TEST_F(SsoOffline, TheOfflineCheckOutsideALogonAcceptsWithZero)
{
    cacheManifest();
    tamber::Languages* languages = HeapSingleton<tamber::Languages>::getInstance();
    addData(languages, "/languages", tamber::Languages::kRow.dependencies);
    serve(R"("/languages": )" + std::string(kFrenchLanguages));
    listener.script["legal"] = {R"({"all": true})"};
    Container results;
    Container loginInfo;
    loginInfo.insertString(staticstring("email"), "pat@example.com");
    EXPECT_EQ(sso->CheckOfflineTOS(9, 0, &results, &loginInfo, &Deliver, false), 0);
    EXPECT_EQ(g_delivery.calls, 1) << "the languages refreshed first deliver nothing";
    EXPECT_EQ(rig->requestCount("/languages"), 1);
    EXPECT_EQ(languages->locales().size(), 2u);
    EXPECT_EQ(jqSorted(jsonOf(results), "[.askedUser, .displayedStatus, [.legalDocs[].accepted]]"),
              "[true,true,[true,true]]");
    // The same player is not asked again; another one who refuses gets -11.
    listener.asked.clear();
    EXPECT_EQ(sso->CheckOfflineTOS(10, 0, &results, &loginInfo, &Deliver, false), 0);
    EXPECT_EQ(listener.count("legal"), 0);
    listener.next.clear();
    listener.script["legal"] = {R"({"all": false})"};
    loginInfo.insertString(staticstring("email"), "sam@example.com");
    EXPECT_EQ(sso->CheckOfflineTOS(11, 0, &results, &loginInfo, &Deliver, false), -11);
    EXPECT_EQ(listener.count("legal"), 1);
}

// An independent reader of the stored token: the object cache entry of the cache file,
// decrypted with openssl (key and IV derived as the cache file's oracle does).
constexpr char kTokenOracle[] = R"PY(
import base64, hashlib, json, subprocess, sys
path, salt, password = sys.argv[1], sys.argv[2].encode()[:8], sys.argv[3].encode()
out, block = b"", b""
while len(out) < 48:
    block = hashlib.sha1(block + password + salt).digest()
    for _ in range(4):
        block = hashlib.sha1(block).digest()
    out += block
tree = json.loads(subprocess.run(["jq", "-S", ".", path], capture_output=True, check=True).stdout)
for name, entry in tree.get("objectCache", {}).items():
    if name.startswith("SSO::TokenSettings"):
        data = base64.b64decode(entry["_serialized"])
        plain = subprocess.run(["openssl", "enc", "-d", "-aes-256-cbc", "-K", out[:32].hex(), "-iv", out[32:48].hex()],
                               input=data, capture_output=True, check=True).stdout
        print(plain.rstrip(b"\0").decode())
)PY";

std::string run(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

TEST_F(SsoLogon, AfterARestartTheStoredTokenSignsOn)
{
    serve(R"("/sso": )" + logonAnswer());
    listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};
    ASSERT_EQ(logon(0), 0);
    const std::string cacheFile = folder + "cache.mzq";
    ASSERT_TRUE(std::filesystem::exists(cacheFile));
    EXPECT_EQ(TamberTest::readFile(cacheFile).find(kRefresh), std::string::npos) << "never in clear";
    EXPECT_EQ(TamberTest::readFile(folder + "client.mzq").find(kRefresh), std::string::npos);
    {
        std::ofstream(folder + "token_oracle.py") << kTokenOracle;
    }
    // Sealed with the user's own key (hex of the key file), not with the one built into the program.
    const std::string keyBytes = TamberTest::readFile(folder + tamber::TokenSettings::kKeyFileName);
    ASSERT_EQ(keyBytes.size(), 32u);
    std::string userKey;
    for (unsigned char byte : keyBytes) {
        static const char kHex[] = "0123456789abcdef";
        userKey += kHex[byte >> 4];
        userKey += kHex[byte & 15];
    }
    const std::string oracle =
        "python3 '" + folder + "token_oracle.py' '" + cacheFile + "' " + tamber::getCacheSaltText() + " ";
    const std::string stored = run(oracle + userKey + " 2>/dev/null");
    EXPECT_NE(stored.find(kRefresh), std::string::npos) << stored;
    EXPECT_EQ(run(oracle + tamber::getCacheKeyText() + " 2>/dev/null").find(kRefresh), std::string::npos);

    // Shut down and start again in the same folder.
    for (tamber::APIPluggable* api : dataApis)
        api->deinit();
    dataApis.clear();
    tamber::Global::GetInstance().shutdown();
    tamber::Global::GetInstance().shuttingDown = 0;
    tamber::APIManager::Registrar::getInstance().clearForTests();
    tamber::COMMON::registerApi();
    tamber::RestRequest::registerApi();
    tamber::PortvaneClient::registerApi();
    tamber::OAuth::registerApi();
    tamber::Session::registerApi();
    Token::getInstance().clear(Token::TOKEN_PLAYER_OR_APP);
    auto& paths = tamber::FilepathManager::GetInstance();
    paths.reset();
    paths.init();
    paths.SetPath(tamber::FilepathManager::TYPE_ALL, folder.c_str());
    tamber::Global::Startup record;
    ASSERT_TRUE(tamber::Global::GetInstance().init(record));
    tamber::TimerCommand::getInstance().removeTimer(tamber::Session::kTimerId);
    session = HeapSingleton<tamber::Session>::peekInstance();
    rest = HeapSingleton<tamber::RestRequest>::peekInstance();
    oauth = HeapSingleton<tamber::OAuth>::peekInstance();
    ASSERT_TRUE(session != nullptr && rest != nullptr && oauth != nullptr);
    rest->m_isPortvaneOnline = true;
    session->sessionsEndpoint = rig->url("/sessions").c_str();
    session->heartbeatEndpoint = rig->url("/sessions").c_str();
    session->m_isOffline = false;
    oauth->m_restUrl = rig->url("/sso").c_str();
    sso = HeapSingleton<SSO_API>::getInstance();
    Container info;
    ASSERT_EQ(sso->init(info), 0);
    add(sso, tamber::TAMBER_API_SSO_API, 0);
    sso->listener = &listener;
    strings = HeapSingleton<tamber::Strings>::getInstance();
    addData(strings, "/strings", 0x3);
    HeapSingleton<tamber::COMMON>::peekInstance()->locale = "en-US";
    EXPECT_TRUE(sso->hasRefreshToken()) << "restored from the cache file";

    rig->reset();
    serve(R"("/sso": )" + logonAnswer());
    listener.asked.clear();
    EXPECT_EQ(logon(0), 0);
    EXPECT_EQ(listener.count("logon"), 0);
    const std::vector<std::string> sent = logonParams();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(jqSorted(sent[0], "[.grantType, .refreshToken]"), "[\"refresh_token\",\"" + kRefresh + "\"]");
}

// An application that stops pumping while a queued logon asks: shutdown still ends it, and
// the logon leaves the record it found.
TEST_F(SsoLogon, AShutdownEndsAStalledLogon)
{
    listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};
    sso->m_sessionStatus.playerId = kPlayer.c_str();
    EXPECT_EQ(logon(tamber::COMMON_ASYNC | tamber::COMMON_DONT_SHOW_BUSY), 101);
    // The strings come just before the logon dialogue; nobody pumps.
    ASSERT_TRUE(TamberTest::waitUntil([this] { return rig->requestCount("/strings") > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Still running on the command thread (its record is that thread's until it ends).
    EXPECT_FALSE(tamber::ThreadCommand::getInstance().isIdle());
    const auto begin = std::chrono::steady_clock::now();
    // The shutdown takes the data APIs with it.
    dataApis.clear();
    tamber::Global::GetInstance().shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    EXPECT_TRUE(bodiesOf("auths.logon").empty()) << "the abandoned logon sent nothing";
    EXPECT_EQ(listener.count("logon"), 0);
    if (SSO_API* live = HeapSingleton<SSO_API>::peekInstance()) {
        EXPECT_FALSE(live->m_sessionStatus.logonInProgress);
        EXPECT_STREQ(live->m_sessionStatus.playerId.c_str(), kPlayer.c_str()) << "the record it found is back";
    }
}

TEST_F(SsoLogon, HostileAnswersNeitherCrashNorOverwriteWhatIsKept)
{
    const std::string cut = logonAnswer();
    struct Case {
        const char* name;
        std::string reply;
        bool untrusted;
        // A stalled server is given up on after this long.
        int32_t requestMs = 1000;
    };
    TamberTest::lowerResponseLimit();
    const Case cases[] = {
        {"truncated JSON",
         R"({"status": 200, "body": ")" + std::string("{\\\"header\\\": {\\\"code\\\": 0}, \\\"res") + R"("})", false},
        {"cut mid-answer", R"({"json": {"header": {"code": 0}, "result": {"sessionId": "x"}}, "cut_after": 30})",
         false},
        {"wrong application context",
         R"({"json": {"header": {"code": 0, "appContext": "someone else"}, "result": {"sessionId": ")" + kSessionId +
             R"("}}})",
         false},
        {"body over the limit", TamberTest::kOverLimitReply, false},
        {"stalled server", R"({"delay_ms": 900, "json": {"header": {"code": 0}, "result": {}}})", false,
         TamberTest::kStalledRequestMs},
        {"untrusted certificate", logonAnswer(), true},
        {"no result", R"({"json": {"header": {"code": 0}}})", false},
        {"result of the wrong type", R"({"json": {"header": {"code": 0}, "result": [1, 2]}})", false},
    };
    const std::string stored = hexId("e1");
    for (const Case& row : cases) {
        rig->reset();
        listener.asked.clear();
        g_delivery = {};
        sso->m_sessionStatus.reset();
        Token::getInstance().reset(nullptr);
        sso->tokenSettings.setToken(stored.c_str(), tamber::Utility::getTime() + 3600);
        Container* settings = sso->clientSettings();
        ASSERT_NE(settings, nullptr);
        Container* kept = Container::fromJsonText(R"({"legal": {"OFFLINE": {"offline_Legal_agree": true}}})");
        settings->copyFrom(*kept);
        Container::destroy(kept);
        oauth->m_restUrl = (row.untrusted ? rig->untrustedUrl("/sso") : rig->url("/sso")).c_str();
        tamber::Rest::setTimeoutsForTests(1000, row.requestMs);
        serve(R"("/sso": )" + row.reply);
        listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};
        const auto begin = std::chrono::steady_clock::now();
        const int32_t result = logon(0);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4)) << row.name;
        EXPECT_LT(result, 0) << row.name;
        EXPECT_EQ(g_delivery.calls, 1) << row.name;
        EXPECT_EQ(resultOf(g_delivery.packed), result) << row.name;
        EXPECT_FALSE(listener.statusBodies().empty()) << row.name << ": the player is told";
        EXPECT_EQ(sso->getLoginState(), 0) << row.name;
        EXPECT_FALSE(sso->m_sessionStatus.logonInProgress) << row.name;
        EXPECT_STREQ(sso->tokenSettings.refreshToken().c_str(), stored.c_str()) << row.name;
        EXPECT_EQ(jqSorted(jsonOf(*sso->clientSettings()), ".legal.OFFLINE.offline_Legal_agree"), "true") << row.name;
    }
    oauth->m_restUrl = rig->url("/sso").c_str();
    tamber::Rest::setTimeoutsForTests(1000, 1000);
    sso->tokenSettings.clear();
}

TEST_F(SsoLogon, ANetworkStartThatNeverSucceedsStopsAfterTenAttempts)
{
    auto* discovery = HeapSingleton<tamber::PortvaneClient>::getInstance();
    tamber::COMMON* common = HeapSingleton<tamber::COMMON>::getInstance();
    common->appPublicId = "0123456789abcdef0123456789abcdef";
    common->appSecret = "fedcba9876543210fedcba9876543210";
    Container* config = Container::create();
    const std::string host = std::string(TamberTest::FakeServices::kDiscoveryId) + ".localhost";
    config->insertString(staticstring("portvane_url"), rig->url("/portvane/1", host).c_str());
    config->insertI64(staticstring("portvaneSleepDuration"), 0);
    discovery->loadClientConfig(config);
    Container::destroy(config);
    discovery->m_sleepDuration = 0;
    discovery->networkState = -1;
    serve(R"("/portvane/1": {"status": 500})");
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(sso->startNetwork(3, 0, nullptr, &Deliver), -110);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    EXPECT_EQ(rig->requestCount("/portvane/1"), 10);
    EXPECT_EQ(g_delivery.calls, 1);
    EXPECT_NE(discovery->networkState.load(), 1);
    common->appPublicId.clear();
    common->appSecret.clear();
    // Each retrieval locked the session's logging and may have left heartbeats off: later
    // cases of the process read the log as usual.
    session->setLoggingLockdown(false);
    session->setLogLevel(0);
    session->sessionHeartbeatsOn = true;
}

TEST_F(SsoLogon, LinksOfASignedOnPlatformPlayer)
{
    const int64_t now = tamber::Utility::getTime();
    auto signOn = [&] {
        sso->m_sessionStatus.reset();
        sso->m_sessionStatus.accountType = 1;
        sso->m_sessionStatus.logonFlags = tamber::TAMBER_LOGON_PLATFORM;
        sso->m_sessionStatus.playerId = kPlayer.c_str();
        Token::getInstance().setToken(Token::TOKEN_PLAYER_ACCESS, kAccess.c_str(), now + 600);
        Token::getInstance().setToken(Token::TOKEN_PLAYER_REFRESH, kRefresh.c_str(), now + 900);
    };
    const uint32_t link = tamber::TAMBER_LOGON_PLATFORM | tamber::TAMBER_LOGON_LINK;
    listener.script["platform"] = {R"({"firstPartyPlayerId": ")" + hexId("f9") + R"(", "servicePlatformTicket": "t"})"};
    listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};

    // A locked account: the link fails and the platform logon comes back.
    signOn();
    serve(R"("/sso": )" + failedAnswer(1000, 6002));
    EXPECT_EQ(logon(link), 6);
    EXPECT_EQ(listener.statusBodies(), std::vector<std::string>{text("Status_Body_LinkFail")});
    EXPECT_EQ(sso->getAccountType(), 1) << "restored";
    EXPECT_STREQ(sso->getPlayerId().c_str(), kPlayer.c_str());
    EXPECT_EQ(sso->getLoginState(), 1) << "the tokens came back with the record";

    // A full account linked elsewhere: the logon ends with 11 and runs once more.
    rig->reset();
    listener.asked.clear();
    g_delivery = {};
    signOn();
    // The platform account stays; the full account belongs to someone else.
    std::string already = logonAnswer(R"(, "expiresOn": )" + std::to_string(now + 600), 2);
    already.replace(already.find(R"("code": 0)"), 9, R"("code": 1000, "detailedCode": 17002)");
    serve(R"("/sso": )" + already);
    EXPECT_EQ(logon(link), 11);
    EXPECT_EQ(listener.statusBodies(), std::vector<std::string>{text("Status_Body_LinkFailInUse")});
    // The answer stored no tokens, so the logon run again is refused by its flag checks: one
    // exchange, one delivery, and never a loop.
    EXPECT_TRUE(TamberTest::logHas("Logon: Trying to link/upgrade/unlink without being logged in is an error."));
    EXPECT_EQ(g_delivery.calls, 1);
    EXPECT_EQ(logonParams().size(), 1u);
}

// A client of the C interface: what each question was, and its answers.
struct CClient {
    std::vector<std::string> questions;
    int32_t completions = 0;
    int32_t value = 0;
    void* container = nullptr;
};
CClient g_client;

int32_t CLogonInfo(const char*, const char*, const char*, void* info, void*)
{
    g_client.questions.push_back("logon");
    Container_SetString(info, "status", "3");
    Container_SetString(info, "email", "pat@example.com");
    Container_SetString(info, "password", "secret1");
    Container_SetBool(info, "anonymous", 1);
    return 0;
}
int32_t CDobInfo(const char*, const char*, const char*, void* info, void*)
{
    g_client.questions.push_back("dob");
    Container_SetString(info, "status", "1");
    Container_SetString(info, "dob", "01/01/1990");
    return 0;
}
int32_t CNewAccountInfo(const char*, const char*, const char*, void* info, void*)
{
    g_client.questions.push_back("create");
    Container_SetString(info, "status", "2");
    Container_SetString(info, "email", "pat@example.com");
    return 0;
}
int32_t CNotice(const char*, const char*, const char*, void*)
{
    g_client.questions.push_back("status");
    return 0;
}
void CDone(int32_t, int32_t value, void* container)
{
    ++g_client.completions;
    g_client.value = value;
    g_client.container = container;
}

TEST_F(SsoLogon, QueuedLogonsAskTheCInterfacesCallbacks)
{
    SSO_Callbacks callbacks = *SSO_GetDefaultCallbacks();
    callbacks.GetLogonInfo = &CLogonInfo;
    callbacks.GetDOBInfo = &CDobInfo;
    callbacks.GetNewAccountInfo = &CNewAccountInfo;
    callbacks.ConnectionStatus = &CNotice;
    // The SDK runs already: the C interface's start-up only installs the callbacks.
    tamber::CInterface::clearCallbacks();
    Common_Init(&callbacks, nullptr, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(Common_IsInitialized());
    ASSERT_EQ(sso->listener, &tamber::CInterface::singleSignOnListener());
    auto pumpUntilDone = [] {
        return TamberTest::waitUntil([] {
            Common_Dispatch(0, nullptr, nullptr);
            return g_client.completions > 0;
        });
    };
    // The network comes up through the C call (the service definitions are in already).
    HeapSingleton<tamber::PortvaneClient>::getInstance()->networkState = 0;
    g_client = {};
    int32_t started = 0;
    EXPECT_EQ(SSO_StartNetwork(0, &started, &CDone), tamber::ConvertCPPCommonResultToCAPI(101));
    ASSERT_TRUE(pumpUntilDone());
    EXPECT_EQ(SSO_GetSSOResult(g_client.value), 0);
    EXPECT_EQ(HeapSingleton<tamber::PortvaneClient>::getInstance()->networkState.load(), 1);
    EXPECT_NE(g_client.container, nullptr) << "the client's own result container";
    Container_Free(g_client.container);
    struct Case {
        const char* name;
        uint32_t flags;
        int accountType;
        std::vector<std::string> questions;
    };
    const Case cases[] = {
        {"anonymous", 0, 1, {"logon", "status"}},
        {"with the age gate", tamber::TAMBER_LOGON_CREATE, 1, {"dob", "create", "status"}},
    };
    for (const Case& row : cases) {
        rig->reset();
        g_client = {};
        sso->m_sessionStatus.reset();
        Token::getInstance().reset(nullptr);
        serve(R"("/sso": )" + logonAnswer("", row.accountType));
        void* results = Container_Create();
        int32_t requestId = 0;
        EXPECT_EQ(SSO_Logon(row.flags | tamber::COMMON_ASYNC, results, &requestId, &CDone),
                  tamber::ConvertCPPSSOResultToCAPI(101))
            << row.name;
        ASSERT_TRUE(pumpUntilDone()) << row.name;
        EXPECT_EQ(g_client.questions, row.questions) << row.name;
        EXPECT_GE(SSO_GetSSOResult(g_client.value), 0) << row.name;
        EXPECT_TRUE(SSO_IsLoggedIn()) << row.name;
        EXPECT_EQ(SSO_GetAccountType(), row.accountType) << row.name;
        EXPECT_EQ(logonParams().size(), 1u) << row.name;
        Container_Free(results);
    }
    dataApis.clear();
    Common_Shutdown();
    EXPECT_FALSE(Common_IsInitialized());
    tamber::CInterface::clearCallbacks();
}

std::string g_telemetryUrl;
tamber::string TelemetryEndpoint(const tamber::string&)
{
    return g_telemetryUrl.c_str();
}

// The telemetry configuration is asked for with the token a real logon left.
TEST_F(SsoLogon, TelemetryAsksForItsConfigurationWithTheSignedOnPlayersToken)
{
    tamber::Telemetry* telemetry = HeapSingleton<tamber::Telemetry>::getInstance();
    telemetry->deinit();
    telemetry->resetForTests();
    addData(telemetry, "/telemetry", 0x103);
    g_telemetryUrl = rig->url("/telemetry");
    tamber::APIPluggable::setEndpointLookup(&TelemetryEndpoint);

    EXPECT_EQ(telemetry->getServerConfig(0, 3001, nullptr), -1) << "nobody signed on";
    EXPECT_TRUE(TamberTest::logHas("Failed to get ServerConfig, no access token available."));
    EXPECT_EQ(rig->requestCount("/telemetry"), 0);

    serve(R"("/sso": )" + logonAnswer() + R"(, "/telemetry": {"json": )" +
          TelemetryTest::answer("app", "{}", TelemetryTest::group(TelemetryTest::kGroupA, R"({"name": "Start"})")) +
          "}");
    listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};
    ASSERT_EQ(logon(0), 0);
    ASSERT_EQ(sso->getLoginState(), 1);
    // The service definitions arriving ask for the configuration once, on the command thread.
    telemetry->onServiceDefsRetrieved(false);
    EXPECT_TRUE(TamberTest::waitUntil([telemetry] {
        int32_t command = 0;
        int32_t packed = 0;
        tamber::DispatchCommand::GetInstance().processCommands(0, command, packed);
        return telemetry->configState() == 2u;
    }));
    EXPECT_TRUE(TamberTest::waitUntil([] {
        int32_t command = 0;
        int32_t packed = 0;
        tamber::DispatchCommand::GetInstance().processCommands(0, command, packed);
        tamber::ThreadCommand& commands = tamber::ThreadCommand::getInstance();
        return commands.queuedCount() == 0 && !commands.hasBusyCommand();
    }));
    const std::vector<std::string> sent = bodiesOf("telemetry.configs.generate");
    ASSERT_EQ(sent.size(), 1u);
    // Selector 12 picks the player's access token the logon stored.
    EXPECT_EQ(jqSorted(sent[0], ".header.accessToken"), "\"" + kAccess + "\"");
    EXPECT_EQ(telemetry->QueueEvent(TelemetryTest::event("Start"), 0, 0, nullptr), 0);

    // The applied configuration is looked up in the response cache under the signed-on player.
    EXPECT_TRUE(TamberTest::logHas("CacheManager::findItem: Params=(telemetry, " + kPlayer + ")"));

    // Selector 12 prefers a play session's token over the player's: the rig sees which it got.
    const std::string sessionAccess = hexId("5a");
    addSession(hexId("5e"), sessionAccess, hexId("5f"));
    rig->reset();
    serve(R"("/telemetry": {"json": )" +
          TelemetryTest::answer("app", "{}", TelemetryTest::group(TelemetryTest::kGroupA, R"({"name": "Start"})")) +
          "}");
    telemetry->getServerConfig(0, 3002, nullptr);
    const std::vector<std::string> again = bodiesOf("telemetry.configs.generate");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(jqSorted(again[0], ".header.accessToken"), "\"" + sessionAccess + "\"");
    Token::getInstance().reset(nullptr);
    tamber::APIPluggable::setEndpointLookup(nullptr);
    telemetry->resetForTests();
}

// A French player's logon: the "sso" texts for fr-FR, the legal documents the service asks
// for agreed through the acceptance operations, and offline later the cached manifest.
TEST_F(SsoLogon, AFrenchLogonAgreesToTheLegalDocuments)
{
    tamber::Languages* languages = HeapSingleton<tamber::Languages>::getInstance();
    addData(languages, "/languages", tamber::Languages::kRow.dependencies);
    Container* configured = Container::fromJsonText(
        R"({"params": {"count": 1}, "result": {"fr": {"Code": "fr", "DefaultCountryCode": "FR", "IsPrimary": true,)"
        R"( "Countries": {"FR": "France", "CA": "Canada"}, "CountriesNative": {}}}})");
    ASSERT_NE(configured, nullptr);
    languages->applyConfiguration(*configured);
    Container::destroy(configured);
    HeapSingleton<tamber::COMMON>::peekInstance()->locale = "fr-FR";
    serveStrings(R"(, "Status_Body_LogonSuccess": "Vous êtes connecté")",
                 R"("/sso": [)" + failedAnswer(1000, -3001, "{\"legalDocs\": " + legalDocs() + "}") + ", " +
                     logonAnswer() + R"(], "/legal": )" + cachedManifest());
    listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};
    listener.script["legal"] = {"{\"" + hexId("d1") + "\": \"true\", \"" + hexId("d2") + "\": \"true\"}"};
    EXPECT_EQ(logon(0), 0);
    const std::vector<std::string> asked = bodiesOf("strings.get");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(jqSorted(asked.front(), ".params.locale"), "\"fr-FR\"");
    EXPECT_EQ(listener.statusBodies(), std::vector<std::string>{"Vous êtes connecté"});
    const std::vector<std::string> sent = logonParams();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(jqSorted(sent[1], "[.legalDocs[] | [.context, .accepted]]"),
              "[[\"" + hexId("d1") + "\",true],[\"" + hexId("d2") + "\",true]]");

    // The manifest fetched while online serves the offline check of the next run.
    Container manifest;
    ASSERT_EQ(legal->GetManifest(6, 0, "fr-FR", "", &manifest, nullptr), 0);
    EXPECT_EQ(rig->requestCount("/legal"), 1);
    sso->m_sessionStatus.reset();
    Token::getInstance().reset(nullptr);
    oauth->m_restUrl = "https://127.0.0.1:1/sso";
    listener.next.clear();
    listener.script["legal"] = {R"({"all": true})"};
    EXPECT_EQ(logon(0), -13);
    EXPECT_EQ(rig->requestCount("/legal"), 1) << "offline: from the cache only";
    const std::string key = SSO_API::offlineEmailKey("pat@example.com").c_str();
    EXPECT_EQ(jqSorted(jsonOf(*sso->clientSettings()), ".legal[\"" + key + "\"].legalDocs | length"), "2");
}

// The service fails the French texts of France; the ones of the bare language that an earlier
// run cached serve the logon instead, and the legal documents are still agreed.
TEST_F(SsoLogon, AFrenchLogonFallsBackToTheTextsOfTheLanguage)
{
    tamber::Languages* languages = HeapSingleton<tamber::Languages>::getInstance();
    addData(languages, "/languages", tamber::Languages::kRow.dependencies);
    ASSERT_TRUE(languages->records().empty());
    HeapSingleton<tamber::COMMON>::peekInstance()->locale = "fr-FR";
    const std::string french = R"({"json": {"header": {"code": 0, "cache": {"onlyFields": {"params": )"
                               R"("group,locale,region"}, "onlineTtl": 1000, "offlineTtl": 100000, "cacheId": "s1"}},)"
                               R"( "result": {"Status_Body_LogonSuccess": "Vous êtes connecté"}}})";
    rig->script(R"("/strings": )" + french);

    // An earlier run's load of "fr", sent as the strings API sends it, left the answer cached.
    tamber::string appToken;
    tamber::Message earlier("strings", "get", 1, 4001);
    if (!Token::getInstance().getToken(5, appToken, true).empty())
        earlier.setTokenSelector(5);
    else
        earlier.setAppCredentials(tamber::HeapSingleton<tamber::COMMON>::peekInstance()->appPublicId.c_str(),
                                  tamber::HeapSingleton<tamber::COMMON>::peekInstance()->appSecret.c_str(), nullptr);
    earlier.params()->insertString(staticstring::literal("group"), "sso");
    earlier.params()->insertString(staticstring::literal("locale"), "fr");
    Container cached;
    ASSERT_EQ(HeapSingleton<tamber::RestRequest>::peekInstance()->Request(
                  strings->getServiceName(), "earlier run", strings->m_restUrl, earlier, cached, true, 0x97),
              0);
    rig->reset();
    rig->script(R"("/strings": {"status": 500}, "/languages": )" + std::string(kFrenchLanguages) + R"(, "/sso": [)" +
                failedAnswer(1000, -3001, "{\"legalDocs\": " + legalDocs() + "}") + ", " + logonAnswer() + "]");
    listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};
    listener.script["legal"] = {"{\"" + hexId("d1") + "\": \"true\", \"" + hexId("d2") + "\": \"true\"}"};
    EXPECT_EQ(logon(0), 0);

    // The supported languages came first, so France's texts fall back to the language's.
    std::vector<std::string> order;
    for (const TamberTest::RigRequest& request : rig->requests())
        if (request.path == "/languages" || request.path == "/strings")
            order.push_back(request.path);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order.front(), "/languages");
    EXPECT_TRUE(TamberTest::logHas("FALLBACK LOCALES: fr-FR, fr"));
    const std::vector<std::string> asked = bodiesOf("strings.get");
    ASSERT_EQ(asked.size(), 1u) << "the bare language only from the cache";
    EXPECT_EQ(jqSorted(asked.front(), ".params.locale"), "\"fr-FR\"");
    EXPECT_TRUE(TamberTest::logHas("loadStrings: 1/2 [fr] success)"));
    EXPECT_EQ(listener.statusBodies(), std::vector<std::string>{"Vous êtes connecté"});
    EXPECT_EQ(strings->areStringsPresent(staticstring("sso"), "fr", false), 1) << "cached texts stay provisional";
    const std::vector<std::string> sent = logonParams();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(jqSorted(sent[1], "[.legalDocs[] | [.context, .accepted]]"),
              "[[\"" + hexId("d1") + "\",true],[\"" + hexId("d2") + "\",true]]");
}

TEST_F(SsoLogon, HostileLegalAnswersEndTheLogonCleanly)
{
    listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};
    // The player asks to read the first document, then refuses everything.
    listener.script["legal"] = {"{\"" + hexId("d1") + "\": \"read,0,50\"}", R"({"all": false})"};
    listener.script["tos"] = {R"({"tosAccepted": "true"})"};
    struct Case {
        const char* name;
        std::string sso;
        std::string legal;
        int32_t legalQuestions;
    };
    const Case cases[] = {
        {"documents of the wrong type", failedAnswer(1000, -3001, R"({"legalDocs": {"a": 1}})"), "{}", 0},
        {"ten thousand documents of nothing",
         failedAnswer(
             1000, -3001,
             "{\"legalDocs\": [" +
                 [] {
                     std::string many;
                     for (int i = 0; i < 10000; ++i)
                         many +=
                             std::string(i > 0 ? "," : "") + R"({"context": "x", "type": 9, "totalSize": 99999999999})";
                     return many;
                 }() +
                 "]}"),
         "{}", 0},
        {"a text cut mid-answer", failedAnswer(1000, -3001, "{\"legalDocs\": " + legalDocs() + "}"),
         R"({"json": {"header": {"code": 0}, "result": {"title": "Terms", "body": "abc"}}, "cut_after": 20})", 1},
        {"a text without its body", failedAnswer(1000, -3001, "{\"legalDocs\": " + legalDocs() + "}"),
         R"({"json": {"header": {"code": 0}, "result": {"title": "Terms"}}})", 2},
    };
    for (const Case& row : cases) {
        rig->reset();
        listener.asked.clear();
        listener.next.clear();
        g_delivery = {};
        sso->m_sessionStatus.reset();
        Token::getInstance().reset(nullptr);
        serve(R"("/sso": )" + row.sso + (row.legal == "{}" ? "" : R"(, "/legal": )" + row.legal));
        const int32_t result = logon(0);
        EXPECT_LT(result, 0) << row.name;
        EXPECT_EQ(g_delivery.calls, 1) << row.name;
        EXPECT_EQ(listener.count("legal"), row.legalQuestions) << row.name;
        EXPECT_FALSE(listener.statusBodies().empty()) << row.name;
        EXPECT_EQ(logonParams().size(), 1u) << row.name << ": no retry without an agreement";
        EXPECT_FALSE(sso->m_sessionStatus.logonInProgress) << row.name;
    }
}

TEST_F(SsoLogon, ALogonAnsweredFromTheCacheIsACachedLogon)
{
    // The sign-on service lets its answer be kept for offline use.
    std::string kept = logonAnswer();
    kept.replace(
        kept.find(R"("code": 0)"), 9,
        R"("code": 0, "cache": {"onlyFields": {"params": "email"}, "onlineTtl": 0, "offlineTtl": 100000, "cacheId": "l1"})");
    serve(R"("/sso": )" + kept);
    listener.script["logon"] = {R"({"status": "3", "email": "pat@example.com", "password": "secret1"})"};
    ASSERT_EQ(logon(0), 0);
    // Signed off, the service unreachable: the kept answer signs on.
    sso->m_sessionStatus.reset();
    Token::getInstance().reset(nullptr);
    oauth->m_restUrl = "https://127.0.0.1:1/sso";
    listener.asked.clear();
    EXPECT_EQ(logon(0), 100);
    EXPECT_TRUE(sso->m_sessionStatus.isCached);
    EXPECT_EQ(sso->getLoginState(), 2);
    EXPECT_EQ(listener.statusBodies(), std::vector<std::string>{text("Status_Body_OfflineLogonSuccess")});
    EXPECT_TRUE(probe.lastCached);
    listener.asked.clear();
    EXPECT_EQ(logon(tamber::TAMBER_LOGON_CREATE), -110) << "no account changes on a cached logon";
    EXPECT_EQ(listener.statusBodies(), std::vector<std::string>{text("Status_Body_CreateFailOffline")});
}

// An account change queued while the command thread is busy tells the player at once.
TEST_F(SsoLogon, AQueuedAccountChangeBehindOtherWorkShowsTheBusyIndicatorFirst)
{
    Container texts;
    texts.insertString(staticstring("Activity_Communicating"), "Please wait");
    sso->setStrings(texts);
    // The UI test waits on the pump with its first dialogue: the command thread is busy.
    ASSERT_EQ(sso->UITest(5, tamber::COMMON_ASYNC), 101);
    ASSERT_TRUE(TamberTest::waitUntil([] { return tamber::ThreadCommand::getInstance().hasBusyCommand(); }));
    EXPECT_EQ(logon(tamber::TAMBER_LOGON_CREATE | tamber::COMMON_ASYNC), 101);
    int32_t command = 0;
    int32_t packed = 0;
    tamber::DispatchCommand::GetInstance().processCommands(0, command, packed);
    ASSERT_FALSE(listener.asked.empty());
    EXPECT_EQ(listener.asked.front().question, "busy");
    EXPECT_EQ(listener.asked.front().title, "Please wait");
    dataApis.clear();
    tamber::Global::GetInstance().shutdown();
}

TEST_F(SsoLogon, UnlinksAndUpgradesOfASignedOnPlatformPlayer)
{
    const int64_t now = tamber::Utility::getTime();
    listener.script["platform"] = {R"({"status": "4", "firstPartyPlayerId": ")" + hexId("f9") +
                                   R"(", "servicePlatformTicket": "t"})"};
    struct Case {
        const char* name;
        uint32_t mode;
        std::string answer;
        int32_t result;
        const char* grant;
        const char* statusKey;
    };
    const Case cases[] = {
        // A server error reads as no connection: the offline form of the text.
        {"unlink refused", tamber::TAMBER_LOGON_UNLINK, R"({"status": 500, "body": "down"})", 7, "unlink",
         "Status_Body_UnlinkFailOffline"},
        {"upgrade of a locked account", tamber::TAMBER_LOGON_UPGRADE, failedAnswer(1000, 6002), -3, "platformUpgrade",
         "Status_Body_UpgradeFail"},
    };
    for (const Case& row : cases) {
        rig->reset();
        listener.asked.clear();
        listener.next.clear();
        sso->m_sessionStatus.reset();
        sso->m_sessionStatus.accountType = 2;
        sso->m_sessionStatus.logonFlags = tamber::TAMBER_LOGON_PLATFORM;
        sso->m_sessionStatus.playerId = kPlayer.c_str();
        Token::getInstance().setToken(Token::TOKEN_PLAYER_ACCESS, kAccess.c_str(), now + 600);
        Token::getInstance().setToken(Token::TOKEN_PLAYER_REFRESH, kRefresh.c_str(), now + 900);
        serve(R"("/sso": )" + row.answer);
        EXPECT_EQ(logon(tamber::TAMBER_LOGON_PLATFORM | row.mode), row.result) << row.name;
        // A refused exchange may be retried by the exchange itself; each asks for the same grant.
        const std::vector<std::string> sent = logonParams();
        EXPECT_FALSE(sent.empty()) << row.name;
        for (const std::string& one : sent)
            EXPECT_EQ(jqSorted(one, ".grantType"), std::string("\"") + row.grant + "\"") << row.name;
        EXPECT_EQ(listener.statusBodies(), std::vector<std::string>{text(row.statusKey)}) << row.name;
        EXPECT_FALSE(sso->m_sessionStatus.logonInProgress) << row.name;
        if (row.result == 7) {
            EXPECT_EQ(sso->getAccountType(), 2) << "the platform logon came back";
            EXPECT_STREQ(sso->getPlayerId().c_str(), kPlayer.c_str());
        }
    }
}

} // namespace SsoLogonTests

// The sign-on bridge of the C interface: each question reaches its C callback with the
// flags converted and the answer's status normalised, an absent callback answers for the
// client, and the languages and id copies answer at once.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Tamber/CInterface/ListenerBridge.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/SSO/SSO_API.h"

namespace CSignOnTests {

using tamber::Container;
using tamber::staticstring;

// What the last callback saw.
struct Seen {
    std::string name;
    std::string texts;
    void* info = nullptr;
    void* documents = nullptr;
    void* userData = nullptr;
    int calls = 0;
};
Seen g_seen;

void Record(const char* name, const char* a, const char* b, const char* c, void* info, void* userData)
{
    g_seen.name = name;
    g_seen.texts = std::string(a) + "|" + b + "|" + c;
    g_seen.info = info;
    g_seen.userData = userData;
    ++g_seen.calls;
}

// Each answers the way a client does: a status, and for the logon its credentials.
#define TAMBER_QUESTION(Name, Status)                                                                   \
    int32_t Name(const char* a, const char* b, const char* c, void* info, void* userData)              \
    {                                                                                                  \
        Record(#Name, a, b, c, info, userData);                                                        \
        if (Status != nullptr)                                                                         \
            Container_SetString(info, "status", Status);                                               \
        return 7;                                                                                      \
    }
TAMBER_QUESTION(MenuChoice, "2")
TAMBER_QUESTION(LogonInfo, "-3")
TAMBER_QUESTION(DOBInfo, nullptr)
TAMBER_QUESTION(NewAccountInfo, "1")
TAMBER_QUESTION(TOSAccept, nullptr)
#undef TAMBER_QUESTION

int32_t LegalAccept(const char* a, const char* b, const char* c, void* documents, void* info, void* userData)
{
    Record("LegalAccept", a, b, c, info, userData);
    g_seen.documents = documents;
    return 8;
}
int32_t ConnectionStatus(const char* a, const char* b, const char* c, void* userData)
{
    Record("ConnectionStatus", a, b, c, nullptr, userData);
    return 9;
}
int32_t LoggedOff(const char* a, const char* b, const char* c, void* userData)
{
    Record("LoggedOff", a, b, c, nullptr, userData);
    return 10;
}
int32_t BusyStatus(const char* a, uint8_t busy, float progress, void* userData)
{
    Record("BusyStatus", a, busy ? "busy" : "idle", progress == 0.5f ? "half" : "other", nullptr, userData);
    return 11;
}
int32_t PlatformInfo(void* info, void* userData)
{
    Record("PlatformInfo", "", "", "", info, userData);
    Container_SetString(info, "status", "");
    return 12;
}

const SSO_Callbacks kClient{&MenuChoice, &LogonInfo,        &DOBInfo,   &NewAccountInfo, &TOSAccept,
                            &LegalAccept, &ConnectionStatus, &LoggedOff, &BusyStatus,     &PlatformInfo};

class CSignOn : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen = Seen{};
        tamber::CInterface::clearCallbacks();
    }
    void TearDown() override { tamber::CInterface::clearCallbacks(); }

    tamber::SSO_Listener& listener = tamber::CInterface::singleSignOnListener();
};

std::string Text(Container& info, const char* key)
{
    const char* text = Container_GetString(&info, key);
    return text != nullptr ? text : "(none)";
}

TEST_F(CSignOn, EachQuestionReachesItsCallbackAndItsAnswerIsNormalised)
{
    int userData = 0;
    tamber::CInterface::installCallbacks(&kClient, &userData);
    ASSERT_TRUE(tamber::CInterface::callbacksInstalled());
    tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::getInstance();
    ASSERT_NE(sso, nullptr);
    EXPECT_EQ(sso->listener, &listener);

    struct Case {
        const char* name;
        std::function<int32_t(Container&, Container&)> ask;
        const char* flags;      // "flags" put in before the question
        const char* flagsKey;   // where the converted flags land
        const char* flagsText;  // and their text
        const char* status;     // "status" after the question
        int32_t result;
    };
    const std::vector<Case> cases = {
        {"MenuChoice", [&](Container& info, Container&) { return listener.GetMenuChoice("a", "b", "c", &info); },
         "31", "menu_flags", "15", "2", 7},
        {"LogonInfo", [&](Container& info, Container&) { return listener.GetLogonInfo("a", "b", "c", &info); }, "3",
         "logon_flags", "1", "-3", 7},
        {"DOBInfo", [&](Container& info, Container&) { return listener.GetDOBInfo("a", "b", "c", &info); }, "5",
         "logon_flags", "5", "0", 7},
        {"NewAccountInfo",
         [&](Container& info, Container&) { return listener.GetNewAccountInfo("a", "b", "c", &info); }, "x",
         "logon_flags", "0", "1", 7},
        {"PlatformInfo", [&](Container& info, Container&) { return listener.GetPlatformInfo(&info); }, "5",
         "logon_flags", "5", "0", 12},
        {"TOSAccept", [&](Container& info, Container&) { return listener.GetTOSAccept("a", "b", "c", &info); },
         nullptr, nullptr, nullptr, nullptr, 7},
        {"LegalAccept",
         [&](Container& info, Container& documents) {
             return listener.GetLegalAccept("a", "b", "c", &documents, &info);
         },
         nullptr, nullptr, nullptr, nullptr, 8},
        {"ConnectionStatus", [&](Container&, Container&) { return listener.ConnectionStatus("a", "b", "c"); },
         nullptr, nullptr, nullptr, nullptr, 9},
        {"LoggedOff", [&](Container&, Container&) { return listener.LoggedOff("a", "b", "c"); }, nullptr, nullptr,
         nullptr, nullptr, 10},
        {"BusyStatus", [&](Container&, Container&) { return listener.SetBusyStatus("a", 1, 0.5f); }, nullptr,
         nullptr, nullptr, nullptr, 11},
    };
    for (const Case& row : cases) {
        g_seen = Seen{};
        Container info;
        Container documents;
        if (row.flags != nullptr) {
            ASSERT_EQ(Container_SetString(&info, "flags", row.flags), 0);
        }
        EXPECT_EQ(row.ask(info, documents), row.result) << row.name;
        EXPECT_EQ(g_seen.name, row.name);
        EXPECT_EQ(g_seen.calls, 1) << row.name;
        EXPECT_EQ(g_seen.userData, &userData) << row.name;
        const std::string name = row.name;
        const bool notice = name == "ConnectionStatus" || name == "LoggedOff" || name == "BusyStatus";
        EXPECT_EQ(g_seen.info, notice ? nullptr : &info) << row.name;
        const char* texts = name == "BusyStatus" ? "a|busy|half" : name == "PlatformInfo" ? "||" : "a|b|c";
        EXPECT_EQ(g_seen.texts, texts) << row.name;
        EXPECT_EQ(g_seen.documents, name == "LegalAccept" ? &documents : nullptr) << row.name;
        if (row.flagsKey != nullptr) {
            EXPECT_EQ(Text(info, row.flagsKey), row.flagsText) << row.name;
        }
        if (row.status != nullptr) {
            EXPECT_EQ(Text(info, "status"), row.status) << row.name;
        }
    }

    // The age group is one of four, or none (0); a text is left to the client.
    struct Age {
        const char* json;
        const char* expected;
    };
    for (const Age row : {Age{R"({"ageGroup":7})", R"({"ageGroup":0,"logon_flags":"0","status":"0"})"},
                          Age{R"({"ageGroup":3})", R"({"ageGroup":3,"logon_flags":"0","status":"0"})"},
                          Age{R"({"ageGroup":-1})", R"({"ageGroup":0,"logon_flags":"0","status":"0"})"},
                          Age{R"({"ageGroup":"7"})", R"({"ageGroup":"7","logon_flags":"0","status":"0"})"}}) {
        Container info;
        ASSERT_TRUE(info.parseJson(row.json));
        listener.GetPlatformInfo(&info);
        tamber::string out;
        info.toJson(out, false, false);
        EXPECT_STREQ(out.c_str(), row.expected) << row.json;
    }
}

TEST_F(CSignOn, WithoutACallbackTheQuestionCountsAsAnswered)
{
    TamberTest::captureLog();
    tamber::Logger::setThreshold(4);
    SSO_Callbacks none{};
    tamber::CInterface::installCallbacks(&none, nullptr);
    tamber::DispatchCommand& queue = tamber::DispatchCommand::GetInstance();
    struct Case {
        const char* line;
        std::function<void(Container&)> ask;
    };
    const std::vector<Case> cases = {
        {"GetMenuChoice() is being called without a callback initialized.",
         [&](Container& info) { listener.GetMenuChoice("", "", "", &info); }},
        {"GetLogonInfo() is being called without a callback initialized.",
         [&](Container& info) { listener.GetLogonInfo("", "", "", &info); }},
        {"GetPlatformInfo() is being called without a callback initialized.",
         [&](Container& info) { listener.GetPlatformInfo(&info); }},
        {"GetTOSAccept() is being called without a callback initialized.",
         [&](Container& info) { listener.GetTOSAccept("", "", "", &info); }},
        {"GetLegalAccept() is being called without a callback initialized.",
         [&](Container& info) { listener.GetLegalAccept("", "", "", &info, &info); }},
        {"LoggedOff() is being called without a callback initialized.",
         [&](Container&) { listener.LoggedOff("", "", ""); }},
        {"SetBusyStatus() is being called without a callback initialized.  Please set the .._DONT_SHOW_BUSY flag",
         [&](Container&) { listener.SetBusyStatus("", 1, 0.0f); }},
    };
    for (const Case& row : cases) {
        Container info;
        ASSERT_EQ(Container_SetString(&info, "status", "4"), 0);
        queue.setEventPending(true);
        row.ask(info);
        EXPECT_FALSE(queue.isEventPending()) << row.line;
        EXPECT_TRUE(TamberTest::logHas(row.line)) << row.line;
        EXPECT_EQ(Text(info, "status"), "4") << "what the SDK put in stays: " << row.line;
    }

    // The default table answers nothing and keeps the question waiting for a later answer.
    tamber::CInterface::clearCallbacks();
    tamber::CInterface::installCallbacks(nullptr, &queue);
    const SSO_Callbacks* defaults = SSO_GetDefaultCallbacks();
    ASSERT_NE(defaults, nullptr);
    const void* const* slots = reinterpret_cast<const void* const*>(defaults);
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(slots[i], nullptr) << i;
    Container empty;
    queue.setEventPending(true);
    EXPECT_EQ(listener.GetLogonInfo("", "", "", &empty), 0);
    EXPECT_TRUE(queue.isEventPending());
    EXPECT_EQ(Text(empty, "status"), "0") << "an empty answer is status 0";
    EXPECT_EQ(Container_GetType(&empty, "logon_flags"), 0) << "an empty question has no flags";
    queue.setEventPending(false);

    // A null table keeps the callbacks; the user data is replaced either way.
    int userData = 0;
    SSO_SetCallbacks(&kClient, nullptr);
    SSO_SetCallbacks(nullptr, &userData);
    g_seen = Seen{};
    listener.LoggedOff("x", "y", "z");
    EXPECT_EQ(g_seen.name, "LoggedOff");
    EXPECT_EQ(g_seen.userData, &userData);
}

int g_languageCalls = 0;
int32_t g_languageId = 0;
int32_t g_languageValue = -1;
void* g_languageContainer = nullptr;
void LanguagesArrived(int32_t requestId, int32_t dispatchValue, void* container)
{
    ++g_languageCalls;
    g_languageId = requestId;
    g_languageValue = dispatchValue;
    g_languageContainer = container;
}

TEST_F(CSignOn, LanguagesAnswerAtOnceFromTheBuiltInList)
{
    EXPECT_EQ(std::strlen(Languages_DefaultListText()), 611u);
    tamber::Context::GetInstance().setNextId(3000);
    Container languages;
    int32_t requestId = 0;
    g_languageCalls = 0;
    EXPECT_EQ(Languages_GetDefault(&languages, &requestId, nullptr), 0);
    EXPECT_EQ(requestId, 3000);
    EXPECT_EQ(g_languageCalls, 0);
    void* list = Container_GetContainer(&languages, "result");
    ASSERT_EQ(Container_GetCount(list), 14);
    EXPECT_STREQ(Container_GetString(Container_GetContainerAt(list, 0), "code"), "en-US");
    EXPECT_STREQ(Container_GetString(Container_GetContainerAt(list, 8), "nativeName"), "Traditional Chinese");
    EXPECT_STREQ(Container_GetString(Container_GetContainerAt(list, 13), "code"), "pt-BR");
    EXPECT_EQ(Container_GetInt64(Container_GetContainer(&languages, "params"), "count"), 14);

    tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::getInstance();
    ASSERT_NE(sso, nullptr);
    for (const auto& [slot, value] : {std::pair{0, 0}, std::pair{3, 3 << 24}, std::pair{17, 0}}) {
        sso->setDispatcherIdForTests(slot);
        EXPECT_EQ(Languages_GetDefault(&languages, nullptr, &LanguagesArrived), 0);
        EXPECT_EQ(g_languageValue, value) << slot;
        EXPECT_EQ(g_languageContainer, &languages);
    }
    sso->setDispatcherIdForTests(0);
    EXPECT_EQ(g_languageCalls, 3);
    EXPECT_EQ(g_languageId, 3003);

    Container info;
    Languages_ParseLanguageInfo(R"({"locale":"fr-FR"})", &info);
    EXPECT_STREQ(Container_GetString(&info, "locale"), "fr-FR");
    for (const char* bad : {"{\"locale\":", "7", "", static_cast<const char*>(nullptr)}) {
        Container fallback;
        Languages_ParseLanguageInfo(bad, &fallback);
        EXPECT_STREQ(Container_GetString(&fallback, "locale"), "en-US");
        EXPECT_STREQ(Container_GetString(&fallback, "NativeName"), "unknown");
    }
    Languages_ParseLanguageInfo("{}", nullptr);
}

TEST_F(CSignOn, IdsAndJsonTextsAreCopiedWithinTheBuffer)
{
    tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::getInstance();
    ASSERT_NE(sso, nullptr);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(SSO_GetPlayerId(buffer, sizeof buffer), buffer);
    EXPECT_EQ(std::memcmp(buffer, "undef\0\0\0", 8), 0) << "before any logon";
    std::memset(buffer, 'x', sizeof buffer);
    SSO_GetPlayerId(buffer, 5);
    EXPECT_EQ(std::memcmp(buffer, "unde\0xxx", 8), 0);
    sso->m_sessionStatus.playerId = "0123456789";
    SSO_GetPlayerId(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "0123456");
    sso->m_sessionStatus.playerId = "";
    EXPECT_EQ(SSO_GetPlayerId(nullptr, 4), nullptr);

    const char* json = R"({"3":"three","4":4,"-1":"minus"})";
    struct Case {
        const char* json;
        int32_t index;
        uint32_t size;
        const char* expected;
    };
    for (const Case row : {Case{json, 3, 8, "three"}, Case{json, 3, 4, "thr"}, Case{json, 4, 8, ""},
                           Case{json, -1, 8, "minus"}, Case{json, 5, 8, ""}, Case{"{\"3\":", 3, 8, ""},
                           Case{"[\"a\"]", 0, 8, ""}}) {
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(SSO_LookupJsonText2(row.json, row.index, buffer, row.size), buffer) << row.json;
        EXPECT_STREQ(buffer, row.expected) << row.json << " " << row.index;
    }
    EXPECT_EQ(SSO_LookupJsonText(nullptr, 3, buffer, 8), nullptr);
    EXPECT_EQ(SSO_LookupJsonText(json, 3, buffer, 0), nullptr);
}

} // namespace CSignOnTests

// The sign-on bridge of the C interface: each question reaches its C callback with the
// flags converted and the answer's status normalised, an absent callback answers for the
// client, and the languages and id copies answer at once.
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "SessionRig.h"
#include "TamberTestSupport.h"
#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/ListenerBridge.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/RequestId.h"
#include "Tamber/Framework/Singleton.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/ThreadManager.h"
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
// Shared by all the recording callbacks and reset before each question. Without the reset a
// documents pointer from an earlier question would remain, because Record does not touch that
// field.
Seen g_seen;

// Common part of the recording callbacks. The three texts must not be null, since each goes into a
// std::string. Containers and user data are kept as addresses, so the tests can check that the
// very same objects came through.
void Record(const char* name, const char* a, const char* b, const char* c, void* info, void* userData)
{
    g_seen.name = name;
    g_seen.texts = std::string(a) + "|" + b + "|" + c;
    g_seen.info = info;
    g_seen.userData = userData;
    ++g_seen.calls;
}

// Each answers the way a client does: a status, and for the logon its credentials.
#define TAMBER_QUESTION(Name, Status)                                                                                  \
    int32_t Name(const char* a, const char* b, const char* c, void* info, void* userData)                              \
    {                                                                                                                  \
        Record(#Name, a, b, c, info, userData);                                                                        \
        if (Status != nullptr)                                                                                         \
            Container_SetString(info, "status", Status);                                                               \
        return 7;                                                                                                      \
    }
// The macro turns the function name into the recorded name, so these names must match the rows of
// the table below. A null status leaves the key unset, which lets the test see what the bridge
// puts there. All five return 7; the callbacks after them return 8 to 12.
TAMBER_QUESTION(MenuChoice, "2")
TAMBER_QUESTION(LogonInfo, "-3")
TAMBER_QUESTION(DOBInfo, nullptr)
TAMBER_QUESTION(NewAccountInfo, "1")
TAMBER_QUESTION(TOSAccept, nullptr)
#undef TAMBER_QUESTION

int32_t LegalAccept(const char* a, const char* b, const char* c, void* documents, void* info, void* userData)
{
    // Record has no parameter for the documents, so they are stored separately afterwards.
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
    // Folds the flag and the progress into the text slots. Comparing a float with == is sound here
    // because 0.5 has an exact binary form.
    Record("BusyStatus", a, busy ? "busy" : "idle", progress == 0.5f ? "half" : "other", nullptr, userData);
    return 11;
}
// Has no text arguments, so the recorded texts are "||". The empty status it writes is different
// from a missing one, and the bridge must turn it into "0" too.
int32_t PlatformInfo(void* info, void* userData)
{
    Record("PlatformInfo", "", "", "", info, userData);
    Container_SetString(info, "status", "");
    return 12;
}

// Filled by position, so the order must be that of the fields in SSO_Callbacks. The first five
// share one signature, and swapping two of them would still compile; only the names recorded in
// the tests would show it.
const SSO_Callbacks kClient{&MenuChoice,  &LogonInfo,        &DOBInfo,   &NewAccountInfo, &TOSAccept,
                            &LegalAccept, &ConnectionStatus, &LoggedOff, &BusyStatus,     &PlatformInfo};

// The installed callbacks are process-wide state, so they are cleared both before and after each
// test.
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

// Gives an absent text a visible form, so that it differs from an empty one and no std::string is
// built from null.
std::string Text(Container& info, const char* key)
{
    const char* text = Container_GetString(&info, key);
    return text != nullptr ? text : "(none)";
}

// Calls the listener directly, without the dispatch queue, and follows each question to its C
// callback and back. The flags are converted before the callback runs, the status after it.
TEST_F(CSignOn, EachQuestionReachesItsCallbackAndItsAnswerIsNormalised)
{
    // Its value is not used; only its address is compared.
    int userData = 0;
    tamber::CInterface::installCallbacks(&kClient, &userData);
    ASSERT_TRUE(tamber::CInterface::callbacksInstalled());
    tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::getInstance();
    ASSERT_NE(sso, nullptr);
    // Installing the callbacks also makes the bridge the sign-on API's listener.
    EXPECT_EQ(sso->listener, &listener);

    struct Case {
        const char* name;
        std::function<int32_t(Container&, Container&)> ask;
        const char* flags;     // "flags" put in before the question
        const char* flagsKey;  // where the converted flags land
        const char* flagsText; // and their text
        const char* status;    // "status" after the question
        int32_t result;
    };
    // Flags travel as decimal text in both directions. Menu flags 31 come out as 15; logon flags 3
    // come out as 1 while 5 stays 5, and "x", which is no number, counts as 0. A status the client
    // set is kept, as with "-3", and a missing or empty one becomes "0".
    const std::vector<Case> cases = {
        {"MenuChoice", [&](Container& info, Container&) { return listener.GetMenuChoice("a", "b", "c", &info); }, "31",
         "menu_flags", "15", "2", 7},
        {"LogonInfo", [&](Container& info, Container&) { return listener.GetLogonInfo("a", "b", "c", &info); }, "3",
         "logon_flags", "1", "-3", 7},
        {"DOBInfo", [&](Container& info, Container&) { return listener.GetDOBInfo("a", "b", "c", &info); }, "5",
         "logon_flags", "5", "0", 7},
        {"NewAccountInfo",
         [&](Container& info, Container&) { return listener.GetNewAccountInfo("a", "b", "c", &info); }, "x",
         "logon_flags", "0", "1", 7},
        {"PlatformInfo", [&](Container& info, Container&) { return listener.GetPlatformInfo(&info); }, "5",
         "logon_flags", "5", "0", 12},
        {"TOSAccept", [&](Container& info, Container&) { return listener.GetTOSAccept("a", "b", "c", &info); }, nullptr,
         nullptr, nullptr, nullptr, 7},
        {"LegalAccept",
         [&](Container& info, Container& documents) {
             return listener.GetLegalAccept("a", "b", "c", &documents, &info);
         },
         nullptr, nullptr, nullptr, nullptr, 8},
        {"ConnectionStatus", [&](Container&, Container&) { return listener.ConnectionStatus("a", "b", "c"); }, nullptr,
         nullptr, nullptr, nullptr, 9},
        {"LoggedOff", [&](Container&, Container&) { return listener.LoggedOff("a", "b", "c"); }, nullptr, nullptr,
         nullptr, nullptr, 10},
        {"BusyStatus", [&](Container&, Container&) { return listener.SetBusyStatus("a", 1, 0.5f); }, nullptr, nullptr,
         nullptr, nullptr, 11},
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
        // The three notices take no info container, so a null info is expected for them. The two
        // containers of a row are separate objects, which would expose info and documents being
        // swapped.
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
    // 7 and -1 fall outside the groups and become 0, 3 is kept, and the text "7" is not touched
    // although its number would be refused. Comparing the whole JSON also shows that the bridge
    // adds only logon_flags and status, both "0" here because no flags were given and the callback
    // wrote an empty status.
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

// Answers at the limits: the widest status texts a 32-bit value has, beside a text of 1 MiB.
std::string g_longText;
// Both answers are globals because LongAnswer is a plain C callback and is given no user data in
// this test.
const char* g_statusAnswer = nullptr;
int32_t LongAnswer(const char*, const char*, const char*, void* info, void*)
{
    Container_SetString(info, "status", g_statusAnswer);
    Container_SetString(info, "email", g_longText.c_str());
    return 0;
}

// Guards the rewriting of the status and the flags against being limited by length or by sign,
// with a very large neighbour in the same container that must come back at its full size.
TEST_F(CSignOn, AnswersOfTheGreatestLengthsComeBackWhole)
{
    g_longText.assign(1u << 20, 'e');
    // Value initialisation leaves the other eight callbacks null; only the two questions asked
    // here have one.
    SSO_Callbacks callbacks{};
    callbacks.GetLogonInfo = &LongAnswer;
    callbacks.GetNewAccountInfo = &LongAnswer;
    tamber::CInterface::installCallbacks(&callbacks, nullptr);
    // The first two are the ends of the signed 32-bit range. The third is far longer than any such
    // number needs, yet its value is -1, so it has to be read as a number and written anew:
    // cutting the text would lose its last digit.
    for (const char* status : {"-2147483648", "2147483647", "-0000000000000000000000001"}) {
        g_statusAnswer = status;
        for (const bool create : {false, true}) {
            Container info;
            // This is 0xFFFFFFFF, more than a signed 32-bit value can hold, so the flags must be
            // read as unsigned. The expected text below comes from the converter itself, given all
            // bits set.
            ASSERT_EQ(Container_SetString(&info, "flags", "4294967295"), 0);
            EXPECT_EQ(create ? listener.GetNewAccountInfo("a", "b", "c", &info)
                             : listener.GetLogonInfo("a", "b", "c", &info),
                      0);
            const std::string expected = std::string(status) == "-0000000000000000000000001" ? "-1" : status;
            EXPECT_EQ(Text(info, "status"), expected) << status;
            EXPECT_EQ(Text(info, "email").size(), g_longText.size()) << status;
            EXPECT_EQ(Text(info, "logon_flags"), std::to_string(tamber::ConvertCPPLogonFlagsToCAPI(0xFFFFFFFFu)))
                << "all 32 flag bits read: " << status;
        }
    }
    g_longText.clear();
}

// Covers three different states: a table whose entries are null, no table at all, and a null table
// passed while callbacks are already installed.
TEST_F(CSignOn, WithoutACallbackTheQuestionCountsAsAnswered)
{
    // Capture and threshold are set before the first question, because the log lines are searched
    // for after each one.
    TamberTest::captureLog();
    tamber::Logger::setThreshold(4);
    SSO_Callbacks none{};
    // A table full of null entries is not the same as a null table: here each question finds its
    // own entry missing, while a null table brings in the defaults tested further down.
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
        // Raised by hand, as if a dispatch pass had just delivered the question. The bridge must
        // lower it itself, because without a callback no client will ever complete the event and
        // the queue would stay held.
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
    // Views the table as ten pointers in a row, which depends on the struct holding nothing but
    // its ten function pointers. A field added to it needs this count changed as well.
    const void* const* slots = reinterpret_cast<const void* const*>(defaults);
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(slots[i], nullptr) << i;
    Container empty;
    queue.setEventPending(true);
    EXPECT_EQ(listener.GetLogonInfo("", "", "", &empty), 0);
    // The opposite of a missing callback: the default one leaves the event pending, since the
    // application may still complete it later.
    EXPECT_TRUE(queue.isEventPending());
    EXPECT_EQ(Text(empty, "status"), "0") << "an empty answer is status 0";
    // In the age rows the container already held a key and received "0"; here it held nothing
    // before the question, and the flags key is not added.
    EXPECT_EQ(Container_GetType(&empty, "logon_flags"), 0) << "an empty question has no flags";
    // The queue is a singleton, so an event left pending would hold up the passes of later tests.
    queue.setEventPending(false);

    // A null table keeps the callbacks; the user data is replaced either way.
    int userData = 0;
    // The second call passes no table but new user data. The notice must then still reach the
    // client's LoggedOff, now with the second pointer instead of the null from the first call.
    SSO_SetCallbacks(&kClient, nullptr);
    SSO_SetCallbacks(nullptr, &userData);
    g_seen = Seen{};
    listener.LoggedOff("x", "y", "z");
    EXPECT_EQ(g_seen.name, "LoggedOff");
    EXPECT_EQ(g_seen.userData, &userData);
}

int g_languageCalls = 0;
int32_t g_languageId = 0;
// Starts at -1 because 0 is one of the expected values, and a callback that never ran must not
// look like that answer.
int32_t g_languageValue = -1;
void* g_languageContainer = nullptr;
void LanguagesArrived(int32_t requestId, int32_t dispatchValue, void* container)
{
    ++g_languageCalls;
    g_languageId = requestId;
    g_languageValue = dispatchValue;
    g_languageContainer = container;
}

// The list is built in, so there is nothing to wait for: the container is filled, and the callback
// has run, by the time the call returns.
TEST_F(CSignOn, LanguagesAnswerAtOnceFromTheBuiltInList)
{
    // Pins the exact length of the built-in text, so any edit to the list needs this number
    // changed, and perhaps the count and positions checked below.
    EXPECT_EQ(std::strlen(Languages_DefaultListText()), 611u);
    tamber::Context::GetInstance().setNextId(3000);
    Container languages;
    int32_t requestId = 0;
    g_languageCalls = 0;
    EXPECT_EQ(Languages_GetDefault(&languages, &requestId, nullptr), 0);
    EXPECT_EQ(requestId, 3000);
    EXPECT_EQ(g_languageCalls, 0);
    void* list = Container_GetContainer(&languages, "result");
    // Stops the test on a wrong count, because the lines below read positions up to 13.
    ASSERT_EQ(Container_GetCount(list), 14);
    EXPECT_STREQ(Container_GetString(Container_GetContainerAt(list, 0), "code"), "en-US");
    EXPECT_STREQ(Container_GetString(Container_GetContainerAt(list, 8), "nativeName"), "Traditional Chinese");
    EXPECT_STREQ(Container_GetString(Container_GetContainerAt(list, 13), "code"), "pt-BR");
    EXPECT_EQ(Container_GetInt64(Container_GetContainer(&languages, "params"), "count"), 14);

    tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::getInstance();
    ASSERT_NE(sso, nullptr);
    // The callback receives the dispatcher slot in its top byte and 0 below it: slot 3 gives 3 <<
    // 24, which is 50331648. Slot 17 gives plain 0, the same as slot 0.
    for (const auto& [slot, value] : {std::pair{0, 0}, std::pair{3, 3 << 24}, std::pair{17, 0}}) {
        sso->setDispatcherIdForTests(slot);
        EXPECT_EQ(Languages_GetDefault(&languages, nullptr, &LanguagesArrived), 0);
        EXPECT_EQ(g_languageValue, value) << slot;
        EXPECT_EQ(g_languageContainer, &languages);
    }
    // Puts back the slot in the shared sign-on API, which later tests use too.
    sso->setDispatcherIdForTests(0);
    EXPECT_EQ(g_languageCalls, 3);
    // The first call took 3000 and the three in the loop 3001 to 3003, so an id is used up even
    // when the caller passes no place to store it.
    EXPECT_EQ(g_languageId, 3003);

    Container info;
    Languages_ParseLanguageInfo(R"({"locale":"fr-FR"})", &info);
    EXPECT_STREQ(Container_GetString(&info, "locale"), "fr-FR");
    // Cut-off JSON, JSON that is no object, an empty text and null all end in the same fallback
    // entry instead of an empty container.
    for (const char* bad : {"{\"locale\":", "7", "", static_cast<const char*>(nullptr)}) {
        Container fallback;
        Languages_ParseLanguageInfo(bad, &fallback);
        EXPECT_STREQ(Container_GetString(&fallback, "locale"), "en-US");
        EXPECT_STREQ(Container_GetString(&fallback, "NativeName"), "unknown");
    }
    // A null container must be accepted; coming back from the call is the whole check.
    Languages_ParseLanguageInfo("{}", nullptr);
}

// The buffer is filled with 'x' before most calls, so that bytes the copy wrote can be told from
// those it left alone.
TEST_F(CSignOn, IdsAndJsonTextsAreCopiedWithinTheBuffer)
{
    tamber::SSO_API* sso = tamber::HeapSingleton<tamber::SSO_API>::getInstance();
    ASSERT_NE(sso, nullptr);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(SSO_GetPlayerId(buffer, sizeof buffer), buffer);
    // All eight bytes are compared: after the five letters the rest of the buffer is filled with
    // NUL, not just ended by one.
    EXPECT_EQ(std::memcmp(buffer, "undef\0\0\0", 8), 0) << "before any logon";
    std::memset(buffer, 'x', sizeof buffer);
    // With a size of 5 there is room for four letters and the terminator. The three bytes beyond
    // the given size must still hold 'x'.
    SSO_GetPlayerId(buffer, 5);
    EXPECT_EQ(std::memcmp(buffer, "unde\0xxx", 8), 0);
    sso->m_sessionStatus.playerId = "0123456789";
    SSO_GetPlayerId(buffer, sizeof buffer);
    // Ten digits into eight bytes: seven are kept and the eighth byte is the terminator.
    EXPECT_STREQ(buffer, "0123456");
    // The sign-on API is a singleton, so the id is emptied again for the tests that follow.
    sso->m_sessionStatus.playerId = "";
    EXPECT_EQ(SSO_GetPlayerId(nullptr, 4), nullptr);

    const char* json = R"({"3":"three","4":4,"-1":"minus"})";
    struct Case {
        const char* json;
        int32_t index;
        uint32_t size;
        const char* expected;
    };
    // The index is looked up as a decimal key, so -1 finds "-1". Size 4 cuts "three" to "thr". A
    // value that is a number, a missing key, broken JSON and an array all leave an empty text, and
    // the buffer is returned in each of these cases.
    for (const Case row :
         {Case{json, 3, 8, "three"}, Case{json, 3, 4, "thr"}, Case{json, 4, 8, ""}, Case{json, -1, 8, "minus"},
          Case{json, 5, 8, ""}, Case{"{\"3\":", 3, 8, ""}, Case{"[\"a\"]", 0, 8, ""}}) {
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(SSO_LookupJsonText2(row.json, row.index, buffer, row.size), buffer) << row.json;
        EXPECT_STREQ(buffer, row.expected) << row.json << " " << row.index;
    }
    // A null text or a size of 0 leaves nothing to read or nowhere to put a terminator, so null
    // comes back instead of the buffer.
    EXPECT_EQ(SSO_LookupJsonText(nullptr, 3, buffer, 8), nullptr);
    EXPECT_EQ(SSO_LookupJsonText(json, 3, buffer, 0), nullptr);
}

// The sign-on API started over the loopback rig, so that questions go through the queue.
class CSignOnQueued : public TamberTest::SessionRig {
protected:
    // Initialises and registers the sign-on API only when the manager does not know it yet, since
    // an earlier test may have left it registered. Init has to succeed before the API is added.
    void SetUp() override
    {
        SessionRig::SetUp();
        if (rig == nullptr)
            return;
        sso = tamber::HeapSingleton<tamber::SSO_API>::getInstance();
        tamber::APIManager& manager = tamber::APIManager::GetInstance();
        if (manager.lookup(tamber::TAMBER_API_SSO_API) == nullptr) {
            Container info;
            ASSERT_EQ(sso->init(info), 0);
            tamber::APIManager::Registration record;
            record.apiId = tamber::TAMBER_API_SSO_API;
            manager.addApi(sso, record);
        }
    }
    // Looks the singleton up afresh instead of using the sso member, which may point to freed
    // memory by now. The listener is detached before the callbacks are cleared and the rig goes
    // down.
    void TearDown() override
    {
        // Common_Shutdown may have freed the sign-on API already.
        if (tamber::SSO_API* live = tamber::HeapSingleton<tamber::SSO_API>::peekInstance())
            live->listener = nullptr;
        tamber::CInterface::clearCallbacks();
        SessionRig::TearDown();
    }
    tamber::SSO_API* sso = nullptr;
};

// Every question the command thread asks waits in the queue until the application's pump
// hands it to the C table. Answered by the callback, the pass goes on (here to the empty
// queue); unanswered, it holds (10002) until Common_SetDispatchEventCompleted.
struct CQuestions {
    std::vector<std::string> asked;
    bool answerAtOnce = false;
};
CQuestions g_questions;

// Shared by all the queued callbacks. With answerAtOnce set it completes the event from inside the
// callback, while the dispatch pass is still running; otherwise the event stays open for the test
// to complete. Notices pass a null info and get no status.
int32_t Asked(const char* name, void* info)
{
    g_questions.asked.push_back(name);
    if (info != nullptr)
        Container_SetString(info, "status", "1");
    if (g_questions.answerAtOnce) {
        EXPECT_EQ(Common_SetDispatchEventCompleted(nullptr), 0) << name;
    }
    return 0;
}
#define TAMBER_C_QUESTION(Name)                                                                                        \
    int32_t CAsk##Name(const char*, const char*, const char*, void* info, void*)                                       \
    {                                                                                                                  \
        return Asked(#Name, info);                                                                                     \
    }
// The recorded name leaves out the CAsk prefix, so it equals the name of the row in the table
// below.
TAMBER_C_QUESTION(MenuChoice)
TAMBER_C_QUESTION(LogonInfo)
TAMBER_C_QUESTION(DOBInfo)
TAMBER_C_QUESTION(NewAccountInfo)
TAMBER_C_QUESTION(TOSAccept)
#undef TAMBER_C_QUESTION
int32_t CAskLegalAccept(const char*, const char*, const char*, void*, void* info, void*)
{
    return Asked("LegalAccept", info);
}
int32_t CAskConnectionStatus(const char*, const char*, const char*, void*)
{
    return Asked("ConnectionStatus", nullptr);
}
int32_t CAskLoggedOff(const char*, const char*, const char*, void*)
{
    return Asked("LoggedOff", nullptr);
}
int32_t CAskBusyStatus(const char*, uint8_t, float, void*)
{
    return Asked("BusyStatus", nullptr);
}
int32_t CAskPlatformInfo(void* info, void*)
{
    return Asked("PlatformInfo", info);
}

// Two threads take part. The asker plays the command thread and puts a question to the polling
// receiver, which queues it; this thread acts as the application, pumping the queue and completing
// the event. The table runs twice, once completing inside the callback and once after the pass.
TEST_F(CSignOnQueued, EachQuestionIsAnsweredThroughTheDispatchPass)
{
    const SSO_Callbacks callbacks{&CAskMenuChoice, &CAskLogonInfo,   &CAskDOBInfo,          &CAskNewAccountInfo,
                                  &CAskTOSAccept,  &CAskLegalAccept, &CAskConnectionStatus, &CAskLoggedOff,
                                  &CAskBusyStatus, &CAskPlatformInfo};
    tamber::CInterface::clearCallbacks();
    Common_Init(&callbacks, nullptr, nullptr, nullptr, nullptr, 0);
    // Common_Init must have connected the bridge, or the queued questions would never reach the
    // callbacks above.
    ASSERT_EQ(sso->listener, &tamber::CInterface::singleSignOnListener());
    tamber::DispatchCommand& queue = tamber::DispatchCommand::GetInstance();
    ASSERT_TRUE(tamber::ThreadCommand::getInstance().isAlive()) << "the questions' wait needs the command thread";
    tamber::SSO_API::UiPollingReceiver& receiver = sso->pollingReceiver;
    struct Case {
        const char* name;
        std::function<void(Container&, Container&)> ask; // on a command thread
        // False only for the busy status: its asker need not wait for the completion, so the test
        // does not claim that it is still blocked.
        bool waits;                                      // the asking thread sleeps until the answer
    };
    const std::vector<Case> cases = {
        {"MenuChoice", [&](Container& answer, Container&) { receiver.GetMenuChoice("t", "b", "c", &answer); }, true},
        {"LogonInfo", [&](Container& answer, Container&) { receiver.GetLogonInfo("t", "b", "c", &answer); }, true},
        {"DOBInfo", [&](Container& answer, Container&) { receiver.GetDOBInfo("t", "b", "c", &answer); }, true},
        {"NewAccountInfo", [&](Container& answer, Container&) { receiver.GetNewAccountInfo("t", "b", "c", &answer); },
         true},
        {"TOSAccept", [&](Container& answer, Container&) { receiver.GetTOSAccept("t", "b", "c", &answer); }, true},
        {"LegalAccept",
         [&](Container& answer, Container& documents) { receiver.GetLegalAccept("t", "b", "c", &documents, &answer); },
         true},
        {"ConnectionStatus", [&](Container&, Container&) { receiver.ConnectionStatus("t", "b", "c"); }, true},
        {"LoggedOff", [&](Container&, Container&) { receiver.LoggedOff("t", "b", "c"); }, true},
        {"BusyStatus", [&](Container&, Container&) { receiver.SetBusyStatus("t", 1, 0.5f); }, false},
        {"PlatformInfo", [&](Container& answer, Container&) { receiver.GetPlatformInfo(&answer); }, true},
    };
    // C flag 0x1000: the pass keeps an event pending until the client completes it.
    constexpr int32_t kKeepPending = 0x1000;
    const int32_t wentOn = tamber::ConvertCPPDispatchResultToCAPI(104); // 10001: nothing more queued
    const int32_t held = tamber::ConvertCPPDispatchResultToCAPI(103);   // 10002
    for (const bool atOnce : {true, false}) {
        for (const Case& row : cases) {
            const std::string label = std::string(row.name) + (atOnce ? " answered at once" : " answered later");
            g_questions = {};
            g_questions.answerAtOnce = atOnce;
            Container answer;
            Container documents;
            std::atomic<bool> returned{false};
            // The asker registers as a command thread for as long as it asks, and unregisters
            // before setting returned. Once the flag is seen, the call is over and only the
            // thread's end is left. It holds references to the containers above, so it must be
            // joined before they go out of scope.
            std::thread asker([&] {
                tamber::ThreadManager::registerCurrentThread(tamber::TT_ThreadCommand);
                row.ask(answer, documents);
                tamber::ThreadManager::unregisterCurrentThread(tamber::TT_ThreadCommand);
                returned = true;
            });
            // Dispatching before the question is queued would find nothing to deliver. This and
            // the checks up to the join are not fatal on purpose: leaving the test with the thread
            // still joinable would end the whole process.
            EXPECT_TRUE(TamberTest::waitUntil([&] { return queue.queuedCount() == 1; })) << label;
            // Runs the callback on this thread. Completed inside it, the pass goes on to the empty
            // queue and gives 10001; left open, it gives 10002.
            EXPECT_EQ(Common_Dispatch(kKeepPending, nullptr, nullptr), atOnce ? wentOn : held) << label;
            EXPECT_EQ(g_questions.asked, std::vector<std::string>{row.name}) << label;
            if (!atOnce) {
                EXPECT_TRUE(queue.isEventPending()) << label;
                // A second pass must neither deliver the question again nor move past it. The
                // count of one asked question, checked after the join, covers the first part.
                EXPECT_EQ(Common_Dispatch(kKeepPending, nullptr, nullptr), held) << label << ": still waiting";
                if (row.waits) {
                    // Read before the completion is sent, so it shows that the asker was really
                    // held up by the open event.
                    EXPECT_FALSE(returned.load()) << label;
                }
                // Carries a key the callback never writes, so finding it in the asker's container
                // later proves that it came from this completion.
                Container completion;
                Container_SetString(&completion, "choice", "later");
                EXPECT_EQ(Common_SetDispatchEventCompleted(&completion), 0) << label;
            }
            // Waits for the flag with a limit first, so that a blocked asker is reported under its
            // label before the join, which has no limit.
            EXPECT_TRUE(TamberTest::waitUntil([&] { return returned.load(); })) << label;
            asker.join();
            EXPECT_FALSE(queue.isEventPending()) << label;
            EXPECT_EQ(g_questions.asked.size(), 1u) << label;
            // Notices never receive the answer container, so it stays empty and has no status.
            // Only real questions can be checked for the completion's text.
            const bool hasAnswer = Container_GetType(&answer, "status") != 0;
            if (hasAnswer && !atOnce) {
                EXPECT_STREQ(Container_GetString(&answer, "choice"), "later")
                    << label << ": the completion is the answer";
            }
        }
    }
    // May free the sign-on API, so neither sso nor the receiver reference may be used after this
    // line. The fixture's teardown is written to cope with that.
    Common_Shutdown();
    tamber::CInterface::clearCallbacks();
}

} // namespace CSignOnTests

// The sign-on API's calls over the running SDK (command thread, dispatch queue, loopback rig):
// the call pattern and its queued results, the dialogues as listener calls and as UI items,
// the accessors, log-off, the menu, and the network start and stop.
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "SessionRig.h"
#include "TamberTestSupport.h"
#include "FakeServices.h"
#include "Tamber/API/Strings/Strings.h"
#include "Tamber/Cache/CacheManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/IdCipher.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Portvane/PortvaneClient.h"
#include "Tamber/Framework/TimeUtility.h"
#include "Tamber/Framework/TokenStore.h"
#include "Tamber/SSO/SSO_API.h"
#include "Tamber/Session/Session.h"

namespace SsoApiTests {

using tamber::Container;
using tamber::DispatchCommand;
using tamber::HeapSingleton;
using tamber::PortvaneClient;
using tamber::SSO_API;
using tamber::staticstring;
using tamber::string;

// Answers from a script (question -> answer fields) and records every question it was asked.
class ScriptedListener final : public tamber::SSO_Listener {
public:
    // One listener call as it arrived. A null text is stored as an empty string, so a case cannot
    // tell the two apart here.
    struct Asked {
        std::string question;
        std::string title;
        std::string body;
        std::string buttons;
    };
    // Kept in call order, because cases compare the whole sequence or read the last entry. A case
    // that loops over rows clears it between rows.
    std::vector<Asked> asked;
    // Outer key is the short question name that answerWith() gets, inner map the fields to put
    // into the answer. An entry stays until the case changes it, so the same question is answered
    // alike each time.
    std::map<std::string, std::map<std::string, std::string>> script;

    // Like the calls below, this forwards to answerWith() under a short name. That name is both
    // what questions() reports and the key looked up in the script, so changing it means changing
    // the cases too.
    int32_t GetMenuChoice(const char* t, const char* b, const char* k, Container* answer) override
    {
        return answerWith("menu", t, b, k, answer);
    }
    int32_t GetLogonInfo(const char* t, const char* b, const char* k, Container* answer) override
    {
        return answerWith("logon", t, b, k, answer);
    }
    // This question carries no texts, so it is recorded with three empty ones. The script still
    // decides which ids the application gives back.
    int32_t GetPlatformInfo(Container* answer) override { return answerWith("platform", "", "", "", answer); }
    int32_t GetNewAccountInfo(const char* t, const char* b, const char* k, Container* answer) override
    {
        return answerWith("create", t, b, k, answer);
    }
    int32_t GetDOBInfo(const char* t, const char* b, const char* k, Container* answer) override
    {
        return answerWith("dob", t, b, k, answer);
    }
    int32_t GetTOSAccept(const char* t, const char* b, const char* k, Container* answer) override
    {
        return answerWith("tos", t, b, k, answer);
    }
    // The first container is left unread; the last one is what the script fills.
    int32_t GetLegalAccept(const char* t, const char* b, const char* k, Container*, Container* answer) override
    {
        return answerWith("legal", t, b, k, answer);
    }
    // A status is told, not asked: no answer container goes along, so a script entry under
    // "status" would have no effect.
    int32_t ConnectionStatus(const char* t, const char* b, const char* k) override
    {
        return answerWith("status", t, b, k, nullptr);
    }
    int32_t LoggedOff(const char* t, const char* b, const char* k) override
    {
        return answerWith("loggedOff", t, b, k, nullptr);
    }
    // Showing and hiding the indicator are recorded under two names, so a case that wants no
    // indicator has to look for both "busy" and "idle".
    int32_t SetBusyStatus(const char* text, uint8_t show, float) override
    {
        return answerWith(show != 0 ? "busy" : "idle", text, "", "", nullptr);
    }

    // Reduces the records to their names, so that a sequence of dialogues can be compared with one
    // vector.
    std::vector<std::string> questions() const
    {
        std::vector<std::string> out;
        for (const Asked& one : asked)
            out.push_back(one.question);
        return out;
    }

private:
    // Records the question first and fills the answer after, so a question without a script entry
    // is still counted. It reports 0 in every case; a refusal by the player has to be expressed
    // through the scripted fields.
    int32_t answerWith(const char* question, const char* t, const char* b, const char* k, Container* answer)
    {
        // The texts are copied into strings, since the pointers belong to the caller and the
        // records are read after the call returned.
        asked.push_back({question, t != nullptr ? t : "", b != nullptr ? b : "", k != nullptr ? k : ""});
        // Looking up with [] adds an empty entry for an unscripted question, which leaves the
        // answer container as it came.
        if (answer != nullptr)
            for (const auto& [key, value] : script[question])
                answer->insertString(staticstring(key.c_str()), value.c_str());
        return 0;
    }
};

// What the last completion callback was given. The packed value has the dispatcher's id in its top
// byte and the result's low 24 bits below: id 3 with result -110 gives 0x03FFFF92.
struct Delivery {
    int32_t calls = 0;
    int32_t command = 0;
    int32_t packed = 0;
    void* results = nullptr;
};
// A global, because the callback's signature has no pointer through which a case could pass its
// own state.
Delivery g_delivery;

// The completion callback handed to the API. The count grows with each call while the other fields
// are overwritten, so a case can wait for the n-th delivery and then read that one.
void Deliver(int32_t command, int32_t packed, void* results)
{
    // The braces build the new record from the old count before the assignment replaces it.
    g_delivery = {g_delivery.calls + 1, command, packed, results};
}

// Puts the sign-on API on top of the session rig, with the scripted listener attached. The API and
// the discovery client are shared instances that other cases use too, so TearDown has to put back
// what a case changed in them.
class SsoApi : public TamberTest::SessionRig {
protected:
    void SetUp() override
    {
        // The rig must be up before the API is touched. Without a rig the rest is skipped and the
        // pointers below stay null.
        SessionRig::SetUp();
        if (rig == nullptr)
            return;
        sso = HeapSingleton<SSO_API>::getInstance();
        // The rig registers the sign-on API only when its case made the core API first.
        if (tamber::APIManager::GetInstance().lookup(tamber::TAMBER_API_SSO_API) == nullptr) {
            // Init runs with no settings and before the API is registered: when it fails,
            // ASSERT_EQ leaves SetUp and the manager never receives an API that is not running.
            Container info;
            ASSERT_EQ(sso->init(info), 0);
            tamber::APIManager::Registration record;
            record.apiId = tamber::TAMBER_API_SSO_API;
            tamber::APIManager::GetInstance().addApi(sso, record);
        }
        // Covers both ways here, the API the rig had registered and the one initialised just
        // above.
        ASSERT_TRUE(sso->initialised);
        // The listener is a member of the fixture, while the API can live on after the case.
        // TearDown therefore takes this pointer back.
        sso->listener = &listener;
        discovery = HeapSingleton<PortvaneClient>::getInstance();
        // Cases write -1, 0 and 1 into this state to steer a start, so the value found here is
        // kept and restored.
        savedNetworkState = discovery->networkState;
        // The application switched networking on, as a network start does.
        discovery->networkSwitch = 0;
        // Many cases assert on log lines, so the threshold is set for each of them and does not
        // depend on what ran before.
        tamber::Logger::setThreshold(0);
        // Cases compare absolute counts such as calls == 1, which needs a count that starts at
        // zero.
        g_delivery = {};
    }
    void TearDown() override
    {
        // A case may have shut the SDK down already.
        if (SSO_API* live = HeapSingleton<SSO_API>::peekInstance()) {
            // Must happen before the fixture is destroyed, or the API would keep a pointer to a
            // listener that is gone.
            live->listener = nullptr;
            // Drops a logon record that a case wrote by hand, which would otherwise make the next
            // case start as signed on.
            live->m_sessionStatus.reset();
        }
        // The rig is checked as well because SetUp returns before saving the network state when
        // there is none. Restoring then would write the field's initial 0 instead of the state
        // that was found.
        if (PortvaneClient* live = HeapSingleton<PortvaneClient>::peekInstance(); rig != nullptr && live != nullptr) {
            live->networkState = savedNetworkState;
            live->networkSwitch = 0;
            // The blocked starts leave a message and a label from the service here. Left in place,
            // they could reach a later case's dialogue.
            live->m_uiMessage.clear();
            live->m_uiLabel.clear();
            live->m_state = PortvaneClient::kStateIdle;
        }
        SessionRig::TearDown();
    }
    // Pumps until the callback ran (at most 2 s).
    static bool pumpUntilDelivered(int32_t calls)
    {
        // The argument is a running total, not a number of further calls: after one synchronous
        // delivery a case has to wait for 2.
        return TamberTest::waitUntil([calls] {
            int32_t command = 0;
            int32_t packed = 0;
            // The two output values are dropped, since the cases read what Deliver() was given
            // instead.
            DispatchCommand::GetInstance().processCommands(0, command, packed);
            return g_delivery.calls >= calls;
        });
    }
    // Gives the API its dialogue texts directly, without a strings service, so that a case knows
    // exactly which text each key yields.
    void useStrings(const std::map<std::string, std::string>& texts)
    {
        Container strings;
        for (const auto& [key, value] : texts)
            strings.insertString(staticstring(key.c_str()), value.c_str());
        sso->setStrings(strings);
    }

    SSO_API* sso = nullptr;
    PortvaneClient* discovery = nullptr;
    // The discovery client's state before the case. It means something only once SetUp got past
    // the rig check.
    int32_t savedNetworkState = 0;
    ScriptedListener listener;
};

// Checks the number-to-name helpers, including their answers for values without a name.
TEST(SsoNames, ResultsAccountTypesStatesAndModes)
{
    // The UNKNOWN rows sit right next to named values: 14 after 13, -14 after -13, -99 before -100
    // and -115 after -114. A range that is one too wide shows up here.
    const std::pair<int32_t, const char*> results[] = {
        {0, "TAMBER_SSO_SUCCESS"},
        {13, "TAMBER_SSO_SUCCESS_NOT_VERIFIED"},
        {100, "TAMBER_SSO_SUCCESS_CACHED_RESULTS"},
        {103, "TAMBER_SSO_WAITING_EVENT"},
        {-1, "TAMBER_SSO_FAILED"},
        {-13, "TAMBER_SSO_FAILED_OFFLINE_TOS_ACCEPTED"},
        {-100, "TAMBER_SSO_FAILED_NOT_FOUND"},
        {-114, "TAMBER_SSO_FAILED_WHITELIST"},
        {14, "UNKNOWN"},
        {-14, "UNKNOWN"},
        {-99, "UNKNOWN"},
        {-115, "UNKNOWN"},
    };
    for (const auto& [value, name] : results)
        EXPECT_STREQ(tamber::ssoResultName(value), name) << value;
    EXPECT_STREQ(tamber::ssoAccountTypeName(3), "TAMBER_ACCOUNT_TYPE_FULL");
    EXPECT_STREQ(tamber::ssoAccountTypeName(0), "TAMBER_ACCOUNT_TYPE_INVALID");
    // 2 is the state getLoginState() returns for a logon from the cache.
    EXPECT_STREQ(tamber::ssoLoginStateName(2), "TAMBER_LOGGED_IN_OFFLINE");
    EXPECT_STREQ(tamber::ssoLoginStateName(7), "TAMBER_OFFLINE");
    // The first matching flag names the mode, whatever else is set.
    const std::pair<uint32_t, const char*> modes[] = {
        {0x1 | 0x8, "CREATE"}, {0x8 | 0x4, "LINK"},     {0x20 | 0x10, "UPGRADE"},   {0x10, "UNLINK"},
        {0x40004, "TOKEN"},    {0x4, "LOGON PLATFORM"}, {0x800000, "LOGON MYZEPH"},
    };
    // The rows fix the order in which flags are tested. 0x8 with 0x4 reads LINK and 0x40004 reads
    // TOKEN, although 0x4 alone reads LOGON PLATFORM; 0x20 with 0x10 reads UPGRADE, although 0x10
    // alone reads UNLINK.
    for (const auto& [flags, name] : modes)
        EXPECT_STREQ(tamber::ssoModeName(flags), name) << std::hex << flags;
}

// A button list holds code=label entries, usually in braces. The lookup returns the label for a
// code, or "undef" when there is no entry for it.
TEST(SsoButtons, LabelsComeFromTheButtonList)
{
    // The same list that UITest shows in its menu dialogue, with codes that are neither sorted nor
    // consecutive.
    const char* menu = "{7=Logon&2=Create&8=Logoff&1=Cancel&103=myZeph}";
    struct Row {
        const char* buttons;
        int32_t code;
        const char* label;
    };
    // In the nested row the inner 6=x lies inside the braces of entry 5, so 6 yields "I Disagree".
    // An entry that exists with no text yields "", not "undef"; an entry without a code is passed
    // over. Surplus closing braces do not hide the entry after them, and "|" separates entries as
    // "&" does.
    const Row rows[] = {
        {menu, 2, "Create"},
        {menu, 103, "myZeph"},
        {menu, 9, "undef"},
        {"{no labels here}", 0, "undef"},
        {"0=OK|1=Cancel", 1, "Cancel"},
        {"{5={nested&6=x}&6=I Disagree}", 6, "I Disagree"},
        {"{=Empty&4=}", 4, ""},
        {"", 0, "undef"},
        {"{{{{{{{{", 0, "undef"},
        {"}}}}&0=after}", 0, "after"},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(SSO_API::getButtonLabel(row.buttons, row.code).c_str(), row.label) << row.buttons;
    // A null list is answered like an empty one.
    EXPECT_STREQ(SSO_API::getButtonLabel(nullptr, 0).c_str(), "undef");
    // A long hostile list is walked once, without recursion.
    std::string hostile(1 << 20, '{');
    // The entry stands behind 1,048,576 braces that are never closed, so it counts as nested and
    // is not found, just like the inner entry in the table above.
    hostile += "&7=deep";
    EXPECT_STREQ(SSO_API::getButtonLabel(hostile.c_str(), 7).c_str(), "undef");
}

// Walks the API through its states: never initialised, shut down, initialised again with settings,
// then configured twice.
TEST_F(SsoApi, LifecycleAndStatus)
{
    // A second instance that is never initialised, so it shows the constructor's defaults. -111 is
    // the status without an init.
    SSO_API fresh;
    EXPECT_EQ(fresh.getStatus(), -111);
    EXPECT_TRUE(fresh.displayCapacity && fresh.displayWhitelist && fresh.displayServersDown);
    EXPECT_FALSE(fresh.displayOfflineStatusNoNetworking);
    EXPECT_EQ(fresh.m_sessionStatus.platformType, 3);
    EXPECT_TRUE(fresh.m_sessionStatus.isNewPlayer);

    // The shut-down instance reports the same -111 as a fresh one, and gives up both its
    // dispatcher id and its command handler index.
    sso->deinit();
    EXPECT_EQ(sso->getStatus(), -111);
    EXPECT_EQ(sso->dispatcherId(), 0);
    EXPECT_EQ(sso->commandHandlerIndex(), -1);
    EXPECT_EQ(sso->listener, nullptr) << "the application's listener is dropped";
    Container settings;
    // The legal group holds one of the two flags, so the checks below show one read from the
    // settings and the other at its default.
    ASSERT_TRUE(settings.parseJson(R"({"legal": {"offline_info": true}})"));
    ASSERT_EQ(sso->init(settings), 0);
    // deinit() dropped the pointer and init() does not bring it back, so whoever restarts the API
    // has to set the listener again.
    sso->listener = &listener;
    EXPECT_EQ(sso->getStatus(), 0);
    EXPECT_TRUE(sso->offline_info);
    EXPECT_FALSE(sso->offline_1stparty_info);
    // The two numberings differ: dispatcher ids start at 1 and 0 means none, while handler indexes
    // start at 0 and -1 means none.
    EXPECT_GE(sso->dispatcherId(), 1);
    EXPECT_GE(sso->commandHandlerIndex(), 0);
    EXPECT_EQ(sso->init(settings), 0) << "a second init changes nothing";
    EXPECT_STREQ(sso->getName().c_str(), "SSO_API");
    EXPECT_STREQ(sso->getServiceName().c_str(), "singlesignon");

    Container config;
    // Both values are the opposite of their defaults, so a key that is not read would be noticed.
    ASSERT_TRUE(config.parseJson(R"({"displayCapacity": false, "displayOfflineStatusNoNetworking": true})"));
    sso->onClientConfig(&config);
    EXPECT_FALSE(sso->displayCapacity);
    EXPECT_TRUE(sso->displayWhitelist) << "absent keys take their defaults";
    EXPECT_TRUE(sso->displayOfflineStatusNoNetworking);
    // A configuration replaces the former one and is not merged into it: with no keys present,
    // displayCapacity returns to true and the offline flag to false.
    Container empty;
    sso->onClientConfig(&empty);
    EXPECT_TRUE(sso->displayCapacity);
    EXPECT_FALSE(sso->displayOfflineStatusNoNetworking);
}

// Builds a logon field by field. A state above 0 needs both a filled record and a valid token; the
// cached flag then turns state 1 into 2.
TEST_F(SsoApi, AccessorsReadTheLogonRecord)
{
    tamber::Token& tokens = tamber::Token::getInstance();
    EXPECT_EQ(sso->getLoginState(), 0) << "nobody signed on";
    // Type 3 is the full account, which isFullAccount() below depends on.
    sso->m_sessionStatus.accountType = 3;
    sso->m_sessionStatus.playerId = "0123456789abcdef01234567";
    EXPECT_EQ(sso->getLoginState(), 0) << "a record without tokens is not a logon";
    // The expiry lies ten minutes ahead, so the token stays valid for the whole case.
    tokens.setToken(tamber::Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01",
                    tamber::Utility::getTime() + 600);
    EXPECT_EQ(sso->getLoginState(), 1);
    EXPECT_TRUE(sso->isFullAccount());
    EXPECT_FALSE(sso->canUpgradeAccount()) << "only in platform mode";
    // An upgrade needs two things together, platform mode and a full-account id. They are added
    // one at a time to show that the first is not enough.
    sso->m_sessionStatus.logonFlags = tamber::TAMBER_LOGON_PLATFORM;
    EXPECT_FALSE(sso->canUpgradeAccount()) << "no full-account id";
    sso->m_sessionStatus.fullAccountId = "0123456789abcdef01234567";
    EXPECT_TRUE(sso->canUpgradeAccount());
    sso->m_sessionStatus.isCached = true;
    EXPECT_EQ(sso->getLoginState(), 2);

    // While a logon runs, the others read the previous one.
    sso->m_savedSessionStatus.reset();
    // From here the accessors read the saved record, which was just emptied: the state falls to 0
    // and the player id is empty, although the current record still holds both.
    sso->m_sessionStatus.logonInProgress = true;
    EXPECT_EQ(sso->getLoginState(), 0);
    EXPECT_STREQ(sso->getPlayerId().c_str(), "");
    sso->m_sessionStatus.logonInProgress = false;
    EXPECT_STREQ(sso->getPlayerId().c_str(), "0123456789abcdef01234567");

    sso->m_sessionStatus.reset();
    // The record has no account type after the reset, so the answer can come from the offline
    // agreement alone.
    sso->m_sessionStatus.offlineLegalAgreed = true;
    EXPECT_TRUE(sso->isFullAccount()) << "signed off, the offline agreement counts";
    // The token store is shared between cases and this fixture's TearDown does not empty it.
    tokens.clear(tamber::Token::TOKEN_PLAYER_OR_APP);
}

// A variant is found by extending the key: "Offline" or "Manifest" is appended directly, a
// language after an underscore. The plain key is the fallback.
TEST_F(SsoApi, StringsAndTheirVariants)
{
    // Status_Body exists plain, as an offline variant, in German and with an empty French text;
    // the lookups below choose among these.
    useStrings({{"Menu_Title", "Sign in"},
                {"Status_Body", "Offline body"},
                {"Status_BodyOffline", "Offline variant"},
                {"Legal_BodyManifest", "Manifest body"},
                {"Legal_Body", "Legacy body"},
                {"Status_Body_de", "Deutsch"},
                {"Status_Body_fr", ""}});
    EXPECT_STREQ(sso->getString("Menu_Title").c_str(), "Sign in");
    // An empty key, a null key and an unknown key get the same "undef", so callers need not check
    // the result for null.
    EXPECT_STREQ(sso->getString("").c_str(), "undef");
    EXPECT_STREQ(sso->getString(nullptr).c_str(), "undef");
    EXPECT_STREQ(sso->getString("Nope").c_str(), "undef");
    // True asks for Status_BodyOffline, false for the plain key.
    EXPECT_STREQ(sso->getOfflineString(true, "Status_Body").c_str(), "Offline variant");
    EXPECT_STREQ(sso->getOfflineString(false, "Status_Body").c_str(), "Offline body");
    // The flag works the other way round from getOfflineString(): false picks Legal_BodyManifest,
    // and true, the legacy case, picks the plain key.
    EXPECT_STREQ(sso->getManifestString(false, "Legal_Body").c_str(), "Manifest body");
    EXPECT_STREQ(sso->getManifestString(true, "Legal_Body").c_str(), "Legacy body");
    EXPECT_STREQ(sso->getExtendedString("de", "Status_Body").c_str(), "Deutsch");
    // The French key exists but has no text. It is treated as missing, so an untranslated entry
    // does not produce an empty dialogue.
    EXPECT_STREQ(sso->getExtendedString("fr", "Status_Body").c_str(), "Offline body") << "an empty variant";
    EXPECT_STREQ(sso->getExtendedString("", "Status_Body").c_str(), "Offline body");
}

// A stored record counts only with both fields present and of the right type. Whether the token
// can still be used is a separate question, which isUsable() answers.
TEST(SsoTokenSettings, OnlyACompleteRecordIsTaken)
{
    struct Row {
        const char* json;
        bool taken;
    };
    // The refused rows lack one field, hold a number where the token should be, hold the expiry as
    // text, or are an array and not an object.
    const Row rows[] = {
        {R"({"refreshToken": "0123456789abcdef01234567", "refreshExpiresOn": 99})", true},
        {R"({"refreshToken": "0123456789abcdef01234567"})", false},
        {R"({"refreshExpiresOn": 99})", false},
        {R"({"refreshToken": 5, "refreshExpiresOn": 99})", false},
        {R"({"refreshToken": "x", "refreshExpiresOn": "99"})", false},
        {R"([])", false},
    };
    for (const Row& row : rows) {
        // A new object for each row, so a dirty flag left by an accepted row cannot pass for the
        // next one's.
        tamber::TokenSettings settings;
        Container container;
        ASSERT_TRUE(container.parseJson(row.json)) << row.json;
        EXPECT_EQ(settings.fromContainer(container), row.taken) << row.json;
        // A refused record leaves the object clean; an accepted one marks it dirty.
        EXPECT_EQ(settings.m_isDirty, row.taken) << row.json;
        if (row.taken) {
            // 99 lies far in the past and is taken all the same: reading does not check the
            // expiry.
            EXPECT_EQ(settings.refreshExpiresOn(), 99);
        }
    }
    tamber::TokenSettings settings;
    // Three checks with one thing changed each time: a valid id, the same id in capitals, and the
    // valid id one second after its expiry.
    settings.setToken("0123456789abcdef01234567", tamber::Utility::getTime() + 60);
    EXPECT_TRUE(settings.isUsable());
    settings.setToken("0123456789ABCDEF01234567", tamber::Utility::getTime() + 60);
    EXPECT_FALSE(settings.isUsable()) << "not an id";
    settings.setToken("0123456789abcdef01234567", tamber::Utility::getTime() - 1);
    EXPECT_FALSE(settings.isUsable()) << "expired";
}

// The stored token survives a restart in the cache file, encrypted, and only there; a log-off
// removes it.
TEST_F(SsoApi, TheStoredRefreshTokenComesBackAndLogoffDropsIt)
{
    // A recognisable value, so that the file and the log can be searched for it.
    const char* stored = "00112233445566778899aabbccddeeff";
    tamber::CacheManager& cache = tamber::CacheManager::GetInstance();
    // The token goes in through the settings object and reaches the disk with the cache's next
    // save.
    sso->tokenSettings.setToken(stored, tamber::Utility::getTime() + 3600);
    ASSERT_TRUE(cache.saveCache(nullptr));
    const std::string cacheFile = folder + "cache.mzq";
    ASSERT_TRUE(std::filesystem::exists(cacheFile));
    // Searches the raw bytes of the file, so the token would be found wherever it stood.
    EXPECT_EQ(TamberTest::readFile(cacheFile).find(stored), std::string::npos) << "kept encrypted";

    tamber::Token& tokens = tamber::Token::getInstance();
    // The token store and, below, the settings object are emptied between deinit and init. What
    // comes back afterwards can therefore only have come from the cache.
    tokens.reset(nullptr);
    sso->deinit();
    sso->tokenSettings.clear();
    Container settings;
    ASSERT_EQ(sso->init(settings), 0);
    sso->listener = &listener;
    EXPECT_STREQ(sso->tokenSettings.refreshToken().c_str(), stored);
    tamber::string key;
    // init() also hands the stored token to the token store, where the logon code looks for it.
    EXPECT_STREQ(tokens.getToken(tamber::Token::TOKEN_PLAYER_REFRESH, key, true).c_str(), stored);
    EXPECT_TRUE(sso->hasRefreshToken());
    for (const std::string& line : TamberTest::capturedLines())
        EXPECT_EQ(line.find(stored), std::string::npos) << line;

    // Silent, so no dialogue comes in between. The answer is 1 although only a refresh token is
    // held and nobody is signed on.
    EXPECT_EQ(sso->Logoff(50, tamber::COMMON_SILENT, nullptr), 1);
    EXPECT_STREQ(sso->tokenSettings.refreshToken().c_str(), "");
    // The entry leaves the cache in memory at once. The file still has to be rewritten, which is
    // why the cache must be dirty afterwards.
    EXPECT_FALSE(cache.objectCache().exists(staticstring(tamber::TokenSettings::kName)));
    EXPECT_TRUE(cache.isDirty());
    tokens.reset(nullptr);
}

// The stored token as every cache file held it before: sealed with the built-in cache key.
struct BuiltInKeySettings final : tamber::CachableObject {
    // Reports success only when the token field is there, which lets the case tell a readable
    // entry from an unreadable one.
    bool fromContainer(Container& container) override
    {
        return container.findString(staticstring("refreshToken"), token) != Container::end();
    }
    // Writes an expiry as well, one hour ahead, because TokenSettings refuses a record that has
    // the token alone.
    bool toContainer(Container& container) override
    {
        container.insertString(staticstring("refreshToken"), token.c_str());
        container.insertI64(staticstring("refreshExpiresOn"), tamber::Utility::getTime() + 3600);
        return true;
    }
    // Filled when the cache entry is read, and the source when it is written.
    tamber::string token;
};

// The refresh token is sealed with a random key of the user's own (a 0600 file beside the
// cache); a cache file of the older form still yields its token and is sealed again; without
// the key file the token is gone (a fresh sign-on), one line, and nothing else.
TEST_F(SsoApi, TheStoredTokenIsSealedWithAPerUserKey)
{
    const char* stored = "00112233445566778899aabbccddeeff";
    tamber::CacheManager& cache = tamber::CacheManager::GetInstance();
    // The key file lies in the same folder as the cache file, which lets the case look at it and
    // remove it.
    const std::string keyFile = folder + tamber::TokenSettings::kKeyFileName;
    // The case starts without a user key, so the key file found later was written during the case.
    std::filesystem::remove(keyFile);
    // Plays a restart of the program within one process. The token in memory is cleared between
    // deinit and init, so a token present afterwards was read from the cache.
    const auto restart = [&] {
        sso->deinit();
        sso->tokenSettings.clear();
        Container settings;
        ASSERT_EQ(sso->init(settings), 0);
        sso->listener = &listener;
    };
    // Reads the entry with the built-in key only, as the older program did.
    const auto readsWithBuiltInKey = [&cache](tamber::string& token) {
        // Starts with an empty token, so after a failed read the caller gets an empty one too.
        BuiltInKeySettings old;
        // Registered under the name TokenSettings uses, so it reads that very entry.
        EXPECT_TRUE(cache.registerCachableObject(&old, tamber::TokenSettings::kName));
        const bool read = cache.refreshFromObjectCache(&old, false);
        // Has to happen before the object goes out of scope, since the cache was given its
        // address.
        cache.unregisterCachableObject(&old);
        token = old.token;
        return read;
    };

    // Today's form, written under the built-in key.
    sso->deinit();
    BuiltInKeySettings old;
    old.token = stored;
    // Marks the object as changed, so that the save below writes it out.
    old.setDirty(true);
    ASSERT_TRUE(cache.registerCachableObject(&old, tamber::TokenSettings::kName));
    ASSERT_TRUE(cache.saveCache(nullptr));
    cache.unregisterCachableObject(&old);
    // init() accepts the entry in its older form. The next save then writes it under the user's
    // key, which the checks below confirm.
    restart();
    EXPECT_STREQ(sso->tokenSettings.refreshToken().c_str(), stored) << "the older form is still read";
    ASSERT_TRUE(cache.saveCache(nullptr));

    struct stat status = {};
    ASSERT_EQ(::stat(keyFile.c_str(), &status), 0);
    // The mask leaves just the permission bits, since st_mode also carries the file type.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The file holds 32 bytes and nothing around them.
    EXPECT_EQ(status.st_size, 32);
    tamber::string token;
    EXPECT_FALSE(readsWithBuiltInKey(token)) << "sealed again under the user's key";
    // This time the entry is read with the user's key. The cache stays clean, so sealing again
    // happens once and not at every start.
    restart();
    EXPECT_STREQ(sso->tokenSettings.refreshToken().c_str(), stored);
    EXPECT_FALSE(cache.isObjectCacheDirty());

    // Without the key file: a fresh sign-on, and the rest of the cache is as it was.
    std::filesystem::remove(keyFile);
    TamberTest::captureLog();
    // The restart checks that init() still returns 0: a token that cannot be decrypted costs a new
    // sign-on, not the start of the API.
    restart();
    EXPECT_STREQ(sso->tokenSettings.refreshToken().c_str(), "");
    EXPECT_TRUE(TamberTest::logHas("Could not decrypt [SSO::TokenSettings]"));
    for (const std::string& line : TamberTest::capturedLines())
        EXPECT_EQ(line.find(stored), std::string::npos) << line;
    // Removes the token from the cache and from the store, so the next case starts without one.
    sso->dropTokenSettings();
    tamber::Token::getInstance().reset(nullptr);
}

// An expired stored token gives way to the token store's unexpired one.
TEST_F(SsoApi, AnExpiredStoredTokenIsReplaced)
{
    tamber::CacheManager& cache = tamber::CacheManager::GetInstance();
    // Expired five seconds ago, yet it is still written to the cache, so init() will meet it
    // there.
    sso->tokenSettings.setToken("00112233445566778899aabbccddeeff", tamber::Utility::getTime() - 5);
    ASSERT_TRUE(cache.saveCache(nullptr));
    tamber::Token& tokens = tamber::Token::getInstance();
    const char* held = "ffeeddccbbaa99887766554433221100";
    // A different value, valid for ten more minutes, so the check below shows which of the two
    // won.
    tokens.setToken(tamber::Token::TOKEN_PLAYER_REFRESH, held, tamber::Utility::getTime() + 600);
    // Neither the settings object nor the token store is cleared here: init() is meant to find
    // both tokens and choose.
    sso->deinit();
    Container settings;
    ASSERT_EQ(sso->init(settings), 0);
    sso->listener = &listener;
    EXPECT_STREQ(sso->tokenSettings.refreshToken().c_str(), held);
    sso->dropTokenSettings();
    tokens.reset(nullptr);
}

// The key of an offline record is made in two steps: the address is hashed to 64 bits, then the
// hash goes through the id cipher.
TEST(SsoOfflineKey, EmailHashesTakeBytesUnsigned)
{
    // The 64-bit FNV-1a value of "abc".
    EXPECT_EQ(SSO_API::offlineEmailHash("abc"), 0xe71fa2190541574bull);
    // Bytes from 0x80 up count as themselves (checked against a plain FNV-1a in Python).
    EXPECT_EQ(SSO_API::offlineEmailHash("zo\xc3\xab@ex\xc3\xa4mple.org"), 0xf1510e6a616acbc8ull);
    // No address gives 0, where plain FNV-1a would return its starting value. Null and empty are
    // treated alike.
    EXPECT_EQ(SSO_API::offlineEmailHash(""), 0u);
    EXPECT_EQ(SSO_API::offlineEmailHash(nullptr), 0u);
    // The key is the hash in the plain id cipher: 32 hex digits, never the address.
    const std::string key = SSO_API::offlineEmailKey("abc").c_str();
    // The hash fills 16 hex digits, and 16 zeros in front bring it to the 32 of an id. The cipher
    // keeps that length.
    EXPECT_EQ(key.size(), 32u);
    EXPECT_NE(key, "0000000000000000e71fa2190541574b");
    // Decrypting gives back the padded hash, which shows that the key holds the hash and nothing
    // more of the address.
    tamber::string back(key.c_str());
    EXPECT_STREQ(tamber::Utility::decryptID(back, false, false).c_str(), "0000000000000000e71fa2190541574b");
    EXPECT_NE(key, SSO_API::offlineEmailKey("abd").c_str());
}

// Writes an agreement, reads it back and looks at the key it was filed under: a key derived from
// the address, "OFFLINE" without one, or the application's local id in platform mode.
TEST_F(SsoApi, OfflineLegalRecordsPerUser)
{
    struct Row {
        uint32_t flags;
        const char* email;
        const char* agreeKey;
    };
    // The flags decide under which name the agreement is stored: the legacy flag gives
    // offline_TOS_PP_agree, no flag gives offline_Legal_agree.
    const Row rows[] = {
        {0, "player@example.com", "offline_Legal_agree"},
        {tamber::TAMBER_LOGON_LEGACY_TOS, "player@example.com", "offline_TOS_PP_agree"},
        {0, nullptr, "offline_Legal_agree"},
    };
    for (const Row& row : rows) {
        Container login;
        if (row.email != nullptr)
            login.insertString(staticstring("email"), row.email);
        Container record;
        // The record carries both the old context and the new document list, so the checks below
        // can show which of them each mode keeps.
        ASSERT_TRUE(record.parseJson(R"({"tosContext": "0123456789abcdef01234567",)"
                                     R"( "legalDocs": {"d1": {"context": "c", "accepted": true}}})"));
        Container platform;
        Container read;
        // A missing record is reported as false. This also shows that the row before left nothing
        // behind.
        EXPECT_FALSE(sso->readLegalInfo(row.flags, platform, login, read)) << "nothing written yet";
        ASSERT_TRUE(sso->writeLegalInfo(row.flags, true, login, record));
        EXPECT_TRUE(sso->offline_info);
        // Cleared after the write, so the true expected below must come from the stored record.
        sso->m_sessionStatus.offlineLegalAgreed = false;
        ASSERT_TRUE(sso->readLegalInfo(row.flags, platform, login, read));
        EXPECT_TRUE(sso->m_sessionStatus.offlineLegalAgreed);
        bool accepted = false;
        // The record passed in had no such field, so it was added on the way through writing and
        // reading.
        EXPECT_NE(read.findBool(staticstring("tosAccepted"), accepted), Container::end());
        EXPECT_TRUE(accepted);
        bool agreed = false;
        EXPECT_NE(read.findBool(staticstring(row.agreeKey), agreed), Container::end());
        // Each mode keeps its own part: the document list without the legacy flag, the old context
        // with it.
        EXPECT_EQ(read.exists(staticstring("legalDocs")), row.flags == 0);
        EXPECT_EQ(read.exists(staticstring("tosContext")), row.flags != 0);

        // The settings never hold the address; without one the record's key is "OFFLINE".
        tamber::string json;
        // The complete settings are searched as text, so the address would be found as a key or as
        // a value.
        ASSERT_TRUE(sso->clientSettings()->toJson(json, false, false));
        EXPECT_EQ(std::string(json.c_str()).find("player@example.com"), std::string::npos);
        Container* legal = nullptr;
        sso->clientSettings()->findContainer(staticstring("legal"), legal);
        ASSERT_NE(legal, nullptr);
        EXPECT_EQ(legal->exists(staticstring("OFFLINE")), row.email == nullptr);
        // Empties the group of records so that the next row finds nothing written, as its first
        // read expects.
        legal->clear(Container::kOwnedBySdk, false);
    }
    // A platform user's record is keyed by the local id the application gives.
    listener.script["platform"] = {{"firstPartyLocalPlayerId", "local-7"}};
    Container login;
    Container platform;
    Container read;
    Container record;
    // The read fails, but on the way it asks the listener for the platform ids and keeps the local
    // one. The write below relies on that id.
    EXPECT_FALSE(sso->readLegalInfo(tamber::TAMBER_LOGON_PLATFORM, platform, login, read));
    EXPECT_STREQ(sso->m_sessionStatus.firstPartyLocalPlayerId.c_str(), "local-7");
    // Written with "not agreed" and an empty record, the opposite of the rows above.
    ASSERT_TRUE(sso->writeLegalInfo(tamber::TAMBER_LOGON_PLATFORM, false, login, record));
    EXPECT_TRUE(sso->offline_1stparty_info);
    Container* legal = nullptr;
    sso->clientSettings()->findContainer(staticstring("legal"), legal);
    ASSERT_NE(legal, nullptr);
    // The local id is the key as it stands, without the hashing that an address goes through.
    EXPECT_TRUE(legal->exists(staticstring("local-7")));
    // True means a record was found, not that the player agreed; the answer itself is in
    // offlineLegalAgreed.
    EXPECT_TRUE(sso->readLegalInfo(tamber::TAMBER_LOGON_PLATFORM, platform, login, read));
    EXPECT_FALSE(sso->m_sessionStatus.offlineLegalAgreed) << "the record says not agreed";
    for (const std::string& line : TamberTest::capturedLines())
        EXPECT_EQ(line.find("local-7"), std::string::npos) << line;
    EXPECT_TRUE(sso->saveClientSettings());
    legal->clear(Container::kOwnedBySdk, false);
}

TEST_F(SsoApi, LogoffWithNobodySignedOn)
{
    // An id left in the record without any token does not count as a logon, but the log-off still
    // has to clear it.
    sso->m_sessionStatus.playerId = "0123456789abcdef01234567";
    // With nobody signed on the answer is still 1, so a caller may log off without checking first.
    EXPECT_EQ(sso->Logoff(41, 0, &Deliver), 1);
    EXPECT_STREQ(sso->m_sessionStatus.playerId.c_str(), "") << "the record is reset";
    for (const std::string& question : listener.questions())
        EXPECT_NE(question, "loggedOff");
    EXPECT_TRUE(TamberTest::logHas("SSO(00000000): Start of Logoff..."));
    EXPECT_EQ(g_delivery.calls, 1) << "a synchronous caller is answered at once";
    // The mask removes the dispatcher's id from the top byte and leaves the result.
    EXPECT_EQ(g_delivery.packed & 0xFFFFFF, 1);
}

// Signed on from the cache, the session cannot be stopped: the player is told and the answer
// says offline; the stored token stays for the next run.
TEST_F(SsoApi, AnOfflineLogoffTellsThePlayer)
{
    useStrings({{"LogOff_Title", "Signed out"}, {"LogOff_Body", "Offline"}, {"LogOff_Buttons", "{0=OK}"}});
    // A logon from the cache is made of the record's cached flag together with the offline marker
    // in the token store.
    sso->m_sessionStatus.accountType = 1;
    sso->m_sessionStatus.isCached = true;
    tamber::Token::getInstance().setOfflineMarker();
    sso->tokenSettings.setToken("00112233445566778899aabbccddeeff", tamber::Utility::getTime() + 600);
    EXPECT_EQ(sso->Logoff(44, 0, &Deliver), 2);
    ASSERT_FALSE(listener.asked.empty());
    // The last question is read, since others may have come before it.
    EXPECT_EQ(listener.asked.back().question, "loggedOff");
    EXPECT_EQ(listener.asked.back().title, "Signed out");
    for (const std::string& question : listener.questions())
        EXPECT_NE(question, "busy") << "no busy indicator for an offline logon";
    EXPECT_TRUE(TamberTest::logHas("Logoff: Successful Logoff OFFLINE without valid token (not normal)."));
    // Differs from the log-off in the stored-token case above, which removes the token.
    EXPECT_STREQ(sso->tokenSettings.refreshToken().c_str(), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(g_delivery.packed & 0xFFFFFF, 2);

    // Silent: the same answer without the dialogue.
    listener.asked.clear();
    // The first log-off is over, so the marker is set again for the second. The account type and
    // the cached flag are not filled in anew.
    tamber::Token::getInstance().setOfflineMarker();
    EXPECT_EQ(sso->Logoff(45, tamber::COMMON_SILENT, nullptr), 2);
    EXPECT_TRUE(listener.asked.empty());
    sso->tokenSettings.clear();
    tamber::Token::getInstance().reset(nullptr);
}

TEST_F(SsoApi, QueuedCallsAnswerThroughThePump)
{
    // 101 says that the call was queued. The real result comes later through the callback, once
    // the application pumps.
    EXPECT_EQ(sso->Logoff(42, tamber::COMMON_ASYNC, &Deliver), 101);
    EXPECT_TRUE(TamberTest::logHas("Logoff(00800000): Command 42 Queued"));
    ASSERT_TRUE(pumpUntilDelivered(1));
    EXPECT_EQ(g_delivery.command, 42);
    // Here the whole packed value is compared: the id in the top byte, result 1 below.
    EXPECT_EQ(g_delivery.packed, (sso->dispatcherId() << 24) | 1);

    // A start that never reaches the service: ten attempts, then offline, packed as the
    // dispatcher's byte over the result's low 24 bits.
    discovery->networkState = -1;
    // No pause between the attempts, so all ten fit well inside the two seconds checked below.
    discovery->m_sleepDuration = 0;
    // With an empty address no attempt can reach a service, so the start is bound to fail.
    discovery->m_bootstrapUrl.setUrl("");
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(sso->startNetwork(43, tamber::COMMON_ASYNC | tamber::COMMON_SILENT, nullptr, &Deliver), 101);
    ASSERT_TRUE(pumpUntilDelivered(2));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    EXPECT_EQ(g_delivery.command, 43);
    // -110 is 0xFFFFFF92, and its low 24 bits are 0xFFFF92. A caller who wants the negative number
    // back has to extend the sign himself.
    EXPECT_EQ(g_delivery.packed & 0xFFFFFF, -110 & 0xFFFFFF);
    // The cast comes before the shift, because shifting a negative signed value would fill the top
    // with ones.
    EXPECT_EQ(static_cast<uint32_t>(g_delivery.packed) >> 24, static_cast<uint32_t>(sso->dispatcherId()));
    // The full literal holds for dispatcher id 3 only, and the id depends on what registered
    // earlier.
    if (sso->dispatcherId() == 3) {
        EXPECT_EQ(static_cast<uint32_t>(g_delivery.packed), 0x03FFFF92u);
    }
    EXPECT_NE(discovery->networkState, 1) << "a failed start leaves the network not started";
}

// The menu writes its flags and answer into the caller's container, so a null one and the shared
// empty one are both refused with -1.
TEST_F(SsoApi, MenuChoices)
{
    EXPECT_EQ(sso->Menu(1, 0, &Container::GetEmpty(), &Deliver), -1);
    EXPECT_EQ(sso->Menu(1, 0, nullptr, &Deliver), -1);
    EXPECT_TRUE(TamberTest::logHas("Menu: Info container is required for call to menu."));
    EXPECT_FALSE(TamberTest::logHas("Menu(")) << "refused before the call's own line";
    // A refused call is answered by its return value alone. A caller who waited for the callback
    // would wait forever.
    EXPECT_EQ(g_delivery.calls, 0);
}

TEST_F(SsoApi, MenuAnswersRunTheirCalls)
{
    // The strings service is started by hand and pointed at the rig, so the menu loads its texts
    // over a real request.
    tamber::Strings* strings = HeapSingleton<tamber::Strings>::getInstance();
    Container info;
    strings->init(info);
    strings->m_restUrl = rig->url("/strings").c_str();
    HeapSingleton<tamber::COMMON>::getInstance()->locale = "en-US";
    rig->script(R"("/strings": {"json": {"header": {"code": 0}, "params": {"count": 1}, "result": )"
                R"({"Menu_Title": "Sign in", "Menu_Body": "Choose", "Menu_Buttons": "{7=Logon&8=Logoff}"}}})");
    // Status is the field the listener answers with; null stands for an answer without that field.
    struct Row {
        const char* status;
        int32_t result;
        bool logsOff;
    };
    // Status 3 runs the log-off and passes on its result, 7 comes back as 0 without one, and an
    // empty or absent status is a failure.
    const Row rows[] = {{"3", 1, true}, {"7", 0, false}, {"", -1, false}, {nullptr, -1, false}};
    for (const Row& row : rows) {
        listener.asked.clear();
        // Clears the previous row's answer, so the last row really has no status field.
        listener.script["menu"].clear();
        if (row.status != nullptr)
            listener.script["menu"]["status"] = row.status;
        // Captured lines pile up over the rows, so the search for the log-off line starts from
        // this position.
        const size_t linesBefore = TamberTest::capturedLines().size();
        Container results;
        // Platform, silent and no-busy survive into the log-off; token-only does not.
        EXPECT_EQ(sso->Menu(9, 0x70004u, &results, &Deliver), row.result) << (row.status ? row.status : "none");
        ASSERT_FALSE(listener.asked.empty());
        EXPECT_EQ(listener.asked[0].question, "menu");
        EXPECT_EQ(listener.asked[0].title, "Sign in");
        EXPECT_EQ(listener.asked[0].buttons, "{7=Logon&8=Logoff}");
        // 0x70004 is 458756. The log-off line further down shows 00030004 instead, the same flags
        // without 0x40000.
        string flags;
        results.findString(staticstring("flags"), flags);
        EXPECT_STREQ(flags.c_str(), "458756") << "the call flags in decimal";
        const std::vector<std::string> lines = TamberTest::capturedLines();
        bool loggedOff = false;
        for (size_t i = linesBefore; i < lines.size(); ++i)
            loggedOff = loggedOff || lines[i].find("SSO(00030004): Start of Logoff...") != std::string::npos;
        EXPECT_EQ(loggedOff, row.logsOff);
        // The expected result is masked too, so -1 is compared as 0xFFFFFF.
        EXPECT_EQ(g_delivery.packed & 0xFFFFFF, row.result & 0xFFFFFF);
        // The callback gets the caller's own container and not a copy, so the caller has to keep
        // it until then.
        EXPECT_EQ(g_delivery.results, &results);
    }
    // The load made the service's texts current for the locale, and only for it.
    Container* held = nullptr;
    // Hands out the text table through the second argument when one is given; the call below
    // passes null and wants just the yes or no.
    EXPECT_EQ(sso->areStringsPresent("en-US", &held), 0);
    EXPECT_EQ(held, &sso->strings());
    EXPECT_EQ(sso->areStringsPresent("fr-FR", nullptr), -1);
    EXPECT_STREQ(sso->getString("Menu_Body").c_str(), "Choose");
    strings->deinit();
}

// Loads the texts three times, twice directly and once through the queue. The locale given in the
// call becomes the SDK's locale each time.
TEST_F(SsoApi, LoadStringsTakesTheLocaleAndShowsBusyOnlyWhenAllowed)
{
    tamber::Strings* strings = HeapSingleton<tamber::Strings>::getInstance();
    Container info;
    strings->init(info);
    strings->m_restUrl = rig->url("/strings").c_str();
    rig->script(R"("/strings": {"json": {"header": {"code": 0}, "params": {"count": 1}, "result": )"
                R"({"Menu_Title": "Anmelden", "Activity_Communicating": "Einen Moment"}}})");
    struct Row {
        uint32_t flags;
        bool busy;
    };
    // Reload each time, so the first row's load does not spare the second its indicator.
    const Row rows[] = {{0x1u | tamber::COMMON_DONT_SHOW_BUSY, false}, {0x1u, true}};
    for (const Row& row : rows) {
        listener.asked.clear();
        EXPECT_EQ(sso->LoadStrings(60, row.flags, "de-DE", &Deliver), 0) << row.flags;
        EXPECT_STREQ(HeapSingleton<tamber::COMMON>::getInstance()->locale.c_str(), "de-DE");
        EXPECT_STREQ(sso->getString("Menu_Title").c_str(), "Anmelden");
        // Either of the two names counts, so an indicator that is only hidden would be noticed as
        // well.
        bool busy = false;
        for (const std::string& question : listener.questions())
            busy = busy || question == "busy" || question == "idle";
        EXPECT_EQ(busy, row.busy) << row.flags;
        EXPECT_EQ(g_delivery.results, nullptr) << "delivered without a results container";
    }
    // Queued, the locale travels in the parameters.
    EXPECT_EQ(sso->LoadStrings(61, tamber::COMMON_ASYNC | tamber::COMMON_DONT_SHOW_BUSY, "en-GB", &Deliver), 101);
    // Two synchronous loads have already delivered, so the queued one is the third.
    ASSERT_TRUE(pumpUntilDelivered(3));
    EXPECT_EQ(g_delivery.command, 61);
    EXPECT_STREQ(HeapSingleton<tamber::COMMON>::getInstance()->locale.c_str(), "en-GB");
    strings->deinit();
}

// UITest shows six dialogues in turn from the command thread. It waits on each until the pump has
// answered it, so the order the listener sees is fixed.
TEST_F(SsoApi, DialoguesQueuedOnTheCommandThreadWaitForThePump)
{
    // UITest queued: every dialogue becomes a UI item the command thread waits on.
    EXPECT_EQ(sso->UITest(7, tamber::COMMON_ASYNC), 101);
    // The listener is called from inside processCommands(), here in the test's own pump, and the
    // pumping has to go on until the sixth dialogue.
    ASSERT_TRUE(TamberTest::waitUntil([this] {
        int32_t command = 0;
        int32_t packed = 0;
        DispatchCommand::GetInstance().processCommands(0, command, packed);
        return listener.asked.size() >= 6;
    }));
    const std::vector<std::string> expected = {"menu", "logon", "create", "tos", "loggedOff", "status"};
    EXPECT_EQ(listener.questions(), expected);
    EXPECT_EQ(listener.asked[0].buttons, "{7=Logon&2=Create&8=Logoff&1=Cancel&103=myZeph}");
    // The terms dialogue gets a long body, 11 times 118 or 1,298 characters, which has to come
    // through the queue uncut.
    EXPECT_EQ(listener.asked[3].body.size(), 11u * 118u);
    EXPECT_EQ(listener.asked[5].title, "Status Test");
}

// An application that stops pumping must not hold the command thread past shutdown.
TEST_F(SsoApi, ShutdownEndsAPendingDialogue)
{
    EXPECT_EQ(sso->UITest(8, tamber::COMMON_ASYNC), 101);
    // Waits until the dialogue is in the queue, so the shutdown meets a command thread that is
    // waiting for an answer and not one that has yet to start.
    ASSERT_TRUE(TamberTest::waitUntil([] { return DispatchCommand::GetInstance().queuedCount() > 0; }));
    const auto begin = std::chrono::steady_clock::now();
    tamber::Global::GetInstance().shutdown();
    // Without a pump the wait can end only through the shutdown. The limit turns a hang into a
    // failed check, provided shutdown() returns.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    EXPECT_TRUE(listener.asked.empty()) << "nobody pumped, nobody was asked";
}

// Calls the dispatch handler directly and then through the queue, with the listener, the texts or
// a known state left out.
TEST_F(SsoApi, UiItemsWithoutTheirPartsAreAnsweredEmpty)
{
    // A handler made on the spot will do, since the cases below work through the shared API and
    // not through state of the handler.
    SSO_API::DispatchHandler handler;
    DispatchCommand& queue = DispatchCommand::GetInstance();
    int32_t result = 0;
    // Unknown state: one line and the failure code.
    EXPECT_EQ(handler.handleEvent(13, 0, &result, &queue), tamber::kDispatchFailed);
    EXPECT_TRUE(TamberTest::logHas("ERROR: SSO_API::DispatchHandler::handleEvent(): Unhandled Event: 13"));
    // Without a listener nothing is asked.
    sso->listener = nullptr;
    // A missing listener is no failure: the item counts as running and the queue can go on.
    EXPECT_EQ(handler.handleEvent(2, 0, &result, &queue), tamber::kDispatchRunning);
    sso->listener = &listener;
    EXPECT_EQ(handler.handleEvent(1, 0, &result, &queue), tamber::kDispatchPollingContinue);
    // The completion state is accepted even when the item carries nothing to deliver.
    EXPECT_EQ(handler.handleEvent(SSO_API::kCompletionState, 0, &result, &queue), tamber::kDispatchHandled);

    // A logon question posted without its texts: answered empty, the listener never asked.
    Container answer;
    // A value from before, so that the check for an empty answer shows the container was cleared
    // and not just left alone.
    answer.insertString(staticstring("email"), "left over");
    // State 3 is the logon question, posted with null where its texts would be. The answer is
    // passed by address, so it must outlive the pump call below.
    ASSERT_TRUE(queue.AddUICommand(1, 3, sso->dispatcherId(), false, nullptr, &answer, nullptr, false));
    int32_t command = 0;
    int32_t packed = 0;
    EXPECT_EQ(queue.processCommands(0, command, packed), tamber::kDispatchRunning);
    EXPECT_TRUE(answer.empty());
    EXPECT_TRUE(listener.asked.empty());
}

// Runs through the network states: 1 is running, 0 stopped. The switch reads 0 while networking is
// on and -1 once it is off.
TEST_F(SsoApi, NetworkStartAndStop)
{
    discovery->networkState = 1;
    // Counted beforehand, because the rig has already served requests while it was set up.
    const size_t requests = rig->requests().size();
    EXPECT_EQ(sso->startNetwork(1, 0, nullptr, &Deliver), 0);
    // The callback runs even though there was nothing to do, so a caller can rely on it either
    // way.
    EXPECT_EQ(g_delivery.calls, 1);
    EXPECT_EQ(rig->requests().size(), requests) << "a running network fetches nothing";
    EXPECT_EQ(sso->getNetworkSwitch(), 0);

    EXPECT_EQ(sso->stopNetwork(), 0);
    EXPECT_EQ(discovery->networkState, 0);
    EXPECT_EQ(sso->getNetworkSwitch(), -1);
    // Stopping is not repeatable: the second call finds nothing running and returns -1.
    EXPECT_EQ(sso->stopNetwork(), -1);
    EXPECT_TRUE(TamberTest::logHas("SSO_API::stopNetwork() failed since network was not started."));

    // From stopped it starts at once.
    EXPECT_EQ(sso->startNetwork(2, 0, nullptr, nullptr), 0);
    // The start after a stop returns to state 1 and turns the switch back on. It also accepts a
    // null callback.
    EXPECT_EQ(discovery->networkState, 1);
    EXPECT_EQ(sso->getNetworkSwitch(), 0);
}

// The service refuses the start with a detailed code. The case checks the result it becomes, the
// text the player sees and that no further attempt is made.
TEST_F(SsoApi, BlockedStartsTellThePlayer)
{
    // No text is given for code 18004, so its row shows what a missing key looks like.
    useStrings({{"Status_Title_Portvane", "Service"},
                {"Status_Buttons", "{0=OK}"},
                {"Status_Body_PortvaneWhitelisted", "Not on the list"},
                {"Status_Body_PortvaneIsBanned", "Blocked"},
                {"Custom_Label", "From the label"}});
    // These values live in a shared object, which is why they are cleared again at the end.
    tamber::COMMON* common = HeapSingleton<tamber::COMMON>::getInstance();
    common->appPublicId = "0123456789abcdef0123456789abcdef";
    common->appSecret = "fedcba9876543210fedcba9876543210";
    Container* config = Container::create();
    const std::string host = std::string(TamberTest::FakeServices::kDiscoveryId) + ".localhost";
    config->insertString(staticstring("portvane_url"), rig->url("/portvane/1", host).c_str());
    discovery->loadClientConfig(config);
    // Destroyed right after loading, so the discovery client must have taken what it needs by
    // then.
    Container::destroy(config);
    discovery->m_sleepDuration = 0;
    struct Row {
        int32_t detail;
        const char* uiMessage;
        const char* uiLabel;
        uint32_t flags;
        int32_t result;
        const char* body;
    };
    // The dialogue's body is chosen in steps. The service's own message comes first, then the text
    // under its label, then the text for the code: 18003 gives "Not on the list", 18002 "Blocked".
    // With none of these it reads "undef". The silent row keeps the result -114 and shows nothing.
    const Row rows[] = {
        {18003, "Closed today", "", 0, -114, "Closed today"},
        {18003, "", "Custom_Label", 0, -114, "From the label"},
        {18003, "", "", 0, -114, "Not on the list"},
        {18002, "", "", 0, -107, "Blocked"},
        {18004, "", "", 0, -113, "undef"},
        {18003, "Closed today", "", tamber::COMMON_SILENT, -114, nullptr},
    };
    for (const Row& row : rows) {
        // Clears the rig's script and its request count, so the count of 1 below belongs to this
        // row.
        rig->reset();
        rig->script("\"/portvane/1\": {\"json\": {\"header\": {\"code\": 18000, \"detailedCode\": " +
                    std::to_string(row.detail) + "}, \"result\": {\"uiMessage\": \"" + row.uiMessage +
                    "\", \"uiLabel\": \"" + row.uiLabel + "\"}}}");
        listener.asked.clear();
        // Puts the network back to not started; with state 1 the start would return at once
        // without asking the service.
        discovery->networkState = -1;
        EXPECT_EQ(sso->startNetwork(5, row.flags, nullptr, nullptr), row.result) << row.detail;
        EXPECT_EQ(rig->requestCount("/portvane/1"), 1) << "a blocked answer ends the retries";
        EXPECT_NE(discovery->networkState, 1);
        // Busy calls may come between, so the status dialogues are picked out before they are
        // counted.
        std::vector<ScriptedListener::Asked> statuses;
        for (const auto& one : listener.asked)
            if (one.question == "status")
                statuses.push_back(one);
        if (row.body == nullptr) {
            EXPECT_TRUE(statuses.empty());
            continue;
        }
        ASSERT_EQ(statuses.size(), 1u) << row.detail;
        EXPECT_EQ(statuses[0].title, "Service");
        EXPECT_EQ(statuses[0].body, row.body);
        EXPECT_EQ(statuses[0].buttons, "{0=OK}");
    }
    // With the allow-list dialogue switched off nothing is shown.
    sso->displayWhitelist = false;
    listener.asked.clear();
    discovery->networkState = -1;
    // The rig still answers with the last row's 18003. This call is not silent, so it is the
    // switch that keeps the dialogue away, and the result stays -114.
    EXPECT_EQ(sso->startNetwork(6, 0, nullptr, nullptr), -114);
    for (const std::string& question : listener.questions())
        EXPECT_NE(question, "status");
    // The API can outlive the case, so the switch is put back.
    sso->displayWhitelist = true;
    common->appPublicId.clear();
    common->appSecret.clear();
}

// Lines holding a text among those captured so far.
size_t linesWith(const std::string& part)
{
    // Returns a count and not a yes or no, so a case can show that a text was logged once more
    // than before.
    size_t count = 0;
    for (const std::string& line : TamberTest::capturedLines())
        count += line.find(part) != std::string::npos ? 1 : 0;
    return count;
}

// Flags are judged against the current login state before a logon starts. A refusal gives its own
// code and one log line; 0 lets the logon go on.
TEST_F(SsoApi, LogonFlagsAreCheckedAgainstTheLoginState)
{
    using namespace tamber;
    // The four starting points: no logon, an anonymous account, a full account, and an anonymous
    // account from the cache.
    enum Record { kSignedOff, kAnonymous, kFull, kCached };
    struct Row {
        Record record;
        uint32_t flags;
        int32_t result;
        const char* line;
    };
    // Linking needs a logon first (-108), creating needs a dialogue (-9), and a plain logon on top
    // of another is refused (-5). Mixed modes, or a link without the platform flag, give -1. When
    // several rules could apply the row shows which one answers: CREATE with LINK and PLATFORM
    // gives -1, not -5.
    const Row rows[] = {
        {kSignedOff, 0, 0, nullptr},
        {kSignedOff, TAMBER_LOGON_TOKEN_ONLY, 0, nullptr},
        {kSignedOff, TAMBER_LOGON_CREATE, 0, nullptr},
        {kSignedOff, TAMBER_LOGON_LINK | TAMBER_LOGON_PLATFORM, -108, "without being logged in"},
        {kSignedOff, TAMBER_LOGON_CREATE | COMMON_SILENT, -9, "create with SILENT or TOKEN ONLY"},
        {kSignedOff, TAMBER_LOGON_PLATFORM | TAMBER_LOGON_MERGED_AGE_GATE, -103, "merged age gate is invalid"},
        {kAnonymous, 0, -5, "while already logged on"},
        {kAnonymous, TAMBER_LOGON_CREATE | TAMBER_LOGON_LINK | TAMBER_LOGON_PLATFORM, -1, "mix multiple modes"},
        {kAnonymous, TAMBER_LOGON_LINK, -1, "without 1st Party Mode"},
        {kAnonymous, TAMBER_LOGON_UNLINK | TAMBER_LOGON_TOKEN_ONLY, -9, "  without interactive mode"},
        {kAnonymous, TAMBER_LOGON_LINK | TAMBER_LOGON_PLATFORM, 0, nullptr},
        {kFull, TAMBER_LOGON_CREATE, -5, "already full account"},
        {kFull, TAMBER_LOGON_UNLINK, 0, nullptr},
        // Refused later, with its dialogue, once the logon runs.
        {kCached, TAMBER_LOGON_CREATE, 0, "In cached mode you may not"},
        {kCached, 0, -5, "while already logged on"},
    };
    Token& tokens = Token::getInstance();
    for (const Row& row : rows) {
        // Record and token are both cleared, since each row builds its own login state and a
        // leftover token would turn a signed-off row into a logon.
        sso->m_sessionStatus.reset();
        tokens.clear(Token::TOKEN_PLAYER_OR_APP);
        if (row.record != kSignedOff) {
            sso->m_sessionStatus.accountType = row.record == kFull ? 3 : 1;
            sso->m_sessionStatus.playerId = "0123456789abcdef01234567";
            sso->m_sessionStatus.isCached = row.record == kCached;
            // Without a valid token the record would count as signed off, and the rows for a
            // logged-on player would test the wrong state.
            tokens.setToken(Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01", Utility::getTime() + 600);
        }
        // Several rows expect the same text, "while already logged on" for one, so its presence
        // alone would prove nothing; the count has to grow by one.
        const size_t before = row.line != nullptr ? linesWith(row.line) : 0;
        EXPECT_EQ(sso->validateLogonFlags(row.flags), row.result) << "flags " << std::hex << row.flags;
        if (row.line != nullptr) {
            EXPECT_EQ(linesWith(row.line), before + 1) << row.line;
        }
    }
    tokens.clear(Token::TOKEN_PLAYER_OR_APP);
}

// showLogonStatus() picks a title and a body from the result, the player's choice, the flags and
// whether the SDK is offline. The table pins each pick and the cases where nothing is shown.
TEST_F(SsoApi, LogonOutcomeDialogues)
{
    using namespace tamber;
    // Each key reads as itself, so the dialogue names the keys it picked.
    std::map<std::string, std::string> texts;
    for (const char* key : {"Status_Buttons",
                            "Status_Title",
                            "Status_Title_Success",
                            "Status_Title_1ST",
                            "Status_Title_Link",
                            "Status_Title_Upgrade",
                            "Status_Title_Create",
                            "Status_Title_Success_Create",
                            "Status_Title_Success_Create_Link",
                            "Status_Title_Success_Unlink",
                            "Status_Body_LogonSuccess",
                            "Status_Body_Offline",
                            "Status_Body_LogonFailLocked",
                            "Status_Body_LinkFail",
                            "Status_Body_LinkFailOffline",
                            "Status_Body_CreateFail",
                            "Status_Body_LogonFailOffline",
                            "Status_Body_OfflineLogonSuccess",
                            "Status_Body_LogonFailLegal",
                            "Status_Body_LogonFailLegalManifest",
                            "Status_Body_PlayerBanned",
                            "Status_Body_AccountBanned",
                            "Status_Body_CreateSuccess",
                            "Status_Body_UpgradeFail",
                            "Status_Body_UnlinkSuccess",
                            "Status_Body_LogonFailedNotVerified",
                            "Status_Body_PortvaneWhitelisted"})
        texts[key] = key;
    useStrings(texts);
    const uint32_t linkPlatform = TAMBER_LOGON_LINK | TAMBER_LOGON_PLATFORM;
    // A null title means that no dialogue may appear at all, in which case the body is not looked
    // at.
    struct Row {
        int32_t result;
        int32_t choice;
        uint32_t flags;
        bool offline;
        const char* title; // nullptr: nothing shown
        const char* body;
    };
    // FAILURE_STATUS_ONLY hides the plain success 0, but 100 and 11 are still shown. Result 13
    // reads as a failure in a plain logon and as a success with CREATE. For -20 the choice
    // matters: 0 shows nothing, while 3 with offline set shows a failure. The legacy flag turns
    // the manifest text for -11 into the plain one.
    const Row rows[] = {
        {0, 3, 0, false, "Status_Title_Success", "Status_Body_LogonSuccess"},
        {0, 3, COMMON_FAILURE_STATUS_ONLY, false, nullptr, nullptr},
        {0, 3, COMMON_SILENT, false, nullptr, nullptr},
        {-110, 3, COMMON_FAILURE_STATUS_ONLY, false, "Status_Title", "Status_Body_Offline"},
        {-3, 3, 0, false, "Status_Title", "Status_Body_LogonFailLocked"},
        // A failed link that restored the previous logon.
        {6, 3, linkPlatform, false, "Status_Title_Link", "Status_Body_LinkFail"},
        {6, 3, linkPlatform, true, "Status_Title_Link", "Status_Body_LinkFailOffline"},
        // With CREATE a locked account is just another failure.
        {-3, 3, TAMBER_LOGON_CREATE, false, "Status_Title_Create", "Status_Body_CreateFail"},
        {-20, 0, 0, false, nullptr, nullptr},
        {-20, 3, 0, true, "Status_Title", "Status_Body_LogonFailOffline"},
        {100, 3, COMMON_FAILURE_STATUS_ONLY, false, "Status_Title_Success", "Status_Body_OfflineLogonSuccess"},
        {-11, 3, 0, false, "Status_Title", "Status_Body_LogonFailLegalManifest"},
        {-11, 3, TAMBER_LOGON_LEGACY_TOS, false, "Status_Title", "Status_Body_LogonFailLegal"},
        {-10, 3, 0, false, "Status_Title", "Status_Body_AccountBanned"},
        {-10, 3, TAMBER_LOGON_PLATFORM, false, "Status_Title_1ST", "Status_Body_PlayerBanned"},
        {-114, 3, 0, false, "Status_Title", "Status_Body_PortvaneWhitelisted"},
        {13, 3, 0, false, "Status_Title", "Status_Body_LogonFailedNotVerified"},
        {13, 3, TAMBER_LOGON_CREATE, false, "Status_Title_Success_Create", "Status_Body_CreateSuccess"},
        {0, 3, TAMBER_LOGON_CREATE | TAMBER_LOGON_LINK, false, "Status_Title_Success_Create_Link",
         "Status_Body_CreateSuccess"},
        {11, 3, COMMON_FAILURE_STATUS_ONLY, false, "Status_Title_Success", "Status_Body_LogonSuccess"},
        {5, 3, TAMBER_LOGON_UPGRADE | TAMBER_LOGON_PLATFORM, false, "Status_Title_Upgrade", "Status_Body_UpgradeFail"},
        {9, 3, TAMBER_LOGON_UNLINK, false, "Status_Title_Success_Unlink", "Status_Body_UnlinkSuccess"},
    };
    for (const Row& row : rows) {
        listener.asked.clear();
        sso->showLogonStatus(&listener, row.result, row.choice, row.flags, row.offline);
        // Names the row in any failure below, since the table runs through one set of checks.
        SCOPED_TRACE(testing::Message() << "result " << row.result << " flags " << std::hex << row.flags);
        if (row.title == nullptr) {
            EXPECT_TRUE(listener.asked.empty());
            continue;
        }
        // Exactly one dialogue; the checks below read the first entry and need it to be there.
        ASSERT_EQ(listener.asked.size(), 1u);
        EXPECT_EQ(listener.asked[0].question, "status");
        EXPECT_EQ(listener.asked[0].title, row.title);
        EXPECT_EQ(listener.asked[0].body, row.body);
        EXPECT_EQ(listener.asked[0].buttons, "Status_Buttons");
    }
    EXPECT_TRUE(TamberTest::logHas("ConnectionStatus:: Result: "));
    EXPECT_TRUE(TamberTest::logHas("SSO_API::Logon(): Failed...Locked..."));
}

// setupLogonSession() turns the service's answer into the logon record and into the result the
// application sees, which can differ from the result that came in.
TEST_F(SsoApi, TheLogonRecordComesFromTheAnswer)
{
    using namespace tamber;
    TamberTest::captureAsserts();
    constexpr const char* kPlayer = "00000000000000000123456789abcdef";
    // Has the fields a good answer needs apart from the account type, which each row adds or
    // leaves out.
    const std::string complete = std::string(R"("sessionId":"00000000000000000000000000000042","playerId":")") +
                                 kPlayer + R"(","platformType":3,"onlineStoreType":1,"onlineServicePlatform":2)";
    struct Row {
        const char* name;
        int32_t result;
        std::string json;
        uint32_t flags;
        int32_t expected;
        int32_t accountType;
        bool cached;
        bool heartbeatsOff;
    };
    // An incoming 0 becomes 3 when isVerified is present, -102 when the session id or the account
    // type is missing, and -10 for platform type 5. An answer marked as cached turns 3 into 100.
    // The type is recorded even where the result is -102 for want of a session id.
    const Row rows[] = {
        {"anonymous", 0, "{" + complete + R"(,"accountType":1})", 0, 0, 1, false, false},
        {"verified flag present", 0, "{" + complete + R"(,"accountType":1,"isVerified":false})", 0, 3, 1, false, false},
        {"no session id", 0, R"({"playerId":")" + std::string(kPlayer) + R"(","platformType":3,"accountType":1})", 0,
         -102, 1, false, false},
        {"no account type", 0, "{" + complete + "}", 0, -102, 0, false, false},
        {"another platform", 0,
         R"({"sessionId":"00000000000000000000000000000042","playerId":")" + std::string(kPlayer) +
             R"(","platformType":5,"accountType":1})",
         0, -10, 1, false, true},
        {"from the cache", 3, "{" + complete + R"(,"accountType":2,"header":{"isCached":true}})", 0, 100, 2, true,
         false},
        {"a failure keeps the record empty", -3, R"({"playerId":")" + std::string(kPlayer) + R"("})", 0, -3, 0, false,
         false},
        {"a wrong platform's failure", -10, "{}", 0, -10, 0, false, true},
    };
    Session* session = HeapSingleton<Session>::getInstance();
    Token& tokens = Token::getInstance();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sso->m_sessionStatus.reset();
        // Switched on before each row, so that finding heartbeats off afterwards is the call's
        // doing.
        session->sessionHeartbeatsOn = true;
        // A valid token is planted in each row, so the check at the end shows whether the call
        // kept or removed it.
        tokens.setToken(Token::TOKEN_PLAYER_ACCESS, "0123456789abcdef0123456789abcd01", Utility::getTime() + 600);
        Container response;
        ASSERT_TRUE(response.parseJson(row.json.c_str()));
        Container answer;
        answer.insertString(staticstring::literal("firstPartyLocalPlayerId"), "local-1");
        EXPECT_EQ(sso->setupLogonSession(row.result, response, &answer, row.flags), row.expected);
        EXPECT_EQ(sso->m_sessionStatus.accountType, row.accountType);
        EXPECT_EQ(sso->m_sessionStatus.isCached, row.cached);
        EXPECT_EQ(sso->m_sessionStatus.heartbeatsOff, row.heartbeatsOff);
        EXPECT_EQ(session->sessionHeartbeatsOn.load(), !row.heartbeatsOff);
        // The player id follows the answer and not the result: the row with -3 carries an id, and
        // it is in the record afterwards.
        EXPECT_STREQ(sso->m_sessionStatus.playerId.c_str(), row.json.find(kPlayer) != std::string::npos ? kPlayer : "");
        // This id comes from the application's answer and not from the service, so it is recorded
        // in every row, failures included.
        EXPECT_STREQ(sso->m_sessionStatus.firstPartyLocalPlayerId.c_str(), "local-1");
        // A failure, a refused platform or a missing field leaves no token behind.
        const bool kept = row.expected >= 0 && !row.heartbeatsOff;
        EXPECT_EQ(tokens.isValid("accessToken", true), kept);
    }
    // The session object is shared, and the last row left its heartbeats off.
    session->sessionHeartbeatsOn = true;
    EXPECT_TRUE(TamberTest::assertExpressions().empty());
    tokens.clear(Token::TOKEN_PLAYER_OR_APP);
}

// Looks at the fields a full account brings, and at the ids the application supplies for the
// platform's player.
TEST_F(SsoApi, FullAccountsAndFirstPartyIds)
{
    using namespace tamber;
    TamberTest::captureAsserts();
    Container response;
    ASSERT_TRUE(
        response.parseJson(R"({"sessionId":"00000000000000000000000000000042",)"
                           R"("playerId":"00000000000000000123456789abcdef","platformType":3,)"
                           R"("onlineStoreType":1,"onlineServicePlatform":2,"accountType":3,"hasPlayedApp":true})"));
    // Stands for the application's platform answer. It supplies an id that the service's response
    // does not contain.
    Container answer;
    answer.insertString(staticstring::literal("firstPartyPlayerId"), "000000000000000000000000000000aa");
    EXPECT_EQ(sso->setupLogonSession(0, response, &answer, 0), 0);
    EXPECT_STREQ(sso->m_sessionStatus.fullAccountId.c_str(), "00000000000000000123456789abcdef")
        << "a full account without its id takes the player id";
    EXPECT_STREQ(sso->m_sessionStatus.firstPartyPlayerId.c_str(), "000000000000000000000000000000aa");
    // The plain id is kept next to an encrypted one, and the two must differ.
    EXPECT_FALSE(sso->m_sessionStatus.encryptedFirstPartyPlayerId.empty());
    EXPECT_STRNE(sso->m_sessionStatus.encryptedFirstPartyPlayerId.c_str(), "000000000000000000000000000000aa");
    // Taken from hasPlayedApp, with the meaning reversed.
    EXPECT_FALSE(sso->m_sessionStatus.firstTimeInApp);
    EXPECT_TRUE(sso->m_sessionStatus.legalOptional) << "no legalMustAgree";
    EXPECT_TRUE(TamberTest::assertExpressions().empty()) << "outside platform mode the missing id is no assertion";
    // The missing id is logged even though the player id takes its place.
    EXPECT_TRUE(TamberTest::logHas("Failed to receive fullAccountId with accountType = FULL."));
    Token::getInstance().clear(Token::TOKEN_PLAYER_OR_APP);
}

TEST_F(SsoApi, TheRefreshTokenIsKeptOnlyOutsidePlatformMode)
{
    using namespace tamber;
    Token& tokens = Token::getInstance();
    constexpr const char* kRefresh = "0123456789abcdef0123456789abcd77";
    // Read once, so that the stored expiry can be compared exactly and does not shift with the
    // clock.
    const int64_t expiry = Utility::getTime() + 3600;
    // The order matters: the plain round stores the token, and the reset below does not touch the
    // token settings. The platform round therefore has to empty them, not just leave them
    // unfilled.
    for (const bool platform : {false, true}) {
        SCOPED_TRACE(platform ? "platform" : "plain");
        sso->m_sessionStatus.reset();
        sso->m_sessionStatus.logonFlags = platform ? TAMBER_LOGON_PLATFORM : 0;
        tokens.setToken(Token::TOKEN_PLAYER_REFRESH, kRefresh, expiry);
        // True in both rounds: it speaks of the token found in the store, not of whether it was
        // kept.
        EXPECT_TRUE(sso->_updateToken());
        EXPECT_STREQ(sso->tokenSettings.refreshToken().c_str(), platform ? "" : kRefresh);
        EXPECT_EQ(sso->tokenSettings.refreshExpiresOn(), platform ? 0 : expiry);
    }
    tokens.clear(Token::TOKEN_PLAYER_OR_APP);
    // With no refresh token in the store the result turns false and the settings stay empty.
    EXPECT_FALSE(sso->_updateToken()) << "nothing to keep";
    EXPECT_STREQ(sso->tokenSettings.refreshToken().c_str(), "");
    for (const std::string& line : TamberTest::capturedLines())
        EXPECT_EQ(line.find(kRefresh), std::string::npos) << "the token never reaches a log line: " << line;
}

} // namespace SsoApiTests

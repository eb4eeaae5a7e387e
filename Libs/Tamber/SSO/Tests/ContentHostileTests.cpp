// Hostile answers of the content services: every call ends with a clear failure, and what
// the APIs held before (the language records, the cached strings) is still there.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContentRig.h"
#include "ResponseLimit.h"
#include "TamberTestSupport.h"
#include "Tamber/API/AnonymousDOB/AnonymousDOB.h"
#include "Tamber/API/Languages/Languages.h"
#include "Tamber/API/Legal/Legal.h"
#include "Tamber/API/Player/Player.h"
#include "Tamber/API/Strings/Strings.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Rest/HttpTransport.h"

namespace ContentHostileTests {

using tamber::Container;
using tamber::staticstring;

const char* const kLanguages =
    R"({"params": {"count": 1}, "result": {"fr": {"Name": "French", "Code": "fr", "DefaultCountryCode": "FR",)"
    R"( "IsPrimary": true, "Countries": {"FR": "France"}, "CountriesNative": {"FR": "France"}}}})";

struct HostileRig : ContentTest::ContentRig {
    void SetUp() override
    {
        ContentRig::SetUp();
        if (rig == nullptr)
            return;
        for (tamber::APIPluggable* api : std::vector<tamber::APIPluggable*>{languages, strings, legal, player})
            add(*api, api == strings ? 0x3u : api == languages ? 0x3u : 0x102u, "/content");
        add(dob, 0x3, "/content");
        // Held before: the records and fresh French texts in the response cache.
        rig->script("\"/content\": [{\"json\": " + std::string(kLanguages) + "}, " +
                    ContentTest::cachedReply(R"({"Menu_Title": "Menu principal"})") + "]");
        EXPECT_EQ(languages->refreshSupportedLanguages(0, 1001, nullptr), 0);
        strings->loadStrings(1002, 0, "sso", "fr-FR", true);
    }
    // The state the hostile answer must not have touched.
    void expectHeldState(const std::string& row)
    {
        EXPECT_EQ(languages->records().size(), 1u) << row;
        Container* texts = strings->loadStrings(1003, 0x10000000, "sso", "fr-FR", true);
        tamber::string title;
        texts->findString(staticstring("Menu_Title"), title);
        EXPECT_STREQ(title.c_str(), "Menu principal") << row << ": the cached answer is kept";
    }

    tamber::Languages* languages = tamber::HeapSingleton<tamber::Languages>::getInstance();
    tamber::Strings* strings = tamber::HeapSingleton<tamber::Strings>::getInstance();
    tamber::Legal* legal = tamber::HeapSingleton<tamber::Legal>::getInstance();
    tamber::Player* player = tamber::HeapSingleton<tamber::Player>::getInstance();
    tamber::AnonymousDOB dob;
};

TEST_F(HostileRig, EveryCallFailsClearlyAndNothingHeldIsLost)
{
    // Each call: true when it reported a failure.
    const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"languages", [&] { return languages->refreshSupportedLanguages(0, 2001, nullptr) < 0; }},
        {"strings",
         [&] {
             // A group of its own: a refused answer leaves it to the built-in English.
             strings->loadStrings(2002, 0, "hostile", "de-DE", true);
             return strings->areStringsPresent(staticstring("hostile"), "en", false) == 1;
         }},
        {"manifest",
         [&] {
             Container results;
             const int32_t result = legal->GetManifest(2003, 0, "de-DE", "eu", &results, nullptr);
             return result == -1 && tamber::ErrorCodes::getCode(results) == -1000 && results.size() == 1;
         }},
        {"text",
         [&] {
             Container results;
             return legal->GetText(2004, 0, "de-DE", "eu", 1, 0, 10, &results, nullptr) == -1;
         }},
        {"dob", [&] { return !dob.SetDOB(2005, "2001-02-03"); }},
        {"player ids",
         [&] {
             Container* ids = Container::fromJsonText(R"(["abc"])");
             Container results;
             const int32_t result = player->FindFirstPartyIdsFromPlayerIds(2006, 0, ids, results, nullptr);
             const bool intact = ids->size() == 1 && ids->m_parent == nullptr;
             Container::destroy(ids);
             return result < 0 && intact;
         }},
        {"email",
         [&] {
             Container results;
             return player->GetFullAccountIdFromEmail(2007, 0, "a@b.invalid", results, nullptr) < 0;
         }},
    };
    const struct {
        const char* name;
        std::string reply;
        bool everyCall;
    } rows[] = {
        {"result a string", R"({"json": {"header": {"code": 0}, "params": {"count": 1}, "result": "text"}})", true},
        {"result an array", R"({"json": {"header": {"code": 0}, "params": {"count": 1}, "result": [1, 2]}})", true},
        {"not json", R"({"body": "<html>nope</html>"})", true},
        {"empty body", R"({"body": ""})", true},
        {"http 500", R"({"status": 500, "json": {"header": {"code": 0}, "result": {"accepted": true}}})", true},
        {"cut at 1", R"({"json": {"header": {"code": 0}, "result": {"id": "x"}}, "cut_after": 1})", true},
        {"cut at 20", R"({"json": {"header": {"code": 0}, "result": {"id": "x"}}, "cut_after": 20})", true},
        {"cut at 40", R"({"json": {"header": {"code": 0}, "result": {"id": "x"}}, "cut_after": 40})", true},
        {"closed", R"({"close": true})", true},
        {"over the limit", TamberTest::kOverLimitReply, false},
        // Past the time-out the rig sets for this row.
        {"stalled", R"({"delay_ms": 900, "json": {"header": {"code": 0}, "result": {}}})", false},
    };
    TamberTest::lowerResponseLimit();
    for (const auto& row : rows) {
        const bool stalled = std::string(row.name) == "stalled";
        tamber::Rest::setTimeoutsForTests(1000, stalled ? TamberTest::kStalledRequestMs : 1000);
        rig->script("\"/content\": " + row.reply);
        for (const auto& call : calls) {
            // The slow rows once: the body limit and the time-out are the REST layer's.
            if (!row.everyCall && std::string(call.first) != "manifest")
                continue;
            EXPECT_TRUE(call.second()) << row.name << " / " << call.first;
        }
        rig->script("\"/content\": {\"status\": 404}");
        expectHeldState(row.name);
    }
}

} // namespace ContentHostileTests

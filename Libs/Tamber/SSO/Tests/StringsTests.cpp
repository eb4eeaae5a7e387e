/*
 * Exercises the strings API in two ways. The first tests build a Strings object on the stack and
 * check locale handling, token expansion, built-in texts and fallback lists directly. The tests on
 * StringsRig load texts through a scripted service and count its requests, which tells a service
 * answer from one out of the cache or memory. Both halves apply the language records in kChained,
 * because the fallback list made from them decides which locales a load tries. Languages is a
 * singleton, so its records have to be in place before a list is built or a text is loaded.
 */
#include "Tamber/API/Strings/Strings.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContentRig.h"
#include "TamberTestSupport.h"
#include "Tamber/API/Languages/Languages.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ThreadCommand.h"

namespace StringsTests {

using tamber::Container;
using tamber::Languages;
using tamber::staticstring;
using tamber::Strings;

// Returns "(none)" for a null group as well as for a missing key, so a failed lookup shows up as a
// readable mismatch instead of a crash.
std::string Text(Container* group, const char* key)
{
    tamber::string text;
    // The null test must come first: the || keeps findString from being called on a null group.
    if (group == nullptr || group->findString(staticstring(key), text) == Container::end())
        return "(none)";
    return text.c_str();
}

TEST(StringsLocales, NormalisedAliasedAndShortLocalesSafe)
{
    // The part before the separator becomes lower case and the part after it upper case, while the
    // separator itself is kept: fr_ca gives fr_CA. The second part is cut to two characters, so
    // zh-hant-tw ends as zh-HA, and a single character is enough, as de-d shows.
    const struct {
        const char* in;
        const char* out;
    } normalised[] = {
        {"EN-us", "en-US"}, {"fr_ca", "fr_CA"}, {"zh-hant-tw", "zh-HA"}, {"e", "e"},
        {"", ""},           {"DEU", "deu"},     {"de-d", "de-D"},
    };
    for (const auto& row : normalised)
        EXPECT_STREQ(Strings::normaliseLocale(row.in).c_str(), row.out) << row.in;

    Strings strings;
    Container info;
    ASSERT_EQ(strings.init(info), 0);
    // An alias may be another country (zh-TW and zh-MO share zh-HK) or the bare language (pt-BR
    // gives pt). FR-fr shows that the lookup does not depend on the case of its input.
    const struct {
        const char* locale;
        const char* alias;
    } aliases[] = {
        {"zh-TW", "zh-HK"}, {"zh-MO", "zh-HK"}, {"zh-SG", "zh-CN"}, {"pt-BR", "pt"},
        {"FR-fr", "fr"},    {"e", "e"},         {"", ""},
    };
    for (const auto& row : aliases) {
        // A new string for each row keeps one row's alias from passing for the next row's result.
        tamber::string out;
        EXPECT_STREQ(strings.getLocaleAlias(out, row.locale).c_str(), row.alias) << row.locale;
    }
}

TEST(StringsTokens, ExpansionIsBoundedAndLogsUnknownTokens)
{
    TamberTest::captureLog();
    Strings strings;
    Container info;
    ASSERT_EQ(strings.init(info), 0);
    // An unknown token keeps its $ and its name, and a $ with no name after it is plain text.
    const struct {
        const char* text;
        const char* expanded;
    } rows[] = {
        {"$game is ready", "Application is ready"},
        {"$nosuch stays", "$nosuch stays"},
        {"$services", "myZephs"},
        {"$notSignedIn", "Steam account not signed in, online profile and myZeph features will not be accessible."},
        {"cost: 5$", "cost: 5$"},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(strings.expandTokens(row.text).c_str(), row.expanded) << row.text;
    // The log line quotes the whole text that was being expanded, not just the token.
    EXPECT_TRUE(TamberTest::logHas("Unable to identify a token replacement for $nosuch stays"));

    // Hostile tokens: one names itself, two name each other; each text ends quickly.
    Container* tokens = strings.getStrings(staticstring("tokens"));
    // getStrings hands out the live group, so tokens inserted here take part in the next
    // expandTokens call. The brackets make replacements countable: each one adds a single [ around
    // the remaining $loop.
    tokens->insertString(staticstring("loop"), "[$loop]");
    tokens->insertString(staticstring("ping"), "$pong");
    tokens->insertString(staticstring("pong"), "$ping");
    // The steady clock cannot be moved by a change of the system time, so the one second limit
    // measures just the two expansions.
    const auto started = std::chrono::steady_clock::now();
    const std::string looped = strings.expandTokens("$loop").c_str();
    const std::string bounced = strings.expandTokens("$ping").c_str();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_NE(looped.find("$loop"), std::string::npos) << "the rest keeps its $ mark";
    EXPECT_EQ(std::count(looped.begin(), looped.end(), '['), Strings::kMaxReplacements);
    // Each replacement swaps one name for the other, so the parity of the bound decides which is
    // left: an even number such as 64 leads from $ping back to $ping. The test accepts both and
    // does not depend on that parity.
    EXPECT_TRUE(bounced == "$ping" || bounced == "$pong") << bounced;
    EXPECT_TRUE(TamberTest::logHas("Token expansion stopped after 64 replacements: $loop"));
}

TEST(StringsBuiltIn, InitFillsTheGroupProvisionallyWithoutALocale)
{
    Strings strings;
    Container info;
    // The status is 1 before init and 0 after it.
    ASSERT_EQ(strings.getStatus(), 1);
    ASSERT_EQ(strings.init(info), 0);
    EXPECT_EQ(strings.getStatus(), 0);
    Container* sso = strings.getStrings(staticstring(""));
    // The sizes are exact, so adding or removing a built-in text or token means changing these
    // numbers too.
    EXPECT_EQ(sso->size(), 101u);
    EXPECT_EQ(strings.getStrings(staticstring("tokens"))->size(), 13u);
    EXPECT_EQ(Text(sso, "AgeGate_Title"), "Sign up for myZeph");
    EXPECT_EQ(Text(sso, "Status_Body_CreateFailAge"), "You are not old enough to create an account.myZeph features "
                                                      "will not be accessible.");
    EXPECT_EQ(Text(sso, "Menu_Buttons"), "{7=Logon&2=Create Account&8=Logoff&1=Cancel&103=myZeph}");
    // A $ left in a stored text would mean that its token was not expanded when init filled the
    // group.
    for (Container::iterator it = sso->begin(); it != Container::end(); ++it)
        EXPECT_EQ(std::string(it->AsString().c_str()).find('$'), std::string::npos) << it.key().c_str();
    EXPECT_TRUE(strings.isComplete("sso"));
    // The two erases act on the live group, and their order matters: Free goes while the group
    // still counts as complete, then the loss of Menu_Title alone turns the answer to false.
    sso->erase(staticstring("Free"));
    EXPECT_TRUE(strings.isComplete("sso")) << "Free is not in the completeness set";
    sso->erase(staticstring("Menu_Title"));
    EXPECT_FALSE(strings.isComplete("sso"));
    EXPECT_EQ(strings.areStringsPresent(staticstring("sso"), "en", true), 0) << "no locale recorded by init";

    // A refused load returns an answer with a header instead of a group of texts. The first call
    // is refused for the group name "ss", the second for the locale "f".
    Container* refused = strings.loadStrings(1001, 0, "ss", "fr-FR", false);
    EXPECT_EQ(Text(refused->Get(staticstring("header")).AsContainer(), "debugFile"), "src\\API\\Strings\\GetStrings");
    refused = strings.loadStrings(1002, 0, "sso", "f", false);
    EXPECT_EQ(Text(refused->Get(staticstring("header")).AsContainer(), "debugLine"), "491");
    strings.deinit();
    EXPECT_STREQ(strings.getName().c_str(), "");
}

// "fr": fr-FR (default) and fr-CA, falling back to es-ES; "es": es-ES falling back to "fr-CA";
// "pt": pt-PT whose chain returns to itself through "pt-BR"; "de" is not primary.
const char* const kChained =
    R"({"params": {"count": 4}, "result": {)"
    R"("fr": {"Name": "French", "Code": "fr", "DefaultCountryCode": "FR", "FallbackLocale": "es-ES", "IsPrimary": true,)"
    R"( "Countries": {"FR": "France", "CA": "Canada"}, "CountriesNative": {}},)"
    R"("es": {"Name": "Spanish", "Code": "es", "DefaultCountryCode": "ES", "FallbackLocale": "fr-CA", "IsPrimary": true,)"
    R"( "Countries": {"ES": "Spain"}, "CountriesNative": {}},)"
    R"("pt": {"Name": "Portuguese", "Code": "pt", "DefaultCountryCode": "PT", "FallbackLocale": "pt-BR", "IsPrimary": true,)"
    R"( "Countries": {"PT": "Portugal", "BR": "Brazil"}, "CountriesNative": {}},)"
    R"("de": {"Name": "German", "Code": "de", "DefaultCountryCode": "DE", "Countries": {"DE": "Germany"}, "CountriesNative": {}}}})";

// Joins the list with commas, so that one comparison covers its contents, its order and any
// duplicates.
std::string Joined(const std::vector<tamber::string>& list)
{
    std::string out;
    for (const tamber::string& item : list)
        out += (out.empty() ? "" : ",") + std::string(item.c_str());
    return out;
}

TEST(StringsFallback, ListsFollowRecordsAndChainsEndAtVisitedLocales)
{
    TamberTest::captureLog();
    TamberTest::captureAsserts();
    // The records' default language comes with init, which registers the handlers.
    tamber::ThreadCommand::getInstance().init();
    Languages* languages = tamber::HeapSingleton<Languages>::getInstance();
    Container info;
    ASSERT_EQ(languages->init(info), 0);
    Strings strings;
    std::vector<tamber::string> list;
    strings.buildFallbackLocales("fr-CA", list);
    EXPECT_EQ(Joined(list), "en-US") << "no records: the default language";

    Container* answer = Container::fromJsonText(kChained);
    ASSERT_TRUE(languages->applyConfiguration(*answer));
    // The answer is destroyed as soon as it has been applied, while the rows below still depend on
    // its records.
    Container::destroy(answer);
    // For fr-CA the list takes the locale itself, the default country fr-FR, the bare fr and then
    // the fallback es-ES, whose own fallback fr-CA is already listed and ends the chain. fr-BE is
    // no listed country, so it starts at fr-FR and reaches fr-CA through es-ES. An unlisted
    // country of de, which is not primary, gets the default language instead.
    const struct {
        const char* locale;
        const char* list;
    } rows[] = {
        {"fr-CA", "fr-CA,fr-FR,fr,es-ES"},
        {"fr-BE", "fr-FR,fr,es-ES,fr-CA"},
        {"es-ES", "es-ES,es,fr-CA,fr-FR"},
        {"pt-BR", "pt-BR,pt-PT,pt"},
        {"pt-PT", "pt-PT,pt,pt-BR"},
        {"de-DE", "de-DE,de"},
        {"de-AT", "en-US"},
        {"e", "en-US"},
        {"", "en-US"},
    };
    for (const auto& row : rows) {
        // The same vector is passed for each row and must come back with that row's locales alone,
        // so the call has to replace the earlier contents.
        strings.buildFallbackLocales(row.locale, list);
        EXPECT_EQ(Joined(list), row.list) << row.locale;
    }
    EXPECT_TRUE(TamberTest::logHas("FALLBACK LOCALES: fr-CA, fr-FR, fr, es-ES"));
    // Once the languages API is down its emptied default never yields an empty locale.
    languages->deinit();
    strings.buildFallbackLocales("fr-CA", list);
    EXPECT_EQ(Joined(list), "en-US");
    tamber::ThreadCommand::getInstance().deinit();
}

// Adds the languages and strings singletons to the content rig, so that loads run against scripted
// replies with the kChained records in force.
struct StringsRig : ContentTest::ContentRig {
    void SetUp() override
    {
        ContentRig::SetUp();
        // The base SetUp can leave rig null; nothing may be added to it then.
        if (rig == nullptr)
            return;
        // Languages is added and configured before strings, since loads build their fallback lists
        // from these records.
        add(*languages, Languages::kRow.dependencies, "/languages");
        Container* answer = Container::fromJsonText(kChained);
        languages->applyConfiguration(*answer);
        Container::destroy(answer);
        add(*strings, 0x3, "/strings");
    }
    Languages* languages = tamber::HeapSingleton<Languages>::getInstance();
    Strings* strings = tamber::HeapSingleton<Strings>::getInstance();
};

TEST_F(StringsRig, FreshTextsServeLaterLoadsOfTheirLanguageFromMemory)
{
    rig->script("\"/strings\": " + ContentTest::cachedReply(R"({"Menu_Body": "Le menu", "LogOn_Title": "Connexion"})"));
    // The request is written FR-fr, yet the texts are recorded under the normalised fr-FR, as the
    // presence checks below show.
    Container* texts = strings->loadStrings(1001, 0, "sso", "FR-fr", false);
    ASSERT_EQ(rig->requestCount("/strings"), 1);
    EXPECT_EQ(Text(texts, "Menu_Body"), "Le menu");
    EXPECT_EQ(Text(texts, "Menu_Title"), "Menu") << "a missing key gets the built-in text";
    // The results rank the texts for a locale: 2 for fresh service texts, 1 for provisional ones,
    // 0 when the recorded locale does not match. The last argument decides whether the language
    // alone may match, so fr finds fr-FR with true and not with false.
    EXPECT_EQ(strings->areStringsPresent(staticstring("sso"), "fr-FR", false), 2);
    EXPECT_EQ(strings->areStringsPresent(staticstring("sso"), "fr", false), 0);
    EXPECT_TRUE(TamberTest::logHas("areStringsPresent::Skipping partial match fr != fr-FR"));
    EXPECT_EQ(strings->areStringsPresent(staticstring("sso"), "fr", true), 2);

    // Both spellings get the same container back and the request count stays at 1, which proves
    // that no new answer was fetched.
    for (const char* locale : {"fr-FR", "fr"}) {
        EXPECT_EQ(strings->loadStrings(1002, 0, "sso", locale, false), texts) << locale;
        EXPECT_EQ(rig->requestCount("/strings"), 1) << locale;
    }
    EXPECT_TRUE(TamberTest::logHas("tamber::Strings::loadStrings:Cached"));
    strings->loadStrings(1003, 0, "sso", "fr-CA", false);
    EXPECT_EQ(rig->requestCount("/strings"), 2) << "another country asks the service";
}

TEST_F(StringsRig, EveryLocaleFailingGivesTheBuiltInEnglish)
{
    rig->script("\"/strings\": {\"status\": 500}");
    // A group with no texts yet ends with the built-in ones, in English.
    Container* texts = strings->loadStrings(1001, 0, "dialogs", "fr-CA", false);
    EXPECT_EQ(rig->requestCount("/strings"), 1) << "later locales only from the cache";
    EXPECT_EQ(Text(texts, "Menu_Title"), "Menu");
    // Built-in texts that a failed load put in place are recorded under en, but as provisional,
    // hence 1 and not 2.
    EXPECT_EQ(strings->areStringsPresent(staticstring("dialogs"), "en", false), 1);
    EXPECT_TRUE(TamberTest::logHas("loadStrings: initializing with built in english"));
    // The index counts from zero over the list fr-CA, fr-FR, fr, es-ES, so 1/4 is its second
    // entry.
    EXPECT_TRUE(TamberTest::logHas("loadStrings: 1/4 [fr-FR] failed due"));

    // The provisional and complete texts init gave "sso" stay as they are.
    strings->loadStrings(1002, 0, "sso", "fr-CA", false);
    // The failed load asked the service once more, for its first locale, which brings the total to
    // 2.
    EXPECT_EQ(rig->requestCount("/strings"), 2);
    EXPECT_EQ(strings->areStringsPresent(staticstring("sso"), "en", false), 0);

    // Cache only: nothing reaches the service, the built-in texts stay.
    strings->loadStrings(1003, 0x10000000, "dialogs", "es-ES", true);
    EXPECT_EQ(rig->requestCount("/strings"), 2);
    EXPECT_EQ(Text(strings->getStrings(staticstring("dialogs")), "Menu_Title"), "Menu");
}

TEST_F(StringsRig, ACachedAnswerIsProvisionalAndAServiceTextWins)
{
    rig->script("\"/strings\": " + ContentTest::cachedReply(R"({"Menu_Title": "Menu principal"})"));
    // This load puts the answer in the cache; without it the second load would have nothing to
    // read there.
    strings->loadStrings(1001, 0, "sso", "fr-FR", false);
    Container* texts = strings->loadStrings(1002, 0x10000000, "sso", "fr-FR", true);
    EXPECT_EQ(rig->requestCount("/strings"), 1) << "the second load was answered by the cache";
    EXPECT_EQ(Text(texts, "Menu_Title"), "Menu principal");
    // The same text counts as 1 when it was read from the cache, where a fresh reply gives 2.
    EXPECT_EQ(strings->areStringsPresent(staticstring("sso"), "fr-FR", false), 1);
}

} // namespace StringsTests

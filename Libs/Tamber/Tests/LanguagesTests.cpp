/*
 * Exercises Languages on JSON parsed in memory, against a rig with scripted answers, and through
 * the C functions. An answer passes through applyConfiguration into one record per language and
 * country, which the tests read back through the list calls, the lookups and records().
 * LanguagesTest starts the command thread before a test and stops it after Languages. LanguagesRig
 * works on the heap singleton instead, so the C functions and the test see the same lists. Queued
 * results arrive in a callback that leaves them in atomics for the test to poll.
 */
#include "Tamber/API/Languages/Languages.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ContentRig.h"
#include "TamberTestSupport.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ThreadCommand.h"

namespace LanguagesTests {

using tamber::Container;
using tamber::Languages;
using tamber::staticstring;

// Keys "en" and "de", the text giving en first; en has US and GB, de only DE.
const char* const kTwoLanguages =
    R"({"params": {"count": 2}, "result": {)"
    R"("en": {"Name": "English", "NativeName": "English", "Code": "en", "DefaultCountryCode": "US",)"
    R"( "IsPrimary": true, "Countries": {"US": "United States", "GB": "United Kingdom"},)"
    R"( "CountriesNative": {"US": "United States"}},)"
    R"("de": {"Name": "German", "NativeName": "Deutsch", "Code": "de", "DefaultCountryCode": "DE",)"
    R"( "IsPrimary": true, "Countries": {"DE": "Germany"}, "CountriesNative": {"DE": "Deutschland"}}}})";

// Ownership goes with Container::destroy as the deleter, so the container is not released by plain
// delete. A temporary lives to the end of the full expression, which is why *Parse(text) can go
// straight into a call.
std::unique_ptr<Container, void (*)(Container*)> Parse(const char* json)
{
    return {Container::fromJsonText(json), &Container::destroy};
}

// "locale:nativeName" of each list element.
std::vector<std::string> ListOf(Container& results)
{
    std::vector<std::string> out;
    Container* list = nullptr;
    // A missing list gives one marker entry, so it cannot pass for a list that is present but
    // empty.
    if (results.findContainer(staticstring("result"), list) == Container::end() || list == nullptr)
        return {"no list"};
    for (Container::iterator it = list->begin(); it != Container::end(); ++it) {
        Container* item = it->AsContainer();
        tamber::string locale;
        tamber::string name;
        item->findString(staticstring("locale"), locale);
        item->findString(staticstring("nativeName"), name);
        out.push_back(std::string(locale.c_str()) + ":" + name.c_str());
    }
    return out;
}

int64_t CountOf(Container& results)
{
    Container* params = nullptr;
    // Starts at -1 to tell an answer without params from a count of 0.
    int64_t count = -1;
    if (results.findContainer(staticstring("params"), params) != Container::end() && params != nullptr)
        params->findI64(staticstring("count"), count);
    return count;
}

// Init registers the handlers, which needs the command thread.
struct LanguagesTest : ::testing::Test {
    void SetUp() override
    {
        TamberTest::captureLog();
        tamber::ThreadCommand::getInstance().init();
    }
    void TearDown() override
    {
        // Reverse of the start order: Languages goes down while the command thread its handlers
        // depend on still exists. Tests that never call init pass through here too, so deinit must
        // accept that.
        languages.deinit();
        tamber::ThreadCommand::getInstance().deinit();
    }
    // GoogleTest builds a new fixture for each test, so no records carry over from one test to the
    // next.
    Languages languages;
};

TEST_F(LanguagesTest, RecordsPerCountryInKeyOrderWithBothLists)
{
    // Before any configuration the call still succeeds and writes both an empty list and a count
    // of 0; ListOf would return its marker if the list were absent.
    Container empty;
    EXPECT_EQ(languages.GetSupportedLanguages(0, 1, nullptr, &empty), 0);
    EXPECT_TRUE(ListOf(empty).empty()) << "nothing before a fetch";
    EXPECT_EQ(CountOf(empty), 0);

    // Two languages give three records: two countries for en plus one for de.
    ASSERT_TRUE(languages.applyConfiguration(*Parse(kTwoLanguages)));
    std::vector<std::string> locales;
    for (const tamber::string& locale : languages.locales())
        locales.emplace_back(locale.c_str());
    EXPECT_EQ(locales, (std::vector<std::string>{"de-DE", "en-GB", "en-US"})) << "de first, countries in key order";
    // The indexes below follow the sorted order: 0 is de-DE, 1 is en-GB, 2 is en-US.
    const std::vector<tamber::Language> records = languages.records();
    EXPECT_STREQ(records[1].countryName.c_str(), "United Kingdom");
    EXPECT_STREQ(records[1].countryNativeName.c_str(), "") << "GB is missing from CountriesNative";
    EXPECT_STREQ(records[2].countryNativeName.c_str(), "United States");

    Container plain;
    Container legacy;
    EXPECT_EQ(languages.GetSupportedLanguages(0, 2, nullptr, &plain), 0);
    EXPECT_EQ(languages.GetLegacySupportedLanguages(0, 3, nullptr, &legacy), 0);
    EXPECT_EQ(ListOf(plain), (std::vector<std::string>{"de-DE:German", "en-GB:English", "en-US:English"}))
        << "nativeName carries the record's name";
    EXPECT_EQ(CountOf(plain), 3);
    // The legacy list has one record per language here, the one for its DefaultCountryCode: DE for
    // de and US for en. en-GB drops out, so the count is 2 where the plain list has 3.
    EXPECT_EQ(ListOf(legacy), (std::vector<std::string>{"de-DE:German", "en-US:English"}));
    EXPECT_EQ(CountOf(legacy), 2);
    EXPECT_EQ(languages.GetLegacySupportedLanguages(0, 4, nullptr, nullptr), 0) << "no container, nothing built";
}

TEST_F(LanguagesTest, UnusableAnswersAndEntriesLeaveWhatTheyMust)
{
    ASSERT_TRUE(languages.applyConfiguration(*Parse(kTwoLanguages)));
    // In turn: no params, params without a count, a count given as text, no result, and a result
    // that is an array. Each is refused as a whole, before the three records already held are
    // touched.
    for (const char* answer :
         {R"({"result": {}})", R"({"params": {}, "result": {}})", R"({"params": {"count": "2"}, "result": {}})",
          R"({"params": {"count": 1}})", R"({"params": {"count": 1}, "result": []})"})
        EXPECT_FALSE(languages.applyConfiguration(*Parse(answer))) << answer;
    EXPECT_EQ(languages.records().size(), 3u) << "the lists stay as they were";

    // An accepted answer replaces the old records even when some entries are unusable. "a" lacks
    // CountriesNative and "b" is no object, so both are skipped, while "c" yields two records. The
    // count of 3 is not held against the two records that result.
    ASSERT_TRUE(languages.applyConfiguration(*Parse(
        R"({"params": {"count": 3}, "result": {"a": {"NativeName": "Nix", "Code": "nx", "Countries": {"NX": "N"}},)"
        R"( "b": "not an object", "c": {"Code": "fr", "Countries": {"FR": 7, "BE": "Belgique"}, "CountriesNative": {"FR": "France"}}}})")));
    EXPECT_TRUE(TamberTest::logHas("Country: Nix(nx) is missing Countries or CountriesNative keys. Ignoring."));
    const std::vector<tamber::Language> records = languages.records();
    ASSERT_EQ(records.size(), 2u);
    // BE sorts before FR although the text gives FR first. The FR entry, whose name is the number
    // 7, keeps its record.
    EXPECT_STREQ(records[0].locale.c_str(), "fr-BE");
    EXPECT_STREQ(records[1].countryName.c_str(), "") << "a country name that is not a string reads as empty";
    EXPECT_FALSE(records[1].isPrimary) << "a missing IsPrimary reads as false";
}

TEST_F(LanguagesTest, LookupsFallBackToThePrimaryRecordAndTheDefault)
{
    Container info;
    ASSERT_EQ(languages.init(info), 0);
    ASSERT_TRUE(languages.applyConfiguration(*Parse(kTwoLanguages)));
    // An exact locale wins. "EN-xx" has no such country, so the language part decides, whatever
    // its case, and gives en-GB, the en record that sorts first, not en-US. "de" matches by
    // language alone. Empty, too short or unknown text ends at the default en-US.
    const struct {
        const char* locale;
        const char* found;
    } rows[] = {
        {"en-GB", "en-GB"}, {"EN-xx", "en-GB"}, {"de", "de-DE"}, {"", "en-US"}, {"e", "en-US"}, {"zz-ZZ", "en-US"},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(languages.findByLocale(row.locale).locale.c_str(), row.found) << row.locale;
    EXPECT_STREQ(languages.findPrimaryByCode("DE").locale.c_str(), "de-DE");
    languages.deinit();
    EXPECT_TRUE(languages.records().empty());
    EXPECT_STREQ(languages.getName().c_str(), "") << "names read empty after deinit";
    // init has to work again after deinit; the further call below hits an instance that is already
    // initialized and must also return 0.
    ASSERT_EQ(languages.init(info), 0);
    EXPECT_STREQ(languages.getServiceName().c_str(), "content") << "and come back with the next init";
    EXPECT_EQ(languages.init(info), 0) << "a second init changes nothing";
}

TEST(LanguageStrings, PairsOrTheUnknownDefault)
{
    // Pairs sit inside braces and are split by & or |. In the second row the | splits them, and
    // the & within the inner braces stays part of the value. Text without braces, empty or null
    // text, and pairs lacking a key or a value all give en-US and unknown.
    const struct {
        const char* text;
        const char* locale;
        const char* nativeName;
    } rows[] = {
        {"{locale=fr-FR&NativeName=Francais}", "fr-FR", "Francais"},
        {"{locale=de-DE|NativeName={a&b}}", "de-DE", "{a&b}"},
        {"en-GB", "en-US", "unknown"},
        {"", "en-US", "unknown"},
        {"{=x&y}", "en-US", "unknown"},
        {nullptr, "en-US", "unknown"},
    };
    for (const auto& row : rows) {
        // A new container per row, so a value from the row before cannot hide a missing default.
        Container results;
        Languages::parseLanguageString(row.text, results);
        tamber::string locale;
        tamber::string name;
        results.findString(staticstring("locale"), locale);
        results.findString(staticstring("NativeName"), name);
        EXPECT_STREQ(locale.c_str(), row.locale) << (row.text != nullptr ? row.text : "null");
        EXPECT_STREQ(name.c_str(), row.nativeName) << (row.text != nullptr ? row.text : "null");
    }
}

// Clean under the thread sanitizer: readers copy under the lock while a refresh rebuilds.
TEST_F(LanguagesTest, ReadsRaceARefreshSafely)
{
    // Parsed once and shared by reference with the writer; it is declared before the thread and
    // the join comes before the end of the test, so it outlives each use.
    auto answer = Parse(kTwoLanguages);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i)
            languages.applyConfiguration(*answer);
        // Set after the last rebuild, which ends the reading loop.
        stop = true;
    });
    uint64_t reads = 0;
    while (!stop.load()) {
        Container list;
        languages.GetSupportedLanguages(0, 1, nullptr, &list);
        const uint64_t held = languages.locales().size();
        // 0 is seen before the first rebuild and 3 after it; another number would be a half-built
        // list. The two calls are checked apart, since a rebuild may finish between them and one
        // may see 0 where the other sees 3.
        EXPECT_TRUE(held == 0 || held == 3) << held;
        EXPECT_TRUE(ListOf(list).size() == 0 || ListOf(list).size() == 3);
        ++reads;
    }
    writer.join();
    EXPECT_EQ(languages.records().size(), 3u);
    EXPECT_GT(reads, 0u);
}

struct LanguagesRig : ContentTest::ContentRig {
    void SetUp() override
    {
        ContentRig::SetUp();
        // The base SetUp can leave rig null, and then nothing is added.
        if (rig != nullptr)
            add(*languages, Languages::kRow.dependencies, "/languages");
    }
    Languages* languages = tamber::HeapSingleton<Languages>::getInstance();
};

std::atomic<int32_t> g_arrivedValue{0};
std::atomic<int32_t> g_arrivedId{0};
std::atomic<uint64_t> g_arrivedCount{0};
void Arrived(int32_t requestId, int32_t value, void* results)
{
    g_arrivedId = requestId;
    g_arrivedValue = value;
    // 99 stands for null results, a size that no list here has.
    g_arrivedCount = results != nullptr ? ListOf(*static_cast<Container*>(results)).size() : 99;
}

TEST_F(LanguagesRig, RefreshFetchesAndQueuedListsArriveThroughThePump)
{
    // Answers in an array are used in order: the first fetch gets the lists, the second a status
    // 500.
    rig->script("\"/languages\": [{\"json\": " + std::string(kTwoLanguages) + "}, {\"status\": 500}]");
    EXPECT_EQ(languages->refreshSupportedLanguages(0, 1001, nullptr), 0);
    EXPECT_EQ(languages->records().size(), 3u);
    EXPECT_EQ(languages->refreshSupportedLanguages(0, 1002, nullptr), -1) << "a failed fetch keeps the lists";
    EXPECT_EQ(languages->records().size(), 3u);
    EXPECT_EQ(rig->requestCount("/languages"), 2);

    Container results;
    g_arrivedCount = 0;
    g_arrivedId = 0;
    // With 0x800000 in the flags the call returns 101 instead of 0, and the list reaches Arrived
    // during the pump under the same request id.
    EXPECT_EQ(languages->GetSupportedLanguages(0x800000, 1003, &Arrived, &results), 101);
    ASSERT_TRUE(pumpUntil([] { return g_arrivedId.load() == 1003; }));
    // The low 24 bits carry the result and the top byte the dispatcher id: id 5 with result 0
    // would arrive as 0x05000000.
    EXPECT_EQ(g_arrivedValue.load() & 0xFFFFFF, 0);
    EXPECT_EQ(g_arrivedValue.load() >> 24, languages->dispatchId()) << "the dispatcher id in the top byte";
    EXPECT_EQ(g_arrivedCount.load(), 3u);
}

TEST_F(LanguagesRig, TheCInterfaceServesTheFetchedLists)
{
    rig->script("\"/languages\": {\"json\": " + std::string(kTwoLanguages) + "}");
    // Fetches the configuration but leaves the records alone; the refresh below is what fills
    // them.
    Languages_GetConfigs(0);
    EXPECT_EQ(rig->requestCount("/languages"), 1);
    EXPECT_TRUE(languages->records().empty()) << "the configuration alone is not applied";
    ASSERT_EQ(languages->refreshSupportedLanguages(0, 1001, nullptr), 0);

    Container plain;
    Container legacy;
    int32_t requestId = 0;
    EXPECT_EQ(Languages_GetSupported(0, &plain, &requestId, nullptr), 0);
    EXPECT_GT(requestId, 0);
    // The request id pointer may be null when the caller has no use for it.
    EXPECT_EQ(Languages_GetLegacySupported(0, &legacy, nullptr, nullptr), 0);
    EXPECT_EQ(ListOf(plain).size(), 3u);
    EXPECT_EQ(ListOf(legacy), (std::vector<std::string>{"de-DE:German", "en-US:English"}));
}

// The lookup is a free function without state of its own, so the test hands it the url through
// this global.
std::string g_endpoint;
tamber::string Endpoint(const tamber::string&)
{
    return g_endpoint.c_str();
}

TEST_F(LanguagesRig, ServiceDefinitionsStartARefreshOnTheCommandThread)
{
    rig->script("\"/languages\": {\"json\": " + std::string(kTwoLanguages) + "}");
    g_endpoint = url("/languages");
    tamber::APIPluggable::setEndpointLookup(&Endpoint);
    // With true the url stays empty and no fetch starts; the single request counted below belongs
    // to the call with false.
    languages->onServiceDefsRetrieved(true);
    EXPECT_TRUE(languages->m_restUrl.empty());
    languages->onServiceDefsRetrieved(false);
    EXPECT_TRUE(TamberTest::waitUntil([&] { return languages->records().size() == 3; }));
    EXPECT_EQ(rig->requestCount("/languages"), 1);
    EXPECT_TRUE(TamberTest::logHas("GetSupportedLanguages(08800000): Command "));
    // The lookup is set on the class, not on this instance, so it would outlast the test if left
    // in place.
    tamber::APIPluggable::setEndpointLookup(nullptr);
    // The refresh ends its run before the rig takes the API down.
    tamber::ThreadCommand& commands = tamber::ThreadCommand::getInstance();
    EXPECT_TRUE(TamberTest::waitUntil([&] { return commands.queuedCount() == 0 && !commands.hasBusyCommand(); }));
}

TEST_F(LanguagesRig, UnusableApiFetchesNothing)
{
    // After deinit the call must refuse with -1 and a log line before any request goes out.
    languages->deinit();
    Container answer;
    EXPECT_EQ(languages->getLanguagesConfigs(0, 1001, answer), -1);
    EXPECT_TRUE(TamberTest::logHas(
        "tamber::Languages::getLanguagesConfigs: Calling API function without initializing Languages."));
    EXPECT_EQ(rig->requestCount("/languages"), 0);
}

} // namespace LanguagesTests

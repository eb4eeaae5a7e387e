/*
 * Checks Legal from its static document helpers up to requests through a scripted rig and the C
 * functions. Doc and Docs build document lists as JSON text, which is parsed into owned containers
 * and handed to the counting, acceptance and reading calls; several of these change the container
 * they are given. LegalRig sets up Languages with a French configuration before Legal, because a
 * manifest request falls back through the locales of a language. Queued refusals come back in a
 * callback that leaves them in atomics for the test to poll.
 */
#include "Tamber/API/Legal/Legal.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContentRig.h"
#include "JsonText.h"
#include "TamberTestSupport.h"
#include "Tamber/API/Languages/Languages.h"
#include "Tamber/API/Strings/Strings.h"
#include "Tamber/CInterface/Converters.h"
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"

namespace LegalTests {

using tamber::Container;
using tamber::ErrorCodes;
using tamber::Legal;
using tamber::staticstring;

using Owned = TamberTest::OwnedContainer;
using TamberTest::Json;
using TamberTest::Parse;

// Ids: A and B valid (24 and 32 digits); the rest invalid (23, 25, 31 digits, upper case).
const std::string A = "aaaaaaaaaaaaaaaaaaaaaaaa";
const std::string B = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
const std::string kShort = "ccccccccccccccccccccccc";
const std::string kLong = "ddddddddddddddddddddddddd";
const std::string k31 = "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeee";
const std::string kUpper = "Aaaaaaaaaaaaaaaaaaaaaaaa";

// The defaults make a valid document when the context is valid, so a test can spoil one property
// at a time. Text goes in without escaping: a quote in the context or title would break the JSON.
std::string Doc(const std::string& context, int type = 1, int totalSize = 100, bool mustRead = false,
                const std::string& title = "Terms")
{
    return "{\"context\": \"" + context + "\", \"type\": " + std::to_string(type) +
           ", \"totalSize\": " + std::to_string(totalSize) + ", \"mustRead\": " + (mustRead ? "true" : "false") +
           ", \"title\": \"" + title + "\"}";
}

std::string Docs(const std::vector<std::string>& docs)
{
    std::string out = "[";
    // Anything beyond the opening bracket means an entry is already there and needs a separator.
    // Entries are raw JSON, so "7" becomes a number and not a document.
    for (const std::string& doc : docs)
        out += (out.size() > 1 ? ", " : "") + doc;
    return out + "]";
}

TEST(LegalDocuments, CountsIgnoreInvalidIdsTypesTitlesAndSizes)
{
    const Owned answer = Parse("{\"legalDocs\": " +
                               Docs({Doc(A), Doc(B, 6), Doc(kShort), Doc(kLong), Doc(k31), Doc(kUpper), Doc(A, 7),
                                     Doc(A, 0), Doc(A, 1, 0), Doc(A, 1, 5, false, "")}) +
                               ", \"tosContext\": \"" + B + "\", \"tosText\": \"Be nice\"}");
    // Of ten entries only A with type 1 and B with type 6 count. The others fail on one point
    // each: four on the id, two on types 0 and 7, one on size 0 and one on an empty title.
    EXPECT_EQ(Legal::countResponseDocuments(*answer), 2);
    EXPECT_TRUE(Legal::hasTermsOfService(*answer));
    tamber::string tos;
    EXPECT_TRUE(Legal::getTosContext(*answer, tos));
    EXPECT_EQ(std::string(tos.c_str()), B);

    // An object where the array belongs, an empty array, a tosContext without its text, and a
    // tosContext that is a number. findDocumentList gives null for the empty array too, so null
    // does not prove that the key is absent.
    for (const char* other : {R"({"legalDocs": {"a": 1}})", R"({"legalDocs": []})", R"({"tosContext": "ab"})",
                              R"({"tosContext": 5, "tosText": "x"})"}) {
        const Owned odd = Parse(other);
        EXPECT_EQ(Legal::countResponseDocuments(*odd), 0) << other;
        EXPECT_FALSE(Legal::hasTermsOfService(*odd)) << other;
        EXPECT_EQ(Legal::findDocumentList(odd.get()), nullptr) << other;
    }
    EXPECT_EQ(Legal::findDocumentList(nullptr), nullptr);
    Container copy;
    // The copy is not filtered: all ten entries arrive, including the eight that the count leaves
    // out.
    EXPECT_TRUE(Legal::copyDocumentList(*answer, copy));
    EXPECT_EQ(copy.size(), 10u);
}

TEST(LegalAcceptance, PendingCountsRemoveAcceptedDocuments)
{
    // pending is the returned number of valid documents still to accept; left is the size of the
    // list afterwards, which includes the invalid entry. With A accepted both A entries are
    // removed, so B is the one pending and B plus the invalid id are the two left. A declined
    // record removes nothing, and of two records for one document the first counts.
    const struct {
        const char* name;
        std::string settings;
        int32_t pending;
        uint64_t left;
    } rows[] = {
        {"no records", "{}", 3, 4},
        {"A accepted", "{\"legalDocs\": [{\"context\": \"" + A + "\", \"accepted\": true}]}", 1, 2},
        {"A declined", "{\"legalDocs\": [{\"context\": \"" + A + "\", \"accepted\": false}]}", 3, 4},
        {"first record decides",
         "{\"legalDocs\": [{\"context\": \"" + B + "\", \"accepted\": false}, {\"context\": \"" + B +
             "\", \"accepted\": true}]}",
         3, 4},
    };
    // The call removes entries from the list it is given, so the documents are parsed anew for
    // each row.
    for (const auto& row : rows) {
        // A twice, B once and one invalid id.
        const Owned docs = Parse(Docs({Doc(A), Doc(B), Doc(kShort), Doc(A, 2)}));
        const Owned settings = Parse(row.settings);
        EXPECT_EQ(Legal::countPendingDocuments(*docs, *settings), row.pending) << row.name;
        EXPECT_EQ(docs->size(), row.left) << row.name;
    }
}

TEST(LegalAcceptance, AnswersBecomeOneRecordPerDocument)
{
    // result is the number of documents accepted, not of records written: "all": false writes two
    // declined records and returns 0. Answers per document behave differently, as a false there
    // writes no record. The text "true" accepts like the boolean, but "all" works only as a
    // boolean; as text it is taken for a document id and matches none. Ids that are invalid and
    // "read" answers leave no record.
    const struct {
        const char* name;
        std::string answers;
        int32_t result;
        std::string records;
    } rows[] = {
        {"all true", R"({"all": true})", 2,
         "[{\"accepted\":true,\"context\":\"" + A + "\"},{\"accepted\":true,\"context\":\"" + B + "\"}]"},
        {"all false", R"({"all": false})", 0,
         "[{\"accepted\":false,\"context\":\"" + A + "\"},{\"accepted\":false,\"context\":\"" + B + "\"}]"},
        {"per document", "{\"" + A + "\": \"true\", \"" + B + "\": false, \"" + kShort + "\": true}", 1,
         "[{\"accepted\":true,\"context\":\"" + A + "\"}]"},
        {"bool and read", "{\"" + A + "\": true, \"" + B + "\": \"read,0,10\"}", 1,
         "[{\"accepted\":true,\"context\":\"" + A + "\"}]"},
        {"all as text is per document", "{\"all\": \"true\", \"" + B + "\": true}", 1,
         "[{\"accepted\":true,\"context\":\"" + B + "\"}]"},
    };
    for (const auto& row : rows) {
        const Owned docs = Parse(Docs({Doc(A), Doc(B), Doc(kShort)}));
        const Owned settings = Parse("{}");
        const Owned answers = Parse(row.answers);
        EXPECT_EQ(Legal::recordAnswers(*answers, *docs, *settings), row.result) << row.name;
        // Without a legalDocs array the whole settings are printed, so a mismatch shows what was
        // stored instead of dereferencing null.
        EXPECT_EQ(Json(settings->Get(staticstring("legalDocs")).AsContainer() != nullptr
                           ? *settings->Get(staticstring("legalDocs")).AsContainer()
                           : *settings),
                  row.records)
            << row.name;
    }

    // A second answer changes the record it has and adds none.
    const Owned docs = Parse(Docs({Doc(A), Doc(B)}));
    const Owned settings = Parse("{}");
    // The first call creates a declined record for A and the second turns it into an accepted one.
    // The invalid id is refused and adds nothing, which leaves one record.
    EXPECT_TRUE(Legal::setDocumentAcceptance(false, A.c_str(), *docs, *settings));
    EXPECT_TRUE(Legal::setDocumentAcceptance(true, A.c_str(), *docs, *settings));
    EXPECT_FALSE(Legal::setDocumentAcceptance(true, kShort.c_str(), *docs, *settings));
    EXPECT_EQ(Legal::countAcceptanceRecords(*settings), 1);
    const Owned answerAll = Parse(R"({"all": true})");
    // A keeps its record and only B gets a new one: two records, not three.
    EXPECT_EQ(Legal::recordAnswers(*answerAll, *docs, *settings), 2);
    EXPECT_EQ(Legal::countAcceptanceRecords(*settings), 2);

    // Records of documents no longer listed go.
    const Owned fewer = Parse(Docs({Doc(B)}));
    // Only B is still listed, so the record of A goes and that of B keeps its accepted value.
    Legal::pruneAcceptanceRecords(*settings, *fewer);
    EXPECT_EQ(Json(*settings), "{\"legalDocs\":[{\"accepted\":true,\"context\":\"" + B + "\"}]}");
    const Owned notArray = Parse(R"({"legalDocs": {"x": 1}})");
    // A legalDocs that is no array is left exactly as it was.
    Legal::pruneAcceptanceRecords(*notArray, *fewer);
    EXPECT_EQ(Json(*notArray), R"({"legalDocs":{"x":1}})");
}

TEST(LegalAcceptance, OptionalAgreementOnlyInFirstPlace)
{
    TamberTest::captureLog();
    Container flags;
    const Owned first =
        Parse("[{\"context\": \"" + A + "\", \"type\": 5, \"optionalStringIdExtension\": \"_x\"}, " + Doc(B, 5) + "]");
    // Type 5 in first place sets the flag and brings its string extension along. The second type 5
    // entry in this list does not turn it off again.
    Legal::readOptionalFlag(flags, *first);
    EXPECT_EQ(Json(flags), R"({"isOptional":true,"optionalStringIdExtension":"_x"})");
    const Owned second = Parse(Docs({Doc(A), Doc(B, 5)}));
    // The same flags container is passed on purpose: both keys from the first list must be gone,
    // not merely left unset.
    Legal::readOptionalFlag(flags, *second);
    EXPECT_EQ(Json(flags), "{}");
    EXPECT_TRUE(TamberTest::logHas("Optional legal agreement was found after the first entry, forcing optional off."));
}

TEST(LegalAcceptance, ReadRequestsAreBoundedAndStartAtZeroOrLater)
{
    TamberTest::captureLog();
    // The answer is "read,start,count" on a document of size 100. "read,95,10" would run past the
    // end, so the start moves back to 89, one less than 100 - 10. "read,0,150" is cut to 100, and
    // the start does not go below 0. A negative or unreadable start becomes 0, a negative count
    // becomes 0, and "read,all" asks for the whole size.
    const struct {
        const char* answer;
        int32_t startIndex;
        int32_t count;
    } rows[] = {
        {"read,3,10", 3, 10}, {"read,95,10", 89, 10}, {"read,0,100", 0, 100}, {"read,0,150", 0, 100},
        {"read,all", 0, 100}, {"read,-5,10", 0, 10},  {"read,x,7", 0, 7},     {"read,5,-3", 5, 0},
    };
    for (const auto& row : rows) {
        const Owned docs = Parse(Docs({Doc(A, 2, 100, true)}));
        const Owned answers = Parse("{\"" + A + "\": \"" + row.answer + "\"}");
        tamber::LegalAcceptance::ReadRequestList list;
        ASSERT_EQ(Legal::collectReadRequests(*answers, *docs, list), 1) << row.answer;
        EXPECT_EQ(list.requests[0].startIndex, row.startIndex) << row.answer;
        EXPECT_EQ(list.requests[0].count, row.count) << row.answer;
        // The type and the must-read mark come from the document; the answer supplies only the
        // range.
        EXPECT_EQ(list.requests[0].type, 2);
        EXPECT_EQ(list.mustReadCount, 1);
        EXPECT_STREQ(list.requests[0].context.c_str(), A.c_str());
    }
    // A request needs the word read followed by either "all" or exactly two values; one or three
    // values, another word or a plain acceptance is no read request.
    for (const char* none : {"true", "false", "read", "read,1", "read,1,2,3", "look,1,2", "read,some"}) {
        const Owned docs = Parse(Docs({Doc(A)}));
        const Owned answers = Parse("{\"" + A + "\": \"" + none + "\"}");
        tamber::LegalAcceptance::ReadRequestList list;
        EXPECT_EQ(Legal::collectReadRequests(*answers, *docs, list), 0) << none;
    }

    // Seven documents asking: five are kept, the rest logged once.
    std::vector<std::string> docs;
    std::string answers = "{";
    for (int i = 0; i < 7; ++i) {
        // 23 letters and one digit from 0 to 6 make seven different valid ids of 24 characters.
        const std::string id = std::string(23, 'a') + static_cast<char>('0' + i);
        docs.push_back(Doc(id));
        answers += (i > 0 ? ", \"" : "\"") + id + "\": \"read,all\"";
    }
    const Owned many = Parse(Docs(docs));
    const Owned asked = Parse(answers + "}");
    tamber::LegalAcceptance::ReadRequestList list;
    // Both the return value and list.count stop at 5, so the caller is not told of the other two
    // except through the log.
    EXPECT_EQ(Legal::collectReadRequests(*asked, *many, list), 5);
    EXPECT_EQ(list.count, 5);
    EXPECT_TRUE(TamberTest::logHas("Legal: more than 5 read requests; the rest are not kept"));
}

TEST(LegalAcceptance, SummariesOfValidDocumentsOnly)
{
    const Owned docs = Parse(Docs({Doc(A, 3, 40, true, "Privacy"), Doc(kUpper), "7"}));
    tamber::LegalAcceptance::DocumentSummary summary;
    ASSERT_TRUE(Legal::getDocumentSummary(0, *docs, summary));
    EXPECT_EQ(summary.type, 3);
    EXPECT_EQ(summary.totalSize, 40);
    EXPECT_TRUE(summary.mustRead);
    EXPECT_STREQ(summary.title->c_str(), "Privacy");
    // Index 1 has an invalid id, 2 is a number, and the rest lie outside the list. The summary
    // filled by the good call is used again to show that a failure clears it and leaves no old
    // values behind.
    for (int32_t index : {1, 2, 3, -1, 1000}) {
        EXPECT_FALSE(Legal::getDocumentSummary(index, *docs, summary)) << index;
        EXPECT_EQ(summary.context, nullptr);
        EXPECT_EQ(summary.type, 0);
        EXPECT_FALSE(summary.mustRead);
    }
}

TEST(LegalCInterface, CountsAndRecordsOfADocumentArray)
{
    const Owned docs = Parse(Docs({Doc(A, 4, 12, true, "Rules"), Doc(kUpper), Doc(B, 1, 5)}));
    EXPECT_EQ(Legal_CountDocuments(docs.get()), 2);
    // A null list gives -1, while a container that is no array gives 0, even with a valid document
    // inside it.
    EXPECT_EQ(Legal_CountDocuments(nullptr), -1);
    const Owned notArray = Parse("{\"a\": " + Doc(A) + "}");
    EXPECT_EQ(Legal_CountDocuments(notArray.get()), 0);

    Container record;
    Legal_GetDocumentInfo(0, docs.get(), &record);
    EXPECT_EQ(Json(record),
              "{\"context\":\"" + A + "\",\"mustRead\":true,\"title\":\"Rules\",\"totalSize\":12,\"type\":4}");
    // The record still holds the values of document 0; an invalid document must overwrite every
    // field with its empty value.
    Legal_GetDocumentInfo(1, docs.get(), &record);
    EXPECT_EQ(Json(record), R"({"context":"","mustRead":false,"title":"","totalSize":0,"type":0})");
    // Nothing to compare here: with a null list or a null record the calls only have to return.
    Legal_GetDocumentInfo(0, nullptr, &record);
    Legal_GetDocumentInfo(0, docs.get(), nullptr);
}

TEST(LegalAcceptance, HugeSizesFromTheServiceStayInRange)
{
    const Owned docs =
        Parse("[{\"context\": \"" + A + "\", \"type\": 1, \"title\": \"T\", \"totalSize\": 99999999999999}]");
    const Owned answers = Parse("{\"" + A + "\": \"read,99999999999,99999999999\"}");
    tamber::LegalAcceptance::ReadRequestList list;
    // Values beyond 32 bits are held at INT32_MAX and do not wrap to a negative or small number.
    // The count then covers the whole size, which leaves no room for a later start, so the start
    // ends at 0.
    ASSERT_EQ(Legal::collectReadRequests(*answers, *docs, list), 1);
    EXPECT_EQ(list.requests[0].totalSize, INT32_MAX);
    EXPECT_EQ(list.requests[0].count, INT32_MAX);
    EXPECT_EQ(list.requests[0].startIndex, 0);
    tamber::LegalAcceptance::DocumentSummary summary;
    EXPECT_TRUE(Legal::getDocumentSummary(0, *docs, summary));
    EXPECT_EQ(summary.totalSize, INT32_MAX);
}

// The manifest answer, cached per locale.
std::string Manifest()
{
    // The locale test depends on this answer being cacheable: its second call must find fr-FR
    // without a request.
    return ContentTest::cachedReply("{\"legalDocs\": " + Docs({Doc(A)}) + "}");
}

struct LegalRig : ContentTest::ContentRig {
    void SetUp() override
    {
        ContentRig::SetUp();
        if (rig == nullptr)
            return;
        // Languages comes first and gets its records before Legal is added, so that fr-CA can fall
        // back to fr-FR and then to fr.
        add(*languages, tamber::Languages::kRow.dependencies, "/languages");
        Container* answer = Container::fromJsonText(
            R"({"params": {"count": 1}, "result": {"fr": {"Code": "fr", "DefaultCountryCode": "FR", "IsPrimary": true,)"
            R"( "Countries": {"FR": "France", "CA": "Canada"}, "CountriesNative": {}}}})");
        languages->applyConfiguration(*answer);
        // applyConfiguration leaves the answer with the caller, who has to destroy it.
        Container::destroy(answer);
        add(*legal, Legal::kRow.dependencies, "/legal");
    }
    tamber::Languages* languages = tamber::HeapSingleton<tamber::Languages>::getInstance();
    Legal* legal = tamber::HeapSingleton<Legal>::getInstance();
};

TEST_F(LegalRig, OnlyTheFirstLocaleReachesTheService)
{
    // fr-CA, fr-FR, fr: the first request fails; fr-FR was cached by an earlier call.
    rig->script("\"/legal\": [" + Manifest() + ", {\"status\": 500}]");
    Container results;
    // Takes the first scripted answer, which puts fr-FR with "eu" into the cache.
    ASSERT_EQ(legal->GetManifest(1001, 0, "fr-FR", "eu", &results, nullptr), 0);
    ASSERT_EQ(rig->requestCount("/legal"), 1);

    EXPECT_EQ(legal->GetManifest(1002, 0, "fr-CA", "eu", &results, nullptr), 0);
    EXPECT_EQ(rig->requestCount("/legal"), 2) << "fr-CA asked the service once, fr-FR came from the cache";
    EXPECT_EQ(Legal::countResponseDocuments(*results.Get(staticstring("result")).AsContainer()), 1);
    EXPECT_TRUE(TamberTest::logHas("APICall: 0/3 [fr-CA] failed due"));

    // Every locale failing: -1, and the caller sees why.
    EXPECT_EQ(legal->GetManifest(1003, 0, "fr-CA", "us", &results, nullptr), -1);
    EXPECT_EQ(rig->requestCount("/legal"), 3);
    EXPECT_EQ(ErrorCodes::getCode(results), -1000);
    EXPECT_EQ(ErrorCodes::getDetailCode(results), -1003);
    EXPECT_STREQ(ErrorCodes::getDebugMessage(results).c_str(), "data received from the server appears to be invalid.");
    EXPECT_EQ(results.size(), 1u) << "the header alone";

    EXPECT_EQ(legal->GetManifest(1004, 0x10000000, "fr-CA", "as", &results, nullptr), -1);
    EXPECT_EQ(rig->requestCount("/legal"), 3) << "cache only: nothing sent";
}

TEST_F(LegalRig, TextParametersAreCheckedBeforeAnythingIsSent)
{
    // One bad value per row: type below and above the valid range, negative count, negative start,
    // empty locale. All five are refused with the same codes.
    const struct {
        const char* locale;
        int32_t type;
        int32_t start;
        int32_t count;
    } rows[] = {{"fr-FR", 0, 0, 10}, {"fr-FR", 7, 0, 10}, {"fr-FR", 1, 0, -1}, {"fr-FR", 1, -1, 10}, {"", 1, 0, 10}};
    for (const auto& row : rows) {
        Container results;
        EXPECT_EQ(legal->GetText(1001, 0, row.locale, "eu", row.type, row.start, row.count, &results, nullptr), -103);
        EXPECT_EQ(ErrorCodes::getCode(results), -3000);
        EXPECT_EQ(ErrorCodes::getDetailCode(results), -3002);
        tamber::string line;
        results.Get(staticstring("header")).AsContainer()->findString(staticstring("debugLine"), line);
        EXPECT_STREQ(line.c_str(), "1201");
    }
    EXPECT_EQ(rig->requestCount("/legal"), 0);

    rig->script("\"/legal\": " + ContentTest::reply(R"({"title": "Terms", "body": "Page one"})"));
    Container results;
    EXPECT_EQ(legal->GetText(1002, 0, "fr-FR", "eu", 2, 0, 10, &results, nullptr), 0);
    const std::vector<TamberTest::RigRequest> sent = rig->requests();
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent.back().body.find("\"legalDocs.getText\""), std::string::npos);
    // A start of 0 has to be written into the request and not left out as a default.
    EXPECT_NE(sent.back().body.find("\"startIndex\":0"), std::string::npos) << sent.back().body;
}

// Does nothing; it only gives the C functions a callback that is not null.
void Arrived(int32_t, int32_t, void*)
{
}

TEST_F(LegalRig, TheCInterfaceReachesTheApi)
{
    rig->script("\"/legal\": " + Manifest());
    Container results;
    int32_t requestId = 0;
    // With flags of 0 the results are filled when the call returns, so they are read below without
    // pumping.
    EXPECT_EQ(Legal_RequestManifest(0, "fr-FR", "eu", &results, &requestId, &Arrived), 0);
    EXPECT_EQ(rig->requestCount("/legal"), 1);
    EXPECT_EQ(Legal::countResponseDocuments(*results.Get(staticstring("result")).AsContainer()), 1);
    // Two calls are compared with each other, so the test does not depend on the value the refusal
    // is converted to.
    EXPECT_EQ(Legal_RequestText(0, "fr-FR", "eu", 9, 0, 1, &results, &requestId, nullptr),
              Legal_RequestText(0, "fr-FR", "eu", 0, 0, 1, &results, &requestId, nullptr))
        << "an unknown C type is refused like type 0";
    EXPECT_EQ(rig->requestCount("/legal"), 1);

    // Without a locale the manifest is asked for in en-US.
    rig->reset();
    rig->script("\"/legal\": " + Manifest());
    EXPECT_EQ(Legal_RequestManifest(0, nullptr, "eu", &results, &requestId, &Arrived), 0);
    const std::vector<TamberTest::RigRequest> sent = rig->requests();
    // The reset above drops the requests recorded so far, which makes this one the only entry.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find("\"locale\":\"en-US\""), std::string::npos) << sent[0].body;
}

std::atomic<int32_t> g_value{0};
std::atomic<int32_t> g_code{0};
void Delivered(int32_t, int32_t value, void* results)
{
    // The code is stored before the value because the test waits for the value to leave 0; in the
    // other order it could read an old code.
    g_code = ErrorCodes::getCode(*static_cast<Container*>(results));
    g_value = value;
}

TEST_F(LegalRig, AQueuedTextRefusalArrivesWithItsHeaderAndLegalResult)
{
    Container results;
    int32_t requestId = 0;
    // Cleared before the call, since a value left from earlier would end the wait at once.
    g_value = 0;
    // The start of -4 is bad, yet the queued call first returns the converted 101; the refusal
    // itself comes later through Delivered, with its header in the results.
    EXPECT_EQ(Legal_RequestText(0x800000, "fr-FR", "eu", 2, -4, 10, &results, &requestId, &Delivered),
              tamber::ConvertCPPLegalResultToCAPI(101));
    ASSERT_TRUE(pumpUntil([] { return g_value.load() != 0; }));
    EXPECT_EQ(g_code.load(), -3000);
    EXPECT_EQ(g_value.load() >> 24, legal->dispatchId());
    // Legal_GetLegalResult takes the value as delivered, with the dispatcher id still in the top
    // byte, and yields the converted -103.
    EXPECT_EQ(Legal_GetLegalResult(g_value.load()), tamber::ConvertCPPLegalResultToCAPI(-103));
    EXPECT_TRUE(TamberTest::logHas("Legal::GetText(00800000): Command "));
    EXPECT_EQ(rig->requestCount("/legal"), 0);
}

TEST_F(LegalRig, UnusableWithoutTheSignOnApi)
{
    // Legal itself was set up by the fixture; emptying the manager's entries is what makes it
    // unusable, and the call must stop with -111 before it sends anything.
    tamber::APIManager::GetInstance().clearEntriesForTests();
    Container results;
    EXPECT_EQ(legal->GetManifest(1001, 0, "fr-FR", "eu", &results, nullptr), -111);
    EXPECT_TRUE(TamberTest::logHas("tamber::Legal::GetManifest: Calling API function without initializing Legal."));
    EXPECT_EQ(rig->requestCount("/legal"), 0);
}

} // namespace LegalTests

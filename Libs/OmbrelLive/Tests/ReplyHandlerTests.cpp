/*
 * Feeds complete and damaged replies to the three reply handlers and checks what they unpack,
 * return and log. The success tests compare a full fixture field by field. The failure tests run
 * tables of cases, where each case removes or replaces one part of a good reply and names the
 * short result message and the log line it must cause. Handlers and log captures are created anew
 * for each table case, so no state carries over.
 */
#include "LogCapture.h"
#include "OmbrelLive/Client/Replies/ChallengeGetDataToValidateReplyMsgHandler.h"
#include "OmbrelLive/Client/Replies/ChallengeInfoReplyHandler.h"
#include "OmbrelLive/Client/Replies/ItemOfTheDay.h"
#include "ReplyFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OmbrelLive;
using namespace ReplyFixtures;

namespace ReplyHandlerTests
{
// One way to break a reply and the two texts it must produce. With noContainer set, skip and
// change have no effect; otherwise the part named by skip is left out and change runs on what
// remains.
struct FailingStep
{
    // Not owned: it must point to a literal or to a string that outlives the case.
    const char* what;
    bool noContainer;
    std::string skip;
    Change change;
    // Compared with the message in the returned Result, while longText is looked up in the
    // captured log.
    std::string shortText;
    std::string longText;
};

// Holds the contract shared by the handlers' failures: not ok, code -1, a short message for the
// caller and exactly one detailed log line. The message is a C string, so STREQ compares its text
// and not the pointer.
void ExpectFailure(const Result& result, const FailingStep& step, OmbrelLiveTest::CapturedLines& log)
{
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, -1);
    EXPECT_STREQ(result.message, step.shortText.c_str());
    EXPECT_EQ(log.Count(step.longText), 1u) << "long message: " << step.longText;
}

// Applies a case to a good reply. Without a container the message is default-constructed, which
// differs from a message whose container is empty.
ReceivedMessage MessageFor(const Parts& parts, const FailingStep& step)
{
    if (step.noContainer)
        return ReceivedMessage{};
    return parts.Message(step.skip, step.change);
}

// Replaces the container filled by the adders with a fresh one. Handlers must report it in the
// same way as a missing container.
Change Empty()
{
    return [](Variables& v) { v = Variables(); };
}

// Follows the references of a good reply: names through the string table, records through index
// and count, inline bytes through the metadata table.
TEST(ItemOfTheDayTest, UnpacksTheApplicationNameItemsAndTheirRecords)
{
    ItemOfTheDay handler;
    // Fatal on failure, because front() and back() below need a filled list.
    ASSERT_TRUE(handler.ProcessMessage(ItemReply().Message()).ok);
    EXPECT_EQ(handler.GetAppName(), "Vlq6Daily");
    ASSERT_EQ(handler.GetItems().size(), 2u);
    const ItemOfTheDay::Item& sword = handler.GetItems().front();
    EXPECT_EQ(sword.name, "Sword");
    ASSERT_EQ(sword.records.size(), 2u);
    EXPECT_EQ(sword.records[0].key, "blade");
    EXPECT_EQ(sword.records[0].size, 100u);
    EXPECT_EQ(sword.records[0].createdDate, 11u);
    EXPECT_EQ(sword.records[0].lastUpdate, 12u);
    EXPECT_EQ(Text(sword.records[0].inlineData), "abc");
    EXPECT_EQ(sword.records[1].key, "hilt");
    EXPECT_TRUE(sword.records[1].inlineData.empty()) << "inline offset 0 means no inline data";
    // First index 2 with count 5 runs past the three records: only the one that exists.
    const ItemOfTheDay::Item& shield = handler.GetItems().back();
    EXPECT_EQ(shield.name, "Shield");
    ASSERT_EQ(shield.records.size(), 1u);
    EXPECT_EQ(shield.records[0].key, "boss");
    // Offset 4 with size 2 ends exactly at the end of the 6-byte table and is still accepted.
    EXPECT_EQ(Text(shield.records[0].inlineData), "de");
}

// Takes the variables away one at a time. The items must stay empty even when only KVData is
// missing, although the item list itself is then readable.
TEST(ItemOfTheDayTest, EachFailingStepNamesItselfAndLeavesNoItems)
{
    // Prefix of the lines logged for a bad variable. The two cases without variables log under
    // "ItemOfTheDay::Process" instead, so they spell out their whole text.
    const std::string head = "ItemOfTheDay::ProcessMessage - ";
    // The 24-byte case adds "Items" again, which replaces the good list. Its name is present and
    // its kind is still a list, so only the element size, 24 against 12, can give it away.
    const std::vector<FailingStep> steps = {
        {"no container", true, "", {}, "Missing Vars", "ItemOfTheDay::Process - Missing vars!"},
        {"empty container", false, "", Empty(), "Missing Vars", "ItemOfTheDay::Process - Missing vars!"},
        {"no string table",
         false,
         "StringTable",
         {},
         "Issue with StringTable",
         head + "Issue with the StringTable! Error=\"No StringTable\""},
        {"no application name",
         false,
         "AppNameID",
         {},
         "Missing AppNameID",
         head + "Missing AppNameID! Error=\"Var \"AppNameID\" was not found\""},
        {"items of 24 bytes", false, "",
         [](Variables& v) { v.AddList("Items", std::vector<Wire<24>>{KV(4, 0, 0, 0, 0, 0)}); }, "Missing Items",
         head + "Missing Items! Error=\"Var \"Items\" element size mismatch! (source=24, dest=12)\""},
        {"no metadata",
         false,
         "MetadataTable",
         {},
         "Missing MetadataTable",
         head + "Missing \"MetadataTable\"! Error=\"Var \"MetadataTable\" was not found\""},
        {"no records",
         false,
         "KVData",
         {},
         "Missing IDs",
         head + "Missing SerializedData! Error=\"Var \"KVData\" was not found\""},
    };
    for (const FailingStep& step : steps)
    {
        SCOPED_TRACE(step.what);
        // A new capture for each case; with a shared one, lines from earlier cases would be
        // counted again.
        OmbrelLiveTest::LogCapture log;
        ItemOfTheDay handler;
        ExpectFailure(handler.ProcessMessage(MessageFor(ItemReply(), step)), step, *log);
        EXPECT_TRUE(handler.GetItems().empty());
    }
}

// Checks the same chain of references for challenges, which add a request id, a 64-bit value and
// three plain numbers.
TEST(ChallengeInfoReplyHandlerTest, UnpacksTheRequestChallengesAndTheirRecords)
{
    ChallengeInfoReplyHandler handler;
    ASSERT_TRUE(handler.Process(ChallengeReply().Message()).ok);
    EXPECT_EQ(handler.GetAppName(), "Vlq6Challenges");
    EXPECT_EQ(handler.GetRequestID(), 1234u);
    ASSERT_EQ(handler.GetChallenges().size(), 2u);
    const ChallengeInfoReplyHandler::Challenge& daily = handler.GetChallenges().front();
    EXPECT_EQ(daily.name, "Daily");
    EXPECT_EQ(daily.value64, 0x1122334455667788ull) << "the unaligned 64-bit value";
    EXPECT_EQ(daily.values[0], 7u);
    EXPECT_EQ(daily.values[1], 8u);
    EXPECT_EQ(daily.values[2], 9u);
    ASSERT_EQ(daily.records.size(), 2u);
    EXPECT_EQ(daily.records[0].key, "score");
    EXPECT_EQ(Text(daily.records[0].inlineData), "ab");
    EXPECT_EQ(daily.records[1].key, "seed");
    EXPECT_TRUE(daily.records[1].inlineData.empty());
    // Weekly starts at record 2, so this also shows that the first index is applied and records
    // are not always taken from the start.
    const ChallengeInfoReplyHandler::Challenge& weekly = handler.GetChallenges().back();
    EXPECT_EQ(weekly.name, "Weekly");
    ASSERT_EQ(weekly.records.size(), 1u);
    EXPECT_EQ(Text(weekly.records[0].inlineData), "cde");
}

// A failure does not reset the handler: fields read before the failing step keep their values, and
// the rest stay at 0 or empty. The challenge list is filled only when the whole reply is good.
TEST(ChallengeInfoReplyHandlerTest, EachFailingStepNamesItselfAndKeepsWhatEarlierStepsRead)
{
    const std::string head = "ChallengeInfoReplyHandler::Process - ";
    struct Case
    {
        FailingStep step;
        uint32_t requestId; // read by then
        std::string appName;
    };
    // The expected values trace the reading order. A missing MetadataTable leaves the request id
    // at 0, a missing AppNameID leaves it at 1234 with no name, and from ChallengeItems on both
    // are set. Reordering the handler's reads would change these columns.
    const std::vector<Case> cases = {
        {{"no container", true, "", {}, "Missing Vars", head + "Missing vars!"}, 0, ""},
        {{"empty container", false, "", Empty(), "Missing Vars", head + "Missing vars!"}, 0, ""},
        {{"no string table",
          false,
          "StringTable",
          {},
          "Issue with StringTable",
          head + "Issue with the StringTable! Error=\"No StringTable\""},
         0,
         ""},
        {{"no metadata",
          false,
          "MetadataTable",
          {},
          "Missing MetadataTable",
          head + "Missing MetadataTable! Error=\"Var \"MetadataTable\" was not found\""},
         0,
         ""},
        {{"no request id",
          false,
          "RequestID",
          {},
          "Missing RequestID",
          head + "Missing RequestID! Error=\"Var \"RequestID\" was not found\""},
         0,
         ""},
        {{"no application name",
          false,
          "AppNameID",
          {},
          "Missing AppNameID",
          head + "Missing AppNameID! Error=\"Var \"AppNameID\" was not found\""},
         1234,
         ""},
        {{"no challenges",
          false,
          "ChallengeItems",
          {},
          "Missing Items",
          head + "Missing Items! Error=\"Var \"ChallengeItems\" was not found\""},
         1234,
         "Vlq6Challenges"},
        {{"no records",
          false,
          "KVData",
          {},
          "Missing IDs",
          head + "Missing SerializedData! Error=\"Var \"KVData\" was not found\""},
         1234,
         "Vlq6Challenges"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step.what);
        OmbrelLiveTest::LogCapture log;
        ChallengeInfoReplyHandler handler;
        ExpectFailure(handler.Process(MessageFor(ChallengeReply(), c.step)), c.step, *log);
        EXPECT_EQ(handler.GetRequestID(), c.requestId);
        EXPECT_EQ(handler.GetAppName(), c.appName);
        EXPECT_TRUE(handler.GetChallenges().empty());
    }
}

// Goes through a handler's whole life: the state before a message, one good message, the hand-over
// of the records and the refusal of a second message.
TEST(ChallengeGetDataToValidateTest, UnpacksEveryFieldOnce)
{
    ChallengeGetDataToValidateReplyMsgHandler handler;
    // The starting value differs from the 0 that the fixture sends, so the later check proves that
    // the field was really read.
    EXPECT_EQ(handler.GetResultType(), 4) << "before any message";
    ASSERT_TRUE(handler.Process(ValidateReply().Message()).ok);
    EXPECT_EQ(handler.GetAppName(), "Vlq6");
    EXPECT_EQ(handler.GetChallengeKeyName(), "Daily");
    EXPECT_EQ(handler.GetResultType(), 0);
    EXPECT_EQ(handler.GetPostDate(), 3000u);
    EXPECT_EQ(handler.GetRequestID(), 55u);
    EXPECT_EQ(handler.GetValidateID(), 0xABCDEF0123456789ull);
    // The key's record is put together from separate variables of the reply (KeyName, KeySize, the
    // two dates and the metadata range), not from an entry of KVData.
    const KVRecord key = handler.GetKeyRecord();
    EXPECT_EQ(key.key, "proof");
    EXPECT_EQ(key.size, 77u);
    EXPECT_EQ(key.createdDate, 1000u);
    EXPECT_EQ(key.lastUpdate, 2000u);
    EXPECT_EQ(Text(key.inlineData), "abcd");
    // Starts with one blank record so that the swap can be seen: the handler gives its two records
    // and keeps this one, which the second TakeRecords call then returns.
    std::vector<KVRecord> records(1);
    handler.TakeRecords(records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].key, "first");
    EXPECT_EQ(Text(records[0].inlineData), "bc");
    EXPECT_EQ(records[1].key, "second");
    EXPECT_TRUE(records[1].inlineData.empty());
    std::vector<KVRecord> swappedBack;
    handler.TakeRecords(swappedBack);
    EXPECT_EQ(swappedBack.size(), 1u) << "the hand-over swaps";

    // One message per handler: a second one fails and leaves the first result.
    OmbrelLiveTest::LogCapture log;
    // The second reply is valid and differs in its AppName, so if it were processed after all, the
    // name checked below would be "Other".
    const Result again =
        handler.Process(ValidateReply().Message("", [](Variables& v) { v.AddString("AppName", "Other"); }));
    EXPECT_FALSE(again.ok);
    EXPECT_STREQ(again.message, "Already processed");
    EXPECT_EQ(log->Count("ChallengeGetDataToValidateReplyMsgHandler::Process - Already processed!"), 1u);
    EXPECT_EQ(handler.GetAppName(), "Vlq6");
    EXPECT_EQ(handler.GetKeyRecord().key, "proof");
}

// Runs 20 cases: five written out, then one for each of the 15 variables that the reply needs.
TEST(ChallengeGetDataToValidateTest, EachMissingVariableNamesItself)
{
    const std::string head = "ChallengeGetDataToValidateReplyMsgHandler::Process - ";
    // Presence alone is not enough. A ResultType of 0 stored in four bytes fails although the
    // number is right, and a string is not converted to a number.
    std::vector<FailingStep> steps = {
        {"no container", true, "", {}, "Missing Vars", head + "Missing vars!"},
        {"empty container", false, "", Empty(), "Missing Vars", head + "Missing vars!"},
        {"4-byte result type", false, "", [](Variables& v) { v.AddData("ResultType", uint32_t(0)); },
         "Missing ResultType", head + "Missing ResultType! Error=\"Var \"ResultType\" types do not match\""},
        {"string result type", false, "", [](Variables& v) { v.AddString("ResultType", "0"); }, "Missing ResultType",
         head + "Missing ResultType! Error=\"Var \"ResultType\" types do not match\""},
        {"string key size", false, "", [](Variables& v) { v.AddString("KeySize", "77"); }, "Missing KeySize",
         head + "Missing KeySize! Error=\"Var \"KeySize\" types do not match\""},
    };
    for (const std::string& name : ValidateNames())
    {
        // The string table reports its absence in its own words; the other variables share the
        // "was not found" text.
        const std::string cause = name == "StringTable" ? "No StringTable" : "Var \"" + name + "\" was not found";
        // `what` keeps only a pointer to the name. That works because the list is static and the
        // loop variable is a reference into it, not a copy.
        steps.push_back(
            {name.c_str(), false, name, {}, "Missing " + name, head + "Missing " + name + "! Error=\"" + cause + "\""});
    }
    for (const FailingStep& step : steps)
    {
        // The generated cases use the variable's name for both texts, while the written-out ones
        // have an empty skip.
        SCOPED_TRACE(step.what + std::string(" ") + step.skip);
        OmbrelLiveTest::LogCapture log;
        ChallengeGetDataToValidateReplyMsgHandler handler;
        ExpectFailure(handler.Process(MessageFor(ValidateReply(), step)), step, *log);
        std::vector<KVRecord> records;
        // Taking the records into an empty vector shows what the handler holds: after a failure
        // there must be no partly unpacked records, nor inline bytes in the key.
        handler.TakeRecords(records);
        EXPECT_TRUE(records.empty());
        EXPECT_TRUE(handler.GetKeyRecord().inlineData.empty());
    }
}

// Moves the key's inline range around the limits of size and table length. A range that breaks a
// rule gives empty inline data, never a shortened piece.
TEST(ReplyInlineDataTest, InlineBytesAreTakenOnlyWhenWholeAndSmall)
{
    // Inline offset and size, the length of the table, and the number of bytes that must arrive.
    struct Case
    {
        uint32_t offset;
        uint32_t size;
        size_t metadataSize;
        size_t expected;
    };
    // The last two rows need a sum wider than 32 bits. 0xFFFFFFFF + 2 would wrap to 1, and
    // 0xFFFFFFF0 + 4095 to 4079, and both would seem to lie inside the 5000 bytes.
    const Case cases[] = {
        {1, 4, 6, 4},              // the fixture's "abcd"
        {0, 3, 6, 0},              // offset 0: nothing inline
        {1, 0, 6, 0},              // size 0
        {1, 4095, 5000, 4095},     // the largest inline value
        {1, 4096, 5000, 0},        // one byte too large
        {4998, 2, 5000, 2},        // ends at the table's end
        {4999, 2, 5000, 0},        // one byte past it
        {0xFFFFFFFFu, 2, 5000, 0}, // offset + size wraps in 32 bits
        {0xFFFFFFF0u, 4095, 5000, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.size) + " of " + std::to_string(c.metadataSize));
        std::vector<uint8_t> metadata = Metadata();
        // Pads the 6 fixture bytes with 'z' up to the wanted length; a length of 6 leaves them as
        // they are.
        metadata.resize(c.metadataSize, 'z');
        ChallengeGetDataToValidateReplyMsgHandler handler;
        // Processing must succeed in the refused cases too: an unusable inline range drops the
        // bytes, not the message.
        ASSERT_TRUE(handler
                        .Process(ValidateReply(c.offset, c.size)
                                     .Message("", [&](Variables& v) { v.AddList("MetadataTable", metadata); }))
                        .ok);
        const KVRecord key = handler.GetKeyRecord();
        ASSERT_EQ(key.inlineData.size(), c.expected);
        // Skipped when nothing is expected, since adding an offset such as 0xFFFFFFFF to begin()
        // would leave the table.
        if (c.expected)
        {
            EXPECT_TRUE(std::equal(key.inlineData.begin(), key.inlineData.end(), metadata.begin() + c.offset));
        }
    }
}
} // namespace ReplyHandlerTests

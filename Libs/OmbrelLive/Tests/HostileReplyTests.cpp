// Reply containers are server data: cut, oversized and malformed ones must give the handler's
// failure record (or a bounded result), keep what the handler held before and never over-read.
#include "LogCapture.h"
#include "OmbrelLive/Client/Replies/ChallengeInfoReplyHandler.h"
#include "OmbrelLive/Client/Replies/ItemOfTheDay.h"
#include "ReplyFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

using namespace OmbrelLive;
using namespace ReplyFixtures;

namespace HostileReplyTests
{
// The message a dispatcher makes of received bytes: no container when they do not read.
ReceivedMessage FromBytes(const std::vector<uint8_t>& bytes)
{
    auto vars = std::make_shared<Variables>();
    if (!vars->Deserialize(bytes.data(), bytes.size()).ok)
        vars.reset();
    return ReceivedMessage{vars};
}

std::vector<uint8_t> Serialized(const Parts& parts)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(parts.Build()->Serialize(bytes).ok);
    return bytes;
}

const std::set<std::string> kItemFailures = {"Missing Vars",  "Issue with StringTable", "Missing AppNameID",
                                             "Missing Items", "Missing MetadataTable",  "Missing IDs"};
const std::set<std::string> kChallengeFailures = {
    "Missing Vars",      "Issue with StringTable", "Missing MetadataTable",
    "Missing RequestID", "Missing AppNameID",      "Missing Items",
    "Missing IDs"};

// A handler that already holds the good reply's items, so a failure shows whether it kept them.
struct PrimedItems
{
    ItemOfTheDay handler;
    PrimedItems() { EXPECT_TRUE(handler.ProcessMessage(ItemReply().Message()).ok); }
};
struct PrimedChallenges
{
    ChallengeInfoReplyHandler handler;
    PrimedChallenges() { EXPECT_TRUE(handler.Process(ChallengeReply().Message()).ok); }
};

TEST(HostileReplyTest, EveryCutReplyFailsAndKeepsTheEarlierResults)
{
    OmbrelLiveTest::LogCapture quiet;
    const std::vector<uint8_t> items = Serialized(ItemReply());
    const std::vector<uint8_t> challenges = Serialized(ChallengeReply());
    for (size_t length = 0; length < items.size(); ++length)
    {
        PrimedItems primed;
        const std::vector<uint8_t> cut(items.begin(), items.begin() + length);
        const Result result = primed.handler.ProcessMessage(FromBytes(cut));
        ASSERT_FALSE(result.ok) << "item reply cut to " << length;
        EXPECT_STREQ(result.message, "Missing Vars");
        EXPECT_EQ(primed.handler.GetItems().size(), 2u);
    }
    for (size_t length = 0; length < challenges.size(); ++length)
    {
        PrimedChallenges primed;
        const std::vector<uint8_t> cut(challenges.begin(), challenges.begin() + length);
        const Result result = primed.handler.Process(FromBytes(cut));
        ASSERT_FALSE(result.ok) << "challenge reply cut to " << length;
        EXPECT_STREQ(result.message, "Missing Vars");
        EXPECT_EQ(primed.handler.GetChallenges().size(), 2u);
    }
}

TEST(HostileReplyTest, OversizedIndexesAndOffsetsStayInsideTheRecords)
{
    OmbrelLiveTest::LogCapture quiet;
    struct Case
    {
        const char* what;
        Change change;
        std::vector<std::string> keys; // of the first item's records
        size_t inlineBytes;
    };
    const std::vector<Case> cases = {
        // 0xFFFFFFFF + 2 wraps to 1 in 32 bits; in 64 bits it is past the end.
        {"first index 0xFFFFFFFF, count 2",
         [](Variables& v) { v.AddList("Items", std::vector<Wire<12>>{Item(8, 0xFFFFFFFFu, 2)}); },
         {},
         0},
        {"count 0xFFFFFFFF",
         [](Variables& v) { v.AddList("Items", std::vector<Wire<12>>{Item(8, 1, 0xFFFFFFFFu)}); },
         {"hilt", "boss"},
         2},
        {"inline offset near 2^32",
         [](Variables& v) { v.AddList("KVData", std::vector<Wire<24>>{KV(27, 1, 1, 1, 0xFFFFFFFEu, 3)}); },
         {"blade"},
         0},
        {"inline size near 2^32",
         [](Variables& v) { v.AddList("KVData", std::vector<Wire<24>>{KV(27, 1, 1, 1, 1, 0xFFFFFFFFu)}); },
         {"blade"},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ItemOfTheDay handler;
        ASSERT_TRUE(handler.ProcessMessage(ItemReply().Message("", c.change)).ok);
        ASSERT_FALSE(handler.GetItems().empty());
        std::vector<std::string> keys;
        size_t inlineBytes = 0;
        for (const KVRecord& record : handler.GetItems().front().records)
        {
            keys.push_back(record.key);
            inlineBytes += record.inlineData.size();
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(inlineBytes, c.inlineBytes);
    }

    // A list variable whose entry claims more bytes than the form holds never reads.
    std::vector<uint8_t> bytes = Serialized(ItemReply());
    const size_t count = bytes[4];
    bool patched = false;
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* entry = bytes.data() + Variables::kHeaderSize + Variables::kEntrySize * i;
        if (entry[12] == 24) // the KVData list
        {
            Put(entry + 8, 24 * 1000, 4);
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    PrimedItems primed;
    const Result result = primed.handler.ProcessMessage(FromBytes(bytes));
    EXPECT_STREQ(result.message, "Missing Vars");
    EXPECT_EQ(primed.handler.GetItems().size(), 2u);
}

TEST(HostileReplyTest, MalformedTablesAndKindsGiveBoundedResultsOrTheFailure)
{
    OmbrelLiveTest::LogCapture quiet;
    // A string table whose last text has no NUL: the name stops at the table's end.
    {
        ItemOfTheDay handler;
        std::vector<uint8_t> strings = {0, 0, 0, 0, 'A', 'p', 'p', 0, 'S', 'w', 'o', 'r', 'd'};
        ASSERT_TRUE(handler
                        .ProcessMessage(ItemReply().Message(
                            "",
                            [&](Variables& v) {
                                v.AddBinary("StringTable", strings);
                                v.AddData("AppNameID", uint32_t(4));
                                v.AddList("Items", std::vector<Wire<12>>{Item(8, 0, 1), Item(13, 0, 0), Item(0, 0, 0)});
                            }))
                        .ok);
        EXPECT_EQ(handler.GetAppName(), "App");
        std::vector<std::string> names;
        for (const ItemOfTheDay::Item& item : handler.GetItems())
            names.push_back(item.name);
        // Offset 13 is past the table and 0 lies in its head: both give empty names.
        EXPECT_EQ(names, (std::vector<std::string>{"Sword", "", ""}));
        EXPECT_EQ(handler.GetItems().front().records.front().key, "") << "key offsets past the table give empty keys";
    }
    struct Case
    {
        const char* what;
        Change change;
        const char* failure;
    };
    const std::vector<Case> cases = {
        {"string table of 3 bytes",
         [](Variables& v) {
             v.AddBinary("StringTable", {0, 0, 0});
         },
         "Issue with StringTable"},
        {"application id as a string", [](Variables& v) { v.AddString("AppNameID", "4"); }, "Missing AppNameID"},
        {"items as binary", [](Variables& v) { v.AddBinary("Items", std::vector<uint8_t>(12, 0)); }, "Missing Items"},
        {"metadata as a string", [](Variables& v) { v.AddString("MetadataTable", "abc"); }, "Missing MetadataTable"},
        {"records of 12 bytes", [](Variables& v) { v.AddList("KVData", std::vector<Wire<12>>{Item(0, 0, 0)}); },
         "Missing IDs"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PrimedItems primed;
        const Result result = primed.handler.ProcessMessage(ItemReply().Message("", c.change));
        EXPECT_FALSE(result.ok);
        EXPECT_STREQ(result.message, c.failure);
        EXPECT_EQ(primed.handler.GetItems().size(), 2u);
    }
}

TEST(HostileReplyTest, SeededCorruptionsNeverCrashAndFailCleanly)
{
    OmbrelLiveTest::LogCapture quiet;
    const std::vector<uint8_t> items = Serialized(ItemReply());
    const std::vector<uint8_t> challenges = Serialized(ChallengeReply());
    std::mt19937 random(20261231);
    for (int round = 0; round < 300; ++round)
    {
        const bool itemReply = round % 2 == 0;
        std::vector<uint8_t> bytes = itemReply ? items : challenges;
        // A few bytes anywhere after the magic: sizes, offsets, types, data.
        const int flips = 1 + int(random() % 4);
        for (int f = 0; f < flips; ++f)
            bytes[4 + random() % (bytes.size() - 4)] = uint8_t(random());
        SCOPED_TRACE("round " + std::to_string(round));
        if (itemReply)
        {
            PrimedItems primed;
            const Result result = primed.handler.ProcessMessage(FromBytes(bytes));
            if (result.ok)
                EXPECT_GE(primed.handler.GetItems().size(), 2u);
            else
            {
                EXPECT_TRUE(kItemFailures.count(result.message)) << result.message;
                EXPECT_EQ(primed.handler.GetItems().size(), 2u);
            }
        }
        else
        {
            PrimedChallenges primed;
            const Result result = primed.handler.Process(FromBytes(bytes));
            if (result.ok)
                EXPECT_GE(primed.handler.GetChallenges().size(), 2u);
            else
            {
                EXPECT_TRUE(kChallengeFailures.count(result.message)) << result.message;
                EXPECT_EQ(primed.handler.GetChallenges().size(), 2u);
            }
        }
    }
}
} // namespace HostileReplyTests

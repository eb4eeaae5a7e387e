#include "Tamber/API/Player/Player.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ContentRig.h"
#include "JsonText.h"
#include "TamberTestSupport.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ErrorCodes.h"
#include "Tamber/Portvane/PortvaneClient.h"

namespace PlayerTests {

using tamber::Container;
using tamber::ErrorCodes;
using tamber::Player;
using tamber::staticstring;

using Owned = TamberTest::OwnedContainer;
using TamberTest::Json;
using TamberTest::Parse;

const char* const kHex24 = "0123456789abcdef01234567";

TEST(PlayerIds, SetsCountOnlyLowerCaseHexadecimalTexts)
{
    const struct {
        const char* set;
        int32_t count;
    } rows[] = {
        {"[]", 0},
        {"{}", 0},
        {"[\"0123456789abcdef01234567\", \"76561198000000000\"]", 2},
        {"[\"0123456789abcdef0123456\"]", 1},
        {"[\"A123456789abcdef01234567\"]", -1},
        {"[\"0123456789abcdef0123456g\"]", -1},
        {"[\"\"]", -1},
        {"[17]", -1},
        {"[[\"abc\"]]", -1},
        {"{\"x\": \"abc\", \"y\": \"12\"}", 2},
        {"{\"x\": \"abc\", \"y\": \"XY\"}", -1},
    };
    for (const auto& row : rows) {
        const Owned set = Parse(row.set);
        EXPECT_EQ(Player::_countValidIds(set.get()), row.count) << row.set;
    }
    EXPECT_EQ(Player::_countValidIds(nullptr), 0);
}

struct PlayerRig : ContentTest::ContentRig {
    void SetUp() override
    {
        ContentRig::SetUp();
        if (rig != nullptr)
            add(*player, Player::kRow.dependencies, "/players");
    }
    Player* player = tamber::HeapSingleton<Player>::getInstance();
};

TEST_F(PlayerRig, IdCallsKeepTheCallersSetAndJudgeTheAnswer)
{
    const struct {
        const char* name;
        const char* set;
        std::string reply;
        int32_t result;
        bool kept;
    } rows[] = {
        {"empty set", "[]", "", -103, true},
        {"upper case", "[\"A123456789abcdef01234567\"]", "", -103, true},
        {"answered", "[\"76561198000000000\"]", ContentTest::reply(R"({"76561198000000000": "x"})"), 0, true},
        {"no count", "{\"a\": \"abc\"}", R"({"json": {"header": {"code": 0}, "params": {}, "result": {}}})", -102,
         true},
        {"no params", "[\"abc\"]", R"({"json": {"header": {"code": 0}, "result": {}}})", -102, true},
        {"service code", "[\"abc\"]", ContentTest::reply("{}", "\"code\": 5"), -1, false},
        {"http error", "[\"abc\"]", R"({"status": 500})", -1, false},
    };
    int32_t sent = 0;
    for (const auto& row : rows) {
        for (bool toFirstParty : {true, false}) {
            rig->script("\"/players\": " + (row.reply.empty() ? std::string("{}") : row.reply));
            const Owned set = Parse(row.set);
            const std::string before = Json(*set);
            Container results;
            const int32_t result = toFirstParty
                                       ? player->FindFirstPartyIdsFromPlayerIds(1001, 0, set.get(), results, nullptr)
                                       : player->FindPlayerIdsFromFirstPartyIds(1002, 0, set.get(), results, nullptr);
            EXPECT_EQ(result, row.result) << row.name;
            EXPECT_EQ(Json(*set), before) << row.name << ": the caller's set is untouched";
            EXPECT_EQ(set->m_parent, nullptr) << row.name;
            if (row.result == -103) {
                tamber::string line;
                results.Get(staticstring("header")).AsContainer()->findString(staticstring("debugLine"), line);
                EXPECT_STREQ(line.c_str(), toFirstParty ? "391" : "514") << row.name;
            } else {
                ++sent;
                EXPECT_EQ(results.exists(staticstring("result")), row.kept) << row.name << ": the response kept";
            }
            EXPECT_EQ(rig->requestCount("/players"), sent) << row.name;
        }
    }
    const std::string body = rig->requests().back().body;
    EXPECT_NE(body.find("\"criteria\":{\"firstPartyIds\":[\"abc\"]}"), std::string::npos) << body;
    EXPECT_NE(body.find("players.findPlayerIdsFromFirstPartyIds"), std::string::npos) << body;
    EXPECT_EQ(player->FindPlayerIdsFromFirstPartyIds(1003, 0, nullptr, *Parse("{}"), nullptr), -103);
}

TEST_F(PlayerRig, EmailLookupMasksTheAddressInTheLog)
{
    rig->script("\"/players\": [" + ContentTest::reply(R"({"id": "abc"})") + ", " + ContentTest::reply("{}") + "]");
    Container results;
    EXPECT_EQ(player->GetFullAccountIdFromEmail(1001, 0, "someone@example.invalid", results, nullptr), 0);
    EXPECT_EQ(player->GetFullAccountIdFromEmail(1002, 0, "someone@example.invalid", results, nullptr), -102);
    EXPECT_TRUE(results.exists(staticstring("result"))) << "the answer without an id is kept";
    EXPECT_EQ(player->GetFullAccountIdFromEmail(1003, 0, nullptr, results, nullptr), -103);
    EXPECT_EQ(player->GetFullAccountIdFromEmail(1004, 0, "", results, nullptr), -103);
    EXPECT_EQ(rig->requestCount("/players"), 2);
    for (const std::string& line : TamberTest::capturedLines())
        EXPECT_EQ(line.find("someone@"), std::string::npos) << line;
    EXPECT_TRUE(TamberTest::logHas("example.invalid"));
}

std::atomic<int32_t> g_arrived{0};
void Arrived(int32_t requestId, int32_t, void*)
{
    g_arrived = requestId;
}

TEST_F(PlayerRig, AQueuedCallOwnsItsCopyAndArrivesLater)
{
    rig->script("\"/players\": " + ContentTest::reply("{}"));
    const Owned set = Parse("[\"abc\"]");
    Container results;
    g_arrived = 0;
    EXPECT_EQ(player->FindFirstPartyIdsFromPlayerIds(1005, 0x800000, set.get(), results, &Arrived), 101);
    ASSERT_TRUE(pumpUntil([] { return g_arrived.load() == 1005; }));
    EXPECT_EQ(Json(*set), "[\"abc\"]");
    EXPECT_EQ(rig->requestCount("/players"), 1);
    EXPECT_TRUE(TamberTest::logHas("Player::FindFirstPartyIdsFromPlayerIds(00800000): Command 1005 Queued"));
}

TEST_F(PlayerRig, UnusableOrOfflineCallsSendNothing)
{
    Container results;
    tamber::APIManager::GetInstance().clearEntriesForTests();
    EXPECT_EQ(player->GetFullAccountIdFromEmail(1001, 0, "a@b.invalid", results, nullptr), -111);
    EXPECT_TRUE(TamberTest::logHas(
        "tamber::Player::GetFullAccountIdFromEmail: Calling API function without initializing Player."));
    EXPECT_EQ(rig->requestCount("/players"), 0);
}

TEST_F(PlayerRig, ABlockedDiscoveryRefusesCallsAsOffline)
{
    tamber::PortvaneClient* discovery = tamber::HeapSingleton<tamber::PortvaneClient>::getInstance();
    discovery->m_state = tamber::PortvaneClient::kStateBanned;
    Container results;
    const Owned set = Parse("[\"abc\"]");
    EXPECT_EQ(player->FindFirstPartyIdsFromPlayerIds(1001, 0, set.get(), results, nullptr), -107);
    EXPECT_EQ(player->GetFullAccountIdFromEmail(1002, 0, "a@b.invalid", results, nullptr), -107);
    discovery->m_state = tamber::PortvaneClient::kStateIdle;
    EXPECT_EQ(rig->requestCount("/players"), 0);
}

} // namespace PlayerTests

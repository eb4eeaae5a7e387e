#include "OmbrelLive/Core/Hash.h"
#include "OmbrelLive/Core/MsgId.h"
#include "OracleSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>

using namespace OmbrelLive;

namespace CoreHashTests
{
const uint32_t kLogin32 = Hash32("LoginV4Msg").Value();
const uint64_t kLogin64 = Hash64("LoginV4Msg", false).Value();

uint64_t Continued()
{
    Hash64 hash = Hash64::FromData("head\xff", 5);
    return hash.UpdateString("tail\xff");
}

// Our value of each row the oracle computes.
const std::map<std::string, uint64_t> kOurs = {
    {"var_empty", VarName("").Value()},
    {"h32_a", Hash32("a").Value()},
    {"h32_A_fold", Hash32("A", true).Value()},
    {"h32_A", Hash32("A").Value()},
    {"h32_e9", Hash32("\xe9").Value()},
    {"h32_Mixed_e9_fold", VarName("Mixed\xe9", true).Value()},
    {"h64_empty", Hash64(std::string(), false).Value()},
    {"h64_e9_text", Hash64("\xe9", false).Value()},
    {"h64_e9_bytes", Hash64::FromData("\xe9", 1).Value()},
    {"h64_Name_fold", Hash64(std::string("Name"), true).Value()},
    {"h64_continued", Continued()},
    {"reduce32_0", ReduceHash32(kLogin32, 0)},
    {"reduce32_1", ReduceHash32(kLogin32, 1)},
    {"reduce32_28", Hash32("LoginV4Msg").Reduce(28)},
    {"reduce32_32", Hash32("LoginV4Msg").Reduce(32)},
    {"reduce64_0", Hash64("LoginV4Msg", false).Reduce(0)},
    {"reduce64_28", Hash64("LoginV4Msg", false).Reduce(28)},
    {"reduce64_63", Hash64("LoginV4Msg", false).Reduce(63)},
    {"reduce64_64", ReduceHash64(kLogin64, 64)},
    {"msg_LoginV4Msg_2_1", MakeMsgID("LoginV4Msg", 2, 1)},
    {"msg_LoginReplyV2Msg_2_0", MakeMsgID("LoginReplyV2Msg", 2, 0)},
    {"msg_LoginV4Msg_2_2", MakeMsgID("LoginV4Msg", 2, 2)},
    {"msg_LoginV4Msg_6_1", MakeMsgID("LoginV4Msg", 6, 1)},
    {"msg_e9_3_1", MakeMsgID("\xe9Msg", 3, 1)},
};
} // namespace CoreHashTests

TEST(OmbrelLiveHash, GoldenTableAgainstPythonOracle)
{
    // The values the protocol fixes, then every row against the independent oracle.
    EXPECT_EQ(VarName("").Value(), 0x811C9DC5u);
    EXPECT_EQ(Hash32(nullptr).Value(), 0x811C9DC5u);
    EXPECT_EQ(Hash32("a").Value(), 0xE40C292Cu);
    EXPECT_EQ(Hash32("A", true), Hash32("a"));
    EXPECT_EQ(Hash64().Value(), 0xCBF29CE484222325ull);
    EXPECT_EQ(Hash64(static_cast<const char*>(nullptr), false).Value(), 0xCBF29CE484222325ull);
    EXPECT_NE(Hash64("\xe9", false).Value(), Hash64::FromData("\xe9", 1).Value());
    EXPECT_EQ(Hash64::FromData(nullptr, 4).Value(), 0xCBF29CE484222325ull);
    EXPECT_EQ(Hash64(std::vector<uint8_t>{0xE9}).Value(), Hash64::FromData("\xe9", 1).Value());

    OmbrelLiveTest::ScratchFolder folder("omb-hashes");
    const std::string output = folder.File("hashes.txt");
    ASSERT_EQ(OmbrelLiveTest::RunOracle("hashes.py", "'" + output + "'"), 0);
    std::istringstream lines(OmbrelLiveTest::ReadWhole(output));
    std::string name;
    std::string hex;
    size_t rows = 0;
    while (lines >> name >> hex)
    {
        ++rows;
        const auto ours = CoreHashTests::kOurs.find(name);
        ASSERT_NE(ours, CoreHashTests::kOurs.end()) << name;
        EXPECT_EQ(ours->second, std::stoull(hex, nullptr, 16)) << name;
    }
    EXPECT_EQ(rows, CoreHashTests::kOurs.size());
}

TEST(OmbrelLiveHash, SignExtensionPinnedForByteE9)
{
    // The protocol's text hash XORs 0xFFFFFFE9; the published FNV-1a XORs 0xE9.
    EXPECT_EQ(Hash32("\xe9").Value(), (0x811C9DC5u ^ 0xFFFFFFE9u) * 0x01000193u);
    EXPECT_NE(Hash32("\xe9").Value(), (0x811C9DC5u ^ 0xE9u) * 0x01000193u);
    EXPECT_EQ(Hash32("\xc9", true).Value(), Hash32("\xc9").Value()) << "only A-Z fold";
}

TEST(OmbrelLiveHash, UpdateSplitAtEveryPositionEqualsOnePass)
{
    const std::string text = "Split\x80\xff me anywhere";
    const uint64_t whole = Hash64::FromData(text.data(), text.size()).Value();
    for (size_t at = 0; at <= text.size(); ++at)
    {
        Hash64 hash;
        hash.Update(text.data(), at);
        EXPECT_EQ(hash.Update(text.data() + at, text.size() - at), whole) << at;
    }
    Hash64 hash = Hash64::FromData(text.data(), text.size());
    EXPECT_EQ(hash.Update(nullptr, 3), whole);
    EXPECT_EQ(hash.Update(text.data(), 0), whole);
    hash.Reset();
    EXPECT_EQ(hash.Value(), 0xCBF29CE484222325ull);
    EXPECT_EQ(hash.UpdateString("abc"), Hash64("abc", false).Value());
}

TEST(OmbrelLiveMsgId, LayoutValidityAndNames)
{
    EXPECT_EQ(MakeMsgID("LoginV4Msg", 2, 1), 0xDA025401u);
    EXPECT_EQ(MakeMsgID("LoginReplyV2Msg", 2, 0), 0x5AB2B941u);
    for (uint32_t direction : {0u, 2u, 3u, 0xFFFFFFFFu})
        EXPECT_FALSE(MsgIsToServer(MakeMsgID("LoginV4Msg", 2, direction))) << direction;
    EXPECT_EQ(MsgClassOf(MakeMsgID("LoginV4Msg", 7, 1)), 3u);
    EXPECT_EQ(MakeMsgID("LoginV4Msg", 6, 1), MakeMsgID("LoginV4Msg", 2, 1));

    struct Row
    {
        uint32_t id;
        bool valid;
        const char* className;
        const char* directionName;
    };
    const Row rows[] = {
        {MakeMsgID("LoginV4Msg", 2, 1), true, "Login", "To Server"},
        {MakeMsgID("LoginReplyV2Msg", 2, 0), true, "Login", "From Server"},
        {MakeMsgID("Check", 1, 0), true, "Validator", "From Server"},
        {MakeMsgID("Check", 3, 1), true, "Server", "To Server"},
        {MakeMsgID("Check", 0, 1), false, "Unknown", "Unknown"}, // class 0
        {0, false, "Unknown", "Unknown"},
        {0xD0000000u, false, "Unknown", "Unknown"}, // hash bits all 0
        {0xC0000001u, false, "Unknown", "Unknown"}, // bit 28 clear
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(IsValidMsgID(row.id), row.valid);
        EXPECT_STREQ(MsgClassName(row.id), row.className);
        EXPECT_STREQ(MsgDirectionName(row.id), row.directionName);
    }
    // 28-bit reduction never leaves all of bits 0-27 set.
    EXPECT_NE(MakeMsgID("LoginV4Msg", 2, 1) & 0x0FFFFFFFu, 0x0FFFFFFFu);
}

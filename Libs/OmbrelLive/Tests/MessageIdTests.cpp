#include "OmbrelLive/MessageIds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace
{

struct Message
{
    const char* m_pName;
    uint32_t m_uDirection;
    uint32_t m_uID;
};

constexpr Message kMessages[] = {
#define OMBRELLIVE_ROW(identifier, name, direction) {name, OmbrelLive::direction, OmbrelLive::MsgID::identifier},
    OMBRELLIVE_LOGIN_MESSAGES(OMBRELLIVE_ROW)
#undef OMBRELLIVE_ROW
};

} // namespace

TEST(OmbrelLiveIds, KnownValues)
{
    EXPECT_EQ(OmbrelLive::MsgID::AnalyticsPriorityReplyMsg, 0x53C6F0D9u);
    EXPECT_EQ(OmbrelLive::MsgID::LoginReplyV2Msg, 0x5AB2B941u);
    EXPECT_EQ(OmbrelLive::MsgID::LoginV4Msg, 0xDA025401u);
    EXPECT_EQ(OmbrelLive::MsgID::RequestNewAccessTokenMsg, 0xD14E3B37u);
    EXPECT_EQ(OmbrelLive::kKvpChunkTag, 0x3170764Bu);
    EXPECT_EQ(OmbrelLive::kKvpDataTag, 0x61746164u);
    EXPECT_EQ(OmbrelLive::kFrameMagic, 0x32766D4Fu);
    EXPECT_EQ(std::size(kMessages), 40u);
}

// Every id against an independent FNV-1a recomputation in Python.
TEST(OmbrelLiveIds, MatchPythonRecomputation)
{
    const auto folder = std::filesystem::temp_directory_path() / ("msgids-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto input = folder / "names.txt";
    const auto output = folder / "ids.txt";
    {
        std::ofstream out(input);
        for (const Message& message : kMessages)
            out << message.m_pName << ' ' << message.m_uDirection << '\n';
    }
    const std::string script = std::string(OMBRELLIVE_FIXTURE_DIR) + "/msg_ids.py";
    const std::string command = "python3 '" + script + "' '" + input.string() + "' '" + output.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, uint32_t> expected;
    std::ifstream in(output);
    std::string name;
    uint32_t id = 0;
    while (in >> name >> std::hex >> id)
        expected[name] = id;
    std::filesystem::remove_all(folder);
    ASSERT_EQ(expected.size(), std::size(kMessages));
    for (const Message& message : kMessages)
        EXPECT_EQ(message.m_uID, expected[message.m_pName]) << message.m_pName;
}

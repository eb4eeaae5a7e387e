#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Keys.h"

namespace {

std::string TestsFolder()
{
    const std::string file = __FILE__;
    return file.substr(0, file.rfind('/'));
}

// Every row's hash against Python's FNV-1a 32 of the same text, read from Keys.def itself.
TEST(StaticKeys, EveryHashMatchesAnIndependentFnv1a)
{
    // Named by the process: test binaries of other trees may run at the same time.
    const std::string out = ::testing::TempDir() + "/tamber_key_hashes_" + std::to_string(::getpid()) + ".txt";
    const std::string command =
        "python3 '" + TestsFolder() + "/Fixtures/key_hash_oracle.py' '" + TestsFolder() + "/../Keys.def' '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, uint32_t> expected;
    std::ifstream file(out);
    std::string constant;
    for (uint64_t hash; file >> constant >> hash;)
        expected[constant] = static_cast<uint32_t>(hash);
    std::remove(out.c_str());

    uint64_t count = 0;
    const tamber::keys::KeyRow* rows = tamber::keys::allKeys(count);
    ASSERT_EQ(expected.size(), count);
    for (uint64_t i = 0; i < count; ++i) {
        const tamber::staticstring& key = *rows[i].key;
        ASSERT_TRUE(expected.count(rows[i].constant)) << rows[i].constant;
        EXPECT_EQ(key.getHash(), expected[rows[i].constant]) << rows[i].constant;
        EXPECT_FALSE(key.isOwned()) << rows[i].constant;
        // A key read from the network at run time hashes the same.
        const tamber::staticstring copy(key.c_str());
        EXPECT_EQ(copy.getHash(), key.getHash()) << rows[i].constant;
        EXPECT_EQ(copy.size(), key.size()) << rows[i].constant;
    }
}

TEST(StaticKeys, EqualTextsShareAHashAndAddressOneEntry)
{
    using namespace tamber::keys;
    const std::pair<const tamber::staticstring*, const tamber::staticstring*> pairs[] = {
        {&k_count, &k_legal_count}, {&k_code, &k_grant_code}, {&k_name, &k_stat_name}};
    for (const auto& [first, second] : pairs) {
        EXPECT_NE(first, second);
        EXPECT_EQ(first->getHash(), second->getHash()) << first->c_str();
        tamber::Container container;
        ASSERT_TRUE(container.insertInt(*first, 7));
        ASSERT_NE(container.find(*second), nullptr) << second->c_str();
        EXPECT_EQ(container.find(*second)->toInt64(), 7);
    }
}

TEST(StaticKeys, EmptyKeyHashesToZeroAndFindsNothing)
{
    const tamber::staticstring empty(tamber::staticstring::KeyText{}, "");
    EXPECT_EQ(empty.getHash(), 0u);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_EQ(empty.c_str(), tamber::staticstring::GetEmpty().c_str());
    tamber::Container container;
    container.Get(tamber::keys::k_header).setI64(1);
    EXPECT_EQ(container.find(empty), nullptr);
}

TEST(StaticKeys, ReleasingAKeyFreesNothingAndLeavesTheEmptyText)
{
    tamber::staticstring key(tamber::staticstring::KeyText{}, "header");
    key.Release(); // a heap text would be freed here: ASan reports a free of constant data
    EXPECT_EQ(key.c_str(), tamber::staticstring::GetEmpty().c_str());
}

// Every field name of the key groups, typed from the list of groups, is in the table.
TEST(StaticKeys, TheTableHoldsEveryTextOfTheGroups)
{
    std::set<std::string> texts;
    uint64_t count = 0;
    const tamber::keys::KeyRow* rows = tamber::keys::allKeys(count);
    for (uint64_t i = 0; i < count; ++i)
        texts.insert(rows[i].key->c_str());
    std::ifstream file(TestsFolder() + "/Fixtures/key_texts.txt");
    ASSERT_TRUE(file.is_open());
    int lines = 0;
    std::set<int> groups;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t space = line.find(' ');
        groups.insert(std::stoi(line.substr(0, space)));
        EXPECT_TRUE(texts.count(line.substr(space + 1))) << line;
        ++lines;
    }
    EXPECT_GT(lines, 800);
    EXPECT_EQ(groups.size(), 17u);
}

} // namespace

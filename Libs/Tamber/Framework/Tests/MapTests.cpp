// The splay-tree map: shape after each operation, agreement with std::map over random
// operations, and clearing trees far deeper than the stack would allow recursively.
#include <random>

#include "Tamber/Framework/MapImpl.h"
#include "TamberTestSupport.h"

namespace MapTests {

using KeyMap = tamber::map<tamber::staticstring, int>;
using IntMap = tamber::map<int, int>;
using Key = tamber::staticstring;

std::vector<std::string> InOrder(KeyMap& map)
{
    std::vector<std::string> keys;
    for (KeyMap::node_t* node = map.begin(); node != KeyMap::end(); node = KeyMap::next(node))
        keys.emplace_back(node->key.c_str());
    return keys;
}

// Parent links and order hold everywhere (walked without recursion).
template <typename Map> bool Consistent(const Map& map)
{
    std::vector<typename Map::node_t*> stack;
    if (map.getRoot() != nullptr) {
        if (map.getRoot()->parent != nullptr)
            return false;
        stack.push_back(map.getRoot());
    }
    uint64_t seen = 0;
    while (!stack.empty()) {
        auto* node = stack.back();
        stack.pop_back();
        ++seen;
        for (auto* child : {node->left, node->right}) {
            if (child == nullptr)
                continue;
            if (child->parent != node)
                return false;
            stack.push_back(child);
        }
        if (node->left != nullptr && !(node->left->key < node->key))
            return false;
        if (node->right != nullptr && !(node->key < node->right->key))
            return false;
    }
    return seen == map.size();
}

TEST(TamberMap, InsertFindAndEraseShapes)
{
    KeyMap map;
    for (const char* key : {"b", "a", "c"})
        ASSERT_NE(map.insertOrAssign(Key(key), 1), nullptr);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_STREQ(map.getRoot()->key.c_str(), "c");
    EXPECT_EQ(InOrder(map), (std::vector<std::string>{"a", "b", "c"}));

    KeyMap::node_t* again = map.insertOrAssign(Key("b"), 9);
    EXPECT_EQ(map.getRoot(), again);
    EXPECT_EQ(again->value, 9);
    EXPECT_EQ(map.size(), 3u);

    EXPECT_EQ(map.find(Key("bb"), true), nullptr);
    EXPECT_STREQ(map.getRoot()->key.c_str(), "c"); // the last node compared
    KeyMap::node_t* hit = map.find(Key("a"), false);
    ASSERT_NE(hit, nullptr);
    EXPECT_NE(map.getRoot(), hit); // no splay when not asked

    KeyMap::node_t* successor = map.erase(Key("b"));
    ASSERT_NE(successor, nullptr);
    EXPECT_STREQ(successor->key.c_str(), "c");
    EXPECT_EQ(map.getRoot(), successor);
    EXPECT_EQ(map.erase(Key("c")), KeyMap::end()); // the largest
    EXPECT_EQ(map.erase(Key("zz")), KeyMap::end());
    EXPECT_EQ(map.erase(Key("a")), KeyMap::end()); // the only node
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.getRoot(), nullptr);
    EXPECT_EQ(map.begin(), KeyMap::end());
}

TEST(TamberMap, EraseOfANodeWithTwoChildrenReturnsItsSuccessorAtTheRoot)
{
    IntMap map;
    for (int key : {1, 3, 5, 4, 2})
        map.insertOrAssign(key, key);
    // At the root, with keys on both sides, 4 has two children.
    map.find(4, true);
    ASSERT_NE(map.getRoot()->left, nullptr);
    ASSERT_NE(map.getRoot()->right, nullptr);
    IntMap::node_t* successor = map.erase(4);
    ASSERT_NE(successor, nullptr);
    EXPECT_EQ(successor->key, 5);
    EXPECT_EQ(map.getRoot(), successor);
    EXPECT_TRUE(Consistent(map));
}

TEST(TamberMap, KeysOrderByUnsignedBytes)
{
    KeyMap map;
    for (const char* key : {"ab", "a", "B", "\xe9", "A"})
        map.insertOrAssign(Key(key), 0);
    EXPECT_EQ(InOrder(map), (std::vector<std::string>{"A", "B", "a", "ab", "\xe9"}));
}

TEST(TamberMap, RandomOperationsAgreeWithStdMap)
{
    std::mt19937 random(110);
    KeyMap map;
    std::map<std::string, int> reference;
    for (int step = 0; step < 10000; ++step) {
        char text[8];
        std::snprintf(text, sizeof text, "k%c%u", static_cast<char>('A' + random() % 58), unsigned(random() % 40));
        const Key key(text);
        const unsigned action = random() % 3;
        if (action == 0) {
            const int value = static_cast<int>(random());
            KeyMap::node_t* node = map.insertOrAssign(key, value);
            ASSERT_NE(node, nullptr);
            reference[text] = value;
            EXPECT_EQ(map.getRoot(), node);
        } else if (action == 1) {
            KeyMap::node_t* node = map.find(key, true);
            auto it = reference.find(text);
            ASSERT_EQ(node != nullptr, it != reference.end()) << text;
            if (node != nullptr) {
                EXPECT_EQ(node->value, it->second);
            }
        } else {
            KeyMap::node_t* successor = map.erase(key);
            auto it = reference.find(text);
            if (it == reference.end()) {
                EXPECT_EQ(successor, KeyMap::end());
                continue;
            }
            it = reference.erase(it);
            if (it == reference.end()) {
                EXPECT_EQ(successor, KeyMap::end());
            } else {
                ASSERT_NE(successor, nullptr);
                EXPECT_EQ(successor->key.c_str(), it->first);
            }
        }
        ASSERT_EQ(map.size(), reference.size());
    }
    EXPECT_TRUE(Consistent(map));
    std::vector<std::string> expected;
    for (const auto& [key, value] : reference)
        expected.push_back(key);
    EXPECT_EQ(InOrder(map), expected);
}

TEST(TamberMap, ClearOfDeepAndLargeTreesUsesNoRecursion)
{
    IntMap chain;
    for (int key = 0; key < 10000; ++key)
        chain.insertOrAssign(key, key);
    // Each insertion splayed the new largest key up: a chain of left children.
    int depth = 0;
    for (IntMap::node_t* node = chain.getRoot(); node != nullptr; node = node->left)
        ++depth;
    EXPECT_EQ(depth, 10000);
    chain.Clear();
    EXPECT_TRUE(chain.empty());
    EXPECT_EQ(chain.getRoot(), nullptr);

    std::mt19937 random(9);
    IntMap large;
    for (int i = 0; i < 100000; ++i)
        large.insertOrAssign(static_cast<int>(random()), i);
    const uint64_t used = IntMap::nodePool().usedCount;
    const uint64_t nodes = large.size();
    EXPECT_GE(used, nodes);
    large.Clear();
    EXPECT_EQ(IntMap::nodePool().usedCount, used - nodes);
    EXPECT_TRUE(large.empty());
    IntMap::nodePool().compact();
    EXPECT_EQ(IntMap::nodePool().pageCount, 0u);
}

TEST(TamberMap, IndexInsertsAnEmptyValueOnce)
{
    tamber::map<int, tamber::string> paths;
    EXPECT_TRUE(paths[2].empty());
    paths[2] = "folder/";
    EXPECT_STREQ(paths[2].c_str(), "folder/");
    EXPECT_EQ(paths.size(), 1u);
    // A map type of its own, so its pool has no page to serve from.
    tamber::map<uint16_t, tamber::string> starved;
    TamberTest::MemoryProbe::install(1 << 20);
    tamber::string& spare = starved[5];
    EXPECT_TRUE(spare.empty());
    EXPECT_TRUE(starved.empty());
}

TEST(TamberMap, NoMemoryLeavesTheMapUnchanged)
{
    KeyMap map;
    map.insertOrAssign(Key("kept"), 1);
    const Key owned("new");
    tamber::map<int, int>::nodePool().compact(); // no int map is alive: no free block left
    TamberTest::MemoryProbe::install(1 << 20);
    // The node's page has room, but the key's own copy cannot be had.
    EXPECT_EQ(map.insertOrAssign(owned, 2), nullptr);
    EXPECT_EQ(map.size(), 1u);
    // A new page cannot be had either.
    tamber::map<int, int> numbers;
    EXPECT_EQ(numbers.insertOrAssign(1, 1), nullptr);
    EXPECT_TRUE(numbers.empty());
    EXPECT_EQ(map.size(), 1u);
    EXPECT_TRUE(Consistent(map));
    TamberTest::MemoryProbe::failuresLeft = 0;
    EXPECT_NE(map.insertOrAssign(Key::literal("new"), 2), nullptr);
    EXPECT_EQ(map.size(), 2u);
}

} // namespace MapTests

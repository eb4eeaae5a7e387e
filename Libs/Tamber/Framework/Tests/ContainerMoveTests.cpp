// Positions, typed finds, node inserts and the ways a child container moves between parents.
// A child held by two nodes, or freed while still held, shows as an ASan report here.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Tamber/Framework/Container.h"

namespace ContainerMoveTests {

using tamber::Container;
using tamber::staticstring;
using Node = tamber::Container::Node;

staticstring Key(const char* text)
{
    return staticstring(text);
}

std::vector<std::string> Keys(Container& container)
{
    std::vector<std::string> keys;
    for (Container::iterator it = container.begin(); it != Container::end(); ++it)
        keys.emplace_back(it.key().c_str());
    return keys;
}

std::vector<int64_t> Values(Container& container)
{
    std::vector<int64_t> values;
    for (Container::iterator it = container.begin(); it != Container::end(); ++it)
        values.push_back(it->toI64());
    return values;
}

TEST(ContainerPositions, IterationFindsAndTheSharedEnd)
{
    Container first;
    Container second;
    EXPECT_EQ(first.begin(), Container::end());
    for (const char* key : {"b", "B", "a10", "a9"})
        ASSERT_NE(first.insertInt(Key(key), 1), Container::end());
    EXPECT_EQ(Keys(first), (std::vector<std::string>{"B", "a10", "a9", "b"}));
    EXPECT_EQ(first.find(Key("missing")), second.find(Key("missing"))); // one end for all
    EXPECT_EQ(first.find(Key("")), Container::end());
    EXPECT_EQ(first.find(Key("b"), Container::T_String), Container::end());
    EXPECT_TRUE(first.exists(Key("a9")));
    EXPECT_FALSE(first.exists(Key("a")));
    EXPECT_EQ(*Container::end(), nullptr);
    EXPECT_STREQ(Container::end().key().c_str(), "");

    const Container flagged(true, 0, false);
    EXPECT_TRUE(flagged.isArray());
    EXPECT_EQ(flagged.m_ownership, 0);
    EXPECT_EQ(flagged.m_deleteWithParent, 0);
    const Container plain;
    EXPECT_FALSE(plain.isArray());
    EXPECT_EQ(plain.m_ownership, Container::kOwnedBySdk);
    EXPECT_EQ(plain.m_deleteWithParent, 1);

    Container fresh;
    fresh.at(0).setI64(4);
    EXPECT_FALSE(fresh.isArray()); // reaching an index does not make an array
}

TEST(ContainerPositions, TypedFindsCopyOnlyAValueOfTheirType)
{
    Container source;
    source.insertString(Key("text"), "words");
    source.insertI64(Key("number"), -7);
    source.insertBool(Key("flag"), true);
    source.insert(Key("child"), Container::create());
    source.Get(Key("unset"));

    struct Row {
        const char* key;
        std::function<Container::iterator(Container&, const staticstring&)> find;
    };
    tamber::string text("left");
    int64_t number = 42;
    bool flag = false;
    Container* child = nullptr;
    const Row rows[] = {
        {"text", [&](Container& c, const staticstring& k) { return c.findString(k, text); }},
        {"number", [&](Container& c, const staticstring& k) { return c.findI64(k, number); }},
        {"flag", [&](Container& c, const staticstring& k) { return c.findBool(k, flag); }},
        {"child", [&](Container& c, const staticstring& k) { return c.findContainer(k, child); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_NE(row.find(source, Key(row.key)), Container::end());
        // Every other key is of another type, unset or absent: end, output untouched.
        for (const char* other : {"text", "number", "flag", "child", "unset", "absent"}) {
            if (std::string(other) != row.key) {
                EXPECT_EQ(row.find(source, Key(other)), Container::end()) << other;
            }
        }
    }
    EXPECT_STREQ(text.c_str(), "words");
    EXPECT_EQ(number, -7);
    EXPECT_TRUE(flag);
    EXPECT_EQ(child, source.find(Key("child"))->AsContainer());
    EXPECT_TRUE(source.find(Key("unset"))->isOfType(Container::T_Undefined)); // not converted by a find

    const auto negative = [](Node& node) { return node.toI64() < 0; };
    EXPECT_NE(source.findIf(Key("number"), negative), Container::end());
    EXPECT_EQ(source.findIf(Key("flag"), negative), Container::end());
    EXPECT_EQ(source.findIf(Key("unset"), [](Node&) { return true; }), Container::end());
}

TEST(ContainerPositions, EraseKeepingTheChildAndByPosition)
{
    Container object;
    Container* child = Container::create();
    child->insertI64(Key("v"), 5);
    ASSERT_NE(object.insert(Key("c"), child), Container::end());
    ASSERT_TRUE(object.erase(Key("c"), true));
    EXPECT_EQ(object.size(), 0u);
    EXPECT_EQ(child->m_parent, nullptr);
    EXPECT_EQ(child->find(Key("v"))->toI64(), 5); // survived, detached
    Container::destroy(child);

    Container array;
    for (int64_t i = 0; i < 4; ++i)
        array.pushBackI64(i * 10);
    Container::iterator next = array.erase(array.find(Key("0001")));
    ASSERT_NE(next, Container::end());
    EXPECT_STREQ(next.key().c_str(), "0001"); // the old third element, renumbered
    EXPECT_EQ(next->toI64(), 20);
    EXPECT_EQ(Keys(array), (std::vector<std::string>{"0000", "0001", "0002"}));
    EXPECT_EQ(array.erase(array.find(Key("0002"))), Container::end());
    EXPECT_EQ(array.erase(Container::end()), Container::end());
    ASSERT_NE(array.pushBackI64(99), Container::end());
    EXPECT_EQ(Values(array), (std::vector<int64_t>{0, 20, 99}));
}

TEST(ContainerPositions, NodeInserts)
{
    Container target;
    Container source;
    source.insertString(Key("s"), "text");
    source.insertDouble(Key("d"), 2.5);
    ASSERT_NE(target.insertNode(Key("s"), *source.find(Key("s"))), Container::end());
    ASSERT_NE(target.insertNode(Key("d"), *source.find(Key("d"))), Container::end());
    EXPECT_TRUE(**target.find(Key("s"), Container::T_String) == "text");
    EXPECT_DOUBLE_EQ(target.find(Key("d"))->toDouble(), 2.5);
    EXPECT_EQ(source.size(), 2u); // values are copied

    EXPECT_EQ(target.insertNode(Key("n"), nullptr), Container::end());
    EXPECT_EQ(target.insertNode(Key("u"), &source.Get(Key("unset"))), Container::end());
    EXPECT_EQ(target.insertNode(Key("_s"), *source.find(Key("s"))), Container::end());
    EXPECT_EQ(target.size(), 2u);

    // A child container moves: its node leaves the old parent.
    Container* child = Container::create();
    source.insert(Key("c"), child);
    const uint64_t before = source.size();
    ASSERT_NE(target.insertNode(Key("c"), *source.find(Key("c"))), Container::end());
    EXPECT_EQ(source.size(), before - 1);
    EXPECT_EQ(child->m_parent, &target);
    EXPECT_EQ(target.find(Key("c"))->AsContainer(), child);

    // A node of no container gives its child up: one owner afterwards.
    Node loose;
    Container* held = Container::create();
    held->insertI64(Key("v"), 1);
    ASSERT_TRUE(loose.setContainer(held));
    ASSERT_NE(target.insertNode(Key("loose"), &loose), Container::end());
    EXPECT_FALSE(loose.hasValue());
    EXPECT_EQ(target.find(Key("loose"))->AsContainer(), held);
}

TEST(ContainerPositions, AMovedChildIsHeldByOneNodeOnly)
{
    // Moved to another key of the same container: the old node goes.
    Container object;
    Container* child = Container::create();
    object.insert(Key("a"), child);
    ASSERT_NE(object.insert(Key("b"), child), Container::end());
    EXPECT_EQ(object.size(), 1u);
    EXPECT_FALSE(object.exists(Key("a")));

    // Moved out of an array: the array closes the gap, so a later append replaces nothing.
    Container array;
    array.pushBackI64(1);
    Container* middle = Container::create();
    array.pushBackContainer(middle);
    array.pushBackI64(3);
    Container other;
    ASSERT_NE(other.insert(Key("m"), middle), Container::end());
    EXPECT_EQ(Keys(array), (std::vector<std::string>{"0000", "0001"}));
    array.pushBackI64(4);
    EXPECT_EQ(Values(array), (std::vector<int64_t>{1, 3, 4}));

    // Appended again to the array that holds it: it moves to the end.
    Container list;
    Container* first = Container::create();
    list.pushBackContainer(first);
    list.pushBackI64(2);
    ASSERT_NE(list.pushBackContainer(first), Container::end());
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.find(Key("0001"))->AsContainer(), first);

    // setParent takes the child out of the old parent's nodes; the new link is the caller's.
    Container from;
    Container* moving = Container::create();
    from.insert(Key("x"), moving);
    Container to;
    moving->setParent(&to);
    EXPECT_EQ(from.size(), 0u);
    EXPECT_EQ(moving->m_parent, &to);
    moving->setParent(nullptr);
    Container::destroy(moving);
}

} // namespace ContainerMoveTests

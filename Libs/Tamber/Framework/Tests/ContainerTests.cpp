/*
 * These tests check a container through its public inserts, appends, merges and copies, and then
 * look at the keys, sizes and parent links left behind. Appending to an empty container makes it
 * an array with four-digit keys, and from then on keyed inserts are refused; a non-empty object
 * refuses appends in turn. Children passed to insert belong to the parent that holds them, unless
 * their ownership tag or m_deleteWithParent says otherwise. Tests that change the tag of a local
 * container set it back before the container goes out of scope.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/Element.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/MapImpl.h"

namespace {

using tamber::Container;
using tamber::staticstring;
using Node = tamber::Container::Node;

// Walks the node map directly from begin through next until null, so the result has the map's own
// order. An empty container gives an empty list.
std::vector<std::string> KeysOf(Container& container)
{
    std::vector<std::string> keys;
    for (auto* node = container.m_nodes.begin(); node != nullptr; node = container.m_nodes.next(node))
        keys.emplace_back(node->key.c_str());
    return keys;
}

staticstring Key(const char* text)
{
    return staticstring(text);
}

// Bytes compare as unsigned values. "a10" comes before "a9" because '1' is less than '9', and "B"
// comes before "a10" because capitals have lower codes. The byte 0xC3 is 195 and sorts last; as a
// signed char it would be negative and sort first.
TEST(Container, KeysIterateInUnsignedByteOrder)
{
    Container container;
    for (const char* key : {"b", "B", "a10", "a9", "\xC3\xA9", "0010", "0009"})
        ASSERT_NE(container.insertInt(Key(key), 1), nullptr);
    EXPECT_EQ(KeysOf(container), (std::vector<std::string>{"0009", "0010", "B", "a10", "a9", "b", "\xC3\xA9"}));
}

TEST(Container, InsertsAndAppendsRefuseWhatTheyMustNot)
{
    TamberTest::captureLog();
    Container object;
    ASSERT_NE(object.insertInt(Key("a"), 1), nullptr);
    // A key that starts with an underscore is refused whatever the value type, and the size of 1
    // below shows that neither attempt left a node behind.
    EXPECT_EQ(object.insertString(Key("_x"), "hidden"), nullptr);
    EXPECT_EQ(object.insertInt(Key("_x"), 5), nullptr);
    EXPECT_EQ(object.size(), 1u);
    EXPECT_EQ(object.insert(Key("self"), &object), nullptr);
    EXPECT_TRUE(TamberTest::logHas(":ERR: ERROR: Container::insert(): Cannot insert a container into itself."));
    EXPECT_EQ(object.pushBackI64(2), nullptr); // a non-empty object takes no appends
    EXPECT_EQ(object.size(), 1u);

    Container array;
    // The first append decides the kind: the container was empty and is now an array whose first
    // key is "0000".
    ASSERT_NE(array.pushBackString("first"), nullptr);
    EXPECT_EQ(array.m_isArray, 1);
    EXPECT_EQ(KeysOf(array), (std::vector<std::string>{"0000"}));
    EXPECT_EQ(array.insertInt(Key("k"), 1), nullptr); // nor an array keyed inserts
    ASSERT_NE(array.pushBackI64(2), nullptr);
    ASSERT_NE(array.pushBackBool(true), nullptr);
    // Erasing the middle of three elements moves the last one from "0002" to "0001", so the value
    // found there is now the bool and no longer the 2.
    ASSERT_TRUE(array.erase(Key("0001")));
    EXPECT_EQ(KeysOf(array), (std::vector<std::string>{"0000", "0001"}));
    // The first star turns the iterator into a node pointer, the second reaches the node, whose
    // own comparison operator is then used.
    EXPECT_TRUE(**array.find(Key("0001")) == true);
}

TEST(Container, ACTextInsertsAsAStringAndNullAsEmpty)
{
    tamber::Container container;
    ASSERT_NE(container.insertCString(tamber::staticstring("a"), "text"), tamber::Container::end());
    ASSERT_NE(container.insertCString(tamber::staticstring("b"), nullptr), tamber::Container::end());
    tamber::string a;
    // The output starts as "x" so that the test can tell a stored empty string, which overwrites
    // it, from a find that leaves it alone.
    tamber::string b("x");
    EXPECT_NE(container.findString(tamber::staticstring("a"), a), tamber::Container::end());
    EXPECT_NE(container.findString(tamber::staticstring("b"), b), tamber::Container::end());
    EXPECT_STREQ(a.c_str(), "text");
    EXPECT_STREQ(b.c_str(), "");
}

TEST(Container, AnArrayStopsAtItsLastKey)
{
    TamberTest::captureLog();
    tamber::Logger::setThreshold(3);
    Container array;
    // Fills the keys "0000" to "9999" completely, so the next append is the first one without a
    // key.
    for (int64_t i = 0; i < 10000; ++i)
        ASSERT_NE(array.pushBackI64(i), nullptr) << i;
    EXPECT_EQ(array.pushBackI64(10000), nullptr);
    // A second refusal, with another type, is needed for the log check below: two refused appends
    // must still give one line.
    EXPECT_EQ(array.pushBackString("again"), nullptr);
    EXPECT_EQ(array.size(), 10000u);
    EXPECT_EQ(array.find(Key("9999"))->toI64(), 9999); // the last value was not replaced
    EXPECT_EQ(TamberTest::capturedLines().size(), 1u); // one line per container
    EXPECT_TRUE(TamberTest::logHas(":ERR: Container: an array holds at most 10000 elements; appends refused."));
}

TEST(Container, AccessNeverConvertsADefinedNode)
{
    Container object;
    Node& fresh = object.Get(Key("n"));
    EXPECT_EQ(object.size(), 1u);
    EXPECT_FALSE(fresh.hasValue());
    // The first As call on an unset node settles its type as integer with the value 0. AsString
    // afterwards gives empty text and leaves that type alone.
    EXPECT_EQ(fresh.AsInt64(), 0);
    EXPECT_TRUE(fresh.isOfType(Container::T_Int));
    EXPECT_STREQ(fresh.AsString().c_str(), "");
    EXPECT_TRUE(fresh.isOfType(Container::T_Int));

    std::vector<uint8_t> big(1572862, 7);
    Node& bytes = object.Get(Key("b"));
    // One byte over the accepted size: the call stores nothing and the node stays unset. The same
    // buffer with 1572861 bytes is accepted.
    bytes.setBinary(big.data(), big.size());
    EXPECT_FALSE(bytes.hasValue());
    bytes.setBinary(big.data(), 1572861);
    EXPECT_TRUE(bytes.hasValue());
}

TEST(Container, Conversions)
{
    // Each row fills one node and lists what the three to conversions must return for it. They run
    // one after another on the same node, so none of them may change its type or value.
    struct Case {
        const char* name;
        std::function<void(Node&)> set;
        int64_t i64;
        double real;
        const char* text;
    };
    // Text must be a number as a whole: the trailing point makes "-323232.32." give 0, while its
    // text comes back unchanged. Reals print with four decimals, so -0.00004 becomes "-0.0000" and
    // keeps its sign. Binary data prints as Base64, and two bytes need one padding character.
    const Case cases[] = {
        {"string 564.32", [](Node& n) { n.setCString("564.32"); }, 564, 564.32, "564.32"},
        {"string 10000", [](Node& n) { n.setCString("10000"); }, 10000, 10000.0, "10000"},
        {"string --", [](Node& n) { n.setCString("--"); }, 0, 0.0, "--"},
        {"string with a trailing point", [](Node& n) { n.setCString("-323232.32."); }, 0, 0.0, "-323232.32."},
        {"string -5", [](Node& n) { n.setCString("-5"); }, -5, -5.0, "-5"},
        {"real 2.5", [](Node& n) { n.setDouble(2.5); }, 2, 2.5, "2.5000"},
        {"real -0.00004", [](Node& n) { n.setDouble(-0.00004); }, 0, -0.00004, "-0.0000"},
        {"real -7.9 truncates", [](Node& n) { n.setDouble(-7.9); }, -7, -7.9, "-7.9000"},
        {"bool true", [](Node& n) { n.setBool(true); }, 1, 1.0, "true"},
        {"int min", [](Node& n) { n.setI64(INT64_MIN); }, INT64_MIN, -9223372036854775808.0, "-9223372036854775808"},
        {"empty binary", [](Node& n) { n.setBinary("", 0); }, 0, 0.0, ""},
        {"binary", [](Node& n) { n.setBinary("ab", 2); }, 0, 0.0, "YWI="},
        {"container", [](Node& n) { n.AsContainer(); }, 0, 0.0, ""},
        {"undefined", [](Node&) {}, 0, 0.0, ""},
    };
    for (const Case& row : cases) {
        // A new node for each row matters, since the container row depends on AsContainer meeting
        // an unset node.
        Node node;
        row.set(node);
        EXPECT_EQ(node.toI64(), row.i64) << row.name;
        EXPECT_NEAR(node.toDouble(), row.real, 0.001) << row.name;
        EXPECT_STREQ(node.toString().c_str(), row.text) << row.name;
    }
}

// A real counts as zero, and as false, when it lies within a small tolerance: 1e-17 does and 1e-15
// does not. Text and numbers never compare equal here, even "7" and 7, although toI64 would
// convert the text.
TEST(Container, ComparisonsUseTheRealTolerance)
{
    Node tiny;
    tiny.setDouble(1e-17);
    EXPECT_TRUE(tiny == 0);
    EXPECT_TRUE(tiny == false);
    Node small;
    small.setDouble(1e-15);
    EXPECT_FALSE(small == 0);
    EXPECT_TRUE(small == true);
    Node text;
    text.setCString("7");
    EXPECT_FALSE(text == 7);
    EXPECT_TRUE(text == "7");
    Node seven;
    seven.setI64(7);
    EXPECT_FALSE(seven == "7");
    EXPECT_TRUE(seven == 7);
}

TEST(Container, ReparentingAndClearingKeepOwnedSubtrees)
{
    Container a;
    Container b;
    Container* child = Container::create();
    ASSERT_NE(a.insert(Key("c"), child), nullptr);
    a.insertInt(Key("n"), 1);
    // Inserting a child that already has a parent moves it. The container a loses its "c" node and
    // keeps only "n", which is why its size is 1.
    ASSERT_NE(b.insert(Key("c"), child), nullptr);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(child->m_parent, &b);

    // A child tagged 0 survives the clearing of its shared parent, detached.
    Container* kept = Container::create();
    kept->m_ownership = 0;
    kept->insertInt(Key("v"), 9);
    ASSERT_NE(b.insert(Key("kept"), kept), nullptr);
    // The clear succeeds even though one child carries another tag. That child is skipped and
    // unlinked, and the test becomes responsible for freeing it.
    ASSERT_TRUE(b.clear(Container::kOwnedBySdk, false));
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(kept->m_parent, nullptr);
    EXPECT_EQ(kept->find(Key("v"))->toI64(), 9);
    kept->m_ownership = Container::kOwnedBySdk;
    Container::destroy(kept);
}

TEST(Container, OwnershipHolesAreClosed)
{
    // Replacing a held child deletes it when it goes with its parent (ASan reports a leak otherwise).
    Container parent;
    ASSERT_NE(parent.insert(Key("c"), Container::create()), nullptr);
    ASSERT_NE(parent.insert(Key("c"), Container::create()), nullptr);

    // ...and only detaches it otherwise.
    Container* survivor = Container::create();
    survivor->m_deleteWithParent = 0;
    ASSERT_NE(parent.insert(Key("s"), survivor), nullptr);
    // Get returns the node that already holds the survivor, so this replaces a value in place.
    // With m_deleteWithParent at 0 the old child is only unlinked, and the test destroys it below.
    parent.Get(Key("s")).setContainer(Container::create());
    EXPECT_EQ(survivor->m_parent, nullptr);
    EXPECT_TRUE(survivor->insertInt(Key("alive"), 1) != nullptr);
    Container::destroy(survivor);

    // Storing the same child again under its key leaves it intact.
    Container* same = Container::create();
    ASSERT_NE(parent.insert(Key("same"), same), nullptr);
    same->insertInt(Key("v"), 3);
    // If the old value were released before the two pointers were compared, the child would be
    // freed and then stored again. Reading 3 back shows that it was not.
    ASSERT_NE(parent.insert(Key("same"), same), nullptr);
    EXPECT_EQ(same->find(Key("v"))->toI64(), 3);
    EXPECT_EQ(same->m_parent, &parent);

    // A child that another container names as its parent is not freed by this one's clear.
    Container holder;
    Container* foreign = Container::create();
    ASSERT_NE(holder.insert(Key("f"), foreign), nullptr);
    Container other; // a second holder, made by hand: the inserts would move the child
    other.Get(Key("f")).adopt(Container::T_Container, tamber::Element<Container*>::make(foreign));
    // Both nodes now point at the same child, but its parent link names only other. That link, not
    // the node in holder, decides who may delete it.
    foreign->m_parent = &other;
    TamberTest::captureLog();
    tamber::Logger::setThreshold(3);
    // Returns true although the child is left alone; the log line is the only sign of the
    // mismatch.
    ASSERT_TRUE(holder.clear(Container::kOwnedBySdk, false));
    EXPECT_TRUE(TamberTest::logHas("Trying to delete a child container with another parent!"));
    EXPECT_EQ(other.find(Key("f"))->AsContainer(), foreign);
    EXPECT_NE(foreign->insertInt(Key("alive"), 1), nullptr);
}

TEST(Container, MergeAndCopy)
{
    Container into;
    into.insertInt(Key("a"), 1);
    into.insertInt(Key("shared"), 1);
    Container other;
    other.insertInt(Key("shared"), 2);
    other.insertString(Key("b"), "x");
    // Without overwriting, one shared key refuses the whole merge: "b" is not added either, so the
    // size stays 2 and "shared" keeps its 1.
    EXPECT_FALSE(into.merge(other, false, false));
    EXPECT_EQ(into.size(), 2u);
    EXPECT_EQ(into.find(Key("shared"))->toI64(), 1);
    EXPECT_TRUE(into.merge(other, true, false));
    EXPECT_EQ(into.find(Key("shared"))->toI64(), 2);
    EXPECT_EQ(KeysOf(into), (std::vector<std::string>{"a", "b", "shared"}));

    Container list;
    list.pushBackI64(1);
    Container more;
    more.pushBackI64(2);
    more.pushBackI64(3);
    // Arrays merge by appending, so equal indices are no conflict and overwriting is not needed.
    // The elements at "0000" and "0001" of more arrive as "0001" and "0002".
    EXPECT_TRUE(list.merge(more, false, false));
    EXPECT_EQ(KeysOf(list), (std::vector<std::string>{"0000", "0001", "0002"}));
    EXPECT_FALSE(into.merge(more, true, false)); // an object refuses an array

    Container source;
    source.m_ownership = 0;
    Container* child = Container::create();
    source.pushBackContainer(child);
    child->insertInt(Key("deep"), 4);
    Container copy;
    // This entry is there to disappear: copyFrom replaces the old contents, and also takes over
    // the source's tag and array flag.
    copy.insertInt(Key("gone"), 1);
    ASSERT_TRUE(copy.copyFrom(source));
    EXPECT_EQ(copy.m_ownership, 0);
    EXPECT_EQ(copy.m_isArray, 1);
    EXPECT_FALSE(copy.Contains(Key("gone")));
    Container* copied = copy.find(Key("0000"))->AsContainer();
    ASSERT_NE(copied, nullptr);
    // The copy must own a separate child linked to itself, because both containers are destroyed
    // at the end of the test.
    EXPECT_NE(copied, child);
    EXPECT_EQ(copied->m_parent, &copy);
    EXPECT_EQ(copied->find(Key("deep"))->toI64(), 4);
    source.m_ownership = Container::kOwnedBySdk;
    copy.m_ownership = Container::kOwnedBySdk;
}

// The tree is linked before setOwner runs, so one call on the root has to reach the child and the
// grandchild. The last call sets all three back the same way.
TEST(Container, SetOwnerReachesEveryLevel)
{
    Container root;
    Container* mid = Container::create();
    Container* leaf = Container::create();
    mid->insert(Key("leaf"), leaf);
    root.insert(Key("mid"), mid);
    root.setOwner(5);
    EXPECT_EQ(root.m_ownership, 5);
    EXPECT_EQ(mid->m_ownership, 5);
    EXPECT_EQ(leaf->m_ownership, 5);
    root.setOwner(Container::kOwnedBySdk);
}

} // namespace

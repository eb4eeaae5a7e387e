/*
 * These tests pin down how a container's nodes convert, how lookups answer, and who holds a child
 * container. A node fetched with Get starts unset; an As call gives it a type, while a node that
 * already has one keeps it and answers a shared default when asked for another. Accesses that
 * cannot be stored end at one shared placeholder node, so the tests compare addresses to tell it
 * from a real node. Later tests follow children through parent links, copies and clears, using
 * pool counts as evidence that elements were given back. Log checks start the capture before the
 * call that should log.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TamberTestSupport.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ContainerArrayIndices.h"
#include "Tamber/Framework/Element.h"
#include "Tamber/Framework/Keys.h"
#include "Tamber/Framework/Logger.h"

namespace {

using tamber::Container;
using tamber::ContainerNode;
using Node = tamber::Container::Node;
namespace keys = tamber::keys;

// The conversion and lookup rules, one row each.
TEST(ContainerNode, ConversionAndLookupRules)
{
    // The checks are void lambdas because ASSERT macros return from the function they stand in. A
    // failed ASSERT therefore leaves only its own row, and the rows after it still run.
    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"AsBool on unset makes a bool false; AsInt64 then gives the shared 0 and keeps the bool",
         [] {
             Node node;
             // This first call is what changes the node: unset becomes bool with the value false.
             // The AsInt64 that follows meets a typed node, so it may only answer the default.
             EXPECT_FALSE(node.AsBool());
             EXPECT_TRUE(node.isOfType(Container::T_Bool));
             EXPECT_EQ(node.AsInt64(), 0);
             EXPECT_TRUE(node.isOfType(Container::T_Bool));
         }},
        {"AsInt64 on a bool node answers the shared default",
         [] {
             Node node;
             node.setBool(true);
             EXPECT_EQ(node.AsInt64(), 0);
             // The to calls compute a value across types, so true gives 1 where AsInt64 above gave
             // 0.
             EXPECT_EQ(node.toInt64(), 1);
         }},
        {"AsString on a string node is its own text; on an integer node the shared empty text",
         [] {
             Node text;
             text.setCString("seven");
             EXPECT_STREQ(text.AsString().c_str(), "seven");
             // Equal addresses show that both calls return a reference to one stored text, not a
             // fresh string for each call.
             EXPECT_EQ(&text.AsString(), &text.AsString());
             Node number;
             number.setI64(7);
             EXPECT_TRUE(number.AsString().empty());
             EXPECT_TRUE(number.isOfType(Container::T_Int));
         }},
        {"toInt64 of \" 7\", -2.75 and a container node",
         [] {
             Node text, real, child;
             text.setCString(" 7");
             real.setDouble(-2.75);
             // AsContainer on an unset node creates a child, which is how this node becomes a
             // container for the check below.
             ASSERT_NE(child.AsContainer(), nullptr);
             EXPECT_EQ(text.toInt64(), 7);
             // The conversion cuts toward zero: -2.75 gives -2, where rounding down would give -3.
             // The text row shows that a leading space is skipped.
             EXPECT_EQ(real.toInt64(), -2);
             EXPECT_EQ(child.toInt64(), 0);
             Node unset;
             EXPECT_EQ(unset.toInt64(), 0);
             EXPECT_TRUE(unset.isOfType(Container::T_Undefined)); // toInt64 never converts
         }},
        {"find with the empty key is the end position even when an empty-key node exists",
         [] {
             Container container;
             // The node goes straight into the map, so it is certain to exist. The null result
             // below then means that find turns the empty key away, not that it searched and found
             // nothing.
             container.m_nodes.insertOrAssign(tamber::staticstring::GetEmpty(), Node());
             EXPECT_EQ(container.find(tamber::staticstring::GetEmpty()), nullptr);
             EXPECT_FALSE(container.Contains(tamber::staticstring::GetEmpty()));
         }},
        {"typed find answers only the asked type",
         [] {
             Container container;
             container.Get(keys::k_header).setI64(3);
             EXPECT_NE(container.find(keys::k_header, Container::T_Int), nullptr);
             EXPECT_EQ(container.find(keys::k_header, Container::T_String), nullptr);
         }},
        {"Get of a new key in an empty array inserts an unset node",
         [] {
             Container array;
             // The flag is set by hand while the container has no nodes. A keyed Get is still
             // accepted in that state; the next row shows the answer changing once the array holds
             // an element.
             array.m_isArray = 1;
             Node& node = array.Get(keys::k_header);
             EXPECT_NE(&node, &Container::placeholder());
             EXPECT_EQ(array.size(), 1u);
             EXPECT_TRUE(node.isOfType(Container::T_Undefined));
         }},
        {"Get in a non-empty array answers the placeholder; a value set there reaches no container",
         [] {
             Container array(true, Container::kOwnedBySdk, true);
             array.at(0).setI64(1);
             Node& node = array.Get(keys::k_header);
             EXPECT_EQ(&node, &Container::placeholder());
             // The write succeeds on the placeholder itself, so the caller sees no failure. Only
             // the unchanged size and the failed find show that the array did not take the 99.
             node.setI64(99);
             EXPECT_EQ(array.size(), 1u);
             EXPECT_EQ(array.find(keys::k_header), nullptr);
             Container::nullNode();
         }},
        {"index 9999 uses the key \"9999\"",
         [] {
             // Keys are four digits padded with zeros, so text order equals numeric order. A
             // five-digit "10000" would sort between "1000" and "1001" and break that.
             EXPECT_STREQ(tamber::ContainerArrayIndices::GetInstance().key(9999).c_str(), "9999");
             EXPECT_STREQ(tamber::ContainerArrayIndices::GetInstance().key(0).c_str(), "0000");
             Container array(true, Container::kOwnedBySdk, true);
             array.at(9999).setI64(5);
             ASSERT_NE(array.find(tamber::staticstring("9999")), nullptr);
         }},
        {"index 10,000 has the empty key, is refused with a log line and overwrites nothing",
         [] {
             TamberTest::captureLog();
             EXPECT_EQ(tamber::ContainerArrayIndices::GetInstance().key(10000).size(), 0u);
             Container array(true, Container::kOwnedBySdk, true);
             array.at(0).setI64(11);
             tamber::Logger::setThreshold(3);
             Node& past = array.at(10000);
             EXPECT_TRUE(
                 TamberTest::logHas(":ERR: Container::at(): index 10000 is past the array keys; nothing stored."));
             EXPECT_EQ(&past, &Container::placeholder());
             // Writing after the refusal is the point of this row. If an index without a key fell
             // back to some existing node, 22 or 33 would show up at index 0 or the size would
             // grow.
             past.setI64(22);
             array.at(10001).setI64(33);
             EXPECT_EQ(array.size(), 1u);
             EXPECT_EQ(array.at(0).toInt64(), 11);
             Container::nullNode();
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        row.check();
    }
}

TEST(ContainerNode, SharedDefaultsCannotBeChanged)
{
    // This node only supplies types to the assertions below. decltype does not evaluate its
    // operand, so no conversion runs on it.
    Node number;
    number.setI64(1);
    // The conversions hand the defaults out const: a write through them does not compile.
    static_assert(std::is_same_v<decltype(number.AsString()), const tamber::string&>);
    static_assert(std::is_same_v<decltype(number.AsBool()), const bool&>);
    static_assert(std::is_same_v<decltype(number.AsInt64()), const int64_t&>);
    Node text;
    text.setCString("x");
    // The node holds text, so both calls answer from the shared defaults, and the caller gets a
    // reference to something other nodes use too.
    EXPECT_EQ(text.AsInt64(), 0);
    EXPECT_FALSE(text.AsBool());
}

// The counts cover the whole pool of a type, not one node, so the test records baselines first and
// compares differences. The inner block ends the node's life before the last check, which needs
// its destructor to have run.
TEST(ContainerNode, SettingAnotherTypeReleasesTheOldElementToItsPool)
{
    const uint64_t strings = tamber::elementsInUse<tamber::string>();
    const uint64_t integers = tamber::elementsInUse<int64_t>();
    const uint64_t containers = tamber::elementsInUse<Container*>();
    {
        Node node;
        node.setCString("text");
        EXPECT_EQ(tamber::elementsInUse<tamber::string>(), strings + 1);
        node.setCString("other"); // same type: the element is reused
        EXPECT_EQ(tamber::elementsInUse<tamber::string>(), strings + 1);
        // Changing the type swaps elements: the string count falls back to its baseline while the
        // integer count rises by one.
        node.setI64(4);
        EXPECT_EQ(tamber::elementsInUse<tamber::string>(), strings);
        EXPECT_EQ(tamber::elementsInUse<int64_t>(), integers + 1);
        ASSERT_NE(node.AsInt64(), 0);
        // The reset is needed before AsContainer: on a node that still holds an integer the call
        // would answer null and create nothing.
        node.reset();
        ASSERT_NE(node.AsContainer(), nullptr);
        EXPECT_EQ(tamber::elementsInUse<int64_t>(), integers);
        EXPECT_EQ(tamber::elementsInUse<Container*>(), containers + 1);
    }
    EXPECT_EQ(tamber::elementsInUse<Container*>(), containers);
}

TEST(ContainerNode, AChildSetOnANodeLeavesItsOldParent)
{
    Container first;
    Container second;
    Container* child = first.Get(keys::k_result).AsContainer();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_parent, nullptr); // made by a conversion: not linked yet
    // The link is made by hand because the conversion left it empty. RemoveFromParent below relies
    // on it to know which container to leave.
    child->m_parent = &first;
    child->Get(keys::k_count).setI64(3);

    // Moving the child to another container's node takes it off the first one.
    Node& target = second.Get(keys::k_values);
    // A node fresh from Get remembers its container as the pending parent. When setContainer
    // stores a child, that pointer becomes the child's m_parent and the pending one is cleared.
    ASSERT_EQ(target.m_pendingParent, &second);
    // Leaving the old parent comes before the new node takes the child, so two nodes never hold it
    // at once. The count of 3 read later shows that the removal did not free it.
    ASSERT_TRUE(child->RemoveFromParent());
    EXPECT_EQ(first.find(keys::k_result), nullptr);
    ASSERT_TRUE(target.setContainer(child));
    EXPECT_EQ(child->m_parent, &second);
    EXPECT_EQ(target.m_pendingParent, nullptr);
    EXPECT_EQ(second.find(keys::k_values)->AsContainer()->find(keys::k_count)->toInt64(), 3);

    // Setting the child it already holds keeps it (the old value is not freed under it).
    Node& held = **second.find(keys::k_values);
    ASSERT_TRUE(held.setContainer(child));
    EXPECT_EQ(held.AsContainer(), child);
    EXPECT_EQ(child->find(keys::k_count)->toInt64(), 3);

    // A deep copy holds its own child, linked to the copy; unset nodes stay unset.
    second.Get(keys::k_header);
    Container* copy = Container::createCopy(second);
    ASSERT_NE(copy, nullptr);
    Container* copiedChild = copy->find(keys::k_values)->AsContainer();
    ASSERT_NE(copiedChild, nullptr);
    // A different address with the same count of 3 shows that the child was duplicated. If the
    // copy shared the pointer, destroying the copy would take the child away from second.
    EXPECT_NE(copiedChild, child);
    EXPECT_EQ(copiedChild->m_parent, copy);
    EXPECT_EQ(copiedChild->find(keys::k_count)->toInt64(), 3);
    ASSERT_NE(copy->find(keys::k_header), nullptr);
    EXPECT_TRUE(copy->find(keys::k_header)->isOfType(Container::T_Undefined));
    Container::destroy(copy);
}

// The values start as 0, 10, 20, 30. Removing index 1 leaves 0, 20, 30 under indices 0 to 2, so
// index 3 no longer exists and a second removal there fails.
TEST(Container, ErasingFromAnArrayRenumbersTheRest)
{
    Container array(true, Container::kOwnedBySdk, true);
    for (int64_t i = 0; i < 4; ++i)
        array.at(static_cast<uint32_t>(i)).setI64(i * 10);
    ASSERT_TRUE(array.removeAt(1));
    // The size is checked before the reads because at() on an array adds a node for an index it
    // does not have yet, which would hide a missing element.
    ASSERT_EQ(array.size(), 3u);
    EXPECT_EQ(array.at(0).toInt64(), 0);
    EXPECT_EQ(array.at(1).toInt64(), 20);
    EXPECT_EQ(array.at(2).toInt64(), 30);
    EXPECT_FALSE(array.removeAt(3));
    Container object;
    object.Get(keys::k_header).setI64(1);
    EXPECT_FALSE(object.removeAt(0));
    EXPECT_EQ(&object.at(0), &Container::placeholder()); // a non-empty object has no indices
}

TEST(Container, ClearRefusesAForeignOwnershipAndLetsGoOfForeignChildren)
{
    TamberTest::captureLog();
    tamber::Logger::setThreshold(1);
    Container* outside = Container::create();
    ASSERT_NE(outside, nullptr);
    outside->m_ownership = Container::kOwnedByApplication;
    // The first argument must match the container's own tag. Here 3 is asked for while the
    // container carries kOwnedByApplication, which the log prints as 1, so the call returns false.
    EXPECT_FALSE(outside->clear(3, true));
    EXPECT_TRUE(TamberTest::logHas("Trying to delete container with invalid ownership 3 != 1"));

    // A child not owned by its parent is detached, not deleted, when the parent goes.
    Container* parent = Container::create();
    ASSERT_NE(parent, nullptr);
    outside->m_deleteWithParent = 0;
    ASSERT_NE(parent->FindOrInsert(keys::k_result, Container::T_Container, tamber::Element<Container*>::make(outside)),
              nullptr);
    EXPECT_EQ(outside->m_parent, parent);
    Container::destroy(parent);
    // With the link cleared, the test is the sole holder again and must destroy the container
    // itself at the end.
    EXPECT_EQ(outside->m_parent, nullptr);
    outside->Get(keys::k_header).setI64(1); // still alive
    Container::destroy(outside);
}

// Keys and indices come from service replies: nothing they hold may crash or over-read.
TEST(Container, HostileKeysIndicesAndTypes)
{
    TamberTest::captureLog();
    Container container;
    container.Get(keys::k_header).setI64(1);
    container.Get(keys::k_count).setCString("2");

    std::string big(4096, 'k');
    char unterminated[8];
    // All eight bytes are filled, leaving no terminating zero. The keys made from this buffer must
    // therefore rely on the length passed in, 8 or 3.
    std::memset(unterminated, 'u', sizeof(unterminated));
    const tamber::staticstring hostile[] = {
        tamber::staticstring(""),
        tamber::staticstring("x"),
        tamber::staticstring(big.c_str()),
        tamber::staticstring(unterminated, sizeof(unterminated)),
        tamber::staticstring(unterminated, 3),
    };
    for (const tamber::staticstring& key : hostile) {
        SCOPED_TRACE(key.size());
        Node& node = container.Get(key);
        // Get returns a usable reference even for the empty key, but no lookup will find a node
        // under it, so the remaining checks are skipped.
        if (key.size() == 0) {
            EXPECT_EQ(container.find(key), nullptr);
            continue;
        }
        node.setCString("value");
        ASSERT_NE(container.find(key), nullptr);
        EXPECT_EQ(std::strlen(container.find(key)->AsString().c_str()), 5u);
    }
    // This key object is new but holds the same three bytes, so the lookup goes by content rather
    // than by key object.
    EXPECT_EQ(container.find(tamber::staticstring(unterminated, 3))->AsString().size(), 5u);

    // Indices past the keys on an array, and any index on an object.
    Container array(true, Container::kOwnedBySdk, true);
    array.at(0).setI64(1);
    // 0xFFFFFFFF is the largest 32-bit index, where adding one would wrap to 0; 10000 is the first
    // index without a key.
    for (uint32_t index : {0xFFFFFFFFu, 10000u}) {
        EXPECT_EQ(&array.at(index), &Container::placeholder());
        EXPECT_EQ(&container.at(index), &Container::placeholder());
    }
    EXPECT_EQ(array.size(), 1u);

    // A value of the wrong type at every conversion answers the default and stays put.
    Node& text = container.Get(keys::k_count);
    EXPECT_FALSE(text.AsBool());
    // The text is "2", yet the answer is 0: As calls do not parse. The checks at the end confirm
    // that the text and the number are both still there.
    EXPECT_EQ(text.AsInt64(), 0);
    EXPECT_EQ(text.AsDouble(), 0.0);
    EXPECT_EQ(text.AsContainer(), nullptr);
    EXPECT_EQ(text.AsBinary().size(), 0u);
    Node& number = container.Get(keys::k_header);
    EXPECT_TRUE(number.AsString().empty());
    EXPECT_EQ(container.find(keys::k_count)->AsString().c_str(), std::string("2"));
    EXPECT_EQ(container.find(keys::k_header)->toInt64(), 1);
    Container::nullNode();
}

TEST(Container, ADeepTreeIsClearedWithoutRecursion)
{
    const uint64_t containers = tamber::elementsInUse<Container*>();
    Container* root = Container::create();
    ASSERT_NE(root, nullptr);
    Container* level = root;
    // Each level stores a number and a child, then links the child by hand, since AsContainer
    // leaves m_parent null.
    for (int depth = 0; depth < 1000; ++depth) {
        level->Get(keys::k_count).setI64(depth);
        Container* next = level->Get(keys::k_result).AsContainer();
        ASSERT_NE(next, nullptr);
        next->m_parent = level;
        level = next;
    }
    // One element is counted per node that holds a child. The root sits in no node, so 1000 levels
    // add exactly 1000.
    EXPECT_EQ(tamber::elementsInUse<Container*>(), containers + 1000);
    ASSERT_TRUE(root->clear(Container::kOwnedBySdk, true));
    EXPECT_TRUE(root->empty());
    EXPECT_EQ(tamber::elementsInUse<Container*>(), containers);
    // Clearing empties the root but does not free it, so it still has to be destroyed here.
    Container::destroy(root);
}

} // namespace

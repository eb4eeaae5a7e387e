/*
 * Checks that a delegate made from a plain function, or from a member function and an object,
 * calls its target with the argument and compares by both of its words. Plain adds to a global,
 * which the test zeroes before use, while Counter's methods add to the object itself. The totals
 * therefore show which target ran.
 */
#include "Types/FastDelegate.h"

#include <gtest/gtest.h>

namespace
{

using Delegate = fastdelegate::FastDelegate1<const void*>;

int g_iPlainCalls = 0;
void Plain(const void* argument)
{
    g_iPlainCalls += *static_cast<const int*>(argument);
}
void OtherPlain(const void*)
{
}

struct Base
{
    int m_iBaseValue = 0;
};

struct Counter
{
    int m_iTotal = 0;
    void Add(const void* argument) { m_iTotal += *static_cast<const int*>(argument); }
    // The factor of ten tells this method apart from Add: with the argument 3, Add gives 3 and
    // AddTyped gives 30, so the shared total is 33.
    void AddTyped(const int* argument) { m_iTotal += *argument * 10; }
    void Peek(const void*) const {}
};

// The member's class sits at a non-zero offset in the object, so binding must adjust.
struct Derived : Base, Counter
{
};

} // namespace

TEST(FastDelegate, CallsPlainAndMemberFunctions)
{
    const int three = 3;
    g_iPlainCalls = 0;
    Delegate plain(&Plain);
    plain(&three);
    EXPECT_EQ(g_iPlainCalls, 3);
    // For a plain function the object word holds the function's own address.
    EXPECT_EQ(plain.GetObject(), reinterpret_cast<void*>(&Plain));

    Derived derived;
    auto member = Delegate::Bind<&Counter::Add>(&derived);
    auto typed = fastdelegate::MakeDelegate<&Counter::AddTyped, const void*>(&derived);
    member(&three);
    typed(&three);
    EXPECT_EQ(derived.m_iTotal, 33);
    EXPECT_EQ(member.GetObject(), static_cast<void*>(static_cast<Counter*>(&derived)));
    // Base's int comes first in Derived, so a pointer to the Counter part differs from one to the
    // whole object.
    EXPECT_NE(member.GetObject(), static_cast<void*>(&derived));

    const Counter constant;
    auto viewer = Delegate::Bind<&Counter::Peek>(&constant);
    viewer(&three);
}

TEST(FastDelegate, EqualityComparesBothWords)
{
    Counter a, b;
    const Delegate nullDelegate;
    EXPECT_TRUE(nullDelegate.IsEmpty());
    EXPECT_EQ(Delegate(static_cast<Delegate::PlainFunction>(nullptr)), nullDelegate);
    EXPECT_EQ(nullDelegate.GetObject(), nullptr);

    EXPECT_EQ(Delegate(&Plain), Delegate(&Plain));
    EXPECT_FALSE(Delegate(&Plain) == Delegate(&OtherPlain)); // same adapter, other object
    EXPECT_EQ(Delegate::Bind<&Counter::Add>(&a), Delegate::Bind<&Counter::Add>(&a));
    EXPECT_FALSE(Delegate::Bind<&Counter::Add>(&a) == Delegate::Bind<&Counter::Add>(&b));
    // The object is the same here, so the difference must come from the method.
    EXPECT_FALSE(Delegate::Bind<&Counter::Add>(&a) == Delegate::Bind<&Counter::AddTyped>(&a));
    static_assert(sizeof(Delegate) == 2 * sizeof(void*));
}

/*
 * Gives the tests types with known layouts: a three-level chain with a hidden member, plus types
 * without fields, without relation, with a virtual function and with repeated attributes. Each is
 * described through AUREVANT_REFLECT below, with its base or void.
 */
#pragma once
// Small reflected hierarchy shared by the reflection tests.
#include <cstdint>

#include "Serialization/Reflect.h"

namespace ReflectionTest
{
struct Root
{
    int32_t m_iShared = 0;
    uint32_t m_uiRootOnly = 0;
};

struct Middle : Root
{
    float m_fMiddle = 0.0f;
};

struct Leaf : Middle
{
    int32_t m_iShared = 0; // hides Root::m_iShared
    bool m_bLeaf = false;
};

struct Empty
{
};

struct Unrelated
{
    uint8_t m_byte = 0;
};

struct Polymorphic
{
    virtual ~Polymorphic() = default;
    // 7 here and 3 below are non-zero, so an object built in zeroed storage shows whether its
    // constructor ran.
    virtual int32_t Kind() const { return 7; }
    int32_t m_iValue = 3;
};

struct Attributed
{
    int32_t m_iValue = 0;
};
} // namespace ReflectionTest

// Field order matters: tests index the tables, so m_uiRootOnly must stay at fields[1].
AUREVANT_REFLECT(ReflectionTest::Root, void, AUREVANT_FIELD(m_iShared) AUREVANT_FIELD(m_uiRootOnly))
AUREVANT_REFLECT(ReflectionTest::Middle, ReflectionTest::Root, AUREVANT_FIELD(m_fMiddle))
AUREVANT_REFLECT(ReflectionTest::Leaf, ReflectionTest::Middle, AUREVANT_FIELD(m_iShared) AUREVANT_FIELD(m_bLeaf))
AUREVANT_REFLECT(ReflectionTest::Empty, void)
AUREVANT_REFLECT(ReflectionTest::Unrelated, void, AUREVANT_FIELD(m_byte))
AUREVANT_REFLECT(ReflectionTest::Polymorphic, void, AUREVANT_FIELD(m_iValue))
AUREVANT_REFLECT(ReflectionTest::Attributed, void,
                 AUREVANT_FIELD(m_iValue, Reflection::Attr::Name("First"), Reflection::Attr::Ignore(),
                                Reflection::Attr::Name("Second"), Reflection::Attr::LegacyName("OldA"),
                                Reflection::Attr::LegacyName("OldB")))

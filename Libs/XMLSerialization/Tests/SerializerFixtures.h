/*
 * Declares plain structs and reflects their fields, so that the serializer can walk them by name
 * and the tests can compare objects before and after. Derived, with its bases Base and Root,
 * carries the naming, version, default and skip attributes along with the extreme numbers. Smaller
 * types cover a base with its own handlers, pointers to shared instances and a linked chain. The
 * handlers named in field attributes are declared ahead of the reflection macros, which take their
 * addresses.
 */
#pragma once
// The reflected types that the serializer tests write and read.
#include <cstdint>

#include "Serialization/Reflect.h"

namespace XMLSerialization
{
class Document;
}
namespace XML
{
// A forward declaration is enough, because the handlers take the element by reference.
class Element;
}

namespace SerializerTest
{
// Nested once at each level of Derived, so a mix-up between the levels would show in the values.
// It stays an aggregate, which lets the tests assign it as {11, 1.5f}.
struct Inner
{
    int32_t m_iX = 0;
    float m_fY = 0;
};

struct Root
{
    int32_t m_iRoot = 0;
    Inner m_RootInner;
};

// Mixes leaves with a nested field, so the order in which a base's leaves and nested fields are
// written can be seen.
struct Base : Root
{
    int32_t m_iBase = 0;
    String::Global m_sBaseName;
    Inner m_BaseInner;
};

struct Derived : Base
{
    Inner m_Inner;
    int32_t m_iRenamed = 0;   // written as "Renamed"
    int32_t m_iLegacy = 0;    // also read from "OldLegacy"
    int32_t m_iVersioned = 0; // loaders for versions 1 and 3
    int32_t m_iDefaulted = 0; // 42 when missing
    // This field and the next two start at zero and are given other values before a write, so a
    // zero after reading shows that the value did not come through.
    int32_t m_iIgnored = 0;
    int32_t m_iNoRead = 0;
    int32_t m_iNoWrite = 0;
    int64_t m_iMin = 0;
    int64_t m_iMax = 0;
    int64_t m_iAbove32 = 0;
    uint64_t m_uMax = 0;
    float m_fTiny = 0, m_fHuge = 0, m_fNaN = 0;
    double m_dTiny = 0, m_dHuge = 0, m_dNaN = 0;
    String::Global m_sName;
    String::GlobalID m_idName;
    // A fixed array is written as one element with a child for each item, Element0 to Element3.
    float m_afColor[4] = {};
    uint8_t m_uByte = 0;
    int8_t m_iByte = 0;
    // Written as its number and not as a character: 'Z' becomes 90.
    char m_cChar = 0;
    int16_t m_iShort = 0;
    uint16_t m_uShort = 0;
    bool m_bFlag = false;
};

// A base converted whole by its own handlers; the derived type's fields are never visited.
struct Handled
{
    int32_t m_iWhole = 0;
};
struct FromHandled : Handled
{
    // Reflected like any other field, yet it stays out of the text because the handlers of the
    // base take over the whole value.
    int32_t m_iInvisible = 0;
};

// Shared instances.
struct Shared
{
    String::Global m_sName;
    int32_t m_iValue = 0;
};
struct SharedDerived : Shared
{
    int32_t m_iExtra = 0;
};
// Has a field with the same name and type as one in Shared but no common base, so only the type
// tells the two apart.
struct Unrelated
{
    int32_t m_iValue = 0;
};
// Both pointers may refer to one object. They are raw pointers and the struct frees nothing.
struct Holder
{
    Shared* m_pFirst = nullptr;
    Shared* m_pSecond = nullptr;
};
struct Chain
{
    // The link has its own type, so handling one Chain can lead to handling the next; a null
    // m_pNext ends the list.
    String::Global m_sName;
    Chain* m_pNext = nullptr;
};

// The versioned loaders mark what they read, so the test sees which one ran.
bool ReadVersion1(void* value, XML::Element& element, Serialization::HandlerContext context);
// value is the address of the field being read, here an int32_t. It is passed as void because all
// handlers share one signature.
bool ReadVersion3(void* value, XML::Element& element, Serialization::HandlerContext context);
// The write and read handlers are used in pairs on the same field, so a change to the form one
// writes must be matched in the other.
bool WriteShared(void* value, XML::Element& element, Serialization::HandlerContext context);
bool ReadShared(void* value, XML::Element& element, Serialization::HandlerContext context);
bool WriteChain(void* value, XML::Element& element, Serialization::HandlerContext context);
bool ReadChain(void* value, XML::Element& element, Serialization::HandlerContext context);
} // namespace SerializerTest

// The macros stand at global scope, and each base is reflected before the type that names it.
// Field order matters: the child order test expects the leaves of a type in the order listed here,
// with nested fields moved ahead of them.
AUREVANT_REFLECT(SerializerTest::Inner, void, AUREVANT_FIELD(m_iX) AUREVANT_FIELD(m_fY))
AUREVANT_REFLECT(SerializerTest::Root, void, AUREVANT_FIELD(m_iRoot) AUREVANT_FIELD(m_RootInner))
AUREVANT_REFLECT(SerializerTest::Base, SerializerTest::Root,
                 AUREVANT_FIELD(m_iBase) AUREVANT_FIELD(m_sBaseName) AUREVANT_FIELD(m_BaseInner))
AUREVANT_REFLECT(SerializerTest::Derived, SerializerTest::Base,
                 AUREVANT_FIELD(m_Inner) AUREVANT_FIELD(m_iRenamed, Reflection::Attr::Name("Renamed"))
                     AUREVANT_FIELD(m_iLegacy, Reflection::Attr::LegacyName("OldLegacy"),
                                    Reflection::Attr::LegacyName("OlderLegacy"))
                         AUREVANT_FIELD(m_iVersioned, Reflection::Attr::LegacyLoad(&SerializerTest::ReadVersion1, 1),
                                        Reflection::Attr::LegacyLoad(&SerializerTest::ReadVersion3, 3))
                             AUREVANT_FIELD(m_iDefaulted, Reflection::Attr::Default<int32_t>(42))
                                 AUREVANT_FIELD(m_iIgnored, Reflection::Attr::Ignore())
                                     AUREVANT_FIELD(m_iNoRead, Reflection::Attr::NoRead())
                                         AUREVANT_FIELD(m_iNoWrite, Reflection::Attr::NoWrite()) AUREVANT_FIELD(m_iMin)
                                             AUREVANT_FIELD(m_iMax) AUREVANT_FIELD(m_iAbove32) AUREVANT_FIELD(m_uMax)
                                                 AUREVANT_FIELD(m_fTiny) AUREVANT_FIELD(m_fHuge) AUREVANT_FIELD(m_fNaN)
                                                     AUREVANT_FIELD(m_dTiny) AUREVANT_FIELD(m_dHuge)
                                                         AUREVANT_FIELD(m_dNaN) AUREVANT_FIELD(m_sName)
                                                             AUREVANT_FIELD(m_idName) AUREVANT_FIELD(m_afColor)
                                                                 AUREVANT_FIELD(m_uByte) AUREVANT_FIELD(m_iByte)
                                                                     AUREVANT_FIELD(m_cChar) AUREVANT_FIELD(m_iShort)
                                                                         AUREVANT_FIELD(m_uShort)
                                                                             AUREVANT_FIELD(m_bFlag))
AUREVANT_REFLECT(SerializerTest::Handled, void, AUREVANT_FIELD(m_iWhole))
AUREVANT_REFLECT(SerializerTest::FromHandled, SerializerTest::Handled, AUREVANT_FIELD(m_iInvisible))
AUREVANT_REFLECT(SerializerTest::Shared, void, AUREVANT_FIELD(m_sName) AUREVANT_FIELD(m_iValue))
AUREVANT_REFLECT(SerializerTest::SharedDerived, SerializerTest::Shared, AUREVANT_FIELD(m_iExtra))
AUREVANT_REFLECT(SerializerTest::Unrelated, void, AUREVANT_FIELD(m_iValue))
AUREVANT_REFLECT(SerializerTest::Holder, void,
                 AUREVANT_FIELD(m_pFirst, Reflection::Attr::XmlWriter(&SerializerTest::WriteShared),
                                Reflection::Attr::XmlReader(&SerializerTest::ReadShared))
                     AUREVANT_FIELD(m_pSecond, Reflection::Attr::XmlWriter(&SerializerTest::WriteShared),
                                    Reflection::Attr::XmlReader(&SerializerTest::ReadShared)))
AUREVANT_REFLECT(SerializerTest::Chain, void,
                 AUREVANT_FIELD(m_sName)
                     AUREVANT_FIELD(m_pNext, Reflection::Attr::XmlWriter(&SerializerTest::WriteChain),
                                    Reflection::Attr::XmlReader(&SerializerTest::ReadChain)))

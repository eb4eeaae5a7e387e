/*
 * Checks the contents of the type records and the lookups built on them. GetTypeInfo yields one
 * record per type, with name, size, traits, base and a field table; the tests compare these with
 * literal or measured values and then search by name through FindField, the type registry, the
 * enum tables and the handler registry. FindField matches names by interned pointer, so its
 * callers go through String::Global. The type registry is shared by the whole process, so tests
 * that add to it use names of their own.
 */
#include <cstring>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "ReflectionFixtures.h"
#include "Serialization/CustomSerializerRegistry.h"
#include "Serialization/StringEncoding.h"
#include "Serialization/TypeRegistry.h"

using namespace ReflectionTest;
using Serialization::GetTypeInfo;

namespace
{
// Measures the offset on a real object, by subtracting its address from the member's, which also
// works for types offsetof need not support, such as Leaf with data in its bases. T must be
// default constructible. For Leaf::m_iShared, Root's two 4-byte members and Middle's float come
// first, giving 12.
template <class T, class M> uint32_t OffsetOf(M T::*member)
{
    static T object;
    return static_cast<uint32_t>(reinterpret_cast<const char*>(&(object.*member)) -
                                 reinterpret_cast<const char*>(&object));
}

struct PrimitiveCase
{
    const Reflection::TypeInfo* info;
    const char* name;
    uint32_t size;
};

TEST(ReflectionRecords, PrimitiveDescriptorsAreRegisteredPlainValues)
{
    // Filling the table calls each getter once, which also registers the name that the loop looks
    // up later.
    const PrimitiveCase cases[] = {
        {GetTypeInfo<char>(), "char", 1},       {GetTypeInfo<uint8_t>(), "uint8", 1},
        {GetTypeInfo<uint16_t>(), "uint16", 2}, {GetTypeInfo<int32_t>(), "int32", 4},
        {GetTypeInfo<uint32_t>(), "uint32", 4}, {GetTypeInfo<uint64_t>(), "uint64", 8},
        {GetTypeInfo<float>(), "float", 4},     {GetTypeInfo<bool>(), "bool", 1},
        {GetTypeInfo<int64_t>(), "int64", 8},   {GetTypeInfo<double>(), "double", 8},
    };
    for (const PrimitiveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.info, nullptr);
        EXPECT_STREQ(c.info->name.m_sz, c.name);
        EXPECT_EQ(c.info->size, c.size);
        EXPECT_EQ(c.info->traits, Reflection::TRAIT_PLAIN_VALUE);
        EXPECT_EQ(c.info->fieldCount, 0u);
        EXPECT_EQ(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(c.name)), c.info);
    }
}

TEST(ReflectionRecords, FixedArrayDescriptor)
{
    const Reflection::TypeInfo* info = GetTypeInfo<float[4]>();
    // The name is built from the element's registered name, not its C++ spelling: uint32_t[3] is
    // "uint32[3]".
    EXPECT_STREQ(info->name.m_sz, "float[4]");
    EXPECT_EQ(info->traits, Reflection::TRAIT_FIXED_ARRAY);
    EXPECT_EQ(info->underlying, GetTypeInfo<float>());
    EXPECT_EQ(info->size, 16u);
    EXPECT_EQ(info->fieldCount, 0u);
    EXPECT_STREQ(GetTypeInfo<uint32_t[3]>()->name.m_sz, "uint32[3]");
    EXPECT_EQ(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global("float[4]")), info);
}

TEST(ReflectionRecords, CompositeDescriptorFromTable)
{
    const Reflection::TypeInfo* leaf = GetTypeInfo<Leaf>();
    EXPECT_STREQ(leaf->name.m_sz, "ReflectionTest::Leaf");
    EXPECT_EQ(leaf->base, GetTypeInfo<Middle>());
    EXPECT_EQ(leaf->size, sizeof(Leaf));
    EXPECT_EQ(leaf->traits, 0u);
    // Stops here on a wrong count, since the lines below index the table. The count of 2 leaves
    // out the end entry at index 2.
    ASSERT_EQ(leaf->fieldCount, 2u);
    EXPECT_STREQ(leaf->fields[0].name.m_sz, "m_iShared");
    EXPECT_EQ(leaf->fields[0].offset, OffsetOf(&Leaf::m_iShared));
    EXPECT_EQ(leaf->fields[0].type, GetTypeInfo<int32_t>());
    EXPECT_EQ(leaf->fields[1].type, GetTypeInfo<bool>());
    EXPECT_EQ(leaf->fields[1].reserved, 0u);
    // The table ends with the NullType entry.
    EXPECT_EQ(leaf->fields[2].type, Serialization::TypeInfo::NullType());
    ASSERT_NE(leaf->construct, nullptr);
}

TEST(ReflectionRecords, PolymorphicTypesAreConstructedWithTheirTable)
{
    const Reflection::TypeInfo* info = GetTypeInfo<Polymorphic>();
    EXPECT_EQ(info->traits, Reflection::TRAIT_POLYMORPHIC);
    EXPECT_EQ(info->fields[0].offset, OffsetOf(&Polymorphic::m_iValue));
    // Zeroed first, so a 3 in m_iValue can come only from construct running the constructor.
    alignas(Polymorphic) unsigned char storage[sizeof(Polymorphic)] = {};
    info->construct(storage);
    // The storage was declared as bytes, so std::launder is needed to get a usable pointer to the
    // object now living there.
    Polymorphic* object = std::launder(reinterpret_cast<Polymorphic*>(storage));
    EXPECT_EQ(object->Kind(), 7);
    EXPECT_EQ(object->m_iValue, 3);
    // construct builds in place and the storage is a local byte array, so the destructor has to be
    // called by hand.
    object->~Polymorphic();
}

TEST(ReflectionRecords, PointerDescriptorNamesItsPointee)
{
    const Reflection::TypeInfo* info = GetTypeInfo<Unrelated*>();
    EXPECT_STREQ(info->name.m_sz, "ReflectionTest::Unrelated*");
    EXPECT_EQ(info->traits, Reflection::TRAIT_POINTER);
    EXPECT_EQ(info->size, sizeof(void*));
    EXPECT_EQ(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global("ReflectionTest::Unrelated")),
              GetTypeInfo<Unrelated>());
    String::Global name;
    Serialization::GetTypeName<void>(name);
    EXPECT_STREQ(name.m_sz, "void");
}

TEST(ReflectionRecords, TypeWithoutFieldsHasOnlyTheEndEntry)
{
    const Reflection::TypeInfo* empty = GetTypeInfo<Empty>();
    EXPECT_EQ(empty->fieldCount, 0u);
    ASSERT_NE(empty->fields, nullptr);
    EXPECT_TRUE(Serialization::TypeInfo::Matches(&empty->fields[0], Serialization::TypeInfo::NullType()));
    EXPECT_EQ(empty->FindField(String::Global("m_byte")), nullptr);
}

TEST(ReflectionRecords, BuiltInDescriptors)
{
    const Reflection::TypeInfo* nullType = Serialization::TypeInfo::NullType();
    const Reflection::TypeInfo* voidType = Serialization::TypeInfo::Void();
    EXPECT_STREQ(nullType->name.m_sz, "NullType");
    EXPECT_STREQ(voidType->name.m_sz, "void");
    EXPECT_EQ(nullType->size, 1u);
    EXPECT_EQ(voidType->size, 1u);
    EXPECT_EQ(nullType->traits, 0u);
    EXPECT_EQ(voidType->construct, nullptr);
}

// A null field matches just a null type. Otherwise the field's type pointer must equal the given
// one, so int32 against uint32 fails although both have 4 bytes.
TEST(ReflectionRecords, MatchesWithNullSides)
{
    const Reflection::TypeInfo* int32Type = GetTypeInfo<int32_t>();
    Reflection::FieldInfo typed{};
    typed.type = int32Type;
    Reflection::FieldInfo untyped{};
    struct Case
    {
        const Reflection::FieldInfo* field;
        const Reflection::TypeInfo* type;
        bool expected;
    } cases[] = {
        {nullptr, nullptr, true},
        {&typed, nullptr, false},
        {nullptr, int32Type, false},
        {&typed, int32Type, true},
        {&typed, GetTypeInfo<uint32_t>(), false},
        {&untyped, int32Type, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Serialization::TypeInfo::Matches(c.field, c.type), c.expected);
}

TEST(ReflectionRecords, FindFieldSearchesTheChainMostDerivedFirst)
{
    const Reflection::TypeInfo* leaf = GetTypeInfo<Leaf>();
    const Reflection::FieldInfo* shared = leaf->FindField(String::Global("m_iShared"));
    ASSERT_NE(shared, nullptr);
    // Compares addresses: the search returns the entry in the type's own table, not a copy, and
    // stops at Leaf before reaching Root's field of the same name.
    EXPECT_EQ(shared, &leaf->fields[0]);
    EXPECT_EQ(shared->offset, OffsetOf(&Leaf::m_iShared));

    const Reflection::FieldInfo* rootOnly = leaf->FindField(String::Global("m_uiRootOnly"));
    ASSERT_NE(rootOnly, nullptr);
    // Neither Leaf nor Middle lists this name, so the search goes on to Root, where it is the
    // second entry.
    EXPECT_EQ(rootOnly, &GetTypeInfo<Root>()->fields[1]);
    EXPECT_EQ(leaf->FindField(String::Global("m_fMiddle")), &GetTypeInfo<Middle>()->fields[0]);
    EXPECT_EQ(leaf->FindField(String::Global("m_nowhere")), nullptr);

    // Same text, but not the interned pointer: not found.
    char copy[] = "m_bLeaf";
    // Setting m_sz directly skips the interning done when a String::Global is made from text.
    String::Global notInterned;
    notInterned.m_sz = copy;
    EXPECT_EQ(leaf->FindField(notInterned), nullptr);
}

// The relation is strict: a type isn't derived from itself, so {leaf, leaf} and {root, root} are
// false. It runs from derived to base, so {leaf, root} holds through Middle and {root, leaf} does
// not.
TEST(ReflectionRecords, IsDerivedFrom)
{
    const Reflection::TypeInfo* root = GetTypeInfo<Root>();
    const Reflection::TypeInfo* middle = GetTypeInfo<Middle>();
    const Reflection::TypeInfo* leaf = GetTypeInfo<Leaf>();
    struct Case
    {
        const Reflection::TypeInfo* type;
        const Reflection::TypeInfo* other;
        bool expected;
    } cases[] = {
        {leaf, leaf, false}, {leaf, middle, true},  {leaf, root, true},  {middle, root, true},
        {root, leaf, false}, {middle, leaf, false}, {root, root, false}, {GetTypeInfo<Unrelated>(), root, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type->IsDerivedFrom(c.other), c.expected) << c.type->name.m_sz << " / " << c.other->name.m_sz;
}

TEST(ReflectionRecords, FieldWithTwoAttributesOfOneKindReportsTheFirst)
{
    const Reflection::FieldInfo* field = &GetTypeInfo<Attributed>()->fields[0];
    // The fixture lists Name("First"), Ignore, Name("Second"), so the search must stop at the
    // first match.
    const Reflection::TextAttribute* name = Reflection::FindXMLSerializationNameAttribute(field);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->text, "First");
    EXPECT_NE(Reflection::FindXMLSerializationIgnoreAttribute(field), nullptr);
    EXPECT_EQ(Reflection::FindXMLSerializationNoReadAttribute(field), nullptr);
    EXPECT_EQ(Reflection::FindDefaultValueAttribute(field), nullptr);

    // Legacy names in list order.
    const Reflection::FieldAttribute* legacy = Reflection::FindXMLSerializationLegacyNameAttribute(field);
    ASSERT_NE(legacy, nullptr);
    EXPECT_STREQ(static_cast<const Reflection::TextAttribute*>(legacy)->text, "OldA");
    // Goes on from the given attribute to the next of the same kind and gives null after the last,
    // so a loop over it visits "OldA", then "OldB".
    legacy = Reflection::FindNextAttribute(legacy);
    ASSERT_NE(legacy, nullptr);
    EXPECT_STREQ(static_cast<const Reflection::TextAttribute*>(legacy)->text, "OldB");
    EXPECT_EQ(Reflection::FindNextAttribute(legacy), nullptr);

    // The ids are the palette ids of the kind names (the misspelling is part of the name).
    String::GlobalID id;
    id.FromName("XMLSerializationNameAttribtue");
    EXPECT_EQ(name->id, static_cast<uint32_t>(id.m_id));
}

// Registry -------------------------------------------------------------------------------

const Reflection::TypeInfo* ProvideRoot()
{
    return GetTypeInfo<Root>();
}
const Reflection::TypeInfo* ProvideLeaf()
{
    return GetTypeInfo<Leaf>();
}

TEST(TypeRegistry, LastRegistrationWinsAndUnknownNamesAreNull)
{
    Serialization::TypeRegistry& registry = Serialization::TypeRegistry::Instance();
    registry.Register("TypeRegistryTest::Twice", &ProvideRoot);
    registry.Register("TypeRegistryTest::Twice", &ProvideLeaf);
    EXPECT_EQ(registry.FindTypeInfo(String::Global("TypeRegistryTest::Twice")), GetTypeInfo<Leaf>());

    // Interned but never registered.
    EXPECT_EQ(registry.FindTypeInfo(String::Global("TypeRegistryTest::InternedOnly")), nullptr);

    // Null and empty names and null providers are ignored.
    registry.Register(static_cast<const char*>(nullptr), &ProvideRoot);
    registry.Register("", &ProvideRoot);
    registry.Register("TypeRegistryTest::NoProvider", nullptr);
    EXPECT_EQ(registry.FindTypeInfo(String::Global("")), nullptr);
    EXPECT_EQ(registry.FindTypeInfo(String::Global("TypeRegistryTest::NoProvider")), nullptr);
}

TEST(TypeRegistry, GetterRegistersItsName)
{
    // Must come before the lookup: calling the getter is what puts the name in the registry, and
    // this test makes no Register call.
    const Reflection::TypeInfo* info = GetTypeInfo<Unrelated>();
    EXPECT_EQ(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global("ReflectionTest::Unrelated")), info);
}

TEST(EnumTables, StringEncodingBothWays)
{
    const Serialization::EnumTable* table = Serialization::GetEnumTable<String::Encoding>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Serialization::TypeRegistry::Instance().FindEnum(String::Global("String::Encoding")), table);
    ASSERT_EQ(table->count, 5u);

    // 0 to 4 are the table's entries; 5 and -1 lie just outside it on either side.
    const struct
    {
        int32_t value;
        const char* name;
    } cases[] = {
        {0, "String::ASCII"},     {1, "String::UTF8"},       {2, "String::UTF16"},       {3, "String::UTF32"},
        {4, "String::WIDE_CHAR"}, {5, "UNKNOWN_ENUM_VALUE"}, {-1, "UNKNOWN_ENUM_VALUE"},
    };
    for (const auto& c : cases)
    {
        String::Global out;
        Serialization::EnumToString(out, c.value, table);
        // Compares pointers, not text, so the result must be the interned name.
        EXPECT_EQ(out.m_sz, String::Global(c.name).m_sz) << c.value;
        // The two out-of-range rows share one name, so they cannot be mapped back to their value.
        if (c.value >= 0 && c.value <= 4)
        {
            EXPECT_EQ(Serialization::EnumFromString(String::Global(c.name), table), c.value);
        }
    }
    // -1 stands for an unknown name; no entry here has that value, so it cannot be mistaken for a
    // hit.
    EXPECT_EQ(Serialization::EnumFromString(String::Global("String::EBCDIC"), table), -1);

    // An empty table knows nothing.
    const Serialization::EnumTable empty{nullptr, 0};
    String::Global out;
    // The null entry pointer must not be read; the count of 0 ends the search first.
    Serialization::EnumToString(out, 0, &empty);
    EXPECT_STREQ(out.m_sz, "UNKNOWN_ENUM_VALUE");
    EXPECT_EQ(Serialization::EnumFromString(String::Global("String::ASCII"), &empty), -1);

    // The enum's descriptor carries its integer type.
    const Reflection::TypeInfo* info = GetTypeInfo<String::Encoding>();
    EXPECT_EQ(info->traits, Reflection::TRAIT_ENUM);
    EXPECT_EQ(info->underlying, GetTypeInfo<int32_t>());
}

TEST(EnumTables, EqualValuesGiveTheFirstName)
{
    Serialization::EnumEntry entries[2] = {};
    entries[0].value = 7;
    entries[0].name = String::Global("EnumTest::First");
    entries[1].value = 7;
    entries[1].name = String::Global("EnumTest::Second");
    // The table points at the local entries, so they must outlive it. Asking for 7 meets index 0
    // first, which decides the name.
    const Serialization::EnumTable table{entries, 2};
    String::Global out;
    Serialization::EnumToString(out, 7, &table);
    EXPECT_STREQ(out.m_sz, "EnumTest::First");
}

// Handler registry ------------------------------------------------------------------------

bool HandlerA(void*, XML::Element&, Serialization::HandlerContext)
{
    return true;
}
// HandlerA and HandlerB are told apart by address alone; the tests don't call them, so their
// bodies don't matter.
bool HandlerB(void*, XML::Element&, Serialization::HandlerContext)
{
    return true;
}

TEST(CustomSerializerRegistry, LookupFollowsTheBaseChain)
{
    Serialization::CustomSerializerRegistry registry;
    const Serialization::Handler a = Serialization::Handler::Make(&HandlerA);
    const Serialization::Handler b = Serialization::Handler::Make(&HandlerB);
    // Text and interned names are both accepted as keys. Middle gets no entry, so its lookup has
    // to fall back to Root's.
    registry.Register("ReflectionTest::Root", a);
    registry.Register(String::Global("ReflectionTest::Leaf"), b);

    struct Case
    {
        const Reflection::TypeInfo* type;
        Serialization::AnyFunction expected;
    } cases[] = {
        {GetTypeInfo<Root>(), a.function},   // own
        {GetTypeInfo<Middle>(), a.function}, // base's
        {GetTypeInfo<Leaf>(), b.function},   // own, although the base has one
        {GetTypeInfo<Unrelated>(), nullptr}, // none in the chain
    };
    for (const Case& c : cases)
        EXPECT_EQ(registry.Find(c.type).function, c.expected) << c.type->name.m_sz;
    // FindOrEmpty accepts null and answers with an empty handler, which callers can test with
    // IsEmpty.
    EXPECT_TRUE(registry.FindOrEmpty(nullptr).IsEmpty());
    EXPECT_EQ(registry.FindOrEmpty(GetTypeInfo<Middle>()).function, a.function);

    // Re-registration replaces; a name of equal text from another buffer is the same key.
    std::string name = "ReflectionTest::Root";
    registry.Register(name.c_str(), b);
    // Looked up through Middle, so the replaced Root entry is what the chain now reaches.
    EXPECT_EQ(registry.Find(GetTypeInfo<Middle>()).function, b.function);
    EXPECT_EQ(registry.Count(), 2u);
}

TEST(CustomSerializerRegistry, BinaryRegistriesAreTwoInstances)
{
    // Compares addresses: the two getters refer to different objects, and repeated calls to one
    // getter give the same object.
    EXPECT_NE(&Serialization::GetSerializerRegistry(), &Serialization::GetDeserializerRegistry());
    EXPECT_EQ(&Serialization::GetSerializerRegistry(), &Serialization::GetSerializerRegistry());
}
} // namespace

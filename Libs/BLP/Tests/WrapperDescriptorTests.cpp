// The descriptors of the package record family and of the values: composed names, sizes,
// traits, bases and field lists, as the packages store them, and the handlers each registers.
#include <gtest/gtest.h>

#include <string>

#include "Serialization/CustomSerializerRegistry.h"
#include "ValueTestSupport.h"

namespace WrapperDescriptorTests
{
using Serialization::GetTypeInfo;
using Serialization::TypeProvider;

// Expected names are put together from these pieces the way the descriptors nest them. The text
// must match character for character, spaces after commas included, because stored types are found
// again by name.
const std::string S = "String::BasicT<Serialization::StaticPackageAllocator<Platform::StaticHeapAllocator<5, 0>>, "
                      "String::ASCII>";
const std::string P = "BLP::BLPPtr<BLP::Value>";
// Only the allocator part of the vector's name. The rows put "Types::Vector<" and the element name
// in front of it.
const std::string V52 = "LinearAlloc::DefaultStatic<Serialization::StaticPackageAllocator<"
                        "Platform::StaticHeapAllocator<52, 0>>>";

// "name:type@offset" for each own field, in descriptor order.
std::string Fields(const Reflection::TypeInfo* type)
{
    std::string out;
    // Own fields only. For a derived class the inherited ones are absent, so BLP::FloatValue gives
    // just "m_fValue:float@24" although its size of 32 includes the base.
    for (uint32_t i = 0; i < type->fieldCount; ++i)
    {
        const Reflection::FieldInfo& f = type->fields[i];
        if (!out.empty())
            out += ",";
        // For ptr64<char> this gives "m_Storage:Ptr64Support::Storage<char>@0".
        out += std::string(f.name.m_sz) + ":" + f.type->name.m_sz + "@" + std::to_string(f.offset);
    }
    return out;
}

// One expected descriptor. The rows spell sizes and traits as literal numbers, so a change of
// layout shows up as a failed row instead of moving along with the code.
struct Row
{
    // The getter rather than its result, so ExpectRow can call it twice and check that both calls
    // return the same record.
    TypeProvider get;
    std::string name;
    uint32_t size;
    // In the rows below, 1 goes with fixed arrays, 2 with raw pointers, 4 with built-in scalars, 8
    // with the enum, 16 with the value classes and 0 with the other classes.
    uint32_t traits;
    std::string base; // or the underlying type of arrays and enums
    std::string fields;
};

// Returns void because the ASSERT inside needs that. A null descriptor ends this row alone, and
// the caller's loop goes on to the next.
void ExpectRow(const Row& row)
{
    SCOPED_TRACE(row.name);
    const Reflection::TypeInfo* type = row.get();
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->name.m_sz, row.name.c_str());
    EXPECT_EQ(type->size, row.size);
    EXPECT_EQ(type->traits, row.traits);
    // A type has a base or an underlying type, and one column serves both: "uint16" for
    // uint16[31], "int32" for the enum. With neither, the column is expected to be empty.
    const Reflection::TypeInfo* base = type->base ? type->base : type->underlying;
    EXPECT_EQ(base ? std::string(base->name.m_sz) : std::string(), row.base);
    EXPECT_EQ(Fields(type), row.fields);
    // Found again by its name, as a loader finds a stored type.
    EXPECT_EQ(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(row.name.c_str())), type);
    // Compares addresses: the lookup by name must return this very record, not an equal one.
    EXPECT_EQ(row.get(), type) << "one record per type";
}

TEST(PackageRecordFamily, InstancesComposeTheStoredNamesAndLayouts)
{
    using Str = String::BasicT<char>;
    using Value = BLP::Value;
    using ValuePtr = BLP::BLPPtr<Value>;
    using VoidType = Types::Ptr64Support::VoidType;
    // Rows go from the innermost type outwards, since each wrapper's name contains the name of
    // what it wraps. Wrappers that derive list a base and no fields, as PackagePtr64 does over
    // ptr64. Sizes follow the layout: uint16[31] is 31 * 2 = 62 bytes, and the vector has a
    // 16-byte block plus a 4-byte count at 16, which makes 20 and is padded to 24.
    const Row rows[] = {
        {&Serialization::Descriptor<char*>::Get, "char*", 8, 2, "", ""},
        {&Serialization::Descriptor<Ptr64Support::Storage<char>>::Get, "Ptr64Support::Storage<char>", 8, 0, "",
         "ptr:char*@0"},
        {&Serialization::Descriptor<ptr64<char>>::Get, "ptr64<char>", 8, 0, "",
         "m_Storage:Ptr64Support::Storage<char>@0"},
        {&Serialization::Descriptor<Str>::Get, S, 8, 0, "", "m_sz:ptr64<char>@0"},
        {&Serialization::Descriptor<Str*>::Get, S + "*", 8, 2, "", ""},
        {&Serialization::Descriptor<Ptr64Support::Storage<Str>>::Get, "Ptr64Support::Storage<" + S + ">", 8, 0, "",
         "ptr:" + S + "*@0"},
        {&Serialization::Descriptor<ptr64<Str>>::Get, "ptr64<" + S + ">", 8, 0, "",
         "m_Storage:Ptr64Support::Storage<" + S + ">@0"},
        {&Serialization::Descriptor<PackagePtr64<Str>>::Get, "PackagePtr64<" + S + ">", 8, 0, "ptr64<" + S + ">", ""},
        {&Serialization::Descriptor<BLP::BLPPtr<Str>>::Get, "BLP::BLPPtr<" + S + ">", 8, 0, "PackagePtr64<" + S + ">",
         ""},
        {&Serialization::Descriptor<uint16_t[31]>::Get, "uint16[31]", 62, 1, "uint16", ""},
        {&Serialization::Descriptor<uint32_t[31]>::Get, "uint32[31]", 124, 1, "uint32", ""},
        {&Serialization::Descriptor<char>::Get, "char", 1, 4, "", ""},
        {&Serialization::Descriptor<uint8_t>::Get, "uint8", 1, 4, "", ""},
        {&Serialization::Descriptor<uint16_t>::Get, "uint16", 2, 4, "", ""},
        {&Serialization::Descriptor<uint32_t>::Get, "uint32", 4, 4, "", ""},
        {&Serialization::Descriptor<int32_t>::Get, "int32", 4, 4, "", ""},
        {&Serialization::Descriptor<float>::Get, "float", 4, 4, "", ""},
        {&Serialization::Descriptor<bool>::Get, "bool", 1, 4, "", ""},
        // The values' instances.
        {&Serialization::Descriptor<Value*>::Get, "BLP::Value*", 8, 2, "", ""},
        {&Serialization::Descriptor<ValuePtr*>::Get, P + "*", 8, 2, "", ""},
        {&Serialization::Descriptor<Ptr64Support::Storage<Value>>::Get, "Ptr64Support::Storage<BLP::Value>", 8, 0, "",
         "ptr:BLP::Value*@0"},
        {&Serialization::Descriptor<Ptr64Support::Storage<ValuePtr>>::Get, "Ptr64Support::Storage<" + P + ">", 8, 0, "",
         "ptr:" + P + "*@0"},
        {&Serialization::Descriptor<ptr64<Value>>::Get, "ptr64<BLP::Value>", 8, 0, "",
         "m_Storage:Ptr64Support::Storage<BLP::Value>@0"},
        {&Serialization::Descriptor<ptr64<ValuePtr>>::Get, "ptr64<" + P + ">", 8, 0, "",
         "m_Storage:Ptr64Support::Storage<" + P + ">@0"},
        {&Serialization::Descriptor<PackagePtr64<Value>>::Get, "PackagePtr64<BLP::Value>", 8, 0, "ptr64<BLP::Value>",
         ""},
        {&Serialization::Descriptor<ValuePtr>::Get, P, 8, 0, "PackagePtr64<BLP::Value>", ""},
        {&Serialization::Descriptor<LinearAlloc::LinearBlock<ValuePtr>>::Get, "LinearAlloc::LinearBlock<" + P + ">", 16,
         0, "", "pBlock:ptr64<" + P + ">@0,nElements:uint32@8"},
        {&Serialization::Descriptor<Types::Vector<ValuePtr, Serialization::StaticPackageVectorPolicy>>::Get,
         "Types::Vector<" + P + ", " + V52 + ">", 24, 0, "",
         "m_kBlock:LinearAlloc::LinearBlock<" + P + ">@0,m_nCurrSize:uint32@16"},
        {&Serialization::Descriptor<BLP::ValuePtrVector>::Get, "BLP::BLPVector<" + P + ">", 24, 0,
         "Types::Vector<" + P + ", " + V52 + ">", ""},
        {&Serialization::Descriptor<ptr64<VoidType>>::Get, "ptr64<Types::Ptr64Support::VoidType>", 8, 0, "",
         "m_Storage:Ptr64Support::Storage<void>@0"},
        {&Serialization::Descriptor<Ptr64Support::Storage<void>>::Get, "Ptr64Support::Storage<void>", 8, 0, "",
         "ptr:void*@0"},
        {&Serialization::Descriptor<void*>::Get, "void*", 8, 2, "", ""},
        {&Serialization::Descriptor<VoidType>::Get, "Types::Ptr64Support::VoidType", 1, 0, "", ""},
        {&Serialization::Descriptor<BLP::RuntimePtrVoid>::Get, "BLP::RuntimePtrVoid", 8, 0, "",
         "m_p:ptr64<Types::Ptr64Support::VoidType>@0"},
    };
    for (const Row& row : rows)
        ExpectRow(row);
    // A raw pointer registers its pointee's name too.
    EXPECT_NE(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global("void")), nullptr);
}

// A pointer to a value may point at any derived class, so its handlers have to work from the
// object's class and not from the declared one. The test checks which functions the registries
// return for each pointer type.
TEST(PackageRecordFamily, PointersToValuesTakeTheDynamicTypeHandlers)
{
    using Value = BLP::Value;
    using ValuePtr = BLP::BLPPtr<Value>;
    using Serialization::AnyFunction;
    struct HandlerRow
    {
        // The type looked up; the two members after it are the functions that the two registries
        // must return for it.
        const Reflection::TypeInfo* type;
        AnyFunction write;
        AnyFunction read;
    };
    // Brings handlers to the one type the registry stores, so that they can be compared. The
    // results are never called through that type here.
    const auto fn = [](Serialization::PackageHandlerFunction f) { return reinterpret_cast<AnyFunction>(f); };
    // The raw pointer and ptr64 share one pair of handlers, while PackagePtr64 has its own. The
    // string rows are the contrast: a string isn't polymorphic, so a pointer to it gets the
    // ordinary pair.
    const HandlerRow rows[] = {
        {GetTypeInfo<Value*>(), fn(&Serialization::WritePolymorphicPointer<Value>),
         fn(&Serialization::ReadPolymorphicPointer<Value>)},
        {GetTypeInfo<ptr64<Value>>(), fn(&Serialization::WritePolymorphicPointer<Value>),
         fn(&Serialization::ReadPolymorphicPointer<Value>)},
        {GetTypeInfo<PackagePtr64<Value>>(), fn(&Serialization::WritePolymorphicPackagePtr64<Value>),
         fn(&Serialization::ReadPolymorphicPackagePtr64<Value>)},
        // Through its base.
        {GetTypeInfo<ValuePtr>(), fn(&Serialization::WritePolymorphicPackagePtr64<Value>),
         fn(&Serialization::ReadPolymorphicPackagePtr64<Value>)},
        // A pointer to the pointer wrapper is an ordinary pointer.
        {GetTypeInfo<ValuePtr*>(), fn(&Serialization::Detail::WritePointer<ValuePtr>),
         fn(&Serialization::Detail::ReadPointer<ValuePtr>)},
        {GetTypeInfo<PackagePtr64<String::BasicT<char>>>(),
         fn(&Serialization::Detail::WritePackagePtr64<String::BasicT<char>>),
         fn(&Serialization::Detail::ReadPackagePtr64<String::BasicT<char>>)},
        {GetTypeInfo<String::BasicT<char>>(), fn(&Serialization::WritePackageString),
         fn(&Serialization::ReadPackageString)},
    };
    for (const HandlerRow& row : rows)
    {
        // Names the failing type, since the comparisons below would otherwise print nothing but
        // function addresses.
        SCOPED_TRACE(row.type->name.m_sz);
        EXPECT_EQ(Serialization::GetSerializerRegistry().Find(row.type).function, row.write);
        EXPECT_EQ(Serialization::GetDeserializerRegistry().Find(row.type).function, row.read);
    }
    // The vector of value pointers is its base's: the landed vector handlers.
    EXPECT_EQ(Serialization::GetSerializerRegistry().Find(GetTypeInfo<BLP::ValuePtrVector>()).function,
              fn(&Serialization::Detail::WriteVector<ValuePtr>));
}

// Pins the layout that stored packages depend on. Moving, adding or reordering a field in a value
// class changes a row here.
TEST(PackageValues, DescriptorsOfTheValueClassesAndTheSet)
{
    // The virtual-table word takes bytes 0 to 7 and the 4-byte kind sits at 8. The name pointer
    // needs 8-byte alignment, so it moves from 12 to 16 and the base ends at 24.
    const std::string name = "m_pParamName:BLP::BLPPtr<" + S + ">@16";
    const std::string str = "BLP::BLPPtr<" + S + ">";
    // Derived data starts at 24, where the base ends, and sizes round up to 8. RGBValue is 24 + 12
    // = 36, so 40; BoolValue is 24 + 1 = 25, so 32; BLPEntryValue has five 8-byte members, 24 + 40
    // = 64.
    const Row rows[] = {
        {&Serialization::Descriptor<BLP::ValueType>::Get, "BLP::ValueType", 4, 8, "int32", ""},
        {&Serialization::Descriptor<BLP::Value>::Get, "BLP::Value", 24, 16, "", "m_eType:BLP::ValueType@8," + name},
        {&Serialization::Descriptor<BLP::FloatValue>::Get, "BLP::FloatValue", 32, 16, "BLP::Value",
         "m_fValue:float@24"},
        {&Serialization::Descriptor<BLP::IntValue>::Get, "BLP::IntValue", 32, 16, "BLP::Value", "m_nValue:int32@24"},
        {&Serialization::Descriptor<BLP::BoolValue>::Get, "BLP::BoolValue", 32, 16, "BLP::Value", "m_bValue:bool@24"},
        {&Serialization::Descriptor<BLP::RGBValue>::Get, "BLP::RGBValue", 40, 16, "BLP::Value",
         "m_Value:ZhqVector3@24"},
        {&Serialization::Descriptor<BLP::StringValue>::Get, "BLP::StringValue", 32, 16, "BLP::Value",
         "m_pValue:" + str + "@24"},
        {&Serialization::Descriptor<BLP::Coord2DValue>::Get, "BLP::Coord2DValue", 32, 16, "BLP::Value",
         "m_Value:ZhqVector2@24"},
        {&Serialization::Descriptor<BLP::Coord3DValue>::Get, "BLP::Coord3DValue", 40, 16, "BLP::Value",
         "m_Value:ZhqVector3@24"},
        // Not in offset order: the stored order.
        {&Serialization::Descriptor<BLP::BLPEntryValue>::Get, "BLP::BLPEntryValue", 64, 16, "BLP::Value",
         "m_pXLPClass:" + str + "@32,m_pEntryName:" + str + "@40,m_pBLPPackage:" + str + "@48,m_pLibraryName:" + str +
             "@24,m_pValue:BLP::RuntimePtrVoid@56"},
        {&Serialization::Descriptor<BLP::ArtDefReferenceValue>::Get, "BLP::ArtDefReferenceValue", 48, 16, "BLP::Value",
         "m_pElementName:" + str + "@24,m_pRootCollectionName:" + str + "@32,m_pValue:BLP::RuntimePtrVoid@40"},
        {&Serialization::Descriptor<BLP::CollectionValue>::Get, "BLP::CollectionValue", 56, 16, "BLP::Value",
         "m_eValueType:BLP::ValueType@24,m_Values:BLP::BLPVector<" + P + ">@32"},
        {&Serialization::Descriptor<BLP::ValueSet>::Get, "BLP::ValueSet", 24, 0, "",
         "m_Values:BLP::BLPVector<" + P + ">@0"},
    };
    for (const Row& row : rows)
        ExpectRow(row);
}

// Constructing through the descriptor gives the class's table, its kind, no name, zero data.
template <class V> void ExpectConstructs(BLP::ValueType kind)
{
    const Reflection::TypeInfo* type = GetTypeInfo<V>();
    SCOPED_TRACE(type->name.m_sz);
    // 64 bytes is exactly the size of BLPEntryValue, the largest class passed to this helper. A
    // bigger class needs a bigger buffer, or construct would write past its end.
    alignas(16) unsigned char storage[64];
    // A non-zero fill makes bytes that construction leaves alone visible; on zeroed storage the
    // check for zero data would prove nothing.
    std::memset(storage, 0xCD, sizeof(storage));
    ASSERT_NE(type->operations, nullptr);
    // Builds the object in the buffer through the descriptor alone, without naming the class.
    type->construct(storage);
    const void* table = nullptr;
    // The first word of the object is its virtual-table pointer. It must equal the descriptor's
    // operations, which ties the table to the class the descriptor describes.
    std::memcpy(&table, storage, sizeof(table));
    EXPECT_EQ(table, type->operations);
    auto* value = reinterpret_cast<V*>(storage);
    EXPECT_EQ(value->m_eType, kind);
    EXPECT_EQ(value->m_pParamName.Get(), nullptr);
    // A virtual call, so it also shows that the table just installed works and leads back to the
    // same descriptor.
    EXPECT_EQ(value->GetTypeInfo(), type);
    String::Global name;
    // EXPECT_EQ on character pointers compares addresses, so the returned name must use the
    // descriptor's own characters and not a copy of them.
    EXPECT_EQ(value->GetTypeName(name).m_sz, type->name.m_sz);
    // Starts where the base ends and runs to the full size, padding included: for BoolValue that
    // is the flag at 24 and the seven bytes after it. The base itself is 24 bytes long, so for
    // BLP::Value the loop does nothing.
    for (uint32_t i = 24; i < type->size; ++i)
        EXPECT_EQ(storage[i], 0) << "byte " << i;
    // The object lives in a plain byte array, so its destructor has to be called by hand.
    value->~V();
}

TEST(PackageValues, ConstructionThroughTheDescriptors)
{
    // The base class can be constructed by itself and then has the kind NONE.
    ExpectConstructs<BLP::Value>(BLP::ValueType::NONE);
    ExpectConstructs<BLP::FloatValue>(BLP::ValueType::FLOAT);
    ExpectConstructs<BLP::IntValue>(BLP::ValueType::INT);
    ExpectConstructs<BLP::BoolValue>(BLP::ValueType::BOOL);
    ExpectConstructs<BLP::RGBValue>(BLP::ValueType::RGB);
    ExpectConstructs<BLP::StringValue>(BLP::ValueType::STRING);
    ExpectConstructs<BLP::Coord2DValue>(BLP::ValueType::COORD2D);
    ExpectConstructs<BLP::Coord3DValue>(BLP::ValueType::COORD3D);
    ExpectConstructs<BLP::BLPEntryValue>(BLP::ValueType::BLP_ENTRY);
    ExpectConstructs<BLP::ArtDefReferenceValue>(BLP::ValueType::ARTDEF_REF);

    // A collection: element kind 11 and an empty vector (bytes 24-27 hold the kind).
    BLP::CollectionValue collection;
    // Checked apart from the helper, whose zero-byte test would fail on the element kind: NONE
    // isn't zero, and it sits at byte 24.
    EXPECT_EQ(collection.m_eType, BLP::ValueType::COLLECTION);
    EXPECT_EQ(collection.m_eValueType, BLP::ValueType::NONE);
    EXPECT_EQ(collection.m_Values.Size(), 0u);
    EXPECT_EQ(collection.m_Values.Data(), nullptr);
}

TEST(PackageValues, KindNamesAreRegistered)
{
    // Comes before the lookup so that the enum's table is registered whichever tests ran earlier.
    BLP::RegisterValueDescriptors();
    const Serialization::EnumTable* table =
        Serialization::TypeRegistry::Instance().FindEnum(String::Global("BLP::ValueType"));
    ASSERT_NE(table, nullptr);
    // Eleven named kinds, 0 to 10. The fallback name in the list below isn't part of the table.
    ASSERT_EQ(table->count, 11u);
    const char* const names[] = {"FLOAT",   "INT",     "BOOL",      "RGB",        "STRING",     "OBJECT",
                                 "COORD2D", "COORD3D", "BLP_ENTRY", "ARTDEF_REF", "COLLECTION", "UNKNOWN_ENUM_VALUE"};
    // Goes one past the table on purpose: 10 gives "COLLECTION", and 11 has no entry, so it must
    // give "UNKNOWN_ENUM_VALUE". The position in the names list is the numeric value of the kind,
    // so reordering the enum fails here.
    for (int32_t value = 0; value <= 11; ++value)
    {
        String::Global out;
        Serialization::EnumToString(out, value, table);
        EXPECT_STREQ(out.m_sz, names[value]) << value;
    }
}
} // namespace WrapperDescriptorTests

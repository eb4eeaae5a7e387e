// A value set written with the package writer and loaded back in place: classes, virtual
// tables, shared values, run-time slots, package memory, and what the independent reader sees.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <typeinfo>

#include "Platform/Allocator.h"
#include "Platform/TextHash.h"
#include "Serialization/Package/PackageFormat.h"
#include "Serialization/Streams/PackageMemoryStream.h"
#include "ValueTestSupport.h"

namespace ValueRoundTripTests
{
using namespace ValueTest;

// The other pointer kinds to values: a ptr64 and a raw pointer store their pointee in the temp
// data and load it as a heap copy of its class.
struct LoosePointers
{
    ptr64<BLP::Value> m_pLoose;
    BLP::Value* m_pRaw = nullptr;
    // Unlike the two pointers above, this one's pointee goes to the package block and is used in
    // place after a load, so it must be destroyed but never deleted.
    PackagePtr64<BLP::Value> m_pPlaced;
};

// Fixed arrays: of package pointers (each element written and resolved), of plain values.
struct NameTable
{
    // Three 8-byte pointers, 24 bytes in all. The array test leaves the middle one null, so a null
    // element has to survive between two set ones.
    BLP::PackageStringPtr m_Names[3];
    uint16_t m_Ids[31] = {};
};
} // namespace ValueRoundTripTests

// The tests hand these descriptors to both the writer and the loader, so a field missing from the
// list would be neither written nor restored.
AUREVANT_REFLECT(ValueRoundTripTests::NameTable, void, AUREVANT_FIELD(m_Names) AUREVANT_FIELD(m_Ids))
AUREVANT_REFLECT(ValueRoundTripTests::LoosePointers, void,
                 AUREVANT_FIELD(m_pLoose) AUREVANT_FIELD(m_pRaw) AUREVANT_FIELD(m_pPlaced))

namespace ValueRoundTripTests
{

// Checks the written bytes without the C++ loader: the Python reader lists the allocations, and
// the test then looks up each object in the file itself.
TEST(ValueSetPackage, StoresEachValueAsItsClass)
{
    const std::vector<uint8_t>& bytes = SamplePackage();
    ASSERT_FALSE(bytes.empty());
    std::vector<ToolRecord> records;
    ASSERT_TRUE(ListAllocations(bytes, records));

    std::map<std::string, int> classes;
    // The reader's offsets count from the start of a stripe, so an object's position in the file
    // is this start plus r.offset.
    const uint32_t block = StripeStart(bytes, Serialization::PackageHeader::kPackageBlockStripe);
    for (const ToolRecord& r : records)
    {
        // A dash marks an allocation with no stored class. Skipping those leaves the value
        // objects, which are the ones with a virtual-table word to check.
        if (r.userType == "-")
            continue;
        SCOPED_TRACE(r.number);
        ++classes[r.userType];
        // The record's stored type and the class name agree; the object lies in the package
        // block with its virtual-table word cleared.
        EXPECT_EQ(r.type, r.userType);
        EXPECT_EQ(r.stripe, 0u);
        // Starts with all bits set, so the zero expected below can only come from the copied
        // bytes.
        uint64_t first = ~0ull;
        // Stops before the copy if the eight bytes at the object's start would run past the end of
        // the file.
        ASSERT_LE(block + r.offset + 8u, bytes.size());
        std::memcpy(&first, bytes.data() + block + r.offset, 8);
        EXPECT_EQ(first, 0u);
    }
    // One of each class; the collection's two floats beside the set's own.
    const std::map<std::string, int> expected = {
        {"BLP::FloatValue", 3},      {"BLP::IntValue", 1},      {"BLP::BoolValue", 1},
        {"BLP::RGBValue", 1},        {"BLP::StringValue", 1},   {"BLP::Coord2DValue", 1},
        {"BLP::Coord3DValue", 1},    {"BLP::BLPEntryValue", 1}, {"BLP::ArtDefReferenceValue", 1},
        {"BLP::CollectionValue", 1},
    };
    // Comparing whole maps also catches a class nobody expected and a value written twice, not
    // just a missing one.
    EXPECT_EQ(classes, expected);
}

// Loads the same sample through the C++ loader and checks three things in turn: the class and
// location of each value, the data read through the lookups, and that shared pointers still share.
TEST(ValueSetPackage, LoadsInPlaceWithClassesAndSharing)
{
    LoadedRecord load;
    ASSERT_TRUE(load.Load(SamplePackage())) << Serialization::GetLastLoadError();
    EXPECT_STREQ(Serialization::GetLastLoadError(), "");
    const BLP::ValueSet& set = load.Get()->m_Set;
    ASSERT_EQ(set.m_Values.Size(), kSampleCount);
    // The vector's element array must lie in the package block as well, not just the values it
    // points to.
    EXPECT_TRUE(Serialization::IsPackageMemory(set.m_Values.Data()));

    // This table and the kinds below run parallel to kSampleNames. A value added to the sample
    // needs an entry at the same index in all three.
    const std::type_info* const classes[] = {
        &typeid(BLP::FloatValue),     &typeid(BLP::IntValue),      &typeid(BLP::BoolValue),
        &typeid(BLP::RGBValue),       &typeid(BLP::StringValue),   &typeid(BLP::Coord2DValue),
        &typeid(BLP::Coord3DValue),   &typeid(BLP::BLPEntryValue), &typeid(BLP::ArtDefReferenceValue),
        &typeid(BLP::CollectionValue)};
    const BLP::ValueType kinds[] = {BLP::ValueType::FLOAT,     BLP::ValueType::INT,       BLP::ValueType::BOOL,
                                    BLP::ValueType::RGB,       BLP::ValueType::STRING,    BLP::ValueType::COORD2D,
                                    BLP::ValueType::COORD3D,   BLP::ValueType::BLP_ENTRY, BLP::ValueType::ARTDEF_REF,
                                    BLP::ValueType::COLLECTION};
    for (uint32_t i = 0; i < kSampleCount; ++i)
    {
        SCOPED_TRACE(kSampleNames[i]);
        const BLP::Value* value = set.m_Values[i].Get();
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(Serialization::IsPackageMemory(value));
        // typeid on a dereferenced polymorphic object reads its virtual table. The file stores
        // that word as zero, so a match shows that the loader filled in the table of the right
        // class.
        EXPECT_EQ(typeid(*value), *classes[i]);
        EXPECT_EQ(value->m_eType, kinds[i]);
        EXPECT_STREQ(value->GetParamName(), kSampleNames[i]);
        // The name is two allocations, the string object and its characters. This line checks the
        // object and the next one the characters.
        EXPECT_TRUE(Serialization::IsPackageMemory(value->m_pParamName.Get()));
        EXPECT_TRUE(Serialization::IsPackageMemory(value->GetParamName()));
    }

    EXPECT_FLOAT_EQ(set.GetFloat("Intensity", 0.0f), 2.5f);
    EXPECT_EQ(static_cast<const BLP::IntValue*>(set.FindValue("Count"))->m_nValue, 7);
    EXPECT_TRUE(set.GetBool("Visible", false));
    const ZhqVector3 colour = set.GetRGB("Colour", ZhqVector3{});
    // Exact comparison is fine here: 0.25, 0.5 and 0.75 have exact binary float forms, so a round
    // trip must return the same bits.
    EXPECT_EQ(colour.x, 0.25f);
    EXPECT_EQ(colour.y, 0.5f);
    EXPECT_EQ(colour.z, 0.75f);
    EXPECT_STREQ(set.GetString("Label", nullptr), "hello");
    const auto* offset = static_cast<const BLP::Coord2DValue*>(set.FindValue("Offset"));
    EXPECT_EQ(offset->m_Value.y, 2.0f);
    const auto* position = static_cast<const BLP::Coord3DValue*>(set.FindValue("Position"));
    EXPECT_EQ(position->m_Value.z, 5.0f);

    const auto* asset = static_cast<const BLP::BLPEntryValue*>(set.FindValue("Asset"));
    EXPECT_STREQ(asset->m_pLibraryName->c_str(), "Units");
    EXPECT_STREQ(asset->m_pXLPClass->c_str(), "UnitClass");
    EXPECT_STREQ(asset->m_pEntryName->c_str(), "Scout");
    EXPECT_STREQ(asset->m_pBLPPackage->c_str(), "core");
    // BuildSample points this slot at a live object before writing, so null here shows that the
    // address was dropped and not merely never set.
    EXPECT_EQ(asset->m_pValue.m_p.Get(), nullptr) << "a run-time slot never survives a package";
    const auto* terrain = static_cast<const BLP::ArtDefReferenceValue*>(set.FindValue("Terrain"));
    EXPECT_STREQ(terrain->m_pElementName->c_str(), "Grass");
    EXPECT_STREQ(terrain->m_pRootCollectionName->c_str(), "Terrains");
    EXPECT_EQ(terrain->m_pValue.m_p.Get(), nullptr);

    const auto* tint = static_cast<const BLP::CollectionValue*>(set.FindValue("Tint"));
    EXPECT_EQ(tint->m_eValueType, BLP::ValueType::FLOAT);
    ASSERT_EQ(tint->m_Values.Size(), 2u);
    EXPECT_TRUE(Serialization::IsPackageMemory(tint->m_Values.Data()));
    for (uint32_t i = 0; i < 2; ++i)
    {
        const BLP::Value* element = tint->m_Values[i].Get();
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(typeid(*element), typeid(BLP::FloatValue));
        // Both elements are exact in binary too. Checking 0.5 before 1.5 also fixes the order of
        // the collection.
        EXPECT_EQ(static_cast<const BLP::FloatValue*>(element)->m_fValue, i == 0 ? 0.5f : 1.5f);
        // The collection's elements were built without a name, and a null name pointer must come
        // back as null rather than as an empty string.
        EXPECT_EQ(element->m_pParamName.Get(), nullptr);
    }

    // Two pointers to one value load as one object.
    EXPECT_EQ(load.Get()->m_pFavourite.Get(), set.FindValue("Label"));
}

// Covers two cases the sample lacks: a string object shared between values, and a text with no
// characters.
TEST(ValueSetPackage, SharedStringsAndEmptyStrings)
{
    // One string object named by two values, and a value whose text is empty.
    StringPool strings;
    // Declared after the pool and therefore destroyed before it, so the strings outlive the values
    // that point at them.
    Record record;
    BLP::PackageString* shared = strings.Make("Shared");
    for (int i = 0; i < 2; ++i)
    {
        auto* value = new BLP::StringValue();
        value->m_pParamName = shared;
        // Make builds a new object on each call, so the two texts are separate string objects,
        // while the name assigned above is one object used twice.
        value->m_pValue = strings.Make("");
        record.m_Set.AddValue(value);
    }
    const std::vector<uint8_t> bytes = WritePackage(record);
    ASSERT_FALSE(bytes.empty());
    LoadedRecord load;
    ASSERT_TRUE(load.Load(bytes)) << Serialization::GetLastLoadError();
    const BLP::ValueSet& set = load.Get()->m_Set;
    ASSERT_EQ(set.m_Values.Size(), 2u);
    const auto* a = static_cast<const BLP::StringValue*>(set.m_Values[0].Get());
    const auto* b = static_cast<const BLP::StringValue*>(set.m_Values[1].Get());
    // Compares addresses, not text: two equal copies of the name would fail here.
    EXPECT_EQ(a->m_pParamName.Get(), b->m_pParamName.Get());
    EXPECT_STREQ(a->GetParamName(), "Shared");
    // The empty text is the shared sentinel, not an allocation of the package.
    EXPECT_EQ(a->m_pValue->c_str(), EXP_GetEmptyBasicString());
    EXPECT_TRUE(a->m_pValue->IsSharedEmpty());
    // Both values carry the same name and the same empty text, so the result doesn't depend on
    // which one the lookup finds. It also shows that a value with empty text counts as found and
    // doesn't yield the fallback.
    EXPECT_EQ(set.GetString("Shared", "fallback"), std::string(""));
}

TEST(ValueSetPackage, EmptySetAndNullPointers)
{
    Record record;
    const std::vector<uint8_t> bytes = WritePackage(record);
    ASSERT_FALSE(bytes.empty());
    LoadedRecord load;
    ASSERT_TRUE(load.Load(bytes)) << Serialization::GetLastLoadError();
    EXPECT_EQ(load.Get()->m_Set.m_Values.Size(), 0u);
    // An empty vector comes back with a null data pointer, not a pointer to a zero-length array.
    EXPECT_EQ(load.Get()->m_Set.m_Values.Data(), nullptr);
    EXPECT_EQ(load.Get()->m_pFavourite.Get(), nullptr);
}

// Follows one value through each kind of pointer, first in the written stripes and then in the
// loaded memory. The ptr64 and raw pointees land in stripe 1 and load as heap objects, while the
// PackagePtr64 pointee lands in stripe 0 and stays in the block.
TEST(ValueSetPackage, PointersOutsideThePackageBlockLoadHeapCopiesOfTheirClass)
{
    StringPool strings;
    BLP::IntValue count;
    count.m_nValue = 12;
    count.m_pParamName = strings.Make("Count");
    BLP::Coord3DValue position;
    position.m_Value = ZhqVector3{7.0f, 8.0f, 9.0f};
    BLP::BoolValue flag;
    flag.m_bValue = true;
    LoosePointers root;
    // The root merely points at these stack objects. They have to stay alive until the package is
    // assembled, and nothing here may delete them.
    root.m_pLoose = &count;
    root.m_pRaw = &position;
    root.m_pPlaced = &flag;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(PackageTool::AssemblePackage(bytes, &root, Serialization::GetTypeInfo<LoosePointers>(), {}));
    std::vector<ToolRecord> records;
    ASSERT_TRUE(ListAllocations(bytes, records));
    std::map<std::string, uint32_t> stripeOf;
    for (const ToolRecord& r : records)
        if (r.userType != "-")
            stripeOf[r.userType] = r.stripe;
    const std::map<std::string, uint32_t> expected = {
        {"BLP::IntValue", 1}, {"BLP::Coord3DValue", 1}, {"BLP::BoolValue", 0}};
    EXPECT_EQ(stripeOf, expected);

    // LoadPackage fills storage supplied by the caller, so the root lives on the stack here,
    // whereas LoadedRecord has its root allocated by the loader.
    alignas(16) LoosePointers loaded;
    Platform::MemoryBuffer block(Platform::GetDefaultAllocator(), 0);
    // This test owns the block, so it pairs this registration with the unregistration at the end,
    // before the buffer goes out of scope.
    Serialization::PackageManager::Get().RegisterPackageMemory(&block);
    Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
    Serialization::LoadResult result;
    Serialization::LoadPackage(result, &loaded, Serialization::GetTypeInfo<LoosePointers>(), nullptr, &stream, &block,
                               nullptr);
    ASSERT_NE(result.object, nullptr) << Serialization::GetLastLoadError();
    ASSERT_NE(loaded.m_pLoose.Get(), nullptr);
    ASSERT_NE(loaded.m_pRaw, nullptr);
    ASSERT_NE(loaded.m_pPlaced.Get(), nullptr);
    // All three pointers are declared as pointers to BLP::Value, so the concrete class has to come
    // from the package and not from the field's type.
    EXPECT_EQ(typeid(*loaded.m_pLoose), typeid(BLP::IntValue));
    EXPECT_EQ(typeid(*loaded.m_pRaw), typeid(BLP::Coord3DValue));
    EXPECT_EQ(typeid(*loaded.m_pPlaced), typeid(BLP::BoolValue));
    EXPECT_FALSE(Serialization::IsPackageMemory(loaded.m_pLoose.Get()));
    EXPECT_FALSE(Serialization::IsPackageMemory(loaded.m_pRaw));
    EXPECT_TRUE(Serialization::IsPackageMemory(loaded.m_pPlaced.Get()));
    EXPECT_EQ(static_cast<BLP::IntValue*>(loaded.m_pLoose.Get())->m_nValue, 12);
    // A heap copy has its own pointers resolved as well: the name string is reachable from the
    // copied value.
    EXPECT_STREQ(loaded.m_pLoose->GetParamName(), "Count");
    EXPECT_EQ(static_cast<BLP::Coord3DValue*>(loaded.m_pRaw)->m_Value.y, 8.0f);
    EXPECT_TRUE(static_cast<BLP::BoolValue*>(loaded.m_pPlaced.Get())->m_bValue);
    // Heap copies are the platform heap's, as values built on the heap are.
    delete loaded.m_pLoose.Get();
    delete loaded.m_pRaw;
    // This value sits inside the block, so its destructor is called directly. A delete would pass
    // the heap an address it never handed out. It must also happen while the block is still alive.
    loaded.m_pPlaced->~Value();
    Serialization::PackageManager::Get().UnregisterPackageMemory(&block);
}

TEST(ValueSetPackage, FixedArraysOfPointersAndOfPlainValues)
{
    StringPool strings;
    NameTable table;
    table.m_Names[0] = strings.Make("first");
    // Index 1 is left null on purpose, so the loader can't stop at the first empty element and
    // still find "third".
    table.m_Names[2] = strings.Make("third");
    for (uint16_t i = 0; i < 31; ++i)
        table.m_Ids[i] = uint16_t(i * 3);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(PackageTool::AssemblePackage(bytes, &table, Serialization::GetTypeInfo<NameTable>(), {}));
    alignas(16) NameTable loaded;
    Platform::MemoryBuffer block(Platform::GetDefaultAllocator(), 0);
    Serialization::PackageManager::Get().RegisterPackageMemory(&block);
    Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
    Serialization::LoadResult result;
    Serialization::LoadPackage(result, &loaded, Serialization::GetTypeInfo<NameTable>(), nullptr, &stream, &block,
                               nullptr);
    ASSERT_NE(result.object, nullptr) << Serialization::GetLastLoadError();
    ASSERT_NE(loaded.m_Names[0].Get(), nullptr);
    EXPECT_STREQ(loaded.m_Names[0]->c_str(), "first");
    EXPECT_EQ(loaded.m_Names[1].Get(), nullptr);
    EXPECT_STREQ(loaded.m_Names[2]->c_str(), "third");
    EXPECT_TRUE(Serialization::IsPackageMemory(loaded.m_Names[2]->c_str()));
    // The last of the 31 ids: 30 * 3 = 90. Checking the end of the array shows that all of it was
    // carried over, not just its first element.
    EXPECT_EQ(loaded.m_Ids[30], 90);
    const Reflection::TypeInfo* names = Serialization::GetTypeInfo<BLP::PackageStringPtr[3]>();
    // Equality rather than a bit test: an array of pointers has the fixed-array trait alone and
    // takes no pointer trait from its elements.
    EXPECT_EQ(names->traits, Reflection::TRAIT_FIXED_ARRAY);
    // 3 elements of 8 bytes each.
    EXPECT_EQ(names->size, 24u);
    Serialization::PackageManager::Get().UnregisterPackageMemory(&block);
}

// A null pointer hashes to 0 instead of being dereferenced. A set one gives the same hash as the
// plain text, so hashes from either source can be compared.
TEST(ValueSetPackage, PackageStringHash)
{
    EXPECT_EQ(Serialization::PackageString::GetHash(BLP::PackageStringPtr()), 0u);
    BLP::PackageString text("Intensity");
    EXPECT_EQ(Serialization::PackageString::GetHash(BLP::PackageStringPtr(&text)), Platform::HashString("Intensity"));
}
} // namespace ValueRoundTripTests

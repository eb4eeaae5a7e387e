// Sizes, alignments, conversions, indexing and lookups of CISL types in one table.
#include "ShaderCompiler/Cisl/TypeTable.h"

#include <gtest/gtest.h>

namespace CislTypeTests
{

using CISL::ObjectKind;
using CISL::ScalarKind;
using CISL::StructMemberDecl;

// Checks layout, conversion, indexing and lookup of types against a fresh TypeTable in each test.
// The table hands out one object per distinct type, so comparing pointers is enough to compare
// types. Built-in types are found by name, and FindType gives null for a name it does not know.
// Structs, arrays and objects are made through the table first, and structs can then be found by
// name until Reset drops them.
struct LayoutCase
{
    const char* type;
    uint64_t size;
    uint64_t alignment;
};

TEST(CislTypes, SizesAndAlignmentsOfBuiltInTypes)
{
    CISL::TypeTable table;
    // Alignment does not follow from size alone: float3 takes 12 bytes but aligns to 32, while
    // float4 has 16 for both. Matrices are not padded between rows, so float3x3 is 9 * 4 = 36
    // bytes. void has neither size nor alignment.
    const LayoutCase cases[] = {
        {"float3", 12, 32}, {"float4", 16, 16}, {"float3x3", 36, 32}, {"double2", 16, 16},
        {"half3", 6, 16},   {"bool", 4, 4},     {"float3x4", 48, 32}, {"void", 0, 0},
    };
    for (const LayoutCase& c : cases)
    {
        const CISL::Type* type = table.FindType(c.type);
        // Ends the test on an unknown name, because the pointer is used right after.
        ASSERT_NE(type, nullptr) << c.type;
        EXPECT_EQ(type->GetSize(), c.size) << c.type;
        EXPECT_EQ(type->GetAlignment(), c.alignment) << c.type;
    }
    const auto* matrix = static_cast<const CISL::MatrixType*>(table.FindType("float3x4"));
    EXPECT_EQ(matrix->GetElementType(), table.FindType("float3")) << "a matrix indexes its rows";
}

// A member starts at the next multiple of its own alignment, and the total is rounded up to the
// largest alignment among the members.
TEST(CislTypes, StructLayoutPadsToMemberAlignment)
{
    CISL::TypeTable table;
    const CISL::Type* texture = table.GetObjectType(ObjectKind::Texture2D, table.FindType("float4"));
    // The float3 takes bytes 0 to 11 and the float fits at 12, which makes 16; rounding up to
    // float3's alignment of 32 gives a size of 32.
    const StructMemberDecl vectorThenFloat[] = {{"a", nullptr, table.FindType("float3"), 0},
                                                {"b", nullptr, table.FindType("float"), 0}};
    // The float ends at 4, the double moves up to 8 and ends at 16, which is already a multiple of
    // 8.
    const StructMemberDecl floatThenDouble[] = {{"a", nullptr, table.FindType("float"), 0},
                                                {"b", nullptr, table.FindType("double"), 0}};
    // The texture takes no room and does not raise the alignment: the two floats lie at 0 and 4,
    // so the size is 8 and the alignment 4.
    const StructMemberDecl withObject[] = {{"a", nullptr, table.FindType("float"), 0},
                                           {"t", nullptr, texture, 0},
                                           {"b", nullptr, table.FindType("float"), 0}};
    struct
    {
        const CISL::StructType* type;
        uint64_t size;
        uint64_t alignment;
    } cases[] = {
        {table.AddStructType("VectorThenFloat", vectorThenFloat, 2), 32, 32},
        {table.AddStructType("FloatThenDouble", floatThenDouble, 2), 16, 8},
        {table.AddStructType("WithObject", withObject, 3), 8, 4},
        {table.AddStructType("Empty", nullptr, 0), 0, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.type->GetSize(), c.size) << c.type->m_pName;
        EXPECT_EQ(c.type->GetAlignment(), c.alignment) << c.type->m_pName;
    }
    // Row 1 is FloatThenDouble. A member name that does not exist gives null.
    EXPECT_EQ(cases[1].type->FindMemberType("b"), table.FindType("double"));
    EXPECT_EQ(cases[1].type->FindMemberType("c"), nullptr);
}

struct RelationCase
{
    const char* from;
    const char* to;
    bool converts;
    // The stricter of the two relations: no row promotes without also converting.
    bool promotes;
};

// Both relations have a direction and must be asked on the source type.
TEST(CislTypes, ConversionAndPromotion)
{
    CISL::TypeTable table;
    // Between vectors or matrices the shapes must agree: float2 goes to double2 but not to float3.
    // A scalar may be spread over a vector, as int to float3, which counts as a conversion and not
    // as a promotion. A type converts and promotes to itself.
    const RelationCase cases[] = {
        {"int", "float3", true, false},      {"float", "int3", false, false},
        {"double", "bool", true, false},     {"bool", "double", true, true},
        {"float2", "double2", true, true},   {"float2", "float3", false, false},
        {"int2x2", "float2x2", true, true},  {"float2x2", "float2x3", false, false},
        {"float", "float1x2", false, false}, {"float2x2", "float2x2", true, true},
    };
    for (const RelationCase& c : cases)
    {
        const CISL::Type* from = table.FindType(c.from);
        const CISL::Type* to = table.FindType(c.to);
        ASSERT_TRUE(from && to) << c.from << " " << c.to;
        EXPECT_EQ(from->CanConvertTo(to), c.converts) << c.from << " to " << c.to;
        EXPECT_EQ(from->IsPromotableTo(to), c.promotes) << c.from << " to " << c.to;
    }
    // The ranks are compared as exact numbers, so a change to the ranking shows up here: 3 for int
    // to float, 9 when int is also spread to float3.
    EXPECT_EQ(table.FindType("int")->PromotionRank(table.FindType("float")), 3);
    EXPECT_EQ(table.FindType("int")->ConversionRank(table.FindType("float3")), 9);
    // The bool type keeps the shape of the type it is asked on, so float2 gives bool2.
    EXPECT_EQ(table.FindType("float2")->GetBoolType(table), table.FindType("bool2"));
}

// A kind that cannot be indexed gives null for both the index type and the element type, so a
// caller can test either one.
TEST(CislTypes, ObjectIndexingByKind)
{
    CISL::TypeTable table;
    // The element type of all the objects below; for the kinds that can be indexed, GetElementType
    // must return this same pointer.
    const CISL::Type* float4 = table.FindType("float4");
    struct
    {
        ObjectKind kind;
        const char* index; // null: cannot be indexed
    } cases[] = {
        {ObjectKind::RWTexture2DArray, "uint3"},
        {ObjectKind::Texture2D, "uint2"},
        {ObjectKind::Buffer, "uint"},
        {ObjectKind::TextureCube, nullptr},
        {ObjectKind::AppendStructuredBuffer, nullptr},
        {ObjectKind::Texture2DMS, nullptr},
    };
    // The index has one component per coordinate, and an array texture adds one for the slice:
    // uint2 for Texture2D, uint3 for RWTexture2DArray.
    for (const auto& c : cases)
    {
        const CISL::Type* object = table.GetObjectType(c.kind, float4);
        EXPECT_EQ(object->GetIndexType(table), c.index ? table.FindType(c.index) : nullptr) << static_cast<int>(c.kind);
        EXPECT_EQ(object->GetElementType(), c.index ? float4 : nullptr) << static_cast<int>(c.kind);
    }
    const CISL::Type* rw = table.GetObjectType(ObjectKind::RWTexture2DArray, float4);
    EXPECT_TRUE(rw->IsReadWriteResource());
    EXPECT_EQ(table.GetObjectType(ObjectKind::RWTexture2DArray, float4), rw) << "made once per kind and element";
    EXPECT_EQ(CISL::ObjectKindFromName("textureCUBE"), ObjectKind::TextureCube);
    EXPECT_EQ(CISL::ObjectKindFromName("Texture1D"), ObjectKind::None);
    // A value without a name gives a printable text, so the result can go into a message without a
    // null check.
    EXPECT_STREQ(CISL::ScalarKindName(static_cast<ScalarKind>(6)), "???");
}

// Flat holds only a vector and a scalar and may be used in a signature, even though "i" has no
// semantic. Nested holds a struct and an array of structs and may not.
TEST(CislTypes, SignatureTypesAndStructCollection)
{
    CISL::TypeTable table;
    const StructMemberDecl flat[] = {{"p", "POSITION", table.FindType("float4"), 0},
                                     {"i", nullptr, table.FindType("uint"), 0}};
    const CISL::StructType* inner = table.AddStructType("Flat", flat, 2);
    // Flat is reached twice, once directly and once through the array, which is what the
    // collection below has to cope with.
    const StructMemberDecl nested[] = {{"f", nullptr, inner, 0}, {"a", nullptr, table.GetArrayType(inner, 2), 0}};
    const CISL::StructType* outer = table.AddStructType("Nested", nested, 2);
    EXPECT_TRUE(inner->IsSignatureType());
    EXPECT_FALSE(outer->IsSignatureType());
    EXPECT_STREQ(inner->m_pMembers[0].m_pSemantic, "POSITION");
    EXPECT_NE(inner->m_pMembers[0].m_pSemantic, flat[0].m_pSemantic) << "texts are copied";

    std::vector<const CISL::StructType*> structs;
    // The struct itself comes first, then the ones it contains, each a single time: two members
    // lead to Flat but it is listed once.
    outer->CollectStructs(structs);
    ASSERT_EQ(structs.size(), 2u);
    EXPECT_EQ(structs[0], outer);
    EXPECT_EQ(structs[1], inner);
}

// Sizes of one collapse where nothing is left of the shape: float1 and float1x1 are the scalar
// float, but float1x3 remains a matrix. Malformed or out-of-range names, such as float2x and
// float5, give null.
TEST(CislTypeTable, FindTypeByName)
{
    CISL::TypeTable table;
    // Registered before the table below is built, so that "Light" can be found next to the
    // built-in names.
    const CISL::StructType* light = table.AddStructType("Light", nullptr, 0);
    struct
    {
        const char* name;
        const CISL::Type* expected;
    } cases[] = {
        {"float", table.GetScalarType(ScalarKind::Float)},
        {"float1", table.GetScalarType(ScalarKind::Float)},
        {"float1x1", table.GetScalarType(ScalarKind::Float)},
        {"float3", table.GetVectorType(ScalarKind::Float, 3)},
        {"uint4", table.GetVectorType(ScalarKind::UInt, 4)},
        {"float2x3", table.GetMatrixType(ScalarKind::Float, 2, 3)},
        {"float1x3", table.GetMatrixType(ScalarKind::Float, 1, 3)},
        {"Light", light},
        {"sampler", table.SamplerState()},
        {"SamplerState", table.SamplerState()},
        {"SamplerComparisonState", table.SamplerComparisonState()},
        {"void", table.Void()},
        {"min16float", nullptr},
        {"float5", nullptr},
        {"float2x", nullptr},
        {"Missing", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.FindType(c.name), c.expected) << c.name;
    EXPECT_TRUE(table.FindType("float2x3")->IsMatrix());
    EXPECT_TRUE(table.SamplerComparisonState()->IsComparisonSampler());
}

// Both the element type and the count decide which array type is returned; a difference in either
// gives another object.
TEST(CislTypeTable, ArraysAreCanonicalPerElementAndCount)
{
    CISL::TypeTable table;
    const CISL::Type* f = table.FindType("float");
    const CISL::ArrayType* four = table.GetArrayType(f, 4);
    EXPECT_EQ(table.GetArrayType(f, 4), four);
    const CISL::ArrayType* five = table.GetArrayType(f, 5);
    EXPECT_NE(five, four);
    // Asks for the second array again, so the search has to get past the one with the same element
    // but another count.
    EXPECT_EQ(table.GetArrayType(f, 5), five);
    EXPECT_NE(table.GetArrayType(table.FindType("int"), 4), four);
    // Elements are packed: 4 floats of 4 bytes make 16.
    EXPECT_EQ(four->GetSize(), 16u);
}

// Built-in types keep their addresses across a Reset, so pointers to them stay usable. Pointers to
// structs or arrays must not be kept over it, as the table forgets those.
TEST(CislTypeTable, ResetKeepsBuiltInTypesAndDropsMadeOnes)
{
    CISL::TypeTable table;
    const CISL::Type* float4 = table.FindType("float4");
    const CISL::Type* matrix = table.FindType("float4x4");
    table.AddStructType("FirstCompile", nullptr, 0);
    table.GetArrayType(float4, 3);
    // Shows that the struct was there before the reset; without this the null below would prove
    // nothing.
    ASSERT_NE(table.FindType("FirstCompile"), nullptr);
    table.Reset();
    EXPECT_EQ(table.FindType("float4"), float4);
    EXPECT_EQ(table.FindType("float4x4"), matrix);
    EXPECT_EQ(table.FindType("FirstCompile"), nullptr);
    EXPECT_EQ(table.StructCount(), 0u);
    EXPECT_EQ(table.GetArrayType(float4, 3)->m_nCount, 3u) << "arrays are made again after a reset";
}

} // namespace CislTypeTests

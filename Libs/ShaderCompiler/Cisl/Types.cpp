/*
 * Answers what a shader type is, what it converts to, what indexing or swizzling it yields and how
 * many bytes it takes. Scalars hold the basic conversion rules, built on the numeric order of
 * ScalarKind; vectors and matrices check shape and then ask their scalar element. Structs combine
 * the answers of their members, and arrays defer to their element. Objects are classified by kind
 * number or through a table filled from the kind list. Types returned here come from the TypeTable
 * passed in or from stored pointers, so none is created.
 */
#include "ShaderCompiler/Cisl/Types.h"

#include "ShaderCompiler/Cisl/Swizzle.h"
#include "ShaderCompiler/Cisl/TypeTable.h"

#include "CPreprocessor/TextOps.h"

#include <algorithm>
#include <cstring>

namespace CISL
{

namespace
{
// What the kind list supplies for an object: whether it is writable, and how many uint components
// its index has, 0 meaning that it cannot be indexed.
struct ObjectKindInfo
{
    bool m_bReadWrite;
    uint8_t m_nIndexComponents;
};

// Filled by position while ObjectKind takes its values from the kind argument, so the list must
// stay in ascending kind order without gaps. Otherwise a kind would read another kind's row.
constexpr ObjectKindInfo kObjectKinds[kObjectKindCount] = {
#define CISL_OBJECT_KIND(kind, name, readWrite, indexComponents) {readWrite, indexComponents},
#include "ShaderCompiler/Cisl/ObjectKinds.def"
#undef CISL_OBJECT_KIND
};

// Searched in order; the lower-case spellings are older names of the same kinds.
constexpr CPreprocessor::KeywordEntry kObjectKindNames[] = {
    {"Texture2D", 0},
    {"texture2D", 0},
    {"Texture3D", 1},
    {"texture3D", 1},
    {"TextureCube", 2},
    {"textureCube", 2},
    {"textureCUBE", 2},
    {"Texture2DArray", 3},
    {"TextureCubeArray", 4},
    {"Texture2DMS", 5},
    {"Texture2DMSArray", 6},
    {"Buffer", 7},
    {"StructuredBuffer", 8},
    {"RWTexture2D", 9},
    {"RWTexture2DArray", 10},
    {"RWBuffer", 11},
    {"RWStructuredBuffer", 12},
    {"RWTexture3D", 13},
    {"AppendStructuredBuffer", 14},
    {"ConsumeStructuredBuffer", 15},
    {nullptr, 0},
};

// Bytes per scalar, indexed by ScalarKind: a bool takes 4 like an int, a half takes 2. The order
// must follow the enum, as must the names below.
constexpr uint32_t kScalarSizes[kScalarKindCount] = {4, 4, 4, 2, 4, 8};
constexpr const char* kScalarNames[kScalarKindCount] = {"bool", "int", "uint", "half", "float", "double"};

int K(ScalarKind kind)
{
    return static_cast<int>(kind);
}

// The number lists passed in use the numbering of kObjectKindNames, so renumbering a kind means
// changing those lists as well.
bool KindIn(ObjectKind kind, std::initializer_list<int> kinds)
{
    return std::find(kinds.begin(), kinds.end(), static_cast<int>(kind)) != kinds.end();
}

// The scalar element of a vector or matrix, null for other classes and empty slots.
const ScalarType* ElementScalar(const Type* type)
{
    if (type->IsVector())
        return static_cast<const VectorType*>(type)->m_pElement;
    if (type->IsMatrix())
        return static_cast<const MatrixType*>(type)->m_pElement;
    return nullptr;
}

bool IsPowerOfTwo(uint64_t n)
{
    // Zero is refused first, because the bit test alone would accept it. For 8, 8 & 7 is 0; for
    // 12, 12 & 11 is 8.
    return n && !(n & (n - 1));
}

// Counts the bits up to the highest one set: 12 is binary 1100 and gives 4, and 0 gives 0.
uint64_t BitLength(uint64_t n)
{
    uint64_t bits = 0;
    for (; n; n >>= 1)
        ++bits;
    return bits;
}

bool SameShape(const MatrixType* a, const Type* other)
{
    if (!other->IsMatrix())
        return false;
    const auto* b = static_cast<const MatrixType*>(other);
    // Two empty slots agree on 0 rows and 0 columns, so the element tests are what keeps them from
    // matching.
    return a->m_nRows == b->m_nRows && a->m_nColumns == b->m_nColumns && a->m_pElement && b->m_pElement;
}
} // namespace

const char* ScalarKindName(ScalarKind kind)
{
    const int k = K(kind);
    return k >= 0 && k < kScalarKindCount ? kScalarNames[k] : "???";
}

uint32_t ScalarKindSize(ScalarKind kind)
{
    const int k = K(kind);
    return k >= 0 && k < kScalarKindCount ? kScalarSizes[k] : 0;
}

ObjectKind ObjectKindFromName(const char* name)
{
    // A null name skips the search and ends as None, like an unknown one.
    const CPreprocessor::KeywordEntry* entry = name ? CPreprocessor::FindKeyword(kObjectKindNames, name) : nullptr;
    return entry ? static_cast<ObjectKind>(entry->m_nValue) : ObjectKind::None;
}

bool ObjectKindIsStructured(ObjectKind kind)
{
    // StructuredBuffer, RWStructuredBuffer, AppendStructuredBuffer and ConsumeStructuredBuffer.
    return KindIn(kind, {8, 12, 14, 15});
}

bool ObjectIs2DTexture(const ObjectType* type)
{
    return KindIn(type->m_eKind, {0, 3, 5, 6, 9, 10});
}

bool ObjectIsCube(const ObjectType* type)
{
    return KindIn(type->m_eKind, {2, 4});
}

// Type: the answers of the classes that do not override.
const Type* Type::GetSwizzleType(const TypeTable&, const Swizzle&) const
{
    return nullptr;
}
const Type* Type::GetIndexType(const TypeTable&) const
{
    return nullptr;
}
const Type* Type::GetBoolType(const TypeTable&) const
{
    return nullptr;
}
void Type::CollectStructs(std::vector<const StructType*>&) const
{
}

// Scalars.
bool ScalarType::IsBool() const
{
    return m_eKind == ScalarKind::Bool;
}
bool ScalarType::IsNumeric() const
{
    return m_eKind != ScalarKind::Bool;
}
bool ScalarType::IsIntegral() const
{
    // Covers Bool, Int and UInt, which come first in the enum. A bool is therefore integral
    // although IsNumeric refuses it.
    return K(m_eKind) <= K(ScalarKind::UInt);
}
const Type* ScalarType::GetSwizzleType(const TypeTable& table, const Swizzle& swizzle) const
{
    // Repeating a scalar widens it: three components on a float give float3. A count outside 1 to
    // 4 gives null from the table.
    return swizzle.m_nCount == 1 ? this : table.GetVectorType(m_eKind, swizzle.m_nCount);
}
const Type* ScalarType::GetBoolType(const TypeTable& table) const
{
    return table.GetScalarType(ScalarKind::Bool);
}
int64_t ScalarType::PromotionRank(const Type* other) const
{
    if (!other->IsScalar())
        return -1;
    // Steps upward in the kind order: int to float is 4 - 1 = 3, the same kind is 0, and float to
    // int is -3. A negative result thus means no promotion, whatever its size.
    return K(static_cast<const ScalarType*>(other)->m_eKind) - K(m_eKind);
}
int64_t ScalarType::ConversionRank(const Type* other) const
{
    // The reverse of PromotionRank between scalars: float to int is 4 - 1 = 3, and int to float is
    // -3.
    if (other->IsScalar())
        return K(m_eKind) - K(static_cast<const ScalarType*>(other)->m_eKind);
    const ScalarType* element = ElementScalar(other);
    // Adding 6, the number of scalar kinds, keeps the result positive. Int to a float vector is 4
    // - 1 + 6 = 9. For the vectors CanConvertTo accepts, the rank is at least 6 and so above the
    // highest scalar rank, 5.
    return element ? K(element->m_eKind) - K(m_eKind) + 6 : -1;
}
// Scalars convert among themselves in both directions. Spreading a scalar over a vector is allowed
// only if the element kind is not lower: int fits float3, float does not fit int3.
bool ScalarType::CanConvertTo(const Type* other) const
{
    if (other->IsScalar())
        return true;
    if (!other->IsVector())
        return false;
    const ScalarType* element = static_cast<const VectorType*>(other)->m_pElement;
    return element && K(element->m_eKind) >= K(m_eKind);
}
bool ScalarType::IsPromotableTo(const Type* other) const
{
    // Unlike CanConvertTo, this goes upward only: half to float passes, float to half does not.
    return other->IsScalar() && K(static_cast<const ScalarType*>(other)->m_eKind) >= K(m_eKind);
}
uint64_t ScalarType::GetSize() const
{
    return ScalarKindSize(m_eKind);
}
uint64_t ScalarType::GetAlignment() const
{
    return ScalarKindSize(m_eKind);
}

// Vectors.
bool VectorType::IsBool() const
{
    // An empty slot has no element, so the three class tests answer false for it.
    return m_pElement && m_pElement->IsBool();
}
bool VectorType::IsNumeric() const
{
    return m_pElement && m_pElement->IsNumeric();
}
bool VectorType::IsIntegral() const
{
    return m_pElement && m_pElement->IsIntegral();
}
const Type* VectorType::GetSwizzleType(const TypeTable& table, const Swizzle& swizzle) const
{
    if (!m_pElement)
        return nullptr;
    // A single component yields the scalar element, while more yield a vector of the same kind.
    // The source's own count plays no part, so float2 can give float4.
    return swizzle.m_nCount == 1 ? m_pElement : table.GetVectorType(m_pElement->m_eKind, swizzle.m_nCount);
}
const Type* VectorType::GetIndexType(const TypeTable& table) const
{
    return table.GetScalarType(ScalarKind::UInt);
}
const Type* VectorType::GetBoolType(const TypeTable& table) const
{
    // Keeps the component count: float3 gives bool3. An empty slot has count 0, for which the
    // table returns null.
    return table.GetVectorType(ScalarKind::Bool, m_nCount);
}
int64_t VectorType::PromotionRank(const Type* other) const
{
    // Ranks compare element kinds alone, and the other type may be a vector or a matrix. Matching
    // counts is left to CanConvertTo and IsPromotableTo.
    const ScalarType* element = ElementScalar(other);
    return m_pElement && element ? m_pElement->PromotionRank(element) : -1;
}
int64_t VectorType::ConversionRank(const Type* other) const
{
    const ScalarType* element = ElementScalar(other);
    return m_pElement && element ? m_pElement->ConversionRank(element) : -1;
}
bool VectorType::CanConvertTo(const Type* other) const
{
    if (!other->IsVector() || !m_pElement)
        return false;
    const auto* vector = static_cast<const VectorType*>(other);
    // Counts must be equal, and then the scalar rule decides. Since scalars convert both ways,
    // float3 converts to int3 but not to float2.
    return vector->m_pElement && vector->m_nCount == m_nCount && m_pElement->CanConvertTo(vector->m_pElement);
}
bool VectorType::IsPromotableTo(const Type* other) const
{
    if (!other->IsVector() || !m_pElement)
        return false;
    const auto* vector = static_cast<const VectorType*>(other);
    return vector->m_pElement && vector->m_nCount == m_nCount && m_pElement->IsPromotableTo(vector->m_pElement);
}
uint64_t VectorType::GetSize() const
{
    return m_pElement ? m_pElement->GetSize() * static_cast<uint64_t>(m_nCount) : 0;
}
uint64_t VectorType::GetAlignment() const
{
    // A size that is no power of two takes the power above the next one: float3 aligns to 32.
    const uint64_t size = GetSize();
    if (size == 0 || IsPowerOfTwo(size))
        return size;
    // For float3 the size is 12 with a bit length of 4, so the result is 1 << 5 = 32.
    return uint64_t(1) << (BitLength(size) + 1);
}

// Matrices.
bool MatrixType::IsBool() const
{
    return m_pElement && m_pElement->IsBool();
}
bool MatrixType::IsNumeric() const
{
    return m_pElement && m_pElement->IsNumeric();
}
bool MatrixType::IsIntegral() const
{
    return m_pElement && m_pElement->IsIntegral();
}
const Type* MatrixType::GetIndexType(const TypeTable& table) const
{
    return table.GetScalarType(ScalarKind::UInt);
}
const Type* MatrixType::GetBoolType(const TypeTable& table) const
{
    // Keeps the shape: float3x4 gives bool3x4. An empty slot passes 0 rows and gets null.
    return table.GetMatrixType(ScalarKind::Bool, m_nRows, m_nColumns);
}
int64_t MatrixType::PromotionRank(const Type* other) const
{
    const ScalarType* element = ElementScalar(other);
    return m_pElement && element ? m_pElement->PromotionRank(element) : -1;
}
int64_t MatrixType::ConversionRank(const Type* other) const
{
    const ScalarType* element = ElementScalar(other);
    return m_pElement && element ? m_pElement->ConversionRank(element) : -1;
}
bool MatrixType::CanConvertTo(const Type* other) const
{
    // SameShape must run before the cast, since it is what establishes that the other type is a
    // matrix with an element.
    return m_pElement && SameShape(this, other) &&
           m_pElement->CanConvertTo(static_cast<const MatrixType*>(other)->m_pElement);
}
bool MatrixType::IsPromotableTo(const Type* other) const
{
    return m_pElement && SameShape(this, other) &&
           m_pElement->IsPromotableTo(static_cast<const MatrixType*>(other)->m_pElement);
}
uint64_t MatrixType::GetSize() const
{
    // Elements are packed without padding: float3x4 takes 4 * 12 = 48 bytes.
    return m_pElement ? m_pElement->GetSize() * static_cast<uint64_t>(m_nRows * m_nColumns) : 0;
}
uint64_t MatrixType::GetAlignment() const
{
    return m_pIndexedVector ? m_pIndexedVector->GetAlignment() : 0;
}

// Structs.
bool StructType::IsSignatureType() const
{
    // Members must be signature types themselves, which scalars and vectors are and matrices,
    // arrays and objects are not. The struct test is separate because a nested struct could answer
    // true on its own. A struct without members passes.
    for (int64_t i = 0; i < m_nMemberCount; ++i)
    {
        const Type* member = m_pMembers[i].m_pType;
        if (member->IsStruct() || !member->IsSignatureType())
            return false;
    }
    return true;
}
void StructType::CollectStructs(std::vector<const StructType*>& list) const
{
    // A struct already listed is skipped with its members, so it appears once however many members
    // use it.
    if (std::find(list.begin(), list.end(), this) != list.end())
        return;
    // Added before its members are visited, so an outer struct comes ahead of the structs it
    // contains unless those were listed earlier.
    list.push_back(this);
    for (int64_t i = 0; i < m_nMemberCount; ++i)
        m_pMembers[i].m_pType->CollectStructs(list);
}
// Lays members out in order, padding each offset to the member's alignment. A float followed by a
// float3 puts the second at 32, ends at 44 and rounds up to 64.
uint64_t StructType::GetSize() const
{
    uint64_t offset = 0;
    uint64_t largest = 0;
    for (int64_t i = 0; i < m_nMemberCount; ++i)
    {
        const Type* member = m_pMembers[i].m_pType;
        const uint64_t alignment = member->GetAlignment();
        // Samplers and objects report alignment 0. Testing that first avoids a remainder by zero,
        // and such members add no bytes.
        if (alignment && offset % alignment)
            offset += alignment - offset % alignment;
        offset += member->GetSize();
        largest = std::max(largest, alignment);
    }
    // No member has an alignment, so there is nothing to round to and the division below would be
    // by zero.
    if (largest == 0)
        return 0;
    return (offset + largest - 1) / largest * largest;
}
uint64_t StructType::GetAlignment() const
{
    uint64_t largest = 0;
    for (int64_t i = 0; i < m_nMemberCount; ++i)
        largest = std::max(largest, m_pMembers[i].m_pType->GetAlignment());
    return largest;
}
const Type* StructType::FindMemberType(const char* name) const
{
    for (int64_t i = 0; i < m_nMemberCount; ++i)
        if (std::strcmp(m_pMembers[i].m_pName, name) == 0)
            return m_pMembers[i].m_pType;
    return nullptr;
}

// Arrays.
const Type* ArrayType::GetIndexType(const TypeTable& table) const
{
    return table.GetScalarType(ScalarKind::UInt);
}
void ArrayType::CollectStructs(std::vector<const StructType*>& list) const
{
    m_pElement->CollectStructs(list);
}
uint64_t ArrayType::GetSize() const
{
    // Element sizes are multiplied as they are, with no padding between elements: four float3 take
    // 48 bytes.
    return m_pElement->GetSize() * m_nCount;
}
uint64_t ArrayType::GetAlignment() const
{
    return m_pElement->GetAlignment();
}

// Objects.
bool ObjectType::IsReadOnlyResource() const
{
    // The kind indexes the table unchecked here and in the methods below, so it must be 0 to 15.
    // GetObjectType refuses other values before it builds an object.
    return !kObjectKinds[static_cast<int>(m_eKind)].m_bReadWrite;
}
bool ObjectType::IsReadWriteResource() const
{
    return kObjectKinds[static_cast<int>(m_eKind)].m_bReadWrite;
}
bool ObjectType::IsBufferResource() const
{
    return KindIn(m_eKind, {7, 8, 11, 12, 14, 15});
}
bool ObjectType::IsMultisampled() const
{
    return KindIn(m_eKind, {5, 6});
}
bool ObjectType::Is3DTexture() const
{
    return KindIn(m_eKind, {1, 13});
}
bool ObjectType::IsArrayTexture() const
{
    return KindIn(m_eKind, {3, 4, 6});
}
const Type* ObjectType::GetElementType() const
{
    // An element may be set and still not be reported: a kind with no index components returns
    // null.
    return kObjectKinds[static_cast<int>(m_eKind)].m_nIndexComponents ? m_pElement : nullptr;
}
const Type* ObjectType::GetIndexType(const TypeTable& table) const
{
    const uint8_t components = kObjectKinds[static_cast<int>(m_eKind)].m_nIndexComponents;
    // One component gives the uint scalar, two give uint2, so the index of a two-dimensional kind
    // is a single vector.
    return components ? table.GetVectorType(ScalarKind::UInt, components) : nullptr;
}
void ObjectType::CollectStructs(std::vector<const StructType*>& list) const
{
    if (m_pElement)
        m_pElement->CollectStructs(list);
}

} // namespace CISL

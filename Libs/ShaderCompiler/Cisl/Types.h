/*
 * Declares the type classes and the scalar and object kinds that the table, the parser's type
 * names and the layout rules share. Type answers each query with a refusal, and a subclass
 * overrides those that apply to it. Callers ask the class tests first and then cast to the
 * concrete class to read its public fields. Queries that yield another type take the TypeTable,
 * because the result must be the canonical object.
 */
#pragma once
// The closed family of CISL types. Every distinct type exists once, in the program's
// TypeTable, so two types are equal exactly when they are the same object.
#include "ShaderCompiler/Cisl/Lists.h"

#include <cstdint>
#include <vector>

namespace CISL
{

class TypeTable;
struct Swizzle;

// The order carries meaning: promotion and conversion compare these numbers, and tables of names,
// sizes and types are indexed by them. Inserting or moving a kind changes all of that.
enum class ScalarKind : int32_t
{
    Bool = 0,
    Int = 1,
    UInt = 2,
    Half = 3,
    Float = 4,
    Double = 5,
    Invalid = 6, // values only: no type has it
};
constexpr int kScalarKindCount = 6;

// Values come from the kind list and index the per-kind tables and the object lists.
enum class ObjectKind : int32_t
{
#define CISL_OBJECT_KIND(kind, name, readWrite, indexComponents) name = kind,
#include "ShaderCompiler/Cisl/ObjectKinds.def"
#undef CISL_OBJECT_KIND
    // One past the last valid kind, so range tests against kObjectKindCount reject it.
    None = 16,
};
// Must match the kind list, as it sizes the arrays that are indexed by ObjectKind.
constexpr int kObjectKindCount = 16;

// The text of a kind, "???" for any other value.
const char* ScalarKindName(ScalarKind kind);
// Size in bytes, 0 for a value outside the six kinds.
uint32_t ScalarKindSize(ScalarKind kind);
// Exact names, with the lower-case spellings of the older texture names; None for others.
ObjectKind ObjectKindFromName(const char* name);
// The kinds that accept a struct element.
bool ObjectKindIsStructured(ObjectKind kind);

class ScalarType;
class StructType;
class ObjectType;

// Class tests default to false, type queries to null and sizes to 0, so a subclass states only
// what differs. Conversion defaults to identity: a struct or an array converts to itself alone.
class Type
{
public:
    virtual bool IsBool() const { return false; }
    virtual bool IsNumeric() const { return false; }
    virtual bool IsIntegral() const { return false; }
    virtual bool IsArray() const { return false; }
    virtual bool IsVoid() const { return false; }
    virtual bool IsStruct() const { return false; }
    virtual bool IsScalar() const { return false; }
    virtual bool IsVector() const { return false; }
    virtual bool IsMatrix() const { return false; }
    virtual bool IsSampler() const { return false; }
    virtual bool IsReadOnlyResource() const { return false; }
    virtual bool IsReadWriteResource() const { return false; }
    virtual bool IsBufferResource() const { return false; }
    virtual bool IsMultisampled() const { return false; }
    virtual bool IsComparisonSampler() const { return false; }
    virtual bool Is3DTexture() const { return false; }
    virtual bool IsArrayTexture() const { return false; }
    virtual const Type* GetSwizzleType(const TypeTable& table, const Swizzle& swizzle) const;
    // What indexing yields, null for a type that cannot be indexed. It pairs with GetIndexType,
    // which gives the type of the index.
    virtual const Type* GetElementType() const { return nullptr; }
    virtual const Type* GetIndexType(const TypeTable& table) const;
    // The bool type of the same shape, null for classes other than scalar, vector and matrix.
    virtual const Type* GetBoolType(const TypeTable& table) const;
    virtual bool IsSignatureType() const { return false; }
    // 0 for the same type and negative for no promotion; between scalar kinds a larger number is a
    // longer step up.
    virtual int64_t PromotionRank(const Type* other) const { return other == this ? 0 : -1; }
    virtual int64_t ConversionRank(const Type* other) const { return other == this ? 0 : -1; }
    virtual bool CanConvertTo(const Type* other) const { return other == this; }
    virtual bool IsPromotableTo(const Type* other) const { return other == this; }
    virtual const PointerList* GetMethodTable() const { return nullptr; }
    // Appends the structs reachable from this type to the list without duplicates. The default
    // adds nothing.
    virtual void CollectStructs(std::vector<const StructType*>& list) const;
    virtual bool IsPassedByReference() const { return false; }
    // Zero size and zero alignment mean that the type takes no space in a struct layout.
    virtual uint64_t GetSize() const { return 0; }
    virtual uint64_t GetAlignment() const { return 0; }
};

class ScalarType final : public Type
{
public:
    ScalarType(ScalarKind kind, const char* name) : m_eKind(kind), m_pName(name) {}
    bool IsBool() const override;
    bool IsNumeric() const override;
    bool IsIntegral() const override;
    bool IsScalar() const override { return true; }
    const Type* GetSwizzleType(const TypeTable& table, const Swizzle& swizzle) const override;
    const Type* GetBoolType(const TypeTable& table) const override;
    bool IsSignatureType() const override { return true; }
    int64_t PromotionRank(const Type* other) const override;
    int64_t ConversionRank(const Type* other) const override;
    bool CanConvertTo(const Type* other) const override;
    bool IsPromotableTo(const Type* other) const override;
    uint64_t GetSize() const override;
    uint64_t GetAlignment() const override;

    ScalarKind m_eKind;
    // Kept as a pointer, not a copy, so the text must outlive the type.
    const char* m_pName;
};

// A vector or matrix slot never built (one component, one row or column) has no element.
class VectorType final : public Type
{
public:
    // Leaves an empty slot, so the table can hold its vectors in a plain array and assign the real
    // ones afterwards.
    VectorType() = default;
    VectorType(const ScalarType* element, int64_t count) : m_pElement(element), m_nCount(count) {}
    bool IsBool() const override;
    bool IsNumeric() const override;
    bool IsIntegral() const override;
    bool IsVector() const override { return true; }
    const Type* GetSwizzleType(const TypeTable& table, const Swizzle& swizzle) const override;
    // The scalar element, null for an empty slot.
    const Type* GetElementType() const override { return m_pElement; }
    const Type* GetIndexType(const TypeTable& table) const override;
    const Type* GetBoolType(const TypeTable& table) const override;
    bool IsSignatureType() const override { return true; }
    int64_t PromotionRank(const Type* other) const override;
    int64_t ConversionRank(const Type* other) const override;
    bool CanConvertTo(const Type* other) const override;
    bool IsPromotableTo(const Type* other) const override;
    uint64_t GetSize() const override;
    uint64_t GetAlignment() const override;

    const ScalarType* m_pElement = nullptr;
    // 2 to 4 for a vector the table has built, 0 in an empty slot.
    int64_t m_nCount = 0;
};

class MatrixType final : public Type
{
public:
    MatrixType() = default;
    MatrixType(const ScalarType* element, const VectorType* row, int64_t rows, int64_t columns)
        : m_pElement(element), m_pIndexedVector(row), m_nRows(rows), m_nColumns(columns)
    {
    }
    bool IsBool() const override;
    bool IsNumeric() const override;
    bool IsIntegral() const override;
    bool IsMatrix() const override { return true; }
    // Indexing a matrix gives a vector, not the scalar; the scalar is read from m_pElement.
    const Type* GetElementType() const override { return m_pIndexedVector; }
    const Type* GetIndexType(const TypeTable& table) const override;
    const Type* GetBoolType(const TypeTable& table) const override;
    int64_t PromotionRank(const Type* other) const override;
    int64_t ConversionRank(const Type* other) const override;
    bool CanConvertTo(const Type* other) const override;
    bool IsPromotableTo(const Type* other) const override;
    uint64_t GetSize() const override;
    uint64_t GetAlignment() const override;

    const ScalarType* m_pElement = nullptr;
    const VectorType* m_pIndexedVector = nullptr;
    int64_t m_nRows = 0;
    int64_t m_nColumns = 0;
};

// One member in declaration order, which is also the order of the layout. The table's copies of
// the texts live in its arena.
struct StructMember
{
    const char* m_pName;
    const char* m_pSemantic; // null without one
    const Type* m_pType;
    int32_t m_nFlags;
};

// Equality is by address as for other types, so two structs with identical members remain
// different types.
class StructType final : public Type
{
public:
    StructType(const char* name, StructMember* members, int64_t count)
        : m_pName(name), m_pMembers(members), m_nMemberCount(count)
    {
    }
    bool IsStruct() const override { return true; }
    bool IsSignatureType() const override;
    void CollectStructs(std::vector<const StructType*>& list) const override;
    uint64_t GetSize() const override;
    uint64_t GetAlignment() const override;
    // The first member of exactly that name.
    const Type* FindMemberType(const char* name) const;

    const char* m_pName;
    // An array of m_nMemberCount entries that the struct points to but does not free; the table
    // allocates it from its arena.
    StructMember* m_pMembers;
    int64_t m_nMemberCount;
};

class ArrayType final : public Type
{
public:
    ArrayType(const Type* element, uint64_t count) : m_pElement(element), m_nCount(count) {}
    bool IsArray() const override { return true; }
    const Type* GetElementType() const override { return m_pElement; }
    const Type* GetIndexType(const TypeTable& table) const override;
    void CollectStructs(std::vector<const StructType*>& list) const override;
    bool IsPassedByReference() const override { return true; }
    uint64_t GetSize() const override;
    uint64_t GetAlignment() const override;

    // Must not be null: size, alignment and struct collection call through it without a test.
    const Type* m_pElement;
    uint64_t m_nCount;
};

// A texture or buffer of some kind with an optional element. Size and alignment stay at the
// inherited 0, so an object member adds nothing to a struct's layout.
class ObjectType final : public Type
{
public:
    ObjectType(const Type* element, ObjectKind kind) : m_pElement(element), m_eKind(kind) {}
    bool IsReadOnlyResource() const override;
    bool IsReadWriteResource() const override;
    bool IsBufferResource() const override;
    bool IsMultisampled() const override;
    bool Is3DTexture() const override;
    bool IsArrayTexture() const override;
    const Type* GetElementType() const override;
    const Type* GetIndexType(const TypeTable& table) const override;
    // The list exists from construction but starts without entries; TypeTable::GetObjectType has
    // it filled right after the object is made.
    const PointerList* GetMethodTable() const override { return &m_methods; }
    void CollectStructs(std::vector<const StructType*>& list) const override;
    bool IsPassedByReference() const override { return true; }

    // May be null, which CollectStructs tests for.
    const Type* m_pElement;
    ObjectKind m_eKind;
    PointerList m_methods;
};

bool ObjectIs2DTexture(const ObjectType* type);
bool ObjectIsCube(const ObjectType* type);

// The table holds two of these, one for each value of the flag, and they differ in nothing else.
class SamplerType final : public Type
{
public:
    explicit SamplerType(bool comparison) : m_bComparison(comparison) {}
    bool IsSampler() const override { return true; }
    bool IsComparisonSampler() const override { return m_bComparison; }
    bool IsPassedByReference() const override { return true; }

    uint8_t m_bComparison;
};

// Overrides the class test alone, so void has no size, no element and no conversion except to
// itself.
class VoidType final : public Type
{
public:
    bool IsVoid() const override { return true; }
};

} // namespace CISL

/*
 * Builds the fixed numeric types as arrays inside the table and makes struct, array and object
 * types on request in the arena. FindType turns a name into a type, while the Get methods index
 * the fixed arrays or search a list for a match before building a new entry. Array and object
 * lookups compare element pointers, which is enough because a canonical element has one address.
 * Pointers to requested types hold until the next Reset, pointers to fixed types as long as the
 * table itself.
 */
#include "ShaderCompiler/Cisl/TypeTable.h"

#include "ShaderCompiler/Cisl/ObjectMethods.h"

#include "CPreprocessor/TextOps.h"

#include <cstring>

namespace CISL
{

namespace
{
// The names that lead to numeric types, searched in this order for a prefix.
constexpr CPreprocessor::KeywordEntry kScalarNameTable[] = {
    {"float", 4}, {"half", 3}, {"int", 1}, {"uint", 2}, {"bool", 0}, {"double", 5}, {nullptr, 0},
};

bool IsDimension(char c)
{
    return c >= '1' && c <= '4';
}
} // namespace

TypeTable::TypeTable()
{
    Init();
}

void TypeTable::Init()
{
    for (int k = 0; k < kScalarKindCount; ++k)
    {
        // Vectors and matrices point at elements inside this same table, so they are tied to its
        // address.
        const ScalarType* element = &m_scalars[k];
        // The component count less one is the index: float3 sits in slot 2. Slot 0 stays empty,
        // because one component is the scalar.
        for (int n = 2; n <= 4; ++n)
            m_vectors[k][n - 1] = VectorType(element, n);
        for (int rows = 2; rows <= 4; ++rows)
            for (int columns = 2; columns <= 4; ++columns)
                m_matrices[k][rows - 1][columns - 1] = MatrixType(element, &m_vectors[k][rows - 1], rows, columns);
    }
    Reset();
}

void TypeTable::Reset()
{
    // The lists keep their entries in arena memory, so they are emptied before the arena is reset.
    for (auto& list : m_objects)
        list = {};
    m_structs = {};
    m_arrays = {};
    m_arena.Reset();
}

const ScalarType* TypeTable::GetScalarType(ScalarKind kind) const
{
    const int k = static_cast<int>(kind);
    // The range test turns ScalarKind::Invalid into null instead of an index past the array.
    return k >= 0 && k < kScalarKindCount ? &m_scalars[k] : nullptr;
}

const Type* TypeTable::GetVectorType(ScalarKind kind, int64_t n) const
{
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= kScalarKindCount || n < 1 || n > 4)
        return nullptr;
    return n == 1 ? static_cast<const Type*>(&m_scalars[k]) : &m_vectors[k][n - 1];
}

const MatrixType* TypeTable::GetMatrixType(ScalarKind kind, int64_t rows, int64_t columns) const
{
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= kScalarKindCount || rows < 1 || rows > 4 || columns < 1 || columns > 4)
        return nullptr;
    return &m_matrices[k][rows - 1][columns - 1];
}

// Numeric names are tried first, then structs, then samplers and void. "float3x4" splits into the
// prefix "float", 3 rows and 4 columns. A name that merely starts like a numeric type, such as
// "float5" or "interval", fails the suffix tests and goes on to the struct search.
const Type* TypeTable::FindType(const char* name) const
{
    if (!name)
        return nullptr;
    const char* end = name + std::strlen(name);
    if (const CPreprocessor::KeywordEntry* scalar = CPreprocessor::FindKeywordPrefix(name, end, kScalarNameTable))
    {
        // The table value serves both as the ScalarKind and as the index into m_scalars, so the
        // two must keep the same numbering.
        const auto kind = static_cast<ScalarKind>(scalar->m_nValue);
        const char* rest = name + std::strlen(scalar->m_pText);
        if (rest[0] == '\0')
            return &m_scalars[scalar->m_nValue];
        if (IsDimension(rest[0]))
        {
            const int rows = rest[0] - '0';
            if (rest[1] == '\0')
                return GetVectorType(kind, rows);
            if (rest[1] == 'x' && IsDimension(rest[2]) && rest[3] == '\0')
            {
                const int columns = rest[2] - '0';
                // A 1x1 matrix is the scalar itself, just as "float1" is.
                if (rows == 1 && columns == 1)
                    return &m_scalars[scalar->m_nValue];
                return GetMatrixType(kind, rows, columns);
            }
        }
    }
    for (StructType* type : m_structs)
        if (std::strcmp(type->m_pName, name) == 0)
            return type;
    if (std::strcmp(name, "sampler") == 0 || std::strcmp(name, "SamplerState") == 0)
        return &m_samplerState;
    if (std::strcmp(name, "SamplerComparisonState") == 0)
        return &m_samplerComparisonState;
    if (std::strcmp(name, "void") == 0)
        return &m_void;
    return nullptr;
}

// Searches in two steps, first the entry for the element and then the count within it, so asking
// twice for the same element and count returns the same object.
const ArrayType* TypeTable::GetArrayType(const Type* element, uint64_t count)
{
    ArrayEntry* entry = nullptr;
    for (ArrayEntry& candidate : m_arrays)
        if (candidate.m_pElement == element)
        {
            entry = &candidate;
            break;
        }
    if (!entry)
        entry = m_arrays.Push(ArrayEntry{element, {}}, m_arena);
    for (void* array : entry->m_arrays)
        if (static_cast<ArrayType*>(array)->m_nCount == count)
            return static_cast<ArrayType*>(array);
    ArrayType* array = m_arena.New<ArrayType>(element, count);
    entry->m_arrays.Push(array, m_arena);
    return array;
}

const ObjectType* TypeTable::GetObjectType(ObjectKind kind, const Type* element)
{
    const int k = static_cast<int>(kind);
    if (k < 0 || k >= kObjectKindCount)
        return nullptr;
    // Element is compared by address and may be null, which then acts as a key like any other.
    for (ObjectType* object : m_objects[k])
        if (object->m_pElement == element)
            return object;
    ObjectType* object = m_arena.New<ObjectType>(element, kind);
    // The object is listed before its methods are registered, so a request for the same kind and
    // element during registration finds it instead of building a second one.
    m_objects[k].Push(object, m_arena);
    RegisterObjectMethods(*object, *this, m_arena);
    return object;
}

const StructType* TypeTable::AddStructType(const char* name, const StructMemberDecl* members, int64_t count)
{
    // Room for one member is allocated even when count is zero or negative; the struct then
    // records a count of 0.
    auto* copies = static_cast<StructMember*>(
        m_arena.Allocate(sizeof(StructMember) * static_cast<uint64_t>(count > 0 ? count : 1)));
    // Names and semantics are copied into the arena, but the member type is kept as a pointer and
    // must stay valid as long as the struct.
    for (int64_t i = 0; i < count; ++i)
        copies[i] = StructMember{m_arena.CopyString(members[i].m_pName), m_arena.CopyString(members[i].m_pSemantic),
                                 members[i].m_pType, members[i].m_nFlags};
    StructType* type = m_arena.New<StructType>(m_arena.CopyString(name), copies, count > 0 ? count : 0);
    m_structs.Push(type, m_arena);
    return type;
}

} // namespace CISL

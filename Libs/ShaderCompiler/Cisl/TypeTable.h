#pragma once
// The canonical types of one program: scalars, vectors, matrices, samplers and void are
// built once and survive Reset; struct, array and object types are made on request, live in
// the table's arena and go with the next Reset.
#include "ShaderCompiler/Cisl/Types.h"

namespace CISL
{

// A member of a struct as semantic analysis hands it over; the table copies the texts.
struct StructMemberDecl
{
    const char* m_pName;
    const char* m_pSemantic;
    const Type* m_pType;
    int32_t m_nFlags;
};

class TypeTable
{
public:
    TypeTable();
    TypeTable(const TypeTable&) = delete;
    TypeTable& operator=(const TypeTable&) = delete;

    // Builds the fixed types (the constructor runs it).
    void Init();
    // Drops every struct, array and object type and resets the arena; the fixed types stay.
    void Reset();

    // The type of that name, or null.
    const Type* FindType(const char* name) const;
    const ScalarType* GetScalarType(ScalarKind kind) const;
    // The scalar for n = 1, the vector for n = 2 to 4.
    const Type* GetVectorType(ScalarKind kind, int64_t n) const;
    // Rows and columns 1 to 4; a slot with one row or column is an empty placeholder.
    const MatrixType* GetMatrixType(ScalarKind kind, int64_t rows, int64_t columns) const;
    const ArrayType* GetArrayType(const Type* element, uint64_t count);
    const ObjectType* GetObjectType(ObjectKind kind, const Type* element);
    // Appends a new struct type; an earlier one of the same name is not looked for.
    const StructType* AddStructType(const char* name, const StructMemberDecl* members, int64_t count);
    const char* CopyString(const char* text) { return m_arena.CopyString(text); }

    const SamplerType* SamplerState() const { return &m_samplerState; }
    const SamplerType* SamplerComparisonState() const { return &m_samplerComparisonState; }
    const VoidType* Void() const { return &m_void; }
    uint32_t StructCount() const { return m_structs.Count(); }

private:
    struct ArrayEntry
    {
        const Type* m_pElement;
        PointerList m_arrays;
    };

    Arena m_arena;
    SamplerType m_samplerState{false};
    SamplerType m_samplerComparisonState{true};
    VoidType m_void;
    ScalarType m_scalars[kScalarKindCount] = {
        {ScalarKind::Bool, "bool"}, {ScalarKind::Int, "int"},     {ScalarKind::UInt, "uint"},
        {ScalarKind::Half, "half"}, {ScalarKind::Float, "float"}, {ScalarKind::Double, "double"},
    };
    VectorType m_vectors[kScalarKindCount][4];
    MatrixType m_matrices[kScalarKindCount][4][4];
    ChunkedList<ObjectType*, 4> m_objects[kObjectKindCount];
    ChunkedList<StructType*, 7> m_structs;
    ChunkedList<ArrayEntry, 5> m_arrays;
};

} // namespace CISL

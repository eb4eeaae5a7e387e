#pragma once
// Scopes with their symbols and function signatures, and overload resolution of calls.
#include "ShaderCompiler/Cisl/Ast.h"
#include "ShaderCompiler/Cisl/Lists.h"
#include "ShaderCompiler/Cisl/Signature.h"

#include <cstdint>
#include <memory>

namespace CISL
{

class Arena;

// 32-bit FNV-1a of a name: symbol lookups compare it before the text.
uint32_t HashSymbolName(const char* name);

struct SymbolEntry
{
    const char* name;
    uint32_t hash;
    Declaration* declaration;
};

class Scope final : public AstNode
{
public:
    explicit Scope(Scope* parentScope = nullptr) : parent(parentScope) {}

    // No check for an earlier symbol of the same name.
    void AddSymbol(Declaration* declaration, Arena& arena);
    // This scope first, then its parents up to the root; null when absent.
    Declaration* FindSymbol(const char* name) const;
    void AddChild(AstNode* node) { link.AppendChild(node ? &node->link : nullptr); }
    // The signature of a user function, pushed on this scope's function list.
    const Signature* AddFunction(FunctionDecl* declaration, Arena& arena);
    // The first signature of that exact name here, then in the parents'.
    const Signature* FindFunction(const char* name) const;
    // Before a compile: the root's symbols, functions and children go (their memory went
    // with the rewound arena).
    void Reset();

    Scope* parent;
    ChunkedList<SymbolEntry, 4> symbols;
    PointerList functions; // Signature pointers
};

struct ParameterInfo
{
    const Type* type;
    const char* name;
    const char* semantic;
    int32_t direction; // 2 inout, 1 out, 0 in
};

// A user function, made once its definition has been analysed.
class FunctionSignature final : public Signature
{
public:
    FunctionSignature(const char* name, const Type* returnType) : Signature(name, returnType) {}
    bool IsBuiltin() const override { return false; }
    uint64_t GetParameterCount() const override { return parameterCount; }
    const Type* GetParameterType(uint64_t index) const override;
    // Out and inout parameters, and those whose type is passed by reference.
    bool IsOutParameter(uint64_t index) const override;

    FunctionDecl* declaration = nullptr;
    uint64_t parameterCount = 0;
    ParameterInfo* parameters = nullptr;
    int32_t threadGroupSize[3] = {0, 0, 0};
    uint32_t flags = 0;
};

// The candidates of one call: 32 inline, then on the heap.
class CandidateList
{
public:
    static constexpr uint32_t kInlineCapacity = 32;

    void Clear() { m_count = 0; }
    void Push(const Signature* signature);
    void RemoveAt(uint32_t index); // the last candidate takes its place
    uint32_t Count() const { return m_count; }
    const Signature* operator[](uint32_t index) const { return Data()[index]; }

private:
    const Signature** Data() { return m_heap ? m_heap.get() : m_inline; }
    const Signature* const* Data() const { return m_heap ? m_heap.get() : m_inline; }

    const Signature* m_inline[kInlineCapacity] = {};
    std::unique_ptr<const Signature*[]> m_heap;
    uint32_t m_capacity = kInlineCapacity;
    uint32_t m_count = 0;
};

// Fills candidates with the signatures of that name and argument count that accept the
// argument types, scope by scope from the given one out; an outer signature with the same
// parameter types as an inner candidate is hidden.
void CollectCandidates(const Scope* scope, const char* name, const Type* const* argumentTypes, uint64_t argumentCount,
                       CandidateList& candidates);
// The same over one list (the methods of an object type).
void CollectCandidatesFrom(const PointerList& signatures, const char* name, const Type* const* argumentTypes,
                           uint64_t argumentCount, CandidateList& candidates);
// The candidate better than every other one; null with none, or without a single best
// (an ambiguous call).
const Signature* SelectBestCandidate(const CandidateList& candidates, const Type* const* argumentTypes);

} // namespace CISL

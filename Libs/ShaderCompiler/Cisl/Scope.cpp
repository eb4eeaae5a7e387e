// Symbols and functions of scopes, and the choice between overloads: an exact type beats
// a promotion, a promotion a conversion, and the nearer type wins between two of a sort.
#include "ShaderCompiler/Cisl/Scope.h"

#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/Types.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cstring>

namespace CISL
{

// The name must be a non-null, terminated string. AddSymbol and FindSymbol both hash through here,
// so a stored hash and a looked-up one stay comparable.
uint32_t HashSymbolName(const char* name)
{
    return Platform::HashBytesFNV1a(name, std::strlen(name));
}

void Scope::AddSymbol(Declaration* declaration, Arena& arena)
{
    // The entry keeps the name's pointer, not a copy of the text, so the name has to live as long
    // as the scope's list.
    symbols.Push({declaration->name, HashSymbolName(declaration->name), declaration}, arena);
}

Declaration* Scope::FindSymbol(const char* name) const
{
    // Hashed once for the whole walk up the parents. The strcmp below still decides, because two
    // different names can share a 32-bit hash.
    const uint32_t hash = HashSymbolName(name);
    for (const Scope* scope = this; scope; scope = scope->parent)
        for (const SymbolEntry& entry : scope->symbols)
            if (entry.hash == hash && std::strcmp(entry.name, name) == 0)
                return entry.declaration;
    return nullptr;
}

const Signature* Scope::AddFunction(FunctionDecl* declaration, Arena& arena)
{
    // The signature takes its types, directions, thread group size and flags from the declaration
    // now. A later change to the declaration doesn't reach it, so these have to be final before
    // the call.
    auto* signature = arena.New<FunctionSignature>(declaration->name, declaration->returnType);
    signature->declaration = declaration;
    signature->parameterCount = declaration->link.ChildCount();
    // A function without parameters still gets one slot, so the arena is never asked for zero
    // bytes here.
    signature->parameters = static_cast<ParameterInfo*>(
        arena.Allocate(sizeof(ParameterInfo) * (signature->parameterCount ? signature->parameterCount : 1)));
    uint64_t i = 0;
    // Every child of the declaration is read as a parameter. The array was sized by the count of
    // the same children, so i stays inside it.
    for (TreeLink* child = declaration->link.firstChild; child; child = child->next, ++i)
    {
        const auto* parameter = NodeOf<VariableDecl>(child);
        // The inout test comes first: a parameter that matches both tests gets 2, not 1.
        const int32_t direction = (parameter->qualifiers & QUALIFIER_INOUT) ? 2
                                  : (parameter->qualifiers & QUALIFIER_OUT) ? 1
                                                                            : 0;
        signature->parameters[i] = {parameter->type, parameter->name, parameter->semantic, direction};
    }
    std::copy(declaration->threadGroupSize, declaration->threadGroupSize + 3, signature->threadGroupSize);
    signature->flags = declaration->flags;
    // The list holds void pointers that readers cast back to Signature, so the pointer has to be
    // converted to that base before it is stored.
    functions.Push(static_cast<Signature*>(signature), arena);
    return signature;
}

const Signature* Scope::FindFunction(const char* name) const
{
    // Only the name is compared, so overloads aren't told apart here; a call with arguments goes
    // through CollectCandidates.
    for (const Scope* scope = this; scope; scope = scope->parent)
        for (void* entry : scope->functions)
        {
            const auto* signature = static_cast<const Signature*>(entry);
            if (std::strcmp(signature->m_pName, name) == 0)
                return signature;
        }
    return nullptr;
}

void Scope::Reset()
{
    // The lists' chunks come from the parse arena, which a compile rewinds before it starts:
    // they are forgotten, never walked.
    symbols = {};
    functions = {};
    // The link's file and line stay as they were, so the root keeps its location from one compile
    // to the next.
    link.firstChild = link.lastChild = nullptr;
}

const Type* FunctionSignature::GetParameterType(uint64_t index) const
{
    return index < parameterCount ? parameters[index].type : nullptr;
}

bool FunctionSignature::IsOutParameter(uint64_t index) const
{
    if (index >= parameterCount)
        return false;
    const Type* type = parameters[index].type;
    // A by-reference type counts as out even with direction 0, which makes Accepts demand the
    // exact argument type for it.
    return parameters[index].direction != 0 || (type && type->IsPassedByReference());
}

void CandidateList::Push(const Signature* signature)
{
    if (m_count == m_capacity)
    {
        const uint32_t capacity = m_capacity * 2;
        std::unique_ptr<const Signature*[]> grown(new const Signature*[capacity]);
        // The copy has to come before the move: Data() switches to the heap block as soon as
        // m_heap is set. Clear keeps that block and its capacity for later calls.
        std::copy(Data(), Data() + m_count, grown.get());
        m_heap = std::move(grown);
        m_capacity = capacity;
    }
    Data()[m_count++] = signature;
}

void CandidateList::RemoveAt(uint32_t index)
{
    if (index >= m_count)
        return;
    // This changes the order, and a loop that removes must look at the same index again.
    Data()[index] = Data()[m_count - 1];
    --m_count;
}

namespace
{

bool Accepts(const Signature& signature, const Type* const* argumentTypes, uint64_t argumentCount)
{
    if (signature.GetParameterCount() != argumentCount)
        return false;
    for (uint64_t i = 0; i < argumentCount; ++i)
    {
        const Type* parameter = signature.GetParameterType(i);
        const Type* argument = argumentTypes[i];
        // Types are compared by pointer, so one type must always be the same object for an exact
        // match to be seen.
        if (argument == parameter)
            continue;
        // The null tests guard the member calls below. An out parameter that got this far isn't an
        // exact match, and no promotion or conversion is tried for it.
        if (!argument || !parameter || signature.IsOutParameter(i))
            return false;
        if (!argument->IsPromotableTo(parameter) && !argument->CanConvertTo(parameter))
            return false;
    }
    return true;
}

// Return types and directions don't count, so an inner function also hides an outer one that
// differs only in those.
bool SameParameterTypes(const Signature& a, const Signature& b)
{
    if (a.GetParameterCount() != b.GetParameterCount())
        return false;
    for (uint64_t i = 0; i < a.GetParameterCount(); ++i)
        if (a.GetParameterType(i) != b.GetParameterType(i))
            return false;
    return true;
}

void CollectFrom(const PointerList& signatures, const char* name, const Type* const* argumentTypes,
                 uint64_t argumentCount, CandidateList& candidates)
{
    // Candidates below this index came from nearer scopes. Only they can hide the new ones; two
    // equal signatures within one list both stay.
    const uint32_t inner = candidates.Count();
    for (void* entry : signatures)
    {
        const auto* signature = static_cast<const Signature*>(entry);
        if (std::strcmp(signature->m_pName, name) == 0 && Accepts(*signature, argumentTypes, argumentCount))
            candidates.Push(signature);
    }
    // Inner declarations hide outer ones with the same parameter types.
    for (uint32_t i = inner; i < candidates.Count();)
    {
        bool hidden = false;
        for (uint32_t j = 0; j < inner && !hidden; ++j)
            hidden = SameParameterTypes(*candidates[i], *candidates[j]);
        // RemoveAt moves the last candidate to i, so i advances only when nothing was removed.
        // Indexes below inner are never touched.
        if (hidden)
            candidates.RemoveAt(i);
        else
            ++i;
    }
}

// Whether b beats a for these arguments.
bool Better(const Signature& b, const Signature& a, const Type* const* argumentTypes)
{
    if (&a == &b)
        return false;
    const uint64_t count = a.GetParameterCount();
    for (uint64_t i = 0; i < count; ++i)
    {
        const Type* p = a.GetParameterType(i);
        const Type* q = b.GetParameterType(i);
        const Type* r = argumentTypes[i];
        // One argument that promotes to a's parameter but not to b's rules b out, whatever the
        // others say. An exact match on either side is left to the next loop.
        if (p != q && r != p && r != q && r->IsPromotableTo(p) && !r->IsPromotableTo(q))
            return false;
    }
    for (uint64_t i = 0; i < count; ++i)
    {
        const Type* p = a.GetParameterType(i);
        const Type* q = b.GetParameterType(i);
        const Type* r = argumentTypes[i];
        if (p == q || r == p)
            continue;
        if (r == q)
            return true;
        const bool toP = r->IsPromotableTo(p);
        const bool toQ = r->IsPromotableTo(q);
        if (toQ && !toP)
            return true;
        // Either both parameters are promotions here or neither is, since the mixed cases have
        // returned already. The lower rank is nearer; a tie or a worse rank moves on to the next
        // argument.
        const int64_t rankQ = toP && toQ ? r->PromotionRank(q) : r->ConversionRank(q);
        const int64_t rankP = toP && toQ ? r->PromotionRank(p) : r->ConversionRank(p);
        if (rankQ < rankP)
            return true;
    }
    return false;
}

} // namespace

void CollectCandidates(const Scope* scope, const char* name, const Type* const* argumentTypes, uint64_t argumentCount,
                       CandidateList& candidates)
{
    candidates.Clear();
    // The walk must go from the inside out, because CollectFrom treats what is already in the list
    // as the nearer declarations.
    for (; scope; scope = scope->parent)
        CollectFrom(scope->functions, name, argumentTypes, argumentCount, candidates);
}

void CollectCandidatesFrom(const PointerList& signatures, const char* name, const Type* const* argumentTypes,
                           uint64_t argumentCount, CandidateList& candidates)
{
    candidates.Clear();
    CollectFrom(signatures, name, argumentTypes, argumentCount, candidates);
}

const Signature* SelectBestCandidate(const CandidateList& candidates, const Type* const* argumentTypes)
{
    if (candidates.Count() == 0)
        return nullptr;
    if (candidates.Count() == 1)
        return candidates[0];
    const Signature* best = nullptr;
    for (uint32_t b = 0; b < candidates.Count(); ++b)
    {
        bool wins = true;
        for (uint32_t a = 0; a < candidates.Count() && wins; ++a)
            if (a != b)
                wins = Better(*candidates[b], *candidates[a], argumentTypes);
        if (wins)
        {
            // Better can hold in both directions. For arguments (int, int), f(int, float) and
            // f(float, int) each win on their own exact argument, so both beat the other and the
            // call is ambiguous.
            if (best)
                return nullptr; // two winners
            best = candidates[b];
        }
    }
    // Still null when nobody beat all the others, as with two candidates of identical parameter
    // types.
    return best;
}

} // namespace CISL

// Global declarations: resources, samplers, groupshared memory, constants and constant sets.
#include "ShaderCompiler/Cisl/IRBuilder.h"
#include "ShaderCompiler/Cisl/Scope.h"

namespace CISL
{
namespace
{

// The row-major flag counts only for matrices, arrays of them included.
bool IsRowMajorMatrix(const Type* type, int32_t qualifiers)
{
    // Array levels are peeled one at a time, so a 3 by 2 array of matrices takes two steps to
    // reach the matrix. A null type ends the loop and gives false.
    while (type && type->IsArray())
        type = type->GetElementType();
    return (qualifiers & QUALIFIER_ROW_MAJOR) && type && type->IsMatrix();
}

} // namespace

// Walks the root scope in source order and binds each global in the current frame, so Build must
// push a frame first. Order matters because a constant's initializer can only find names bound
// before it. Declarations that are neither variables nor constant buffers are passed over, and the
// first failure stops the walk.
bool IRBuilder::DeclareGlobals(Scope& root)
{
    for (TreeLink* child = root.link.firstChild; child; child = child->next)
    {
        const auto* declaration = NodeOf<Declaration>(child);
        if (declaration->Kind() == DeclKind::Variable)
        {
            const auto* variable = static_cast<const VariableDecl*>(declaration);
            const Type* type = variable->type;
            IRValue* made = nullptr;
            // The type is tested before the qualifiers, so a resource or sampler is made as such
            // even when it is also marked const or groupshared.
            if (type->IsSampler())
                made = m_pModule->MakeSampler(type, variable->name);
            else if (type->IsReadOnlyResource())
                made = m_pModule->MakeResource(type, variable->name);
            else if (type->IsReadWriteResource())
                made = m_pModule->MakeRWResource(type, variable->name);
            else if (variable->qualifiers & QUALIFIER_GROUPSHARED)
                made = m_pModule->MakeGroupShared(type, variable->name);
            else if (variable->qualifiers & QUALIFIER_CONST)
            {
                if (!GenerateGlobalConstant(variable))
                    return false;
                continue; // bound by the constant itself
            }
            else
            {
                // Reached by a plain global such as an unqualified float, which has no storage of
                // its own here.
                Error(&variable->link, "Illegal global variable: '%s'", variable->name);
                return false;
            }
            Bind(made, variable->name);
        }
        else if (declaration->Kind() == DeclKind::ConstantBuffer)
        {
            IRConstantSet* set = m_pModule->MakeConstantSet(declaration->name);
            for (TreeLink* link = declaration->link.firstChild; link; link = link->next)
            {
                const auto* member = NodeOf<VariableDecl>(link);
                ConstantSetMemberEntry* entry = m_pModule->AddConstantSetMember(
                    set, member->name, member->type, IsRowMajorMatrix(member->type, member->qualifiers));
                // Members are bound under their bare names, so an expression reaches them without
                // naming the set.
                Bind(m_pModule->MakeConstantSetMember(set, entry), member->name);
            }
        }
    }
    return true;
}

// A scalar or vector constant gets no object in the module: its name is bound straight to the
// folded value, and each use reads that value. An array becomes a named module constant with an
// initializer tree. Other types, structs and matrices among them, are refused.
bool IRBuilder::GenerateGlobalConstant(const VariableDecl* variable)
{
    const Expression* initializer = variable->Initializer();
    const Type* type = variable->type;
    if (!initializer)
    {
        Error(&variable->link, "Missing initializer");
        return false;
    }
    if (type->IsScalar() || type->IsVector())
    {
        if (initializer->Kind() == ExprKind::InitializerList)
        {
            Error(&variable->link, "Can't use initializer list here.  Sorry");
            return false;
        }
        // The scratch block detects whether the expression folds. A constant expression leaves it
        // empty, while anything that needs a statement, such as a load into a temporary, puts one
        // there and is refused. The block is never added to the module's code, so its statements
        // could not run.
        StatementBlock* scratch = m_pModule->NewBlock();
        IRValue* value = GenerateRValue(scratch, initializer);
        if (!value)
            return false;
        if (scratch->Count() != 0)
        {
            Error(&variable->link, "Initializer is too complicated.");
            return false;
        }
        Bind(value, variable->name);
        return true;
    }
    if (type->IsArray())
    {
        IRInitializer* tree = BuildConstantInitializer(type, initializer, variable->link);
        if (!tree)
            return false;
        Bind(m_pModule->MakeConstant(type, variable->name, tree), variable->name);
        return true;
    }
    InternalError(&variable->link, "not implemented yet");
    return false;
}

// Builds the tree by recursion: arrays and structs need a list with one entry for each element or
// member, and scalars and vectors are the leaves. Lists are not flattened. An array of two float2
// takes {float2(1,2), float2(3,4)}, while {1,2,3,4} fails with 4 entries against 2. Null means
// failure, and it passes up through every level.
IRInitializer* IRBuilder::BuildConstantInitializer(const Type* type, const Expression* initializer, const TreeLink& at)
{
    const bool isList = initializer->Kind() == ExprKind::InitializerList;
    const uint32_t count = initializer->link.ChildCount();
    if (type->IsArray() || type->IsStruct())
    {
        if (!isList)
        {
            InternalError(&initializer->link, "Expected an initializer list here.");
            return nullptr;
        }
        const uint64_t expected = type->IsArray()
                                      ? static_cast<const ArrayType*>(type)->m_nCount
                                      : static_cast<uint64_t>(static_cast<const StructType*>(type)->m_nMemberCount);
        // The counts must match exactly, with no padding by zeros. The loops below rely on this
        // when they index operands and struct members by the same i.
        if (count != expected)
        {
            Error(&initializer->link, "Expected %u initializers.  Got %u", static_cast<unsigned>(expected), count);
            return nullptr;
        }
        if (type->IsArray())
        {
            IRArrayInitializer* tree = m_pModule->MakeArrayInitializer(count);
            for (uint32_t i = 0; i < count; ++i)
                if (!(tree->m_ppElements[i] =
                          BuildConstantInitializer(type->GetElementType(), initializer->Operand(i), at)))
                    return nullptr;
            return tree;
        }
        const auto* structure = static_cast<const StructType*>(type);
        IRStructInitializer* tree = m_pModule->MakeStructInitializer(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const StructMember& member = structure->m_pMembers[i];
            IRInitializer* entry = BuildConstantInitializer(member.m_pType, initializer->Operand(i), at);
            if (!entry)
                return nullptr;
            // Entries are matched to members by position, and the member's name is stored beside
            // its value.
            tree->m_pEntries[i] = {entry, member.m_pName};
        }
        return tree;
    }
    if (!type->IsScalar() && !type->IsVector())
    {
        Error(&initializer->link, "This type can't have an initializer");
        return nullptr;
    }
    if (isList)
    {
        Error(&initializer->link, "Can't use initializer list here.  Sorry");
        return nullptr;
    }
    // Same folding test as for a single constant, run once for each leaf, so one element that
    // needs a statement rejects the whole array.
    StatementBlock* scratch = m_pModule->NewBlock();
    IRValue* value = GenerateRValue(scratch, initializer);
    if (!value)
        return nullptr;
    if (scratch->Count() != 0)
    {
        Error(&initializer->link, "Initializer is too complicated");
        return nullptr;
    }
    // Vectors end here too: the leaf holds the whole folded value, not one entry for each
    // component.
    return m_pModule->MakeScalarInitializer(value);
}

} // namespace CISL

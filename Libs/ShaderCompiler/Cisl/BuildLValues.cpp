// Assignment targets and by-reference arguments, and reading through an access path.
#include "ShaderCompiler/Cisl/IRBuilder.h"

namespace CISL
{

// Turns expressions into access paths and reads values back through them. GenerateLValue recurses
// from the outermost operator down to a bound variable, then wraps index, member, swizzle or
// matrix element nodes around it on the way back. LoadValue walks such a path the same way and
// replaces read-write elements with temporaries, so the path it returns can be read directly. Both
// give null on failure, which callers pass up.
IRLValue* IRBuilder::GenerateLValue(StatementBlock* block, const Expression* expression)
{
    if (!expression)
    {
        InternalError(nullptr, "Unexpected Null value");
        return nullptr;
    }
    if (expression->Kind() == ExprKind::Variable)
    {
        const VariableDecl* declaration = static_cast<const VariableExpression*>(expression)->declaration;
        const char* name = declaration ? declaration->name : nullptr;
        IRValue* bound = LookupBinding(name);
        if (!bound || !bound->IsLValue())
        {
            InternalError(&expression->link, "No L-value found for identifier: '%s'", name ? name : "");
            return nullptr;
        }
        return static_cast<IRLValue*>(bound);
    }
    if (expression->Kind() != ExprKind::Operator)
    {
        Error(&expression->link, "L-Value required");
        return nullptr;
    }
    const auto* operation = static_cast<const OperatorExpression*>(expression);
    IRLValue* result = nullptr;
    switch (operation->op)
    {
    case OP_INDEX:
    {
        IRLValue* base = GenerateLValue(block, expression->Operand(0));
        // The index is an ordinary value, and its statements go into the block after those of the
        // base. It is skipped when the base failed, so one test covers both.
        IRValue* index = base ? GenerateRValue(block, expression->Operand(1)) : nullptr;
        if (!index)
            return nullptr;
        result = m_pModule->MakeIndex(base, index);
        break;
    }
    case OP_MEMBER:
    {
        IRLValue* base = GenerateLValue(block, expression->Operand(0));
        if (!base)
            return nullptr;
        const char* member = static_cast<const MemberExpression*>(expression)->member;
        // For a base that stands for an expanded constant set, the member is looked up in the set
        // by name instead of being wrapped as a member access.
        if (IRConstantSet* set = ExpandedSetOf(base))
            result = m_pModule->FindConstantSetMember(set->m_pName, member);
        else
            result = m_pModule->MakeMember(base, member);
        break;
    }
    case OP_SWIZZLE:
    {
        IRLValue* base = GenerateLValue(block, expression->Operand(0));
        if (!base)
            return nullptr;
        // A scalar has no components to select, so the path to the scalar itself serves as the
        // target.
        if (base->m_pType->IsScalar())
            return base;
        result = m_pModule->MakeSwizzleLValue(base, static_cast<const AccessExpression*>(expression)->swizzle);
        break;
    }
    case OP_MATRIX_ELEMENT:
    {
        IRLValue* base = GenerateLValue(block, expression->Operand(0));
        if (!base)
            return nullptr;
        const auto* access = static_cast<const AccessExpression*>(expression);
        result = m_pModule->MakeMatrixElementLValue(base, access->row, access->column);
        break;
    }
    default:
        Error(&expression->link, "L-Value required");
        return nullptr;
    }
    if (!result)
        InternalError(&expression->link, "Access path could not be built");
    return result;
}

// Every read of a read-write resource element is an explicit load into a temporary.
IRValue* IRBuilder::LoadValue(StatementBlock* block, IRValue* lvalue)
{
    // Null and plain values pass through unchanged, so callers can hand over any result without
    // testing it first.
    if (!lvalue || !lvalue->IsLValue())
        return lvalue;
    auto* path = static_cast<IRLValue*>(lvalue);
    if (path->IsIndex())
    {
        auto* index = static_cast<IRIndex*>(path);
        // The base and index are loaded first, so nested reads come out in order. For rw[i][j],
        // rw[i] is loaded into a temporary, and that temporary is then indexed by j.
        IRValue* base = LoadValue(block, index->m_pBase);
        IRValue* position = index->m_pIndex->IsLValue() ? LoadValue(block, index->m_pIndex) : index->m_pIndex;
        if (!base || !position)
            return nullptr;
        if (!base->IsUAV())
            return m_pModule->MakeIndex(base, position);
        IRValue* load = m_pModule->MakeResourceLoad(index->m_pType, base, position);
        if (!load)
            return nullptr;
        // The assignment takes the value at this point of the block, so a later store to the same
        // element does not change what was read.
        IRVariable* temporary = NewTemporary(index->m_pType);
        m_pModule->AddAssign(block, temporary, load);
        return temporary;
    }
    if (path->IsMember())
    {
        auto* member = static_cast<IRMember*>(path);
        IRValue* base = LoadValue(block, member->m_pBase);
        return base ? m_pModule->MakeMember(base, member->m_pName) : nullptr;
    }
    return lvalue;
}

} // namespace CISL

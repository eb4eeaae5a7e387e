// Child lists and the few AST operations that look at their children.
#include "ShaderCompiler/Cisl/Ast.h"

#include <cstring>

namespace CISL
{

// Appends in constant time through lastChild. The child's next pointer is overwritten, so
// appending a node that is still in another list would cut that list short. Null is ignored.
void TreeLink::AppendChild(TreeLink* child)
{
    if (!child)
        return;
    child->next = nullptr;
    if (!firstChild)
        firstChild = child;
    else
        lastChild->next = child;
    lastChild = child;
}

uint32_t TreeLink::ChildCount() const
{
    uint32_t count = 0;
    for (const TreeLink* child = firstChild; child; child = child->next)
        ++count;
    return count;
}

// Walks from the first child, so the cost grows with index. With two children, index 2 steps past
// the end and gives null.
TreeLink* TreeLink::Child(uint32_t index) const
{
    TreeLink* child = firstChild;
    for (; child && index > 0; --index)
        child = child->next;
    return child;
}

Expression* Expression::Operand(uint32_t index) const
{
    return NodeOf<Expression>(link.Child(index));
}

bool VariableExpression::IsConst() const
{
    return declaration && (declaration->qualifiers & QUALIFIER_CONST);
}

bool MemberExpression::IsLValue() const
{
    const Expression* operand = Operand(0);
    return operand && operand->IsLValue();
}

bool AccessExpression::IsLValue() const
{
    const Expression* operand = Operand(0);
    return operand && operand->IsLValue();
}

bool AccessExpression::IsConst() const
{
    const Expression* operand = Operand(0);
    return operand && operand->IsConst();
}

VariableDecl* StructDecl::FindMember(const char* memberName) const
{
    for (TreeLink* child = link.firstChild; child; child = child->next)
    {
        // NodeOf casts without a check, so a struct's children must all be VariableDecl nodes.
        // Unnamed members are skipped.
        auto* member = NodeOf<VariableDecl>(child);
        if (member->name && std::strcmp(member->name, memberName) == 0)
            return member;
    }
    return nullptr;
}

} // namespace CISL

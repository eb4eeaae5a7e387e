// Values: variables, literals, operators, constructors, the scalar-to-struct cast and the
// initializer lists of local matrices and arrays.
#include "ShaderCompiler/Cisl/IRBuilder.h"

#include <vector>

namespace CISL
{
namespace
{

// Length of the local value array in GenerateMatrixInitList; a longer list is refused before the
// array is filled, so raising the limit also grows that array.
constexpr uint32_t kMaxInitializers = 16;

// AST operator codes to IR codes: the first five keep theirs, & to >> follow from 5 on.
int32_t BinaryCodeOf(int32_t op)
{
    // The subtraction closes the gap between the two AST ranges: OP_BIT_AND lands exactly on
    // BinaryOp::BitAnd, and the operator after it on BitAnd + 1. The result is meaningful only for
    // codes IsBinary accepts, as a code from the gap would be shifted too.
    return op <= OP_MODULO ? op : op - (OP_BIT_AND - static_cast<int32_t>(BinaryOp::BitAnd));
}

bool IsBinary(int32_t op)
{
    // Two closed ranges of the enumeration, so the test depends on the order of the operator
    // codes. An operator added inside either range is treated as binary and must have an IR code
    // at the same distance.
    return (op >= OP_ADD && op <= OP_MODULO) || (op >= OP_BIT_AND && op <= OP_SHIFT_RIGHT);
}

} // namespace

IRConstant* IRBuilder::UIntConstant(uint32_t value)
{
    return m_pModule->GetConstant(ConstantValue::UInt(value));
}

// Builds the value of an expression and returns null when that fails, which callers check and pass
// upwards. Statements needed on the way are appended to block as the operands are visited, so the
// order of the recursive calls is the order of side effects in the result.
IRValue* IRBuilder::GenerateRValue(StatementBlock* block, const Expression* expression)
{
    if (!expression)
    {
        InternalError(nullptr, "Unexpected Null value");
        return nullptr;
    }
    switch (expression->Kind())
    {
    case ExprKind::Variable:
    {
        const VariableDecl* declaration = static_cast<const VariableExpression*>(expression)->declaration;
        const char* name = declaration ? declaration->name : nullptr;
        IRValue* bound = LookupBinding(name);
        if (!bound)
        {
            InternalError(&expression->link, "No value found for identifier: '%s'", name ? name : "");
            return nullptr;
        }
        // A binding is either storage, which must be read here to get its current value, or
        // already a value, which is used as it stands without a load.
        return bound->IsLValue() ? LoadValue(block, bound) : bound;
    }
    case ExprKind::Literal:
        return m_pModule->GetConstant(static_cast<const LiteralExpression*>(expression)->value);
    case ExprKind::Operator:
        return GenerateOperator(block, static_cast<const OperatorExpression*>(expression));
    case ExprKind::Call:
    {
        IRValue* result = nullptr;
        // A false return and a null result mean different things: false is a call that could not
        // be generated, while true with a null result is a void call, which is an error only
        // because a value is wanted here.
        if (!GenerateCall(&result, block, static_cast<const CallExpression*>(expression)))
            return nullptr;
        if (!result)
            Error(&expression->link, "Void function call in RValue expression");
        return result;
    }
    case ExprKind::Construct:
        return GenerateConstruct(block, expression);
    case ExprKind::StructCast:
    {
        // The scalar is generated once and the same value is stored in each leaf, so a side effect
        // in the operand happens once however many members the struct has. The expression's value
        // is the filled temporary itself.
        IRValue* scalar = GenerateRValue(block, expression->Operand(0));
        if (!scalar)
            return nullptr;
        IRVariable* temporary = NewTemporary(expression->type);
        if (!AssignScalarToLeaves(temporary, block, scalar))
        {
            InternalError(&expression->link, "Generation failed for scalar to struct cast");
            return nullptr;
        }
        return temporary;
    }
    default:
        InternalError(&expression->link, "Node type not supported by 'GenerateRValue()'");
        return nullptr;
    }
}

IRValue* IRBuilder::GenerateOperator(StatementBlock* block, const OperatorExpression* expression)
{
    const int32_t op = expression->op;
    const Type* type = expression->type;
    if (IsBinary(op))
    {
        // The left operand goes first so that its statements precede those of the right one; the
        // right operand is not generated at all once the left has failed.
        IRValue* left = GenerateRValue(block, expression->Operand(0));
        IRValue* right = left ? GenerateRValue(block, expression->Operand(1)) : nullptr;
        return right ? m_pModule->MakeBinaryOp(type, BinaryCodeOf(op), left, right) : nullptr;
    }
    switch (op)
    {
    case OP_NEGATE:
    case OP_LOGICAL_NOT:
    case OP_BIT_NOT:
    {
        // Indexed by the distance from OP_NEGATE, so the three operator codes must stay
        // consecutive and in the order of this table.
        constexpr int32_t kCodes[] = {static_cast<int32_t>(UnaryOp::Negate), static_cast<int32_t>(UnaryOp::LogicalNot),
                                      static_cast<int32_t>(UnaryOp::BitNot)};
        IRValue* operand = GenerateRValue(block, expression->Operand(0));
        return operand ? m_pModule->MakeUnaryOp(type, kCodes[op - OP_NEGATE], operand) : nullptr;
    }
    case OP_CONDITIONAL:
    {
        // Both arms are generated into the same block before the select is made, so statements
        // that either arm appends are there whatever the condition turns out to be.
        IRValue* condition = GenerateRValue(block, expression->Operand(0));
        IRValue* ifTrue = condition ? GenerateRValue(block, expression->Operand(1)) : nullptr;
        IRValue* ifFalse = ifTrue ? GenerateRValue(block, expression->Operand(2)) : nullptr;
        return ifFalse ? m_pModule->MakeSelect(type, condition, ifTrue, ifFalse) : nullptr;
    }
    case OP_INDEX:
    case OP_MEMBER:
        // Index and member accesses are first built as a location by GenerateLValue and then read,
        // sharing the path that increments use to find their target.
        return LoadValue(block, GenerateLValue(block, expression));
    case OP_CONVERT:
    {
        IRValue* operand = GenerateRValue(block, expression->Operand(0));
        return operand ? m_pModule->MakeConvert(type, operand) : nullptr;
    }
    case OP_SWIZZLE:
    {
        IRValue* operand = GenerateRValue(block, expression->Operand(0));
        if (!operand)
            return nullptr;
        // A scalar has no components to pick, so the swizzle itself is not consulted: a vector
        // result is constructed from the single scalar, and a scalar result is the operand
        // unchanged, without a new node.
        if (operand->m_pType->IsScalar())
            return type->IsVector() ? m_pModule->MakeVectorConstruct(type, &operand, 1) : operand;
        if (!type->IsScalar() && !type->IsVector())
        {
            InternalError(&expression->link, "Unexpected return type on swizzle expression");
            return nullptr;
        }
        return m_pModule->MakeSwizzle(type, operand, static_cast<const AccessExpression*>(expression)->swizzle);
    }
    case OP_MATRIX_ELEMENT:
    {
        IRValue* operand = GenerateRValue(block, expression->Operand(0));
        const auto* access = static_cast<const AccessExpression*>(expression);
        return operand ? m_pModule->MakeMatrixElement(type, operand, access->row, access->column) : nullptr;
    }
    case OP_PRE_INCREMENT:
    case OP_PRE_DECREMENT:
    case OP_POST_INCREMENT:
    case OP_POST_DECREMENT:
    {
        // The target is generated once and serves both the read and the write. Generating it twice
        // would repeat statements of its sub-expressions, such as an increment inside an array
        // index.
        IRLValue* target = GenerateLValue(block, expression->Operand(0));
        IRValue* old = target ? LoadValue(block, target) : nullptr;
        if (!old)
            return nullptr;
        const bool increment = op == OP_PRE_INCREMENT || op == OP_POST_INCREMENT;
        IRValue* next =
            m_pModule->MakeUnaryOp(expression->Operand(0)->type,
                                   static_cast<int32_t>(increment ? UnaryOp::Increment : UnaryOp::Decrement), old);
        // The prefix forms store first and yield the target itself, not a copy of the new value.
        if (op == OP_PRE_INCREMENT || op == OP_PRE_DECREMENT)
        {
            m_pModule->AddAssign(block, target, next);
            return target;
        }
        // The postfix forms must yield the value from before the store, so it is kept in a
        // temporary, filled before the target is written. For a target holding 5, saved gets 5,
        // the target gets 6 and the expression yields saved, which is 5.
        IRVariable* saved = NewTemporary(target->m_pType);
        m_pModule->AddAssign(block, saved, old);
        m_pModule->AddAssign(block, target, next);
        return saved;
    }
    default:
        InternalError(&expression->link, "Node type not supported by 'GenerateRValue()'");
        return nullptr;
    }
}

// Argument counts are checked before any argument is generated, so a refused scalar or matrix
// constructor adds no statements to the block. The final choice of IR node rests on the type and
// the same count.
IRValue* IRBuilder::GenerateConstruct(StatementBlock* block, const Expression* construct)
{
    const Type* type = construct->type;
    const uint32_t count = construct->link.ChildCount();
    if (!type->IsScalar() && !type->IsVector() && !type->IsMatrix())
    {
        InternalError(&construct->link, "Only scalar, vector, or matrix constructors are implemented");
        return nullptr;
    }
    if (type->IsMatrix())
    {
        const auto* matrix = static_cast<const MatrixType*>(type);
        const auto rows = static_cast<uint32_t>(matrix->m_nRows);
        const auto elements = static_cast<uint32_t>(matrix->m_nRows * matrix->m_nColumns);
        // A matrix with 3 rows and 4 columns takes either 3 values, one per row, or 12 single
        // elements. If both numbers are equal, as with one column, the row form is chosen below.
        if (count != rows && count != elements)
        {
            Error(&construct->link, "Expected %u rows or %u elements for matrix constructor.  Got: %u values", rows,
                  elements, count);
            return nullptr;
        }
    }
    else if (count == 0 || (type->IsScalar() && count != 1))
    {
        InternalError(&construct->link, "Wrong arg count for constructor");
        return nullptr;
    }
    std::vector<IRValue*> values;
    for (uint32_t i = 0; i < count; ++i)
    {
        IRValue* value = GenerateRValue(block, construct->Operand(i));
        if (!value)
            return nullptr;
        values.push_back(value);
    }
    IRValue* result = nullptr;
    if (type->IsScalar())
        result = m_pModule->MakeConvert(type, values[0]);
    else if (type->IsVector())
        result = m_pModule->MakeVectorConstruct(type, values.data(), count);
    else if (count == static_cast<uint32_t>(static_cast<const MatrixType*>(type)->m_nRows))
        result = m_pModule->MakeMatrixFromRows(type, values.data(), count);
    else
        result = m_pModule->MakeMatrixFromElements(type, values.data(), count);
    // For vectors only an empty argument list was refused above, so a null from the module is
    // reported here, whichever node was being made.
    if (!result)
        InternalError(&construct->link, "Wrong arg count for constructor");
    return result;
}

// Walks the target's type down to scalars and vectors and stores the scalar in each. A struct of
// one scalar and an array of two 3-vectors gets three assignments: the scalar member, then element
// 0 and element 1. Any other type, or a null target, ends in the error; assignments appended
// before a failure are not taken back.
bool IRBuilder::AssignScalarToLeaves(IRLValue* target, StatementBlock* block, IRValue* scalar)
{
    const Type* type = target ? target->m_pType : nullptr;
    if (type && type->IsScalar())
        return Assign(block, target, scalar);
    // A vector is one leaf: the scalar is wrapped in a one-argument construct and stored by a
    // single assignment, not component by component.
    if (type && type->IsVector())
        return Assign(block, target, m_pModule->MakeVectorConstruct(type, &scalar, 1));
    if (type && type->IsArray())
    {
        const auto* array = static_cast<const ArrayType*>(type);
        for (uint64_t i = 0; i < array->m_nCount; ++i)
            if (!AssignScalarToLeaves(m_pModule->MakeIndex(target, UIntConstant(static_cast<uint32_t>(i))), block,
                                      scalar))
                return false;
        return true;
    }
    if (type && type->IsStruct())
    {
        const auto* structure = static_cast<const StructType*>(type);
        for (int64_t i = 0; i < structure->m_nMemberCount; ++i)
            if (!AssignScalarToLeaves(m_pModule->MakeMember(target, structure->m_pMembers[i].m_pName), block, scalar))
                return false;
        return true;
    }
    InternalError(nullptr, "Type mismatch generating scalar assignments");
    return false;
}

IRValue* IRBuilder::GenerateMatrixInitList(StatementBlock* block, const Type* type, const Expression* list)
{
    const auto* matrix = static_cast<const MatrixType*>(type);
    const uint32_t count = list->link.ChildCount();
    // Must come before the loop, which writes one array slot per initializer.
    if (count > kMaxInitializers)
    {
        InternalError(&list->link, "Too many intializers");
        return nullptr;
    }
    IRValue* values[kMaxInitializers] = {};
    for (uint32_t i = 0; i < count; ++i)
        if (!(values[i] = GenerateRValue(block, list->Operand(i))))
            return nullptr;
    const auto rows = static_cast<uint32_t>(matrix->m_nRows);
    const auto elements = static_cast<uint32_t>(matrix->m_nRows * matrix->m_nColumns);
    // Unlike in GenerateConstruct, the values are already generated when the count is judged. A 2
    // by 2 matrix accepts 2 rows or 4 elements; an empty list also fails here.
    if (count != rows && count != elements)
    {
        InternalError(&list->link, "Wrong number of initializers.  Expecting: %u rows or %u elements", rows, elements);
        return nullptr;
    }
    return count == rows ? m_pModule->MakeMatrixFromRows(type, values, count)
                         : m_pModule->MakeMatrixFromElements(type, values, count);
}

// Each value is generated and stored before the next one is generated, so the statements for
// element 0 all precede those for element 1.
bool IRBuilder::GenerateArrayInitList(StatementBlock* block, IRVariable* variable, const Expression* list)
{
    const auto* array = static_cast<const ArrayType*>(variable->m_pType);
    const uint32_t count = list->link.ChildCount();
    for (uint64_t i = 0; i < array->m_nCount; ++i)
    {
        // The shortage is noticed at the first missing element: with 3 initializers for 4
        // elements, three assignments are already in the block when the call fails.
        if (i >= count)
        {
            InternalError(&list->link, "Too few initializers");
            return false;
        }
        IRValue* value = GenerateRValue(block, list->Operand(static_cast<uint32_t>(i)));
        if (!value || !Assign(block, m_pModule->MakeIndex(variable, UIntConstant(static_cast<uint32_t>(i))), value))
            return false;
    }
    // Surplus initializers are never generated; with 3 for 2 elements, both elements are assigned
    // and only then is the list refused.
    if (count > array->m_nCount)
    {
        InternalError(&list->link, "Too many initializers\n");
        return false;
    }
    return true;
}

} // namespace CISL

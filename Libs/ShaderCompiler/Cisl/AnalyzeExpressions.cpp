// Typing of expressions: the operators and the types they accept, implicit conversions as
// they appear in the tree (splats, folded literals, conversion nodes), literals, members,
// swizzles and matrix elements, calls, constructors, casts and initializers.
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/ParseNode.h"
#include "ShaderCompiler/Cisl/ParseTreeWalk.h"
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"
#include "ShaderCompiler/Cisl/TypeTable.h"

#include "CPreprocessor/Token.h"

#include <cstdlib>
#include <iterator>
#include <cstring>

namespace CISL
{
namespace
{

// The kind is read through the element type, so float, float3 and float3x3 all report the same
// one. Structs, arrays and objects come out as Invalid, and MakeZeroExpression uses exactly that
// to refuse types which have no zero.
ScalarKind KindOf(const Type* type)
{
    if (type->IsScalar())
        return static_cast<const ScalarType*>(type)->m_eKind;
    if (type->IsVector())
        return static_cast<const VectorType*>(type)->m_pElement->m_eKind;
    if (type->IsMatrix())
        return static_cast<const MatrixType*>(type)->m_pElement->m_eKind;
    return ScalarKind::Invalid;
}

// Everything that is not a vector counts as 1, matrices included, so callers have to deal with
// matrices before they rely on the number.
uint32_t ComponentCount(const Type* type)
{
    return type->IsVector() ? static_cast<uint32_t>(static_cast<const VectorType*>(type)->m_nCount) : 1;
}

// The type both operands take: the promotable one's partner, a vector over a scalar.
const Type* CommonType(const Type* a, const Type* b)
{
    // Promotion is tried in both directions before the scalar and vector pairing, so that pairing
    // only decides what promotion leaves open. A scalar beside a float3 gives float3 on either
    // side. Null means that no shared type exists; AnalyzeBinary and AnalyzeConditional turn it
    // into their own error message.
    if (b->IsPromotableTo(a))
        return a;
    if (a->IsPromotableTo(b) || (a->IsScalar() && b->IsVector()))
        return b;
    if (b->IsScalar() && a->IsVector())
        return a;
    return nullptr;
}

// Gate for the builtin operators: AnalyzeBinary turns away operands that fail this, such as
// structs, before it looks at the operator itself.
bool IsBoolOrNumeric(const Type* type)
{
    return type->IsBool() || type->IsNumeric();
}

// One spelling of an operator and the code it stands for. Each table below holds only the
// spellings that its grammar node can carry.
struct OperatorText
{
    const char* text;
    int32_t op;
};

// The operator leaf's text to its code, per kind of binary node.
constexpr OperatorText kEquality[] = {{"==", OP_EQUAL}, {"!=", OP_NOT_EQUAL}};
constexpr OperatorText kRelational[] = {
    {"<", OP_LESS}, {">", OP_GREATER}, {"<=", OP_LESS_EQUAL}, {">=", OP_GREATER_EQUAL}};
constexpr OperatorText kShift[] = {{"<<", OP_SHIFT_LEFT}, {">>", OP_SHIFT_RIGHT}};
constexpr OperatorText kAdditive[] = {{"+", OP_ADD}, {"-", OP_SUBTRACT}};
constexpr OperatorText kMultiplicative[] = {{"*", OP_MULTIPLY}, {"/", OP_DIVIDE}, {"%", OP_MODULO}};

// Describes one kind of binary grammar node. Either op is fixed by the node's name and texts is
// null, or op is -1 and the table in texts decides from the operator leaf.
struct BinaryNode
{
    const char* name;
    int32_t op; // -1: read from the operator leaf
    const OperatorText* texts;
    uint32_t textCount;
};

// Takes the array by reference so that N is deduced and textCount cannot drift from the table's
// real length. The -1 sends AnalyzeBinaryNode to the operator leaf.
template <size_t N> constexpr BinaryNode ByText(const char* name, const OperatorText (&texts)[N])
{
    return {name, -1, texts, N};
}

// Each name that kExpressionNodes maps to ExpressionNode::Binary needs a row here as well, because
// AnalyzeBinaryNode uses the lookup result without testing it for null. A new binary node
// therefore has to be added to both tables.
constexpr BinaryNode kBinaryNodes[] = {
    {"logical_or_expression_base", OP_LOGICAL_OR, nullptr, 0},
    {"logical_and_expression_base", OP_LOGICAL_AND, nullptr, 0},
    {"or_expression_base", OP_BIT_OR, nullptr, 0},
    {"exclusive_or_expression_base", OP_BIT_XOR, nullptr, 0},
    {"and_expression_base", OP_BIT_AND, nullptr, 0},
    ByText("equality_expression_base", kEquality),
    ByText("relational_expression_base", kRelational),
    ByText("shift_expression_base", kShift),
    ByText("additive_expression_base", kAdditive),
    ByText("multiplicative_expression_base", kMultiplicative),
};

// A linear search by name over the ten rows. It runs only for nodes already classified as Binary,
// so null would mean that the two tables disagree.
const BinaryNode* BinaryNodeOf(const ParseNode* node)
{
    for (const BinaryNode& binary : kBinaryNodes)
        if (std::strcmp(node->text, binary.name) == 0)
            return &binary;
    return nullptr;
}

} // namespace

// Nodes come from the arena and are not deleted one by one; an analysis that fails halfway simply
// leaves its nodes there. The type may be null at first, as in AnalyzeLiteral, provided it is set
// before the node is returned. As the template is defined in this source file, other translation
// units cannot instantiate it themselves.
template <class Node> Node* SemanticAnalyzer::Make(const MessageLocation& at, const Type* type)
{
    Node* node = arena.New<Node>();
    node->link.file = at.file;
    node->link.line = at.line;
    node->type = type;
    return node;
}

// For trees whose shape does not match what the analyzer expects, as opposed to mistakes in the
// shader source, which go through Error. The null result lets a caller report and leave in a
// single return statement.
Expression* SemanticAnalyzer::Unexpected(const ParseNode* node, const char* text)
{
    InternalError(MessageLocation::Of(node), "%s", text);
    DumpParseTree(node);
    return nullptr;
}

namespace
{

// Classes of expression node that AnalyzeExpressionNode switches on. Several grammar names share
// one class: ten map to Binary and two to Unary, and the handlers tell those apart again by name.
enum class ExpressionNode : uint8_t
{
    // Result for a name that the table does not hold; it leads to the internal error at the end of
    // AnalyzeExpressionNode.
    Other,
    Conditional,
    Binary,
    Primary,
    Literal,
    Member,
    Indexer,
    Invoke,
    Unary,
    Cast,
};

// One row of the lookup table, keyed by the grammar name that a parse node carries in its text.
struct ExpressionNodeName
{
    const char* name;
    ExpressionNode node;
};

// Sorted by name: every expression node is looked up once by its name.
constexpr ExpressionNodeName kExpressionNodes[] = {
    {"additive_expression_base", ExpressionNode::Binary},
    {"and_expression_base", ExpressionNode::Binary},
    {"cast_expression_base", ExpressionNode::Cast},
    {"conditional_select_expression_base", ExpressionNode::Conditional},
    {"equality_expression_base", ExpressionNode::Binary},
    {"exclusive_or_expression_base", ExpressionNode::Binary},
    {"indexer_expression", ExpressionNode::Indexer},
    {"literal_expression", ExpressionNode::Literal},
    {"logical_and_expression_base", ExpressionNode::Binary},
    {"logical_or_expression_base", ExpressionNode::Binary},
    {"member_reference_expression", ExpressionNode::Member},
    {"method_invoke_expression", ExpressionNode::Invoke},
    {"multiplicative_expression_base", ExpressionNode::Binary},
    {"or_expression_base", ExpressionNode::Binary},
    {"post_incr_decr_expression", ExpressionNode::Unary},
    {"primary_expression", ExpressionNode::Primary},
    {"relational_expression_base", ExpressionNode::Binary},
    {"shift_expression_base", ExpressionNode::Binary},
    {"unary_expression", ExpressionNode::Unary},
};

// Binary search over the half-open range from low to high. It depends on the table being in strcmp
// order: a row inserted out of order could make its own name, or a neighbour's, come back as
// Other.
ExpressionNode ExpressionNodeOf(const ParseNode* node)
{
    // With 19 rows the first probe is row 9, logical_or_expression_base. For unary_expression the
    // comparison is positive, so low becomes 10 and the next probe is row 14.
    uint32_t low = 0, high = std::size(kExpressionNodes);
    while (low < high)
    {
        const uint32_t middle = (low + high) / 2;
        const int order = std::strcmp(node->text, kExpressionNodes[middle].name);
        if (order == 0)
            return kExpressionNodes[middle].node;
        if (order > 0)
            low = middle + 1;
        else
            high = middle;
    }
    return ExpressionNode::Other;
}

} // namespace

// Every nested operand comes back through here, so the counter measures the real recursion depth
// and bounds the native stack used by long chains or deep parentheses. Handlers should recurse
// through this method and not through AnalyzeExpressionNode, which does no counting.
Expression* SemanticAnalyzer::AnalyzeExpression(const ParseNode* node, Scope* scope)
{
    if (m_expressionDepth >= kMaxExpressionDepth)
    {
        Error(MessageLocation::Of(node), "Expression is nested too deeply");
        return nullptr;
    }
    ++m_expressionDepth;
    Expression* expression = AnalyzeExpressionNode(node, scope);
    // Reached on failure as well, since a failed analysis returns null like any other result. An
    // early return placed between the two counter updates would leave the depth raised for the
    // rest of the analysis.
    --m_expressionDepth;
    return expression;
}

// Picks the handler by node name. A null node yields null without a message, whereas a node that
// no case accepts falls out of the switch to the internal error at the end. Callers can take null
// as "stop here" and need not report again.
Expression* SemanticAnalyzer::AnalyzeExpressionNode(const ParseNode* node, Scope* scope)
{
    if (!node)
        return nullptr;
    switch (ExpressionNodeOf(node))
    {
    case ExpressionNode::Conditional:
        return AnalyzeConditional(node, scope);
    case ExpressionNode::Binary:
        return AnalyzeBinaryNode(node, scope);
    case ExpressionNode::Primary:
    {
        // Most expression nodes are primary ones: their first child is named once.
        const ParseNode* inner = Child(node, 0);
        const char* kind = inner ? inner->text : "";
        // Parentheses leave no node in the typed tree: the inner expression is returned directly,
        // so it keeps its own type and whatever L-value status it has.
        if (std::strcmp(kind, "parenthesized_expression") == 0)
            return AnalyzeExpression(Child(inner, 0), scope);
        if (std::strcmp(kind, "variable_identifier") == 0)
            return AnalyzeVariable(inner, scope);
        if (Matches(inner, "literal_expression:literal"))
            return AnalyzeLiteral(Child(inner, 0));
        break;
    }
    case ExpressionNode::Literal:
        if (Matches(node, "literal_expression:literal"))
            return AnalyzeLiteral(Child(node, 0));
        break;
    case ExpressionNode::Member:
        return AnalyzeMember(node, scope);
    case ExpressionNode::Indexer:
        return AnalyzeIndex(node, scope);
    case ExpressionNode::Invoke:
    {
        // A type keyword in the callee's place, as in float3(a, b, c), shares the grammar node of
        // a function call. It has to be tested first, because AnalyzeCall accepts only a plain
        // name or a member reference as callee.
        if (Matches(node, "method_invoke_expression:simple_type"))
            return AnalyzeConstructor(node, scope);
        CallExpression* call = AnalyzeCall(node, scope);
        // The void test sits here and not in AnalyzeCall, so AnalyzeCall itself can still hand
        // back a call that yields no value. Only a call used as an operand, argument or other
        // value is refused.
        if (call && (!call->type || call->type->IsVoid()))
        {
            Error(MessageLocation::Of(node), "void function call may not be used as an R-Value");
            return nullptr;
        }
        return call;
    }
    case ExpressionNode::Unary:
        return AnalyzeUnaryNode(node, scope);
    case ExpressionNode::Cast:
        return AnalyzeCast(node, scope);
    case ExpressionNode::Other:
        break;
    }
    InternalError(MessageLocation::Of(node), "Unexpected parse tree structure.  Root node is: '%s'", node->text);
    DumpParseTree(node);
    return nullptr;
}

// Runs the ordinary analysis and then asks the finished node whether it can be assigned to. An
// expression that failed earlier returns null without a second message.
Expression* SemanticAnalyzer::AnalyzeLValue(const ParseNode* node, Scope* scope)
{
    Expression* expression = AnalyzeExpression(node, scope);
    if (expression && !expression->IsLValue())
    {
        Error(MessageLocation::Of(node), "L-Value is required");
        return nullptr;
    }
    return expression;
}

// --- Conversions ---

Expression* SemanticAnalyzer::ImplicitConvert(const Type* type, Expression* expression)
{
    // Types are compared by address, so the loop depends on the type table returning the same
    // pointer for the same type. Converting an int to float3 takes two rounds: the first builds an
    // int3 splat, the second wraps it in an OP_CONVERT node of type float3. For a float source the
    // splat already has the target type and the loop ends. No legality check is made here; callers
    // do that beforehand.
    while (expression->type != type)
    {
        const Type* from = expression->type;
        const MessageLocation at = MessageLocation::Of(expression->link);
        if (from->IsScalar() && (type->IsVector() || type->IsMatrix()))
        {
            // A splat: the scalar spread over the target's shape, its own kind kept.
            const Type* shape = type->IsVector() ? types.GetVectorType(KindOf(from), ComponentCount(type))
                                                 : static_cast<const Type*>(types.GetMatrixType(
                                                       KindOf(from), static_cast<const MatrixType*>(type)->m_nRows,
                                                       static_cast<const MatrixType*>(type)->m_nColumns));
            auto* splat = Make<ConstructExpression>(at, shape);
            splat->link.AppendChild(&expression->link);
            expression = splat;
            continue;
        }
        // Only a scalar target folds a literal, so the int literal 2 wanted as float becomes a
        // float literal and no conversion node is left. A literal headed for a vector has been
        // splatted by the branch above and gets an ordinary conversion if its kind differs.
        if (expression->IsLiteral() && type->IsScalar())
        {
            auto* folded = Make<LiteralExpression>(at, type);
            folded->value = ConstantValue::Convert(static_cast<LiteralExpression*>(expression)->value, KindOf(type));
            return folded;
        }
        auto* conversion = Make<OperatorExpression>(at, type);
        conversion->op = OP_CONVERT;
        conversion->link.AppendChild(&expression->link);
        return conversion;
    }
    return expression;
}

// Gives a scalar literal for a scalar type. For a vector or matrix it wraps that literal in a
// construct node with a single child, the same form that ImplicitConvert uses for a splat.
Expression* SemanticAnalyzer::MakeZeroExpression(const MessageLocation& at, const Type* type)
{
    const ScalarKind kind = KindOf(type);
    // Structs, arrays and objects stop here, and ToBool passes the null on. This is how a struct
    // used as a condition gets its error message.
    if (kind == ScalarKind::Invalid)
    {
        Error(at, "Expected a numeric/boolean type");
        return nullptr;
    }
    auto* zero = Make<LiteralExpression>(at, types.GetScalarType(kind));
    zero->value = ConstantValue::Zero(kind);
    if (type->IsScalar())
        return zero;
    auto* spread = Make<ConstructExpression>(at, type);
    spread->link.AppendChild(&zero->link);
    return spread;
}

// Truth is expressed as a comparison with zero of the operand's own type: a float x becomes x !=
// 0.0, and a float3 is compared with a zero float3. No conversion node is needed, as both sides
// already agree. A type without a zero gives null, with the error already reported.
Expression* SemanticAnalyzer::ToBool(Expression* expression)
{
    if (expression->type->IsBool())
        return expression;
    const MessageLocation at = MessageLocation::Of(expression->link);
    Expression* zero = MakeZeroExpression(at, expression->type);
    if (!zero)
        return nullptr;
    auto* test = Make<OperatorExpression>(at, expression->type->GetBoolType(types));
    test->op = OP_NOT_EQUAL;
    test->link.AppendChild(&expression->link);
    test->link.AppendChild(&zero->link);
    return test;
}

// --- Operators ---

Expression* SemanticAnalyzer::AnalyzeBinaryNode(const ParseNode* node, Scope* scope)
{
    // Not tested for null: AnalyzeExpressionNode sends only Binary nodes here, and each of their
    // names has a row in kBinaryNodes.
    const BinaryNode* binary = BinaryNodeOf(node);
    int32_t op = binary->op;
    if (op < 0)
    {
        const ParseNode* leaf = Child(node, 1);
        // Stops at the first match, because op is no longer negative then. For "a - b" the
        // additive table is tried with "+", then "-", and op becomes OP_SUBTRACT. The operator is
        // settled before either operand is analyzed.
        for (uint32_t i = 0; leaf && i < binary->textCount && op < 0; ++i)
            if (std::strcmp(leaf->text, binary->texts[i].text) == 0)
                op = binary->texts[i].op;
        if (op < 0)
        {
            InternalError(MessageLocation::Of(node), "Operator %s not expected here!", leaf ? leaf->text : "?");
            return nullptr;
        }
    }
    Expression* left = AnalyzeExpression(Child(node, 0), scope);
    if (!left)
        return nullptr;
    // The right operand is the last child, which fits both node shapes: those with an operator
    // leaf between the operands and those where the name alone gives the operator.
    Expression* right = AnalyzeExpression(LastChild(node), scope);
    if (!right)
        return nullptr;
    return AnalyzeBinary(node, left, right, op);
}

// Types an operator over operands that are already analyzed. Both are brought to one common type,
// the operator's own demands are checked, and the result type is either that common type or its
// boolean counterpart.
Expression* SemanticAnalyzer::AnalyzeBinary(const ParseNode* node, Expression* left, Expression* right, int32_t op)
{
    const MessageLocation at = MessageLocation::Of(node);
    // The types are kept from before the conversion, since the checks below must judge what the
    // source wrote. A bool beside a float3 is converted to float3 and would pass as numeric if the
    // converted operand were asked.
    const Type* leftType = left->type;
    const Type* rightType = right->type;
    if (!IsBoolOrNumeric(leftType) || !IsBoolOrNumeric(rightType))
    {
        Error(at, "Cannot use builtin operators on these types");
        return nullptr;
    }
    // Matrices leave before CommonType and ImplicitConvert, because their rules differ: adding a
    // scalar to a matrix is an error there, while ImplicitConvert would be willing to splat it.
    if (leftType->IsMatrix() || rightType->IsMatrix())
        return AnalyzeMatrixBinary(node, left, right, op);
    const Type* common = CommonType(leftType, rightType);
    if (!common)
    {
        Error(at, "Incompatible types");
        return nullptr;
    }
    left = ImplicitConvert(common, left);
    right = ImplicitConvert(common, right);
    const Type* result = common;
    switch (op)
    {
    case OP_ADD:
    case OP_SUBTRACT:
    case OP_MULTIPLY:
    case OP_DIVIDE:
    case OP_MODULO:
        if (!leftType->IsNumeric() || !rightType->IsNumeric())
        {
            Error(at, "Numeric types required");
            return nullptr;
        }
        break;
    case OP_BIT_AND:
    case OP_BIT_OR:
    case OP_BIT_XOR:
    case OP_SHIFT_LEFT:
    case OP_SHIFT_RIGHT:
        if (!leftType->IsIntegral() || !rightType->IsIntegral())
        {
            Error(at, "Integral types required");
            return nullptr;
        }
        break;
    case OP_LOGICAL_AND:
    case OP_LOGICAL_OR:
        // Each side becomes its own comparison with zero, after both have been brought to the
        // common type. If the left one fails, the right is set to null too, so a single test
        // covers both.
        left = ToBool(left);
        right = left ? ToBool(right) : nullptr;
        if (!right)
            return nullptr;
        result = common->GetBoolType(types);
        break;
    case OP_LESS:
    case OP_GREATER:
    case OP_LESS_EQUAL:
    case OP_GREATER_EQUAL:
    case OP_EQUAL:
    case OP_NOT_EQUAL:
        // The operands keep the common type and only the node's type is boolean. Comparing an int
        // with a float converts the int first, and the result is then typed by the boolean
        // counterpart of float.
        result = common->GetBoolType(types);
        break;
    default:
        InternalError(at, "Unrecognized binary operator!");
        return nullptr;
    }
    auto* expression = Make<OperatorExpression>(at, result);
    expression->op = op;
    expression->link.AppendChild(&left->link);
    expression->link.AppendChild(&right->link);
    return expression;
}

// Called when at least one operand is a matrix. Three operators are allowed: multiplication by a
// scalar, and addition or subtraction of two matrices. Everything else, comparisons included, ends
// in an error.
Expression* SemanticAnalyzer::AnalyzeMatrixBinary(const ParseNode* node, Expression* left, Expression* right,
                                                  int32_t op)
{
    const MessageLocation at = MessageLocation::Of(node);
    const Type* result = nullptr;
    if (op == OP_MULTIPLY)
    {
        // After this the matrix is the first child whichever way the source had it, so 2 * M and M
        // * 2 produce the same tree. The test below then rejects what remains, such as a matrix
        // times a vector or another matrix.
        if (left->type->IsScalar() && right->type->IsMatrix())
            std::swap(left, right);
        if (!left->type->IsMatrix() || !right->type->IsScalar())
        {
            Error(at, "Matrix '*' operator requires a matrix and a scalar");
            return nullptr;
        }
        // The scalar takes the matrix's element type and stays a scalar, with no splat. For a
        // float4x4 times the int literal 2, the literal is folded to a float and the node has type
        // float4x4.
        right = ImplicitConvert(static_cast<const MatrixType*>(left->type)->m_pElement, right);
        result = left->type;
    }
    else if (op == OP_ADD || op == OP_SUBTRACT)
    {
        if (!left->type->IsMatrix() || !right->type->IsMatrix())
        {
            Error(at, "Matrix add/sub requires two matrix operands.  Implicit conversion is disallowed");
            return nullptr;
        }
        // Only promotion is accepted between two matrices, in either direction, and the side that
        // is promoted gets converted. When both directions are possible the left type wins.
        if (right->type->IsPromotableTo(left->type))
        {
            right = ImplicitConvert(left->type, right);
            result = left->type;
        }
        else if (left->type->IsPromotableTo(right->type))
        {
            left = ImplicitConvert(right->type, left);
            result = right->type;
        }
        else
        {
            Error(at, "Incompatible matrix types for '%s'", op == OP_ADD ? "+" : "-");
            return nullptr;
        }
    }
    else
    {
        Error(at, "This operator is not allowed on matrix types");
        return nullptr;
    }
    auto* expression = Make<OperatorExpression>(at, result);
    expression->op = op;
    expression->link.AppendChild(&left->link);
    expression->link.AppendChild(&right->link);
    return expression;
}

Expression* SemanticAnalyzer::AnalyzeConditional(const ParseNode* node, Scope* scope)
{
    const MessageLocation at = MessageLocation::Of(node);
    // Each step runs only if the one before it succeeded, so a failure produces one chain of
    // messages and testing ifFalse alone proves that all three parts are valid.
    Expression* condition = AnalyzeExpression(Child(node, 0), scope);
    Expression* ifTrue = condition ? AnalyzeExpression(Child(node, 1), scope) : nullptr;
    Expression* ifFalse = ifTrue ? AnalyzeExpression(Child(node, 2), scope) : nullptr;
    if (!ifFalse)
        return nullptr;
    if (condition->type->IsMatrix() || ifTrue->type->IsMatrix() || ifFalse->type->IsMatrix())
    {
        Error(at, "Ternary operator not supported for matrix types");
        return nullptr;
    }
    // The condition is made boolean on its own and takes no part in choosing the result type; that
    // comes from the two arms alone.
    condition = ToBool(condition);
    if (!condition)
        return nullptr;
    const Type* common = CommonType(ifTrue->type, ifFalse->type);
    if (!common)
    {
        Error(at, "Incompatible types in ternary operator");
        return nullptr;
    }
    auto* expression = Make<OperatorExpression>(at, common);
    expression->op = OP_CONDITIONAL;
    expression->link.AppendChild(&condition->link);
    expression->link.AppendChild(&ImplicitConvert(common, ifTrue)->link);
    expression->link.AppendChild(&ImplicitConvert(common, ifFalse)->link);
    return expression;
}

// Finds the operator and the operand in the parse tree and leaves type checks to AnalyzeUnary.
// Postfix nodes hold the operand first and the operator second. Prefix nodes have an extra
// unary_expression_base level, with the operator first and the operand second.
Expression* SemanticAnalyzer::AnalyzeUnaryNode(const ParseNode* node, Scope* scope)
{
    const ParseNode* operand = nullptr;
    int32_t op = -1;
    if (Matches(node, "post_incr_decr_expression"))
    {
        const ParseNode* leaf = Child(node, 1);
        if (leaf && std::strcmp(leaf->text, "++") == 0)
            op = OP_POST_INCREMENT;
        else if (leaf && std::strcmp(leaf->text, "--") == 0)
            op = OP_POST_DECREMENT;
        else
            return Unexpected(node, "Unexpected parse tree structure in post incr-decr expression");
        operand = Child(node, 0);
    }
    else
    {
        // The prefix "++" and "--" are leaves directly below the base node, while "!", "-" and "~"
        // sit one level deeper under unary_operator, so the two groups need different paths.
        if (Matches(node, "unary_expression:unary_expression_base:++"))
            op = OP_PRE_INCREMENT;
        else if (Matches(node, "unary_expression:unary_expression_base:--"))
            op = OP_PRE_DECREMENT;
        else
        {
            const ParseNode* unaryOperator = ParseNode::FindPath(node, "unary_expression_base:unary_operator");
            if (!unaryOperator || !Child(unaryOperator, 0))
                return Unexpected(node, "Unexpected parse tree structure in unary expression");
            const char* text = Child(unaryOperator, 0)->text;
            // One character is enough to tell the operators apart here, because the two-character
            // forms were handled above. Any other operator, such as a unary plus, is reported as
            // an error in the source.
            switch (text[0])
            {
            case '!':
                op = OP_LOGICAL_NOT;
                break;
            case '-':
                op = OP_NEGATE;
                break;
            case '~':
                op = OP_BIT_NOT;
                break;
            default:
                Error(MessageLocation::Of(node), "What does '%s' mean?  It's not any unary operator I've every seen",
                      text);
                return nullptr;
            }
        }
        operand = Child(Child(node, 0), 1);
    }
    Expression* value = AnalyzeExpression(operand, scope);
    return value ? AnalyzeUnary(node, value, op) : nullptr;
}

// For negation, bitwise not and the increments the result has the operand's type; logical not
// changes it to the boolean counterpart. Increments and decrements also need an operand that can
// be written to.
Expression* SemanticAnalyzer::AnalyzeUnary(const ParseNode* node, Expression* operand, int32_t op)
{
    const MessageLocation at = MessageLocation::Of(node);
    const Type* type = operand->type;
    switch (op)
    {
    case OP_NEGATE:
        if (!type->IsNumeric())
        {
            Error(at, "Negation requires numeric type");
            return nullptr;
        }
        break;
    case OP_LOGICAL_NOT:
        // The result type has to be taken before ToBool replaces the operand. A type with no
        // boolean counterpart gets its message here, so ToBool is not reached with it.
        type = operand->type->GetBoolType(types);
        if (!type)
        {
            Error(at, "Logical not requires numeric or boolean type");
            return nullptr;
        }
        operand = ToBool(operand);
        if (!operand)
            return nullptr;
        break;
    case OP_BIT_NOT:
        if (!type->IsIntegral())
        {
            Error(at, "Bit-wise not requires integral type");
            return nullptr;
        }
        break;
    default: // the increments and decrements
        if (!type->IsNumeric())
        {
            Error(at, "Prefix inc/dec requires numeric type");
            return nullptr;
        }
        if (!operand->IsLValue())
        {
            Error(at, "L-value required");
            return nullptr;
        }
        break;
    }
    auto* expression = Make<OperatorExpression>(at, type);
    expression->op = op;
    expression->link.AppendChild(&operand->link);
    return expression;
}

// --- Names, literals, members ---

Expression* SemanticAnalyzer::AnalyzeVariable(const ParseNode* node, Scope* scope)
{
    // node is the variable_identifier.
    const ParseNode* identifier = ParseNode::FindPath(node, "identifier");
    // The name may sit below an identifier node or directly below the variable_identifier. In the
    // second case the node itself serves as the identifier, and its first child is the name either
    // way.
    if (!identifier)
        identifier = node;
    if (!identifier || !Child(identifier, 0))
        return Unexpected(node, "Unexpected AST structure in variable identifier");
    const char* name = Child(identifier, 0)->text;
    // Without a scope the lookup goes straight to the root scope. A name that is found but belongs
    // to something other than a variable, such as a function, gets the same message as an unknown
    // one.
    Declaration* declaration = scope ? scope->FindSymbol(name) : root.FindSymbol(name);
    if (!declaration || declaration->Kind() != DeclKind::Variable)
    {
        Error(MessageLocation::Of(node), "Undeclared variable: '%s'", name);
        return nullptr;
    }
    auto* variable = static_cast<VariableDecl*>(declaration);
    auto* expression = Make<VariableExpression>(MessageLocation::Of(node), variable->type);
    expression->declaration = variable;
    return expression;
}

// The kind comes from the token's flags and not from the context: 7 is an int, 7u and 0x7 are
// uint, 7.0 and 7.0f are float, 7.0h is half. Any adjustment to a wanted type happens later, when
// ImplicitConvert folds the literal.
Expression* SemanticAnalyzer::AnalyzeLiteral(const ParseNode* node)
{
    // node is the literal: its leaf is the number, or a boolean node over the word.
    const bool isBoolean = Matches(node, "literal:boolean");
    const ParseNode* leaf = DeepestFirst(node);
    const MessageLocation at = MessageLocation::Of(leaf);
    // Created without a type, which each successful branch fills in together with the value. The
    // failing branches return null, so a literal without a type does not leave this method.
    auto* literal = Make<LiteralExpression>(at, nullptr);
    if (isBoolean)
    {
        if (std::strcmp(leaf->text, "true") != 0 && std::strcmp(leaf->text, "false") != 0)
        {
            InternalError(at, "'%s' is not a boolean", leaf->text);
            return nullptr;
        }
        literal->type = types.GetScalarType(ScalarKind::Bool);
        literal->value = ConstantValue::Bool(leaf->text[0] == 't');
        return literal;
    }
    const CPreprocessor::Token* token = leaf->token;
    if (!token || token->m_eKind != CPreprocessor::TokenKind::Number)
    {
        InternalError(at, "'%s' isn't a number", leaf->text);
        return nullptr;
    }
    const uint32_t flags = token->m_nFlags;
    // The half suffix is tested before the float flag, so a literal that carries both, written
    // like 1.5h, becomes half. atof stops at the first character that is not part of the number,
    // so the suffix does not disturb the value.
    if (flags & CPreprocessor::NF_SUFFIX_H)
    {
        literal->type = types.GetScalarType(ScalarKind::Half);
        literal->value = ConstantValue::Half(static_cast<float>(std::atof(leaf->text)));
    }
    else if (flags & (CPreprocessor::NF_FLOAT | CPreprocessor::NF_SUFFIX_F))
    {
        literal->type = types.GetScalarType(ScalarKind::Float);
        literal->value = ConstantValue::Float(static_cast<float>(std::atof(leaf->text)));
    }
    else if (flags & (CPreprocessor::NF_SUFFIX_U | CPreprocessor::NF_HEX))
    {
        literal->type = types.GetScalarType(ScalarKind::UInt);
        literal->value = ConstantValue::UInt(static_cast<uint32_t>(token->ToInt()));
    }
    else
    {
        literal->type = types.GetScalarType(ScalarKind::Int);
        literal->value = ConstantValue::Int(token->ToInt());
    }
    return literal;
}

// The operand's type decides what the name after the dot means: a member of a struct, a swizzle of
// a scalar or vector, or a single element of a matrix. Method calls do not pass through here;
// AnalyzeCall takes the member reference apart itself.
Expression* SemanticAnalyzer::AnalyzeMember(const ParseNode* node, Scope* scope)
{
    const MessageLocation at = MessageLocation::Of(node);
    Expression* operand = AnalyzeExpression(Child(node, 0), scope);
    if (!operand)
        return nullptr;
    const char* selector = Child(node, 1) ? Child(node, 1)->text : "";
    const Type* type = operand->type;
    if (type->IsStruct())
    {
        const auto* structure = static_cast<const StructType*>(type);
        const Type* memberType = structure->FindMemberType(selector);
        if (!memberType)
        {
            Error(at, "struct: '%s' has no member named: '%s'", structure->m_pName, selector);
            return nullptr;
        }
        auto* member = Make<MemberExpression>(at, memberType);
        member->op = OP_MEMBER;
        member->member = selector;
        member->link.AppendChild(&operand->link);
        return member;
    }
    if (type->IsScalar() || type->IsVector())
    {
        // The selector is validated against the operand's type before it is parsed, so
        // ParseSwizzle and GetSwizzleType only see strings that fit. Scalars are accepted as well
        // as vectors.
        if (!IsValidSwizzle(selector, type))
        {
            Error(at, "Bad swizzle string: '%s'", selector);
            return nullptr;
        }
        const Swizzle swizzle = ParseSwizzle(selector);
        auto* access = Make<AccessExpression>(at, type->GetSwizzleType(types, swizzle));
        access->op = OP_SWIZZLE;
        access->swizzle = swizzle;
        access->link.AppendChild(&operand->link);
        return access;
    }
    if (type->IsMatrix())
    {
        const auto* matrix = static_cast<const MatrixType*>(type);
        const size_t length = std::strlen(selector);
        auto digit = [](char c) { return c >= '0' && c <= '9'; };
        int row = -1, column = -1;
        // Two spellings name one element: _m01 counts from zero and _12 counts from one, and both
        // give row 0, column 1. Only a single element can be selected, since any other length is
        // refused.
        if (length == 4 && selector[0] == '_' && selector[1] == 'm' && digit(selector[2]) && digit(selector[3]))
        {
            row = selector[2] - '0';
            column = selector[3] - '0';
        }
        else if (length == 3 && selector[0] == '_' && digit(selector[1]) && digit(selector[2]))
        {
            row = selector[1] - '1';
            column = selector[2] - '1';
        }
        else
        {
            Error(at, "'%s' is not a matrix element selector", selector);
            return nullptr;
        }
        // The one-based form can go below zero: _01 gives row -1, which is why the variables are
        // signed and the lower bound is tested. On a 3x3 matrix _m33 fails the upper bound, while
        // _33 is the last valid element. The narrowing to uint8_t below comes after this check.
        if (row < 0 || column < 0 || row >= matrix->m_nRows || column >= matrix->m_nColumns)
        {
            Error(at, "Element '%s' does not exist on a %ux%u matrix", selector, static_cast<unsigned>(matrix->m_nRows),
                  static_cast<unsigned>(matrix->m_nColumns));
            return nullptr;
        }
        auto* access = Make<AccessExpression>(at, matrix->m_pElement);
        access->op = OP_MATRIX_ELEMENT;
        access->row = static_cast<uint8_t>(row);
        access->column = static_cast<uint8_t>(column);
        access->link.AppendChild(&operand->link);
        return access;
    }
    Error(at, " '.' needs struct or scalar/vector/matrix type");
    return nullptr;
}

// The base type supplies both the element type and the type its index must have, so arrays,
// vectors and indexable objects need no separate cases here. The index is converted to that type,
// and a type without an element type is reported as not indexable.
Expression* SemanticAnalyzer::AnalyzeIndex(const ParseNode* node, Scope* scope)
{
    const MessageLocation at = MessageLocation::Of(node);
    Expression* base = AnalyzeExpression(Child(node, 0), scope);
    Expression* index = base ? AnalyzeExpression(Child(node, 1), scope) : nullptr;
    if (!index)
        return nullptr;
    const Type* element = base->type->GetElementType();
    if (!element)
    {
        Error(at, "Type is not indexable");
        return nullptr;
    }
    const Type* indexType = base->type->GetIndexType(types);
    if (!indexType || !index->type->CanConvertTo(indexType))
    {
        Error(at, "Can't convert operand in indexing expression");
        return nullptr;
    }
    auto* access = Make<AccessExpression>(at, element);
    access->op = OP_INDEX;
    access->link.AppendChild(&base->link);
    access->link.AppendChild(&ImplicitConvert(indexType, index)->link);
    return access;
}

// --- Calls, constructors, casts ---

CallExpression* SemanticAnalyzer::AnalyzeCall(const ParseNode* node, Scope* scope)
{
    const MessageLocation at = MessageLocation::Of(node);
    const ParseNode* callee = Child(node, 0);
    const char* name = nullptr;
    Expression* object = nullptr;
    if (Matches(callee, "primary_expression:variable_identifier:identifier"))
        name = DeepestFirst(callee)->text;
    else if (Matches(callee, "member_reference_expression"))
    {
        object = AnalyzeExpression(Child(callee, 0), scope);
        if (!object)
            return nullptr;
        name = Child(callee, 1) ? Child(callee, 1)->text : "";
    }
    else
    {
        // Written as two statements because Unexpected returns Expression*, which does not convert
        // to the CallExpression* returned here.
        Unexpected(node, "Unexpected parse tree structure for method invocation");
        return nullptr;
    }

    const ParseNode* list = ParseNode::FindPath(node, "argument_expression_list");
    const uint32_t count = list ? list->childCount : 0;
    // Asks for at least one slot, so a call without arguments does not request zero bytes from the
    // arena.
    auto** arguments = static_cast<Expression**>(arena.Allocate(sizeof(Expression*) * (count ? count : 1)));
    auto** argumentTypes = static_cast<const Type**>(arena.Allocate(sizeof(Type*) * (count ? count : 1)));
    for (uint32_t i = 0; i < count; ++i)
    {
        // All arguments are analyzed before candidates is filled. That list is shared between
        // calls, and in f(g(x)) the inner call uses it too, so collecting the candidates for f any
        // earlier would let g disturb them.
        arguments[i] = AnalyzeExpression(list->children[i], scope);
        if (!arguments[i])
            return nullptr;
        argumentTypes[i] = arguments[i]->type;
    }

    if (object)
    {
        static const PointerList kNoMethods;
        // A type without a method table is given an empty list, so it ends in the same "no method
        // named" message as a type that lacks this particular method.
        const PointerList* methods = object->type->GetMethodTable();
        CollectCandidatesFrom(methods ? *methods : kNoMethods, name, argumentTypes, count, candidates);
    }
    else
        CollectCandidates(scope ? scope : &root, name, argumentTypes, count, candidates);
    if (candidates.Count() == 0)
    {
        Error(at,
              object ? "Object has no method named: '%s' taking these args"
                     : "No function named: '%s' taking these args",
              name);
        return nullptr;
    }
    // Candidates exist at this point, so null can only mean that none of them is better than the
    // rest for these argument types.
    const Signature* signature = SelectBestCandidate(candidates, argumentTypes);
    if (!signature)
    {
        Error(at, "Call to function '%s' is ambiguous.  Clarify argument types", name);
        return nullptr;
    }

    auto* call = Make<CallExpression>(at, signature->m_pReturnType);
    call->signature = signature;
    call->object = object;
    for (uint32_t i = 0; i < count; ++i)
    {
        Expression* argument = arguments[i];
        const Type* parameter = signature->GetParameterType(i);
        // An out argument is attached as it stands. A conversion node around it would be a
        // computed value instead of the variable that the call has to write to, which is also why
        // it must be a non-const L-value.
        if (signature->IsOutParameter(i))
        {
            if (!argument->IsLValue())
            {
                Error(at, "L-Value is required for parameter: '%u' of '%s'", i, name);
                return nullptr;
            }
            if (argument->IsConst())
            {
                Error(at, "Cannot bind a const to out parameter: '%u' of '%s'", i, name);
                return nullptr;
            }
        }
        else if (argument->type != parameter)
        {
            // Overload selection should already have ruled out such arguments, so a mismatch is
            // reported as an internal error and not as a mistake in the shader.
            if (!argument->type->CanConvertTo(parameter) && !argument->type->IsPromotableTo(parameter))
            {
                InternalError(at, "Incompatible types in method call");
                return nullptr;
            }
            argument = ImplicitConvert(parameter, argument);
        }
        call->link.AppendChild(&argument->link);
    }
    return call;
}

Expression* SemanticAnalyzer::AnalyzeConstructor(const ParseNode* node, Scope* scope)
{
    const MessageLocation at = MessageLocation::Of(node);
    const Type* type = ResolveType(Child(node, 0));
    const ParseNode* list = ParseNode::FindPath(node, "argument_expression_list");
    if (!list)
        return Unexpected(node, "Missing method argument list");
    if (!type)
    {
        Error(at, "Could not determine type for cast");
        return nullptr;
    }
    if (list->childCount == 0)
    {
        Error(at, "Too few arguments in constructor");
        return nullptr;
    }
    // Four arguments are the limit because each supplies at least one component and a vector has
    // at most four. A scalar type takes exactly one.
    if (list->childCount > 4 || (type->IsScalar() && list->childCount > 1))
    {
        Error(at, "Too many arguments in constructor");
        return nullptr;
    }
    auto* construct = Make<ConstructExpression>(at, type);
    uint32_t components = 0;
    for (uint32_t i = 0; i < list->childCount; ++i)
    {
        Expression* argument = AnalyzeExpression(list->children[i], scope);
        if (!argument)
            return nullptr;
        if (!argument->type->IsScalar() && !argument->type->IsVector())
        {
            Error(at, "Incorrect argument type in constructor.  Args must be vectors or scalars");
            return nullptr;
        }
        // Components are counted, not arguments. float4(v2, 0, 1) with a two-component v2 gives 2
        // + 1 + 1 = 4 and passes, while float3(1) gives 1 where 3 are expected and is refused.
        components += ComponentCount(argument->type);
        if (type->IsVector())
        {
            const ScalarKind kind = KindOf(type);
            // Only the kind of an argument changes, its width does not: an int2 inside a float4
            // constructor becomes a float2, and an int literal is folded to a float one. Passing
            // the full vector type here would splat scalars and break the component count.
            argument =
                ImplicitConvert(argument->type->IsScalar() ? static_cast<const Type*>(types.GetScalarType(kind))
                                                           : types.GetVectorType(kind, ComponentCount(argument->type)),
                                argument);
        }
        construct->link.AppendChild(&argument->link);
    }
    if (type->IsVector() && components != ComponentCount(type))
    {
        Error(at, "Constructor has %u components.  Expected %u", components, ComponentCount(type));
        return nullptr;
    }
    return construct;
}

// A cast to a scalar or vector becomes a construct node with one child, and the difference between
// the two types is left in the tree for later stages. A cast to a struct gets its own node type.
Expression* SemanticAnalyzer::AnalyzeCast(const ParseNode* node, Scope* scope)
{
    if (node->childCount < 2)
        return Unexpected(node, "Wrong number of children for cast expression");
    const ParseNode* typeNode = ParseNode::FindPath(node, "type_for_cast");
    const Type* type = ResolveType(typeNode);
    if (!type)
    {
        Error(MessageLocation::Of(typeNode ? typeNode : node), "Could not determine type for cast");
        return nullptr;
    }
    const MessageLocation at = MessageLocation::Of(node);
    Expression* operand = AnalyzeExpression(Child(node, 1), scope);
    if (!operand)
        return nullptr;
    if (type->IsStruct())
    {
        // The scalar is taken whatever its kind and is not converted to the types of the members,
        // which may differ from one another.
        if (!operand->type->IsScalar())
        {
            Error(at, "Cast expression of struct type must have a scalar argument");
            return nullptr;
        }
        auto* cast = Make<StructCastExpression>(at, type);
        cast->link.AppendChild(&operand->link);
        return cast;
    }
    if (!type->IsScalar() && !type->IsVector())
    {
        Error(at, "This type is not allowed in a cast expression");
        return nullptr;
    }
    // This check is needed because the construct node built below records any pair of types
    // without complaint.
    if (!operand->type->CanConvertTo(type))
    {
        Error(at, "Bad type cast.  Cannot convert these types");
        return nullptr;
    }
    auto* cast = Make<ConstructExpression>(at, type);
    cast->link.AppendChild(&operand->link);
    return cast;
}

// --- Initializers ---

Expression* SemanticAnalyzer::AnalyzeInitializer(const ParseNode* node, Scope* scope, const Type* type,
                                                 const char* variableName)
{
    // A braced list is handled entry by entry, and each entry comes back through this method, so
    // arrays of arrays or of matrices may nest their braces. A plain expression must be
    // convertible to the declared type and is converted at once, so the caller receives a value of
    // exactly that type.
    if (const ParseNode* list = ParseNode::FindPath(node, "array_initializer_expression:initializer_list"))
        return AnalyzeInitializerList(list, scope, type);
    Expression* value = AnalyzeExpression(Child(node, 0), scope);
    if (!value)
        return nullptr;
    if (value->type != type && !value->type->CanConvertTo(type))
    {
        Error(MessageLocation::Of(node), "Incompatible types in initializer for variable: %s", variableName);
        return nullptr;
    }
    return ImplicitConvert(type, value);
}

// The number of entries has to match exactly: short lists are not padded and long ones are not
// cut. Each entry is converted to the entry type chosen here.
Expression* SemanticAnalyzer::AnalyzeInitializerList(const ParseNode* list, Scope* scope, const Type* type)
{
    const MessageLocation at = MessageLocation::Of(list);
    const uint32_t count = list->childCount;
    const Type* entryType = nullptr;
    if (type->IsMatrix())
    {
        const auto* matrix = static_cast<const MatrixType*>(type);
        const auto rows = static_cast<uint32_t>(matrix->m_nRows);
        const auto elements = static_cast<uint32_t>(matrix->m_nRows * matrix->m_nColumns);
        // A matrix can be given by rows or by single elements. A float3x4 accepts 3 entries, one
        // for each row, or 12 scalars.
        if (count != rows && count != elements)
        {
            Error(at, "Wrong number of initializers.  Expecting: %u rows or %u elements", rows, elements);
            return nullptr;
        }
        // With a single column both counts are equal, and the row form is chosen. Row entries have
        // to be expressions such as float3(...), because a nested brace list for a row would reach
        // the error below for unsupported types.
        entryType = count == rows ? matrix->GetElementType() : matrix->m_pElement;
    }
    else if (type->IsArray())
    {
        const auto* array = static_cast<const ArrayType*>(type);
        if (count != array->m_nCount)
        {
            Error(at, "Wrong number of array initializers.  Expecting: %u", static_cast<unsigned>(array->m_nCount));
            return nullptr;
        }
        entryType = array->m_pElement;
    }
    else
    {
        Error(at, "Initializer list not supported for this type");
        return nullptr;
    }
    auto* initializers = Make<InitializerListExpression>(at, type);
    for (uint32_t i = 0; i < count; ++i)
    {
        const ParseNode* entry = list->children[i];
        if (!Matches(entry, "initializer"))
        {
            Error(MessageLocation::Of(entry), "Unexpected parse tree structure in initializer list");
            DumpParseTree(entry);
            return nullptr;
        }
        Expression* value = AnalyzeInitializer(entry, scope, entryType, "");
        if (!value)
            return nullptr;
        initializers->link.AppendChild(&value->link);
    }
    return initializers;
}

// --- Types ---

const Type* SemanticAnalyzer::ResolveNamedType(const ParseNode* node)
{
    // Kept for the error message, since node becomes null when the descent runs into an inner node
    // without children.
    const ParseNode* start = node;
    // Walks down to the leaf that names the type, returning early when it meets one of the
    // template forms on the way.
    while (node && node->kind == PARSE_INNER)
    {
        if (std::strcmp(node->text, "vector_type") == 0 || std::strcmp(node->text, "matrix_type") == 0)
        {
            // vector<scalar, n> and matrix<scalar, rows, columns>: the keyword leaf first.
            const Type* element = ResolveNamedType(Child(node, 1));
            if (!element)
                return nullptr;
            // A missing size counts as 0 and atoi gives 0 for text that is not a number, so both
            // fail the range test below. The second size defaults to 1, which lets vectors pass
            // the same test.
            const int64_t a = Child(node, 2) ? std::atoi(Child(node, 2)->text) : 0;
            const int64_t b = node->childCount > 3 && Child(node, 3) ? std::atoi(Child(node, 3)->text) : 1;
            if (!element->IsScalar() || a < 1 || a > 4 || b < 1 || b > 4)
            {
                Error(MessageLocation::Of(node), "Can't resolve type named: '%s'", node->text);
                return nullptr;
            }
            const ScalarKind kind = static_cast<const ScalarType*>(element)->m_eKind;
            // Three children are keyword, scalar and count, as in vector<float, 4>. With four,
            // matrix<float, 1, 1> collapses to a plain float, while other sizes, 1x3 included,
            // stay matrices.
            if (node->childCount == 3)
                return types.GetVectorType(kind, a);
            return a == 1 && b == 1 ? static_cast<const Type*>(types.GetScalarType(kind))
                                    : types.GetMatrixType(kind, a, b);
        }
        // A unorm or snorm qualifier comes before the type keyword.
        node = Matches(Child(node, 0), "float_qualifier") ? LastChild(node) : Child(node, 0);
    }
    const Type* type = node ? types.FindType(node->text) : nullptr;
    if (!type)
        Error(MessageLocation::Of(node ? node : start), "Can't resolve type named: '%s'", node ? node->text : "");
    return type;
}

// Resolves object types such as samplers, textures and buffers here and leaves the rest to
// ResolveNamedType. A null node returns null without a message, so callers that may pass one, like
// AnalyzeCast, report it themselves.
const Type* SemanticAnalyzer::ResolveType(const ParseNode* node)
{
    if (!node)
        return nullptr;
    const ParseNode* first = node->childCount ? node->children[0] : node;
    if (!Matches(first, "object_type"))
        return ResolveNamedType(first);
    // Samplers are settled before the keyword lookup because they take no element type and have
    // their own entries in the type table.
    if (Matches(first, "object_type:state_type:SamplerState") || Matches(first, "object_type:sampler_type:sampler"))
        return types.SamplerState();
    if (Matches(first, "object_type:state_type:SamplerComparisonState"))
        return types.SamplerComparisonState();
    const char* keyword = DeepestFirst(first)->text;
    const ObjectKind kind = ObjectKindFromName(keyword);
    if (kind == ObjectKind::None)
    {
        Error(MessageLocation::Of(first), "Don't know what: '%s' means", keyword);
        return nullptr;
    }
    const ParseNode* argument = Child(Child(first, 0), 1);
    // An object written without an element type, such as a bare Texture2D, is given float4. An
    // explicit one sits as the second child, after the keyword.
    const Type* element = argument ? ResolveNamedType(argument) : types.FindType("float4");
    if (!element)
        return nullptr;
    if (element->IsStruct() && !ObjectKindIsStructured(kind))
    {
        Error(MessageLocation::Of(first), "Struct types may only be used with structured buffers");
        return nullptr;
    }
    return types.GetObjectType(kind, element);
}

} // namespace CISL

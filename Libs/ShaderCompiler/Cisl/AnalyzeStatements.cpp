// The statements of function bodies: blocks and their scopes, locals, returns, loops,
// conditions, assignments (compound ones as their binary operation) and calls.
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/ParseTreeWalk.h"
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"
#include "ShaderCompiler/Cisl/Types.h"

#include <cstring>

namespace CISL
{
namespace
{

struct CompoundAssignment
{
    const char* text;
    int32_t op;
};

// Texts are compared whole, so the order of entries does not matter. Plain "=" is absent on
// purpose of the lookup: it matches no entry, and the assigned value is then used as it stands.
constexpr CompoundAssignment kCompoundAssignments[] = {
    {"+=", OP_ADD},     {"-=", OP_SUBTRACT}, {"*=", OP_MULTIPLY}, {"/=", OP_DIVIDE},      {"%=", OP_MODULO},
    {"&=", OP_BIT_AND}, {"|=", OP_BIT_OR},   {"^=", OP_BIT_XOR},  {"<<=", OP_SHIFT_LEFT}, {">>=", OP_SHIFT_RIGHT},
};

struct AttributeWord
{
    const char* word;
    uint32_t flag;
};
// Words are matched whole and case-sensitively; a word that is not in this table sets no flag.
constexpr AttributeWord kStatementAttributes[] = {{"unroll", Statement::kAttributeUnroll}};

// Only links upward to the parent. The caller must append the scope's link to a statement to make
// it part of the tree.
Scope* NewScope(Arena& arena, const ParseNode* at, Scope* parent)
{
    auto* scope = arena.New<Scope>(parent);
    scope->link.file = at ? at->file : nullptr;
    scope->link.line = at ? at->line : 0;
    return scope;
}

} // namespace

Statement* SemanticAnalyzer::AppendStatement(Scope* scope, StmtKind kind, const ParseNode* at, const ParseNode* prefix)
{
    auto* statement = arena.New<Statement>(kind);
    statement->link.file = at ? at->file : nullptr;
    statement->link.line = at ? at->line : 0;
    ApplyAttributes(statement, prefix);
    scope->AddChild(statement);
    return statement;
}

// A null prefix is the ordinary case of a statement without attributes. Flags are OR-ed in, so a
// repeated attribute changes nothing.
void SemanticAnalyzer::ApplyAttributes(Statement* statement, const ParseNode* prefix)
{
    if (!prefix)
        return;
    const ParseNode* list = Find(prefix, "attribute_list");
    if (!list)
    {
        DumpParseTree(prefix);
        return;
    }
    for (uint32_t i = 0; i < list->childCount; ++i)
    {
        // The first leaf under the list entry is the attribute's word; it can be null, hence the
        // test in the loop.
        const ParseNode* word = DeepestFirst(list->children[i]);
        for (const AttributeWord& attribute : kStatementAttributes)
            if (word && std::strcmp(word->text, attribute.word) == 0)
                statement->attributes |= attribute.flag;
    }
}

// Makes one Declaration statement per declarator: "float a, b;" appends two, each holding its own
// VariableDecl. On failure, the declarators handled before the bad one stay in scope.
bool SemanticAnalyzer::AnalyzeLocalDeclaration(const ParseNode* node, Scope* scope)
{
    const ParseNode* typeNode = Find(node, "declaration_specifiers:type");
    const ParseNode* declarators = Find(node, "variable_declarator_list");
    if (!typeNode || !declarators)
    {
        InternalError(MessageLocation::Of(node), "Malformed AST structure in declaration statement");
        DumpParseTree(node);
        return false;
    }
    const Type* type = ResolveType(typeNode);
    if (!type)
        return false;
    const int32_t qualifiers = ParseQualifiers(Find(node, "declaration_specifiers:storage_qualifier_list"), false);
    for (uint32_t i = 0; i < declarators->childCount; ++i)
    {
        // The lookup has to come before AddSymbol, or each variable would find itself and count as
        // redefined. Adding the symbol inside the loop lets a later declarator use an earlier one,
        // as in "int a = 1, b = a;".
        VariableDecl* variable = AnalyzeDeclarator(declarators->children[i], type, scope, qualifiers, nullptr);
        // No local hides a global, a parameter or an outer local.
        if (!variable || Redefined(variable, scope->FindSymbol(variable->name)))
            return false;
        scope->AddSymbol(variable, arena);
        Statement* statement = AppendStatement(scope, StmtKind::Declaration, nullptr, nullptr);
        // The location is that of the variable, not of the whole declaration, so declarators
        // spread over several lines keep their own line numbers.
        statement->link.file = variable->link.file;
        statement->link.line = variable->link.line;
        statement->link.AppendChild(&variable->link);
    }
    return true;
}

// Analyses node as the statements of a new scope inside parent.
bool SemanticAnalyzer::AnalyzeScopedStatement(const ParseNode* node, Scope* parent, const Type* returnType,
                                              Scope** made)
{
    *made = NewScope(arena, node, parent);
    // The scope exists even when node yields no statement, so a loop or branch with the body "{}"
    // still has a scope to append. A braced body nests twice: this scope holds a Block statement,
    // which holds the scope of the braces.
    return AnalyzeStatement(node, *made, returnType);
}

// Tests the node against one syntax form after another and appends the result to scope. Longer
// paths are tested before the shorter ones they extend, such as the empty statement before
// expression_statement. False means that analysis failed, and callers stop at the first failure.
// True does not imply that a statement was appended: ";" and "{}" add none. returnType is handed
// down unchanged to nested statements for their returns and must not be null.
bool SemanticAnalyzer::AnalyzeStatement(const ParseNode* node, Scope* scope, const Type* returnType)
{
    const ParseNode* prefix = nullptr;
    // With an attribute prefix the real statement is child 1, otherwise child 0. A node without
    // the "statement" wrapper, such as the initialization of a for loop, is used directly.
    if (Matches(node, "statement"))
    {
        prefix = Find(node, "attribute_qualifier_pre");
        node = Child(node, prefix ? 1 : 0);
    }
    if (!node)
        return false;
    const MessageLocation at = MessageLocation::Of(node);

    if (Matches(node, "expression_statement:empty_statement"))
        return true;
    if (Matches(node, "block_statement:block_statement_list"))
    {
        // The block's scope is filled first and attached after the loop, so a failing inner
        // statement leaves no Block behind in scope.
        Scope* block = NewScope(arena, node, scope);
        const ParseNode* list = Child(node, 0);
        for (uint32_t i = 0; i < list->childCount; ++i)
            if (!AnalyzeStatement(list->children[i], block, returnType))
                return false;
        AppendStatement(scope, StmtKind::Block, node, prefix)->link.AppendChild(&block->link);
        return true;
    }
    // Reached only by a block without a statement list, which needs no node.
    if (Matches(node, "block_statement"))
        return true;
    if (Matches(node, "return_statement"))
    {
        // A missing child 1 is a bare "return;", accepted only in a void function. The Return
        // statement then has no children, which tells it from one with a value.
        const ParseNode* valueNode = Child(node, 1);
        Expression* value = nullptr;
        if (!valueNode)
        {
            if (!returnType->IsVoid())
            {
                Error(at, "Function must return a value");
                return false;
            }
        }
        else
        {
            value = AnalyzeExpression(valueNode, scope);
            if (!value)
                return false;
            // Types are compared by pointer first; CanConvertTo is asked only when they differ.
            if (value->type != returnType && !value->type->CanConvertTo(returnType))
            {
                Error(at, "Cannot convert function return type");
                return false;
            }
            value = ImplicitConvert(returnType, value);
        }
        Statement* statement = AppendStatement(scope, StmtKind::Return, node, prefix);
        if (value)
            statement->link.AppendChild(&value->link);
        return true;
    }
    if (Matches(node, "expression_statement"))
        return AnalyzeExpressionStatement(Child(node, 0), scope);
    if (Matches(node, "declaration_statement:declaration:variable_declaration:variable_declaration_base"))
        return AnalyzeLocalDeclaration(Find(node, "declaration:variable_declaration:variable_declaration_base"), scope);

    struct Simple
    {
        const char* name;
        StmtKind kind;
    };
    for (const Simple& simple :
         {Simple{"break_statement", StmtKind::Break}, Simple{"continue_statement", StmtKind::Continue},
          Simple{"discard_statement", StmtKind::Discard}})
        if (Matches(node, simple.name))
        {
            AppendStatement(scope, simple.kind, node, prefix);
            return true;
        }

    const bool isWhile = Matches(node, "while_statement");
    if (isWhile || Matches(node, "do_while_statement"))
    {
        if (node->childCount < 2)
        {
            InternalError(at, "Bad parse tree structure in while statement");
            DumpParseTree(node);
            return false;
        }
        // The two loops store their children in source order: condition then body for while, body
        // then condition for do-while. The AST node gets condition then body in both cases.
        const ParseNode* conditionNode = Child(node, isWhile ? 0 : 1);
        const ParseNode* bodyNode = Child(node, isWhile ? 1 : 0);
        // Analysed in the enclosing scope, so the condition cannot see locals declared in the
        // body, for do-while as well.
        Expression* condition = AnalyzeExpression(conditionNode, scope);
        if (!condition)
            return false;
        Scope* body = nullptr;
        if (!AnalyzeScopedStatement(bodyNode, scope, returnType, &body))
            return false;
        Statement* statement = AppendStatement(scope, isWhile ? StmtKind::While : StmtKind::DoWhile, node, prefix);
        statement->link.AppendChild(&condition->link);
        statement->link.AppendChild(&body->link);
        return true;
    }

    if (Matches(node, "for_statement"))
    {
        const uint32_t count = node->childCount;
        if (count < 3)
        {
            InternalError(at, "Wrong number of parse tree children on for_statement");
            return false;
        }
        const ParseNode* initialization = Child(node, 0);
        const ParseNode* bodyNode = LastChild(node);
        // This scope holds the loop variable and is the parent of the body and iteration scopes;
        // the condition is analysed in it too. Two loops in a row can each declare i, because
        // neither init scope is an ancestor of the other.
        Scope* init = NewScope(arena, initialization, scope);
        bool initialized = false;
        if (Matches(initialization, "variable_declaration_base"))
            initialized = AnalyzeLocalDeclaration(initialization, init);
        else if (Matches(initialization, "expression_statement"))
            initialized = AnalyzeStatement(initialization, init, returnType);
        else
        {
            InternalError(at, "Unexpected parse tree structure in for loop");
            return false;
        }
        if (!initialized)
            return false;
        auto isSemicolon = [](const ParseNode* child) { return child && std::strcmp(child->text, ";") == 0; };
        const ParseNode* conditionNode = nullptr;
        const ParseNode* iterationNode = nullptr;
        bool shaped = false;
        // The semicolon after the condition is a child of its own, and its position shows which
        // optional parts exist. Between initialization and body, 3 children hold ";", 4 hold
        // either "; iteration" or "condition ;", and 5 hold "condition ; iteration".
        if (count == 3)
            shaped = isSemicolon(Child(node, 1));
        else if (count == 4 && isSemicolon(Child(node, 1)))
        {
            iterationNode = Child(node, 2);
            shaped = true;
        }
        else if (count == 4 && isSemicolon(Child(node, 2)))
        {
            conditionNode = Child(node, 1);
            shaped = true;
        }
        else if (count == 5 && isSemicolon(Child(node, 2)))
        {
            conditionNode = Child(node, 1);
            iterationNode = Child(node, 3);
            shaped = true;
        }
        if (!shaped)
        {
            InternalError(at, "Unexpected parse tree structure in for loop");
            return false;
        }
        Scope* body = nullptr;
        if (!AnalyzeScopedStatement(bodyNode, init, returnType, &body))
            return false;
        Expression* condition = nullptr;
        if (conditionNode && !(condition = AnalyzeExpression(conditionNode, init)))
            return false;
        Scope* iteration = nullptr;
        if (iterationNode)
        {
            iteration = NewScope(arena, iterationNode, init);
            if (!AnalyzeExpressionStatement(iterationNode, iteration))
                return false;
        }
        // Children are init, body, then iteration and condition where present. Child 2 is thus the
        // condition when there is no iteration, and child 3 when there is one; the two fields set
        // below tell these cases apart.
        Statement* statement = AppendStatement(scope, StmtKind::For, node, prefix);
        statement->link.AppendChild(&init->link);
        statement->link.AppendChild(&body->link);
        if (iteration)
            statement->link.AppendChild(&iteration->link);
        if (condition)
            statement->link.AppendChild(&condition->link);
        statement->iteration = iteration;
        statement->condition = condition;
        return true;
    }

    if (Matches(node, "if_statement"))
    {
        if (node->childCount < 2)
        {
            InternalError(at, "Wrong number of parse-tree children for if_statement");
            return false;
        }
        Expression* condition = AnalyzeExpression(Child(node, 0), scope);
        if (!condition)
            return false;
        Scope* thenScope = nullptr;
        if (!AnalyzeScopedStatement(Child(node, 1), scope, returnType, &thenScope))
            return false;
        Scope* elseScope = nullptr;
        // Without an else part, child 2 is missing and the statement ends up with two children
        // instead of three. An "else if" becomes an If statement inside the else scope.
        if (Child(node, 2) && !AnalyzeScopedStatement(Child(node, 2), scope, returnType, &elseScope))
            return false;
        Statement* statement = AppendStatement(scope, StmtKind::If, node, prefix);
        statement->link.AppendChild(&condition->link);
        statement->link.AppendChild(&thenScope->link);
        if (elseScope)
            statement->link.AppendChild(&elseScope->link);
        return true;
    }

    // Known but unsupported syntax is reported as an ordinary error at its location; only a node
    // of unknown form counts as an internal error and has its tree dumped.
    if (Matches(node, "switch_statement"))
        Error(at, "switch statements are not implemented.");
    else if (Matches(node, "declaration_statement:declaration:struct_declaration"))
        Error(at, "struct definitions within methods not implemented yet.");
    else if (Matches(node, "declaration_statement:declaration:typedef_declaration"))
        Error(at, "typedefs not implemented yet.");
    else
    {
        InternalError(at, "Syntax not recognized!  Root node is: '%s'", node->text);
        DumpParseTree(node);
    }
    return false;
}

// Also serves the iteration part of a for loop, which arrives without an expression_statement
// wrapper. An assignment node has the target, the operator and the value as children 0, 1 and 2.
bool SemanticAnalyzer::AnalyzeExpressionStatement(const ParseNode* node, Scope* scope)
{
    const MessageLocation at = MessageLocation::Of(node);
    if (Matches(node, "assignment_expression"))
    {
        Expression* target = AnalyzeLValue(Child(node, 0), scope);
        if (!target)
            return false;
        Expression* value = AnalyzeExpression(Child(node, 2), scope);
        if (!value)
            return false;
        // Conversion comes before the compound operation: for a float f and an int i, "f += i"
        // first converts i to float and then builds f + i.
        if (value->type != target->type)
        {
            if (!value->type->CanConvertTo(target->type))
            {
                Error(at, "Incompatible types in assignment");
                return false;
            }
            value = ImplicitConvert(target->type, value);
        }
        // The operator is a leaf or the assignment_operator node over it.
        const ParseNode* assignment = DeepestFirst(Child(node, 1));
        for (const CompoundAssignment& compound : kCompoundAssignments)
            if (assignment && std::strcmp(assignment->text, compound.text) == 0)
            {
                // The target is analysed a second time to get a separate node. A node has a single
                // next pointer and so fits in one child list only, while "a += b" becomes "a = a +
                // b" with a on both sides.
                Expression* again = AnalyzeLValue(Child(node, 0), scope);
                value = again ? AnalyzeBinary(node, again, value, compound.op) : nullptr;
                if (!value)
                    return false;
                break;
            }
        Statement* statement = AppendStatement(scope, StmtKind::Assignment, node, nullptr);
        statement->link.AppendChild(&target->link);
        statement->link.AppendChild(&value->link);
        return true;
    }
    if (Matches(node, "method_invoke_expression"))
    {
        CallExpression* call = AnalyzeCall(node, scope);
        if (!call)
            return false;
        AppendStatement(scope, StmtKind::Call, node, nullptr)->link.AppendChild(&call->link);
        return true;
    }
    Expression* expression = AnalyzeExpression(node, scope);
    if (!expression)
        return false;
    AppendStatement(scope, StmtKind::Expression, node, nullptr)->link.AppendChild(&expression->link);
    return true;
}

} // namespace CISL

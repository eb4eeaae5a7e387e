#pragma once
// The state semantic analysis shares between its passes, and its messages. The passes over
// declarations, statements and expressions come with their own files.
#include "ShaderCompiler/Cisl/BuiltinFunction.h"
#include "ShaderCompiler/Cisl/IR.h"
#include "ShaderCompiler/Cisl/Scope.h"

#include <cstdarg>
#include <cstdint>

namespace CISL
{

class Arena;
class MessageSink;
class TypeTable;
struct ParseNode;

// What the analysis and the IR builder ask of the host compile about its definitions.
class HostQueries : public CompileRequest
{
public:
    // Whether a vertex input semantic names a streaming constant set.
    virtual bool IsStreamingSet(const char* semantic) const = 0;
    // Whether a user input semantic (one that is no system value) may feed the stage.
    virtual bool IsInputSemanticAllowed(const char* semantic, Stage stage) const = 0;
    virtual bool IsHlslTarget() const = 0;
    // Whether read-write buffers, and read-write textures, may be bound in the stage.
    virtual bool AllowsBufferUav(Stage stage) const = 0;
    virtual bool AllowsTextureUav(Stage stage) const = 0;
    // The shader compiler's definitions carry no hidden UAV counters.
    bool AllowsHiddenCounters() const override { return false; }

protected:
    ~HostQueries() = default;
};

// Where a message points: a parse-tree node's or an AST node's file and line.
struct MessageLocation
{
    const char* file;
    int32_t line;

    static MessageLocation Of(const ParseNode* node);
    static MessageLocation Of(const TreeLink& link) { return {link.file, link.line}; }
};

class SemanticAnalyzer
{
public:
    // Operator and member chains grow to the left without deepening the parser's stack, so
    // their trees can be as deep as the text is long; the analysis recurses no deeper.
    static constexpr uint32_t kMaxExpressionDepth = 1000;

    SemanticAnalyzer(Arena& arena, TypeTable& types, MessageSink& sink, Stage stage);

    // The text is formatted into the arena and handed to the sink with the location.
    void Error(const MessageLocation& at, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void InternalError(const MessageLocation& at, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Warning(const MessageLocation& at, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // One internal error at the node: "Parse tree follows:\n" and the subtree in pre-order,
    // a line per node, each line after the first indented by the nodes still waiting on the
    // walk's stack.
    void DumpParseTree(const ParseNode* node);

    // Expressions. Each returns the typed node, or null once a message has been reported.
    Expression* AnalyzeExpression(const ParseNode* node, Scope* scope);
    // An expression that must be an l-value ("L-Value is required").
    Expression* AnalyzeLValue(const ParseNode* node, Scope* scope);
    // A method_invoke_expression; a void call is allowed here (a call statement).
    CallExpression* AnalyzeCall(const ParseNode* node, Scope* scope);
    // The initializer of a variable of that type: an expression or a brace list.
    Expression* AnalyzeInitializer(const ParseNode* node, Scope* scope, const Type* type, const char* variableName);
    // The expression as type; callers check CanConvertTo first. Scalars splat into vectors
    // and matrices, literals fold, anything else gets a conversion node.
    Expression* ImplicitConvert(const Type* type, Expression* expression);
    Expression* ToBool(Expression* expression);
    Expression* MakeZeroExpression(const MessageLocation& at, const Type* type);
    // The type a type node names (its first child is looked at): objects with their element,
    // samplers, and by name scalars, vectors, matrices (also in their generic forms), structs
    // and void. Null, with the message reported, when there is none.
    const Type* ResolveType(const ParseNode* node);

    // The whole program into the root scope; false at the first error.
    bool Analyze(const ParseNode* root);
    FunctionDecl* AnalyzeFunction(const ParseNode* definition, Scope* scope);
    StructDecl* AnalyzeStruct(const ParseNode* node, Scope* scope);
    ConstantBufferDecl* AnalyzeConstantBuffer(const ParseNode* node, Scope* scope);
    VariableDecl* AnalyzeDeclarator(const ParseNode* declarator, const Type* type, Scope* scope, int32_t qualifiers,
                                    Declaration* parent);
    VariableDecl* AnalyzeParameter(const ParseNode* parameter, Scope* scope);
    bool AnalyzeLocalDeclaration(const ParseNode* node, Scope* scope);
    bool AnalyzeStatement(const ParseNode* node, Scope* scope, const Type* returnType);
    bool AnalyzeExpressionStatement(const ParseNode* node, Scope* scope);
    // The flags of a qualifier list with the defaults added; 0 after an unknown word.
    int32_t ParseQualifiers(const ParseNode* list, bool parameter);
    const Type* ResolveArrayType(const ParseNode* ranks, const Type* element, Scope* scope);
    void ApplyAttributes(Statement* statement, const ParseNode* prefix);

    const HostQueries* host = nullptr;

    Arena& arena;
    TypeTable& types;
    Scope root; // located at "Root", line 0
    CandidateList candidates;
    MessageSink& sink;
    Stage stage;

private:
    const char* Format(const char* format, va_list arguments);
    Expression* AnalyzeExpressionNode(const ParseNode* node, Scope* scope);

    uint32_t m_expressionDepth = 0;

    template <class Node> Node* Make(const MessageLocation& at, const Type* type);
    Expression* AnalyzeBinary(const ParseNode* node, Expression* left, Expression* right, int32_t op);
    Expression* AnalyzeMatrixBinary(const ParseNode* node, Expression* left, Expression* right, int32_t op);
    Expression* AnalyzeBinaryNode(const ParseNode* node, Scope* scope);
    Expression* AnalyzeConditional(const ParseNode* node, Scope* scope);
    Expression* AnalyzeUnaryNode(const ParseNode* node, Scope* scope);
    Expression* AnalyzeUnary(const ParseNode* node, Expression* operand, int32_t op);
    Expression* AnalyzeVariable(const ParseNode* node, Scope* scope);
    Expression* AnalyzeLiteral(const ParseNode* node);
    Expression* AnalyzeMember(const ParseNode* node, Scope* scope);
    Expression* AnalyzeIndex(const ParseNode* node, Scope* scope);
    Expression* AnalyzeConstructor(const ParseNode* node, Scope* scope);
    Expression* AnalyzeCast(const ParseNode* node, Scope* scope);
    Expression* AnalyzeInitializerList(const ParseNode* list, Scope* scope, const Type* type);
    Expression* Unexpected(const ParseNode* node, const char* text);
    const Type* ResolveNamedType(const ParseNode* node);
    bool Redefined(const Declaration* declaration, const Declaration* previous);
    Statement* AppendStatement(Scope* scope, StmtKind kind, const ParseNode* at, const ParseNode* prefix);
    bool AnalyzeScopedStatement(const ParseNode* node, Scope* parent, const Type* returnType, Scope** made);
};

} // namespace CISL

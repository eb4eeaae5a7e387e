#pragma once
// The abstract syntax tree that semantic analysis makes of a parse tree and the IR builder
// reads: typed expressions, statements, declarations and the scopes that hold symbols and
// function signatures. Every node lives in the parse arena and is never freed alone.
#include "ShaderCompiler/Cisl/ConstantValue.h"
#include "ShaderCompiler/Cisl/Lists.h"
#include "ShaderCompiler/Cisl/Signature.h"
#include "ShaderCompiler/Cisl/Swizzle.h"

#include <cstdint>

namespace CISL
{

class Arena;
class AstNode;
class Type;

// The header of every node and scope: location, a singly linked child list, and the node
// the header belongs to.
struct TreeLink
{
    const char* file = nullptr;
    int32_t line = 0;
    TreeLink* next = nullptr;
    TreeLink* firstChild = nullptr;
    TreeLink* lastChild = nullptr;
    AstNode* owner = nullptr;

    void AppendChild(TreeLink* child);
    uint32_t ChildCount() const;
    // Child i, or null.
    TreeLink* Child(uint32_t index) const;
};

class AstNode
{
public:
    AstNode() { link.owner = this; }
    AstNode(const AstNode&) = delete;
    AstNode& operator=(const AstNode&) = delete;

    TreeLink link;

protected:
    ~AstNode() = default; // arena nodes never see their destructor
};

// The node whose header is link; null for null.
template <class Node> Node* NodeOf(TreeLink* link)
{
    return link ? static_cast<Node*>(link->owner) : nullptr;
}

// --- Expressions ---

enum class ExprKind : int32_t
{
    Variable = 0,
    Literal = 1,
    Operator = 2,
    Call = 3,
    Construct = 4,
    InitializerList = 5,
    StructCast = 6,
};

enum OperatorCode : int32_t
{
    OP_ADD = 0,
    OP_SUBTRACT = 1,
    OP_MULTIPLY = 2,
    OP_DIVIDE = 3,
    OP_MODULO = 4,
    OP_NEGATE = 5,
    OP_LOGICAL_NOT = 6,
    OP_BIT_NOT = 7,
    OP_BIT_AND = 8,
    OP_BIT_OR = 9,
    OP_LESS = 10,
    OP_GREATER = 11,
    OP_BIT_XOR = 12,
    OP_LESS_EQUAL = 13,
    OP_GREATER_EQUAL = 14,
    OP_EQUAL = 15,
    OP_NOT_EQUAL = 16,
    OP_LOGICAL_AND = 17,
    OP_LOGICAL_OR = 18,
    OP_SHIFT_LEFT = 19,
    OP_SHIFT_RIGHT = 20,
    OP_CONDITIONAL = 21,
    OP_INDEX = 22,
    OP_MEMBER = 23,
    OP_CONVERT = 24,
    OP_SWIZZLE = 25,
    OP_MATRIX_ELEMENT = 26,
    OP_PRE_INCREMENT = 27,
    OP_PRE_DECREMENT = 28,
    OP_POST_INCREMENT = 29,
    OP_POST_DECREMENT = 30,
};

class Expression : public AstNode
{
public:
    virtual ExprKind Kind() const = 0;
    virtual bool IsLValue() const { return false; }
    virtual bool IsLiteral() const { return false; }
    virtual bool IsConst() const { return false; }

    // Operand i (the children in order), or null.
    Expression* Operand(uint32_t index) const;

    const Type* type = nullptr;
};

class VariableDecl;

class VariableExpression final : public Expression
{
public:
    ExprKind Kind() const override { return ExprKind::Variable; }
    bool IsLValue() const override { return true; }
    bool IsConst() const override;
    VariableDecl* declaration = nullptr;
};

class LiteralExpression final : public Expression
{
public:
    ExprKind Kind() const override { return ExprKind::Literal; }
    bool IsLiteral() const override { return true; }
    bool IsConst() const override { return true; }
    ConstantValue value;
};

class OperatorExpression : public Expression
{
public:
    ExprKind Kind() const override { return ExprKind::Operator; }
    int32_t op = 0;
};

// Member access: an l-value when its operand is.
class MemberExpression final : public OperatorExpression
{
public:
    bool IsLValue() const override;
    const char* member = nullptr;
};

// Index, swizzle and matrix element: l-value and const as their first operand.
class AccessExpression final : public OperatorExpression
{
public:
    bool IsLValue() const override;
    bool IsConst() const override;
    Swizzle swizzle{};
    uint8_t row = 0;
    uint8_t column = 0;
};

class CallExpression final : public Expression
{
public:
    ExprKind Kind() const override { return ExprKind::Call; }
    const Signature* signature = nullptr;
    Expression* object = nullptr; // a method call's object
};

class ConstructExpression final : public Expression
{
public:
    ExprKind Kind() const override { return ExprKind::Construct; }
};

class InitializerListExpression final : public Expression
{
public:
    ExprKind Kind() const override { return ExprKind::InitializerList; }
};

class StructCastExpression final : public Expression
{
public:
    ExprKind Kind() const override { return ExprKind::StructCast; }
};

// --- Statements ---

enum class StmtKind : int32_t
{
    Declaration = 0,
    Assignment = 1,
    Block = 2,
    Call = 3,
    If = 4,
    Break = 5,
    Continue = 6,
    Discard = 7,
    Return = 8,
    For = 9,
    While = 10,
    DoWhile = 11,
    Expression = 12,
};

class Scope;

class Statement final : public AstNode
{
public:
    static constexpr uint32_t kAttributeUnroll = 1;

    explicit Statement(StmtKind kind) : kind(kind) {}
    StmtKind Kind() const { return kind; }

    StmtKind kind;
    uint32_t attributes = 0;
    // For loops keep these beside their children.
    Scope* iteration = nullptr;
    Expression* condition = nullptr;
};

// --- Declarations ---

enum class DeclKind : int32_t
{
    Struct = 0,
    Function = 1,
    Variable = 2,
    ConstantBuffer = 3,
};

class Declaration : public AstNode
{
public:
    virtual DeclKind Kind() const = 0;
    const char* name = nullptr;
};

enum QualifierFlags : int32_t
{
    QUALIFIER_IN = 0x1,
    QUALIFIER_OUT = 0x2,
    QUALIFIER_INOUT = 0x4,
    QUALIFIER_CONST = 0x8,
    QUALIFIER_STATIC = 0x10,
    QUALIFIER_UNIFORM = 0x20,
    QUALIFIER_EXTERN = 0x40,
    QUALIFIER_NOINTERPOLATION = 0x80,
    QUALIFIER_PRECISE = 0x100,
    QUALIFIER_SHARED = 0x200,
    QUALIFIER_GROUPSHARED = 0x400,
    QUALIFIER_VOLATILE = 0x800,
    QUALIFIER_ROW_MAJOR = 0x1000,
    QUALIFIER_COLUMN_MAJOR = 0x2000,
    QUALIFIER_LINEAR = 0x4000,
    QUALIFIER_CENTROID = 0x8000,
    QUALIFIER_NOPERSPECTIVE = 0x10000,
    QUALIFIER_SAMPLE = 0x20000,
};

class VariableDecl final : public Declaration
{
public:
    DeclKind Kind() const override { return DeclKind::Variable; }
    Expression* Initializer() const { return NodeOf<Expression>(link.firstChild); }

    const Type* type = nullptr;
    int32_t qualifiers = 0;
    const char* semantic = nullptr;
    Declaration* parent = nullptr; // the struct or constant buffer it belongs to
    int32_t constantSet = 0;
};

class FunctionDecl final : public Declaration
{
public:
    static constexpr uint32_t kFlagEarlyDepthStencil = 1;

    DeclKind Kind() const override { return DeclKind::Function; }

    const char* returnSemantic = nullptr;
    const Type* returnType = nullptr;
    Scope* scope = nullptr;
    int32_t threadGroupSize[3] = {0, 0, 0};
    uint32_t flags = 0;
};

class StructDecl final : public Declaration
{
public:
    DeclKind Kind() const override { return DeclKind::Struct; }
    // The member of that exact name, or null.
    VariableDecl* FindMember(const char* memberName) const;
};

class ConstantBufferDecl final : public Declaration
{
public:
    DeclKind Kind() const override { return DeclKind::ConstantBuffer; }
};

} // namespace CISL

// Typing of expressions: parsed snippets analysed against a scope of known variables, with
// the typed tree or the message each gives.
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/MessageSink.h"
#include "ShaderCompiler/Cisl/Parse.h"
#include "ShaderCompiler/Cisl/ParseNode.h"
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"
#include "ShaderCompiler/Cisl/TypeTable.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace CislExpressionTests
{

// Checks how single expressions are typed, by comparing a printed form of the typed tree, or the
// first message, with an expected string. An Analysis puts a fixed set of variables into the
// analyser's root scope, wraps the snippet in a small function, parses it and analyses just the
// right-hand side of the assignment. Dump then writes the tree out recursively. Snippets do not
// share state, because the tests build a new Analysis for each one.
class RecordingSink : public CISL::MessageSink
{
public:
    void InternalError(const char*, int, const char* text) override
    {
        messages.push_back(std::string("internal: ") + text);
    }
    void Error(const char*, int, const char* text) override { messages.push_back(text); }
    void Warning(const char*, int, const char* text) override { messages.push_back(std::string("warning: ") + text); }
    std::vector<std::string> messages;
};

// The names TypeName can print. A type missing here shows up as "?", so a case expecting another
// type needs its name added.
const char* const kTypeNames[] = {"bool",   "bool3",  "int",    "int3",     "uint",    "half", "float",
                                  "float2", "float3", "float4", "float4x4", "bool4x4", "void"};

// Variables the snippets use, with their types; k is const.
struct Known
{
    const char* name;
    const char* type;
};
// The name y is left out on purpose of the cases: one of them uses it as an undeclared variable.
constexpr Known kKnown[] = {{"i", "int"},     {"u", "uint"},  {"f", "float"},  {"f2", "float2"},
                            {"f3", "float3"}, {"i3", "int3"}, {"b", "bool"},   {"m", "float4x4"},
                            {"x", "float4"},  {"k", "float"}, {"arr", "float"}};

// The state for one snippet. Members are constructed in declaration order, which the analyser at
// the end depends on as it takes the arena, types and sink.
struct Analysis
{
    Analysis()
    {
        pool.Init(nullptr);
        list.Init(&pool);
        for (const Known& known : kKnown)
        {
            // The declarations are built by hand and added straight to the root scope, so no
            // source text has to be parsed for them.
            auto* variable = arena.New<CISL::VariableDecl>();
            variable->name = known.name;
            variable->type = types.FindType(known.type);
            if (std::string(known.name) == "k")
                variable->qualifiers = CISL::QUALIFIER_CONST;
            analyzer.root.AddSymbol(variable, arena);
        }
    }
    ~Analysis()
    {
        list.Clear();
        pool.Release();
        arena.Destroy();
    }
    // The typed tree of the right-hand side of "x = expression;" in a function.
    CISL::Expression* Analyze(const std::string& expression)
    {
        // Kept in a member rather than a local, because the tokens point into the characters and
        // the list lives as long as the object.
        text = "void g() { x = " + expression + "; }";
        list.AppendFromText(text.c_str(), "expr.cisl", 1);
        CISL::ParseNode* root = CISL::Parse(arena, list, sink);
        if (!root)
            return nullptr;
        const CISL::ParseNode* assignment = CISL::ParseNode::FindPath(
            root, "toplevel_declaration_list:scope_declaration:method_definition:block_statement_list:statement:"
                  "expression_statement:assignment_expression");
        // Child 2 is the right-hand side. The assignment itself is not analysed, so a result need
        // not fit the float4 x: "m + m" can yield a float4x4 without a complaint.
        return assignment ? analyzer.AnalyzeExpression(assignment->children[2], &analyzer.root) : nullptr;
    }
    std::string TypeName(const CISL::Type* type) const
    {
        // Compares pointers, which relies on the table handing out one object per type.
        for (const char* name : kTypeNames)
            if (types.FindType(name) == type)
                return name;
        return "?";
    }
    // Variables and literals print bare; other nodes print as name:type(operands). For "i + 1.5"
    // the root gives "op0:float(", the converted i gives "op24:float(i)", the literal gives
    // "1.500000f", and the whole reads "op0:float(op24:float(i) 1.500000f)". The numbers after op
    // and kind are enum values, so renumbering either enum changes the expected strings.
    std::string Dump(const CISL::Expression* e) const
    {
        std::string text;
        switch (e->Kind())
        {
        case CISL::ExprKind::Variable:
            return static_cast<const CISL::VariableExpression*>(e)->declaration->name;
        case CISL::ExprKind::Literal:
        {
            char value[64];
            static_cast<const CISL::LiteralExpression*>(e)->value.Print(value, sizeof(value));
            return value;
        }
        case CISL::ExprKind::Operator:
            text = "op" + std::to_string(static_cast<const CISL::OperatorExpression*>(e)->op);
            break;
        case CISL::ExprKind::Construct:
            text = "construct";
            break;
        case CISL::ExprKind::Call:
            text = std::string("call ") + static_cast<const CISL::CallExpression*>(e)->signature->m_pName;
            break;
        default:
            text = "kind" + std::to_string(static_cast<int>(e->Kind()));
            break;
        }
        text += ":" + TypeName(e->type) + "(";
        // The loop ends at the first null operand, so nodes of any arity go through the same code.
        for (uint32_t i = 0; CISL::Expression* operand = e->Operand(i); ++i)
            text += (i ? " " : "") + Dump(operand);
        return text + ")";
    }

    std::string text;
    CPreprocessor::TokenPool pool;
    CPreprocessor::TokenList list;
    CISL::Arena arena;
    CISL::TypeTable types;
    RecordingSink sink;
    CISL::SemanticAnalyzer analyzer{arena, types, sink, CISL::Stage::Pixel};
};

struct Case
{
    const char* expression;
    const char* result; // the dump, or the message when the analysis fails
};

// Runs each case in its own Analysis and compares the dump or the first message. A failure that
// reports nothing gives "(nothing)", so it cannot be mistaken for an expected message.
void Check(const Case* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const Case& c = cases[i];
        Analysis analysis;
        CISL::Expression* e = analysis.Analyze(c.expression);
        const std::string got =
            e ? analysis.Dump(e) : (analysis.sink.messages.empty() ? "(nothing)" : analysis.sink.messages[0]);
        EXPECT_EQ(got, c.result) << c.expression;
        if (e)
        {
            // An accepted expression must not leave a message behind. The text after the macro is
            // evaluated only on failure, so messages[0] is not read from an empty vector.
            EXPECT_TRUE(analysis.sink.messages.empty()) << c.expression << ": " << analysis.sink.messages[0];
        }
    }
}

TEST(CislExpressions, OperatorsConvertTheirOperands)
{
    // The dumps also fix the shape of the tree. In "2 * m" the matrix is moved to the front and
    // the literal becomes 2.000000f; in "f && f" each float is first paired with a zero literal
    // under op16 to give a bool.
    const Case cases[] = {
        // Literals fold into the common type; variables get a conversion node; scalars splat.
        {"1 + 2.0", "op0:float(1.000000f 2.000000f)"},
        {"i + 1.5", "op0:float(op24:float(i) 1.500000f)"},
        {"f3 + f", "op0:float3(f3 construct:float3(f))"},
        // The splat keeps the scalar's kind, then converts to the vector's.
        {"f * i3", "op2:int3(op24:int3(construct:float3(f)) i3)"},
        {"f2 + f3", "Incompatible types"},
        {"b + b", "Numeric types required"},
        {"b & b", "op8:bool(b b)"},
        {"f & i", "Integral types required"},
        {"f3 < f3", "op10:bool3(f3 f3)"},
        {"f && f", "op17:bool(op16:bool(f 0.000000f) op16:bool(f 0.000000f))"},
        {"b ? f : i", "op21:float(b f op24:float(i))"},
        {"f ? f2 : f3", "Incompatible types in ternary operator"},
        {"m ? f : f", "Ternary operator not supported for matrix types"},
        // Matrices: scaled by a scalar, added to one of their own kind, never compared.
        {"m * m", "Matrix '*' operator requires a matrix and a scalar"},
        {"2 * m", "op2:float4x4(m 2.000000f)"},
        {"m + m", "op0:float4x4(m m)"},
        {"m + f", "Matrix add/sub requires two matrix operands.  Implicit conversion is disallowed"},
        {"m == m", "This operator is not allowed on matrix types"},
        // Unary operators.
        {"-f3", "op5:float3(f3)"},
        {"!f", "op6:bool(op16:bool(f 0.000000f))"},
        {"~i", "op7:int(i)"},
        {"~f", "Bit-wise not requires integral type"},
        {"-b", "Negation requires numeric type"},
        {"++i", "op27:int(i)"},
        {"i--", "op30:int(i)"},
        {"++1", "L-value required"},
        {"y + 1", "Undeclared variable: 'y'"},
    };
    Check(cases, std::size(cases));
}

TEST(CislExpressions, LiteralsMembersIndexesAndCasts)
{
    // A 4x4 matrix has zero-based elements _m00 to _m33, so _m44 is out of range, while _11 names
    // the same element as _m00. Constructor arguments are counted by component: float3(f2, f)
    // gives 2 + 1 = 3 and passes, float3(f2, f2) gives 4 and is refused. Hexadecimal 0x10 comes
    // out unsigned as 16u, decimal 16 signed.
    const Case cases[] = {
        {"0x10", "16u"},
        {"16", "16"},
        {"16u", "16u"},
        {"1.5h", "1.500000h"},
        {"1e3", "1000.000000f"},
        {"true", "true"},
        // Matrix elements: zero-based after "_m", one-based after "_".
        {"m._m00", "op26:float(m)"},
        {"m._11", "op26:float(m)"},
        {"m._m44", "Element '_m44' does not exist on a 4x4 matrix"},
        {"m.x", "'x' is not a matrix element selector"},
        {"f3.zyx", "op25:float3(f3)"},
        {"f3.w", "Bad swizzle string: 'w'"},
        {"m[1]", "op22:float4(m 1u)"},
        {"f[0]", "Type is not indexable"},
        {"f3[f2]", "Can't convert operand in indexing expression"},
        // Constructors count components; casts convert.
        {"float3(f2, f)", "construct:float3(f2 f)"},
        {"float3(f2, f2)", "Constructor has 4 components.  Expected 3"},
        {"float3(i, 1, f)", "construct:float3(op24:float(i) 1.000000f f)"},
        {"float(f, f)", "Too many arguments in constructor"},
        {"(float)i", "construct:float(i)"},
        {"(float3)m", "Bad type cast.  Cannot convert these types"},
    };
    Check(cases, std::size(cases));
}

// sum(float, float): float and store(out float): void, in the root scope.
void DeclareFunctions(Analysis& analysis)
{
    CISL::TypeTable& types = analysis.types;
    // Builds a function without a body from type names and qualifiers. The parameters are appended
    // in argument order, before the function is added to the scope, so it is complete by the time
    // it is registered.
    auto declare = [&](const char* name, const char* returns, std::vector<std::pair<const char*, int32_t>> parameters) {
        auto* function = analysis.arena.New<CISL::FunctionDecl>();
        function->name = name;
        function->returnType = types.FindType(returns);
        for (auto& [type, qualifiers] : parameters)
        {
            auto* parameter = analysis.arena.New<CISL::VariableDecl>();
            // One name serves for all parameters; the messages identify them by position, not by
            // name.
            parameter->name = "p";
            parameter->type = types.FindType(type);
            parameter->qualifiers = qualifiers;
            function->link.AppendChild(&parameter->link);
        }
        analysis.analyzer.root.AddFunction(function, analysis.arena);
    };
    declare("sum", "float", {{"float", CISL::QUALIFIER_IN}, {"float", CISL::QUALIFIER_IN}});
    declare("store", "void", {{"float", CISL::QUALIFIER_OUT}});
}

TEST(CislExpressions, CallsResolveAndCheckTheirArguments)
{
    // The call to sum converts each argument to the parameter type: the variable gets a conversion
    // node, the literal 2 becomes 2.000000f. store(f) does resolve, and fails only because its
    // void result is used as a value. The other two store cases fail on the out argument, which
    // has to be a writable variable; parameter positions count from 0.
    const Case cases[] = {
        {"sum(i, 2)", "call sum:float(op24:float(i) 2.000000f)"},
        {"sum(f)", "No function named: 'sum' taking these args"},
        {"store(f)", "void function call may not be used as an R-Value"},
        {"store(1.0)", "L-Value is required for parameter: '0' of 'store'"},
        {"store(k)", "Cannot bind a const to out parameter: '0' of 'store'"},
        {"f.Sample(f)", "Object has no method named: 'Sample' taking these args"},
    };
    for (const Case& c : cases)
    {
        Analysis analysis;
        // Has to come before Analyze, as the calls are looked up in the root scope. This is why
        // the loop is written out here instead of using Check.
        DeclareFunctions(analysis);
        CISL::Expression* e = analysis.Analyze(c.expression);
        const std::string got =
            e ? analysis.Dump(e) : (analysis.sink.messages.empty() ? "(nothing)" : analysis.sink.messages[0]);
        EXPECT_EQ(got, c.result) << c.expression;
    }
}

TEST(CislExpressions, InitializerListsFollowTheDeclaredShape)
{
    struct ListCase
    {
        const char* type;
        const char* initializer;
        const char* result;
        // Compared only when the result is an initializer list; the other rows leave it at 0.
        uint32_t entries; // of an initializer list
    };
    // A 4x4 matrix takes 16 elements or 4 rows, so a list of 5 fits neither. A float3 takes no
    // braced list at all.
    const ListCase cases[] = {
        {"float4x4", "{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16}", "kind5:float4x4", 16},
        {"float4x4", "{f, f, f, f}", "kind5:float4x4", 4}, // one scalar per row splats into it
        {"float4x4", "{1,2,3,4,5}", "Wrong number of initializers.  Expecting: 4 rows or 16 elements", 0},
        {"float3", "{1, 2, 3}", "Initializer list not supported for this type", 0},
        {"float", "f2", "Incompatible types in initializer for variable: v", 0},
        {"float", "i", "op24:float(i)", 0},
    };
    for (const ListCase& c : cases)
    {
        Analysis analysis;
        // The text declares a float in each case. The type under test is passed to
        // AnalyzeInitializer separately, so the path to the initializer is the same for all rows.
        analysis.text = std::string("float v = ") + c.initializer + ";";
        analysis.list.AppendFromText(analysis.text.c_str(), "init.cisl", 1);
        CISL::ParseNode* root = CISL::Parse(analysis.arena, analysis.list, analysis.sink);
        ASSERT_NE(root, nullptr) << c.initializer;
        const CISL::ParseNode* initializer = CISL::ParseNode::FindPath(
            root,
            "toplevel_declaration_list:scope_declaration:declaration:variable_declaration:variable_declaration_base:"
            "variable_declarator_list:variable_declarator:initializer");
        ASSERT_NE(initializer, nullptr) << c.initializer;
        // The name passed here is the one that appears in the message about incompatible types.
        CISL::Expression* e = analysis.analyzer.AnalyzeInitializer(initializer, &analysis.analyzer.root,
                                                                   analysis.types.FindType(c.type), "v");
        std::string got = e                                ? analysis.Dump(e)
                          : analysis.sink.messages.empty() ? "(nothing)"
                                                           : analysis.sink.messages[0];
        if (e && e->Kind() == CISL::ExprKind::InitializerList)
        {
            // Cuts the dump before the operands, leaving for example "kind5:float4x4"; the number
            // of entries is checked through the child count instead.
            got = got.substr(0, got.find('('));
            EXPECT_EQ(e->link.ChildCount(), c.entries) << c.initializer;
        }
        EXPECT_EQ(got, c.result) << c.initializer;
    }
}

// Analysis recurses into the tree, so its depth has to be limited. 20000 operators must be refused
// and 500 accepted, which leaves the exact limit free between the two.
TEST(CislExpressions, LongOperatorChainsAreRefusedNotOverflowed)
{
    // A left-recursive chain keeps the parser's stack flat but nests the tree one level per
    // operator.
    std::string sum = "f";
    for (int i = 0; i < 20000; ++i)
        sum += " + f";
    Analysis analysis;
    EXPECT_EQ(analysis.Analyze(sum), nullptr);
    // Exactly one message: the enclosing levels must pass the failure up without each reporting it
    // again.
    ASSERT_EQ(analysis.sink.messages.size(), 1u);
    EXPECT_EQ(analysis.sink.messages[0], "Expression is nested too deeply");

    std::string shorter = "f";
    for (int i = 0; i < 500; ++i)
        shorter += " + f";
    // A second object, because the first one still holds the tokens and the message of the long
    // chain.
    Analysis fine;
    CISL::Expression* e = fine.Analyze(shorter);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, fine.types.FindType("float"));
}

} // namespace CislExpressionTests

// The CISL parser and its node shapes: tree dumps of small texts, the split on a name in
// parentheses, syntax errors with their locations, the item limit and hostile input.
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/CislTables.h"
#include "ShaderCompiler/Cisl/MessageSink.h"
#include "ShaderCompiler/Cisl/Parse.h"
#include "ShaderCompiler/Cisl/ParseNode.h"
#include "ShaderCompiler/Cisl/TokenReader.h"
#include "ShaderCompiler/Parser/LalrTables.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace CislParserTests
{
using ShaderCompilerTest::OutputCapture;

// Owns copies of the file name and text, so a message can be read after the parser's own buffers
// have changed.
struct Message
{
    std::string file;
    int line;
    std::string text;
};

// Puts all three kinds of report into one list without their severity. A test that expects an
// empty list therefore rejects warnings too, and one that expects a single message counts every
// kind.
class RecordingSink : public CISL::MessageSink
{
public:
    void InternalError(const char* file, int line, const char* text) override
    {
        messages.push_back({file, line, text});
    }
    void Error(const char* file, int line, const char* text) override { messages.push_back({file, line, text}); }
    void Warning(const char* file, int line, const char* text) override { messages.push_back({file, line, text}); }
    std::vector<Message> messages;
};

// One token list over a text, parsed on a shared arena.
struct ParseRun
{
    // The pool is set up first because the list is initialised with it.
    explicit ParseRun(const std::string& text, const char* file = "shade.cisl")
    {
        pool.Init(nullptr);
        list.Init(&pool);
        // One line at a time: the list's lexer gives every token of a call the same line.
        size_t start = 0;
        for (uint32_t line = 1; start <= text.size(); ++line)
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(start, end - start));
            // Passes the stored copy and not a temporary, since the tokens go on pointing into the
            // characters given here.
            list.AppendFromText(lines.back().c_str(), file, line);
            start = end + 1;
        }
    }
    // Takes things down in the reverse order of their dependence: the list lets go of its tokens
    // while the pool still exists. Nodes returned by Parse, and the tokens they refer to, must not
    // be used after this.
    ~ParseRun()
    {
        list.Clear();
        pool.Release();
        arena.Destroy();
    }
    // May be called again on the same list, as the hostile input test does. Nothing here clears
    // the sink or resets the arena, so messages add up and earlier trees stay readable until the
    // caller resets or destroys the arena.
    CISL::ParseNode* Parse(const CISL::ParserMemory* memory = nullptr)
    {
        return CISL::Parse(arena, list, sink, {memory, &statistics});
    }
    CISL::ParseStatistics statistics;
    // A deque, because adding at its end leaves the earlier strings where they are. A growing
    // vector would move them, and the characters of a short string can lie inside the moved
    // object.
    std::deque<std::string> lines; // the tokens point into these
    CPreprocessor::TokenPool pool;
    CPreprocessor::TokenList list;
    CISL::Arena arena;
    RecordingSink sink;
};

// Inner nodes as name(children), leaves as their text.
std::string Dump(const CISL::ParseNode* node)
{
    // Lets a failed parse or a missing node be compared like any other tree: two failed parses
    // both give "null" and so count as equal.
    if (!node)
        return "null";
    std::string text = node->text;
    if (node->kind == CISL::PARSE_LEAF)
        return text;
    // An inner node without children still prints its brackets, as in "empty_statement()", which
    // keeps it apart from a leaf of the same text.
    text += "(";
    for (uint32_t i = 0; i < node->childCount; ++i)
        text += (i ? " " : "") + Dump(node->children[i]);
    return text + ")";
}

// The first node of that name, depth first.
const CISL::ParseNode* Find(const CISL::ParseNode* node, const char* name)
{
    // Accepting null lets calls be nested, and lets a failed parse go straight in.
    if (!node)
        return nullptr;
    // Leaves are passed over, so a token in the shader that is spelled like a node name cannot
    // match. The node is tested before its children, which makes the outer if_statement win over
    // one nested in it.
    if (node->kind == CISL::PARSE_INNER && std::strcmp(node->text, name) == 0)
        return node;
    for (uint32_t i = 0; i < node->childCount; ++i)
        if (const CISL::ParseNode* found = Find(node->children[i], name))
            return found;
    return nullptr;
}

// Shorthands for the expected dumps.
#define ID(x) "primary_expression(variable_identifier(identifier(" x ")))"
// Works by joining literals, so the argument has to be a quoted string: NUM("1") and not NUM(1).
#define NUM(x) "primary_expression(literal_expression(literal(" x ")))"
// The two arguments differ in kind: x is a bare name that is wrapped here, while v is already a
// finished dump such as NUM("1").
#define ASSIGN(x, v) "statement(expression_statement(assignment_expression(" ID(x) " = " v ")))"
// Puts five tokens in front of the body: void, f, the two parentheses and the brace. The token
// numbers in the ambiguity report below count from there.
#define IN_FUNCTION(body) "void f() { " body " }"

// The dump covers the whole subtree under the chosen node, so a changed shape at any depth below
// it fails the row.
struct ShapeCase
{
    const char* text;
    const char* node; // the first node of this name is compared; null for the whole tree
    const char* dump;
};

// What the dumps leave out is checked as well. Brackets and commas make no leaf, which is why g(,
// a) gives the same shape of argument list as a plain g(a) would.
TEST(CislParseTree, NodeShapesOfSmallTexts)
{
    // In the first row the outer if_statement has two children, its condition and one statement,
    // while the inner one has three. Had the else gone to the outer if, the counts would be three
    // and two.
    const ShapeCase cases[] = {
        // The else belongs to the inner if.
        {IN_FUNCTION("if (a) if (b) x = 1; else x = 2;"), "if_statement",
         "if_statement(" ID("a") " statement(if_statement(" ID("b") " " ASSIGN("x", NUM("1")) " " ASSIGN(
             "x", NUM("2")) ")))"},
        {IN_FUNCTION("if (a) x = 1;"), "if_statement", "if_statement(" ID("a") " " ASSIGN("x", NUM("1")) ")"},
        {IN_FUNCTION("if (a) x = 1; else x = 2;"), "if_statement",
         "if_statement(" ID("a") " " ASSIGN("x", NUM("1")) " " ASSIGN("x", NUM("2")) ")"},
        // Type keywords and the generic vector.
        {"float3x4 m;", "declaration_specifiers",
         "declaration_specifiers(type(simple_type(float_matrix_type(float3x4))))"},
        {"unorm float4 c;", "declaration_specifiers",
         "declaration_specifiers(type(simple_type(float_vector_type(float_qualifier(unorm) float4))))"},
        {"vector<float, 3> v;", "type", "type(simple_type(vector_type(vector float_scalar_type(float) 3)))"},
        {"Texture2D<float4> t : register(t0);", "variable_declarator_base",
         "variable_declarator_base(indexable_identifier_declarator(identifier(t)) "
         "variable_declarator_qualifier_post_hlsl(register_list(register(register indexable_identifier(identifier(t0))))))"},
        // Parameters: void, none, listed.
        {"void f(void);", nullptr,
         "shader(toplevel_declaration_list(scope_declaration(method_declaration(method_declaration_base("
         "declaration_specifiers(type(void_type(void))) method_declarator(identifier(f)))))))"},
        {"void f();", "method_declarator", "method_declarator(identifier(f))"},
        {"void f(float a, in int b[2] = 1 : B);", "method_declarator",
         "method_declarator(identifier(f) parameter_list("
         "parameter_declaration(parameter_type(simple_type(float_scalar_type(float))) indexable_identifier(identifier(a))) "
         "parameter_declaration(parameter_qualifier_list(parameter_qualifier(in)) parameter_type(simple_type(int_scalar_type(int))) "
         "indexable_identifier(identifier(b) rank_specifier_list(" NUM(
             "2") ")) "
                  "parameter_qualifier_post(= initializer(" NUM("1") ") semantic_list(semantic(identifier(B)))))))"},
        // A lone semicolon at top level and as a statement.
        {";", nullptr, "shader(toplevel_declaration_list(empty_statement()))"},
        {IN_FUNCTION(";"), "block_statement_list",
         "block_statement_list(statement(expression_statement(empty_statement())))"},
        // Argument lists: empty, listed, and one that starts with its separator.
        {IN_FUNCTION("g();"), "method_invoke_expression", "method_invoke_expression(" ID("g") ")"},
        {IN_FUNCTION("g(a, 2);"), "method_invoke_expression",
         "method_invoke_expression(" ID("g") " argument_expression_list(" ID("a") " " NUM("2") "))"},
        {IN_FUNCTION("g(, a);"), "method_invoke_expression",
         "method_invoke_expression(" ID("g") " argument_expression_list(" ID("a") "))"},
        {IN_FUNCTION("x = float4(1, 2, 3, 4).xy;"), "member_reference_expression",
         "member_reference_expression(method_invoke_expression(simple_type(float_vector_type(float4)) argument_expression_list(" NUM(
             "1") " " NUM("2") " " NUM("3") " " NUM("4") ")) xy)"},
        // Initialiser lists with and without the trailing comma are the same node.
        {"float a[2] = {1, 2};", "initializer",
         "initializer(array_initializer_expression(initializer_list(initializer(" NUM("1") ") initializer(" NUM(
             "2") "))))"},
        {"float a[2] = {1, 2,};", "initializer",
         "initializer(array_initializer_expression(initializer_list(initializer(" NUM("1") ") initializer(" NUM(
             "2") "))))"},
        // Operators keep their leaf, except the bit-wise and logical ones.
        {IN_FUNCTION("x = a + b * c;"), "additive_expression_base",
         "additive_expression_base(" ID("a") " + multiplicative_expression_base(" ID("b") " * " ID("c") "))"},
        {IN_FUNCTION("x = a & b;"), "and_expression_base", "and_expression_base(" ID("a") " " ID("b") ")"},
        {IN_FUNCTION("x = a || b && !c;"), "logical_or_expression_base",
         "logical_or_expression_base(" ID("a") " logical_and_expression_base(" ID(
             "b") " unary_expression(unary_expression_base("
                  "unary_operator(!) " ID("c") "))))"},
        {IN_FUNCTION("x = a ? b : c[1];"), "conditional_select_expression_base",
         "conditional_select_expression_base(" ID("a") " " ID("b") " indexer_expression(" ID("c") " " NUM("1") "))"},
        // For loops: the second semicolon's leaf tells a present condition from an increment.
        {IN_FUNCTION("for (i = 0; ; ) x = 1;"), "for_statement",
         "for_statement(expression_statement(assignment_expression(" ID("i") " = " NUM("0") ")) ; " ASSIGN(
             "x", NUM("1")) ")"},
        {IN_FUNCTION("for (int i = 0; i < 4; i++) x = 1;"), "for_statement",
         "for_statement(variable_declaration_base(declaration_specifiers(type(simple_type(int_scalar_type(int)))) "
         "variable_declarator_list(variable_declarator(variable_declarator_base(indexable_identifier_declarator(identifier(i))) = "
         "initializer(" NUM("0") ")))) relational_expression_base(" ID("i") " < " NUM(
             "4") ") ; post_incr_decr_expression(" ID("i") " ++) " ASSIGN("x", NUM("1")) ")"},
        {IN_FUNCTION("for (; i < 4; ) x = 1;"), "for_statement",
         "for_statement(expression_statement(empty_statement()) relational_expression_base(" ID("i") " < " NUM(
             "4") ") ; " ASSIGN("x", NUM("1")) ")"},
        {IN_FUNCTION("for (; ; i++) x = 1;"), "for_statement",
         "for_statement(expression_statement(empty_statement()) ; post_incr_decr_expression(" ID("i") " ++) " ASSIGN(
             "x", NUM("1")) ")"},
        {IN_FUNCTION("do { return; } while (a); discard;"), "block_statement_list",
         "block_statement_list(statement(do_while_statement(statement(block_statement(block_statement_list(statement("
         "return_statement(return))))) " ID("a") ")) statement(discard_statement(discard)))"},
        // Declarations.
        {"struct S { float a; };", "struct_declaration",
         "struct_declaration(S field_declaration_list(variable_declaration(variable_declaration_base(declaration_specifiers("
         "type(simple_type(float_scalar_type(float)))) variable_declarator_list(variable_declarator(variable_declarator_base("
         "indexable_identifier_declarator(identifier(a)))))))))"},
        {"cbuffer C : register(b1) { float4 k; };", nullptr,
         "shader(toplevel_declaration_list(scope_declaration(declaration(constant_buffer_resource(constant_buffer_resource_type(cbuffer) "
         "identifier(C) register(register indexable_identifier(identifier(b1))) declaration_list(declaration(variable_declaration("
         "variable_declaration_base(declaration_specifiers(type(simple_type(float_vector_type(float4)))) variable_declarator_list("
         "variable_declarator(variable_declarator_base(indexable_identifier_declarator(identifier(k)))))))))))) empty_statement()))"},
        {"static const float k = 2, j;", "variable_declaration_base",
         "variable_declaration_base(declaration_specifiers(storage_qualifier_list(static const) type(simple_type(float_scalar_type(float)))) "
         "variable_declarator_list(variable_declarator(variable_declarator_base(indexable_identifier_declarator(identifier(k))) = "
         "initializer(" NUM(
             "2") ")) variable_declarator(variable_declarator_base(indexable_identifier_declarator(identifier(j))))))"},
        {"[unroll] void f() { [loop] while (a) g(); }", "method_definition",
         "method_definition(method_declaration_base(attribute_qualifier_pre(attribute_list(attribute_modifier(identifier(unroll)))) "
         "declaration_specifiers(type(void_type(void))) method_declarator(identifier(f))) block_statement_list(statement("
         "attribute_qualifier_pre(attribute_list(attribute_modifier(identifier(loop)))) while_statement(" ID(
             "a") " statement(expression_statement(method_invoke_expression(" ID("g") ")))))))"},
        // The register cells: after a packoffset a ':' starts a register clause or a semantic.
        {"float4 c : packoffset(c0) : register(b0);", "variable_declarator_qualifier_post_hlsl",
         "variable_declarator_qualifier_post_hlsl(packoffset(packoffset identifier(c0)) "
         "register_list(register(register indexable_identifier(identifier(b0)))))"},
        {"float4 c : packoffset(c0.x) : POSITION;", "variable_declarator_qualifier_post_hlsl",
         "variable_declarator_qualifier_post_hlsl(packoffset(packoffset identifier_dot(identifier(c0) identifier_dot_list(x))) "
         "semantic(identifier(POSITION)))"},
        {"float4 c : packoffset(c0) : register(b0) : register(ps, b1) : COLOR;",
         "variable_declarator_qualifier_post_hlsl",
         "variable_declarator_qualifier_post_hlsl(packoffset(packoffset identifier(c0)) register_list(register(register "
         "indexable_identifier(identifier(b0))) register(register identifier(ps) indexable_identifier(identifier(b1)))) "
         "semantic(identifier(COLOR)))"},
        // The cast cells: a name in parentheses before ')' or '[' is a type when a value follows.
        {IN_FUNCTION("x = (a) y;"), "cast_expression_base",
         "cast_expression_base(type_for_cast(typename_for_cast(identifier(a))) " ID("y") ")"},
        {IN_FUNCTION("x = (a[2]) y;"), "cast_expression_base",
         "cast_expression_base(type_for_cast(typename_for_cast(identifier(a))) rank_specifier_list(" NUM("2") ") " ID(
             "y") ")"},
        {IN_FUNCTION("x = (a[1]);"), "parenthesized_expression",
         "parenthesized_expression(indexer_expression(" ID("a") " " NUM("1") "))"},
        {IN_FUNCTION("x = (a) * b;"), "multiplicative_expression_base",
         "multiplicative_expression_base(primary_expression(parenthesized_expression(" ID("a") ")) * " ID("b") ")"},
        {IN_FUNCTION("x = (float) - b;"), "cast_expression_base",
         "cast_expression_base(type_for_cast(simple_type(float_scalar_type(float))) unary_expression(unary_expression_base("
         "unary_operator(-) " ID("b") ")))"},
    };
    for (const ShapeCase& c : cases)
    {
        // A fresh run for each row gives it its own arena and sink, so no message or node of an
        // earlier row can reach it.
        ParseRun run(c.text);
        const CISL::ParseNode* root = run.Parse();
        // Stops the test, since Find and Dump would only turn a missing tree into "null" and hide
        // the cause. The sink is tested for being empty because indexing an empty vector is
        // undefined.
        ASSERT_NE(root, nullptr) << c.text << ": " << (run.sink.messages.empty() ? "" : run.sink.messages[0].text);
        EXPECT_TRUE(run.sink.messages.empty()) << c.text;
        EXPECT_EQ(Dump(c.node ? Find(root, c.node) : root), c.dump) << c.text;
    }
}

TEST(CislParseTree, EveryRuleOfSeveralSymbolsHasItsShape)
{
    // A rule of two or more symbols falling back to passing its first value would drop the
    // rest of its right-hand side unnoticed.
    const VYK::LalrTables& tables = VYK::kCislTables;
    // The table is indexed from 0 while the reduce actions take a number one higher: index 1 is
    // checked as rule 2. Index 0 is left out.
    for (uint32_t rule = 1; rule < tables.ruleCount; ++rule)
    {
        // Shorter rules are exempt, as passing on the first value of a one-symbol rule loses
        // nothing.
        if (tables.ruleLength[rule] >= 2)
        {
            EXPECT_TRUE(CISL::ReduceActionIsExplicit(rule + 1)) << "rule " << rule + 1;
        }
    }
}

TEST(CislParseTree, RootIsTheReadersLastNodeAndLeavesKeepTheirTokens)
{
    ParseRun run("float a;\n\nfloat b;");
    CISL::ParseNode* root = run.Parse();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->text, "shader");
    const CISL::ParseNode* list = root->children[0];
    ASSERT_EQ(list->childCount, 2u);
    // The identifier node holds the name as its only interesting child, a leaf, and the leaf is
    // what carries the token.
    const CISL::ParseNode* second = Find(list->children[1], "identifier")->children[0];
    EXPECT_EQ(second->kind, CISL::PARSE_LEAF);
    EXPECT_STREQ(second->text, "b");
    EXPECT_EQ(second->line, 3);
    EXPECT_STREQ(second->file, "shade.cisl");
    // An assertion, because the next line reads through the pointer. The token is still alive
    // there, since run owns the list.
    ASSERT_NE(second->token, nullptr);
    EXPECT_EQ(second->token->m_nLine, 3u);
}

// --- The split on a name in parentheses ---

TEST(CislGlrParser, NameInParenthesesBeforeMinusIsAmbiguous)
{
    // Counted from 1, the tokens are void f ( ) { x = as 1 to 7, then ( 8, a 9, ) 10, - 11 and b
    // 12. Both readings therefore cover tokens 8 to 12.
    ParseRun run(IN_FUNCTION("x = (a) - b;"));
    // The two derivations go to stderr and not to the sink, which gets just the one-line message.
    // The capture has to exist before Parse runs.
    OutputCapture capture;
    EXPECT_EQ(run.Parse(), nullptr);
    const std::string report = capture.Stderr();
    EXPECT_GT(run.statistics.splits, 0u);
    ASSERT_EQ(run.sink.messages.size(), 1u);
    EXPECT_EQ(run.sink.messages[0].text, "syntax is ambiguous");
    // Both readings end at the token after b: the cast of -b to a, and the subtraction.
    EXPECT_EQ(report.rfind("Ambiguity detected.\nOption 1,\n  additive_expression -> <Rule 79, tokens 8 .. 12>\n", 0),
              0u)
        << report;
    // The check above ties the start of the report to position 0; from here on the lines are
    // looked for anywhere in it. The leading spaces are part of the match and so fix the depth of
    // each rule in its derivation.
    EXPECT_NE(report.find("        cast_expression_base -> <Rule 616, tokens 8 .. 12>\n"
                          "          ( <tokens 8 .. 8>\n"),
              std::string::npos)
        << report;
    // The cast rule allows a rank such as [2] after the type name. Here there is none, so that
    // part derives from nothing and is reported without a token range.
    EXPECT_NE(report.find("          optional_rank_specifier_list -> <Rule 131, empty>\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("\nOption 2,\n  additive_expression -> <Rule 80, tokens 8 .. 12>\n"
                          "    additive_expression_base -> <Rule 78, tokens 8 .. 12>\n"),
              std::string::npos)
        << report;
    // Token 11 is the minus as an operator between two operands, which belongs to the subtraction
    // reading.
    EXPECT_NE(report.find("      - <tokens 11 .. 11>\n"), std::string::npos) << report;
    EXPECT_EQ(report.substr(report.size() - 2), "\n\n");
}

TEST(CislGlrParser, SplitsOnlyWhereANameMeetsACellOfTwoActions)
{
    struct Case
    {
        const char* text;
        // Whether the parser split at least once. The number of splits is left open.
        bool splits;
    };
    // A type keyword or a sum in parentheses has one reading only, so a following minus causes no
    // split. The packoffset row splits although it has a single semantic, because a register
    // clause could also begin at that colon.
    const Case cases[] = {
        {IN_FUNCTION("x = (a) * b;"), true},  // the cast reading dies at '*'
        {IN_FUNCTION("x = (a[1]) y;"), true}, // the expression reading dies at y
        {IN_FUNCTION("x = (float) - b;"), false},
        {IN_FUNCTION("x = (a + b) - c;"), false},
        {"float4 c : packoffset(c0) : SV_Target;", true},
        {"float4 c : SV_Target : register(b0);", false},
    };
    for (const Case& c : cases)
    {
        ParseRun run(c.text);
        // Every row must parse, also those that split: one reading has to die before the end,
        // otherwise the result would be an ambiguity error.
        EXPECT_NE(run.Parse(), nullptr) << c.text;
        EXPECT_EQ(run.statistics.splits > 0, c.splits) << c.text;
    }
}

TEST(CislGlrParser, NodesMadeDuringASplitTakeTheTokenThatEndsIt)
{
    // The split starts at ']' and ends when ';' (line 4) kills the cast reading; the nodes
    // made before it keep their own lines.
    ParseRun run("void f() {\n  x = (a\n  [1])\n  ;\n}");
    CISL::ParseNode* root = run.Parse();
    ASSERT_NE(root, nullptr);
    EXPECT_GT(run.statistics.splits, 0u);
    EXPECT_EQ(Find(root, "parenthesized_expression")->line, 4);
    EXPECT_EQ(Find(root, "indexer_expression")->line, 4);
    EXPECT_EQ(Find(root, "assignment_expression")->line, 4);
    const CISL::ParseNode* identifier = Find(Find(root, "parenthesized_expression"), "identifier");
    EXPECT_EQ(identifier->line, 3); // made at once when ']' was read, before the split
    EXPECT_EQ(identifier->children[0]->line, 2);
}

// --- Syntax errors ---

TEST(CislGlrParser, SyntaxErrorsNameTheTokenAndTheLastTokensLine)
{
    struct Case
    {
        const char* text;
        const char* message;
        // Zero stands for input without any token, where there is no place to name; the file is
        // then expected to be "no_file".
        int line;
    };
    const Case cases[] = {
        {"", "syntax error, unexpected $end", 0},
        {"float x\n;\nfloat y = ;", "syntax error, unexpected ;", 3},
        {"void f() {\n  x = 1;\n", "syntax error, unexpected $end, expecting ;", 2},
        // After a statement only an empty one's ';' is listed: the other readings are default
        // reductions.
        {"void f() {\n  x = 1;\n  #\n}", "syntax error, unexpected $undefined, expecting ;", 3},
        {"float a;\nfloat b c;", "syntax error, unexpected T_IDENTIFIER, expecting , or ;", 2},
        {"struct S\n{ float a; }\nfloat b;", "syntax error, unexpected T_FLOAT, expecting ;", 3},
        {"void f() { x = (a) - ; }", "syntax error, unexpected ;", 1},
        {"void f() { x = (a)", "syntax error, unexpected $end", 1},
    };
    for (const Case& c : cases)
    {
        ParseRun run(c.text, "lit.cisl");
        EXPECT_EQ(run.Parse(), nullptr) << c.text;
        // Exactly one message: the parser stops at the first syntax error and does not go on to
        // report others.
        ASSERT_EQ(run.sink.messages.size(), 1u) << c.text;
        EXPECT_EQ(run.sink.messages[0].text, c.message) << c.text;
        EXPECT_EQ(run.sink.messages[0].line, c.line) << c.text;
        EXPECT_EQ(run.sink.messages[0].file, c.line ? "lit.cisl" : "no_file") << c.text;
    }
}

// --- Limits ---

std::string NestedParentheses(uint32_t depth)
{
    // A depth of 2 gives "void f() { x = ((a)); }". Opening and closing counts match, so a failure
    // comes from the depth and not from the syntax.
    return "void f() { x = " + std::string(depth, '(') + "a" + std::string(depth, ')') + "; }";
}

TEST(CislGlrParser, MoreThan198ItemsAtOnceIsMemoryExhausted)
{
    // Deeper nesting holds more states; find the first depth that no longer fits.
    uint32_t depth = 1;
    // Set only after a parse that succeeded, so when the loop breaks it holds the figure for the
    // last depth that fitted.
    uint32_t mostItemsThatFit = 0;
    for (;; ++depth)
    {
        // The only bound on the loop if no depth ever fails; an assertion leaves the test.
        ASSERT_LT(depth, 200u);
        ParseRun run(NestedParentheses(depth));
        if (!run.Parse())
        {
            ASSERT_EQ(run.sink.messages.size(), 1u);
            EXPECT_EQ(run.sink.messages[0].text, "memory exhausted");
            break;
        }
        mostItemsThatFit = run.statistics.mostItems;
    }
    EXPECT_GT(depth, 10u);
    EXPECT_LE(mostItemsThatFit, CISL::kParserItemCount - 2);
    // The last depth that fits must come within 20 items of the limit. This shows that the items
    // ran out, and that the parser did not give up for some earlier reason.
    EXPECT_GT(mostItemsThatFit, CISL::kParserItemCount - 20);

    // Deferred actions take items too: two readings held over a few tokens run out.
    ParseRun split(IN_FUNCTION("x = (a)(b) y;"));
    EXPECT_EQ(split.Parse(), nullptr);
    ASSERT_EQ(split.sink.messages.size(), 1u);
    EXPECT_EQ(split.sink.messages[0].text, "memory exhausted");
    EXPECT_GT(split.statistics.splits, 0u);
}

// Allocation callbacks that count blocks. The state is static because the callbacks are plain
// functions and receive no context, so every test that uses them shares it.
struct CountingMemory
{
    static void* Allocate(size_t bytes)
    {
        // A refused request is not counted, since no block exists that could be released later.
        if (refuse)
            return nullptr;
        ++live;
        ++total;
        return std::malloc(bytes);
    }
    // Leaves live unchanged, as one block takes the place of another. On a refusal the old block
    // is untouched and still belongs to the caller.
    static void* Reallocate(void* block, size_t bytes) { return refuse ? nullptr : std::realloc(block, bytes); }
    // Counts each call, so releasing a block twice or releasing null would show as a count that is
    // too low.
    static void Release(void* block)
    {
        --live;
        std::free(block);
    }
    static inline int live = 0;
    static inline int total = 0;
    static inline bool refuse = false;
    static constexpr CISL::ParserMemory kMemory = {Allocate, Reallocate, Release};
};

TEST(CislGlrParser, RefusedStartMemoryIsReportedAndReleased)
{
    CountingMemory::refuse = true;
    ParseRun run(";");
    EXPECT_EQ(run.Parse(&CountingMemory::kMemory), nullptr);
    // Restored right after the parse and before the assertion below, which could leave the test
    // early and make later tests run without memory.
    CountingMemory::refuse = false;
    ASSERT_EQ(run.sink.messages.size(), 1u);
    EXPECT_EQ(run.sink.messages[0].text, "memory exhausted");
    EXPECT_EQ(CountingMemory::live, 0);
}

// Valid input shared by the tests below. It joins declarations, registers, a trailing comma, a
// loop, nested ifs and a cast, and is long enough for the mutation test, which asks for more than
// 100 tokens. It is only parsed, never compiled.
const char kFixtureShader[] = R"(struct VertexOut
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
};

cbuffer Frame : register(b0)
{
    float4x4 viewProjection : packoffset(c0);
    float3 tint;
    float time;
};

Texture2D<float4> albedo : register(t0);
SamplerState linearSampler : register(s0);

static const float weights[3] = { 0.25, 0.5, 0.25, };

float Brightness(float3 colour)
{
    return dot(colour, float3(0.3, 0.59, 0.11));
}

float4 main(VertexOut input) : SV_Target
{
    float4 sum = 0;
    for (int i = 0; i < 3; ++i)
    {
        float2 offset = float2(i - 1, 0) * 0.01;
        sum += albedo.Sample(linearSampler, input.uv + offset) * weights[i];
    }
    if (Brightness(sum.rgb) > 0.5)
        sum.rgb *= tint;
    else if (sum.a < 0.1)
        discard;
    else
        sum = (float4)(sum * time);
    return sum;
}
)";

TEST(CislGlrParser, ConsecutiveParsesOnOneArenaKeepMemoryFlat)
{
    ParseRun good(kFixtureShader);
    ParseRun bad(IN_FUNCTION("x = (a) - b;"));
    OutputCapture capture; // the ambiguity reports
    // Taken as a baseline, so the check in the loop concerns only blocks that these parses
    // allocate.
    const int liveBefore = CountingMemory::live;
    uint64_t chunkBytes = 0;
    for (int i = 0; i < 1000; ++i)
    {
        // Three good parses and then an ambiguous one, over and over: i = 3 is the first bad parse
        // and ends the first round. A leak on the error path would show as well.
        ParseRun& run = i % 4 == 3 ? bad : good;
        // The sink only grows by itself, and a thousand rounds would pile up messages.
        run.sink.messages.clear();
        const CISL::ParseNode* root = run.Parse(&CountingMemory::kMemory);
        EXPECT_EQ(root == nullptr, &run == &bad);
        EXPECT_EQ(CountingMemory::live, liveBefore) << "parse " << i;
        // Ends the life of the nodes, so root is checked before this line.
        run.arena.Reset();
        // After the first round every arena has all the chunks it needs.
        uint64_t bytes = 0;
        // Both arenas are summed in every round, though only one was just used. The other was
        // reset at the end of its own last turn, so its chunks are on its free list too.
        for (ParseRun* r : {&good, &bad})
            for (auto* chunk = r->arena.Chunks().m_pFree; chunk; chunk = chunk->m_pNext)
                bytes += chunk->m_nSize;
        // By now both arenas have served a parse, so this is the first sum that can be expected to
        // stay the same.
        if (i == 3)
            chunkBytes = bytes;
        if (i > 3)
        {
            ASSERT_EQ(bytes, chunkBytes) << "parse " << i;
        }
    }
}

// --- Hostile input ---

std::vector<std::string> FixtureTokens()
{
    // A list used only for splitting the text; nothing of it survives the function.
    CPreprocessor::TokenPool pool;
    pool.Init(nullptr);
    CPreprocessor::TokenList list;
    list.Init(&pool);
    // The whole text goes in at once, so all tokens carry the same line. That does no harm, as
    // only their characters are used.
    list.AppendFromText(kFixtureShader, "fixture.cisl", 1);
    std::vector<std::string> tokens;
    // Copies the characters between the two pointers, because a token is a range and has no
    // terminating zero of its own.
    for (auto it = list.Begin(); it != list.End(); ++it)
        tokens.emplace_back((*it).m_pBegin, (*it).m_pEnd);
    list.Clear();
    pool.Release();
    return tokens;
}

TEST(CislGlrParser, HostileInputFailsCleanlyAndTheNextParseIsSound)
{
    const std::vector<std::string> tokens = FixtureTokens();
    ASSERT_GT(tokens.size(), 100u);
    ParseRun reference(kFixtureShader);
    const std::string expected = Dump(reference.Parse());
    // Without this a fixture that fails to parse would give "null" here and again at the end, and
    // the last comparison would pass for nothing.
    ASSERT_NE(expected, "null");

    std::vector<std::string> texts;
    // A fixed seed makes the same mutations in every run, so a failing text can be reproduced.
    uint32_t seed = 107;
    auto next = [&seed](uint32_t range) {
        // Unsigned arithmetic wraps at 32 bits by definition. The first step turns 107 into
        // 2112026568; shifted by 8 that is 8250103, and modulo 3 it is 1, so the first text gets
        // two edits. The shift drops the low bits, which repeat quickly in a generator of this
        // kind.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int i = 0; i < 300; ++i)
    {
        std::vector<std::string> mutated = tokens;
        for (int edits = 1 + static_cast<int>(next(3)); edits > 0; --edits)
        {
            // Drawn again for each edit, because the edit before may have changed the size. The
            // size cannot reach zero, since at most three of more than 100 tokens are removed.
            const uint32_t at = next(static_cast<uint32_t>(mutated.size()));
            switch (next(4))
            {
            case 0:
                mutated.erase(mutated.begin() + at);
                break;
            case 1:
                // The inserted value is an element of the same vector; insert has to cope with
                // that even when it moves the elements.
                mutated.insert(mutated.begin() + at, mutated[next(static_cast<uint32_t>(mutated.size()))]);
                break;
            case 2:
                // Both positions may be the same, which leaves the text as it was.
                std::swap(mutated[at], mutated[next(static_cast<uint32_t>(mutated.size()))]);
                break;
            default:
                // The range of 14 is the length of the literal and has to change along with it.
                // The '#' stands for a token that the grammar does not know.
                mutated[at] = std::string(1, "(){}[];:,<>#=-"[next(14)]);
                break;
            }
        }
        std::string text;
        // The space keeps neighbours apart that would otherwise join into another token, such as
        // two names.
        for (const std::string& token : mutated)
            text += token + " ";
        texts.push_back(text);
    }
    // Far beyond the item limit, like the unclosed braces on the next line: the depth has to end
    // in a failed parse. The third text is a single name of 1048576 characters.
    texts.push_back(NestedParentheses(10000));
    texts.push_back("void f() " + std::string(10000, '{'));
    texts.push_back(std::string(1024 * 1024, 'q'));

    OutputCapture capture; // ambiguity reports of some mutations
    int failures = 0;
    for (const std::string& text : texts)
    {
        ParseRun run(text);
        // The arena is not reset before the second parse below, so this tree can still be read
        // when the two are compared.
        const CISL::ParseNode* root = run.Parse();
        if (!root)
        {
            ++failures;
            // A null result without any message would leave the caller with no reason for the
            // failure.
            EXPECT_FALSE(run.sink.messages.empty());
        }
        // The same token list parses the same after a failed parse.
        EXPECT_EQ(Dump(run.Parse()), Dump(root));
    }
    // Of the 303 texts more than 200 must be refused, which shows that the edits do damage the
    // shader. Some may still parse, for example after two names have changed places.
    EXPECT_GT(failures, 200);

    // 100,000 empty declarations: a long list, never a deep stack.
    ParseRun semicolons(std::string(100000, ';'));
    const CISL::ParseNode* root = semicolons.Parse();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->children[0]->childCount, 100000u);
    // Each declaration is folded into the list before the next is read, so the number of items
    // does not grow with the length.
    EXPECT_LT(semicolons.statistics.mostItems, 10u);

    // A new run with its own arena and pool must give the first tree again, so the failed parses
    // changed nothing outside their own runs.
    ParseRun after(kFixtureShader);
    EXPECT_EQ(Dump(after.Parse()), expected);
}

} // namespace CislParserTests

// Whole programs through the analysis: declarations, attributes, locals and statements, with
// the first message each problem gives.
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/MessageSink.h"
#include "ShaderCompiler/Cisl/Parse.h"
#include "ShaderCompiler/Cisl/ParseNode.h"
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"
#include "ShaderCompiler/Cisl/TypeTable.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <cctype>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace CislDeclarationTests
{

// Feeds whole shader programs through parser and semantic analyser and checks the resulting tree,
// the symbols found and the messages reported. A Program lexes its source line by line, parses the
// tokens, then analyses the tree, leaving the messages in its sink and the declarations under the
// analyser's root scope. The tests read both through that object, so it has to outlive the nodes
// they look at. The last test instead keeps one arena and one analyser across many damaged copies
// of a good shader, rewinding the arena before each parse, and ends by requiring the undamaged
// shader to pass again.
class RecordingSink : public CISL::MessageSink
{
public:
    void InternalError(const char*, int line, const char* text) override { Add("internal", line, text); }
    void Error(const char*, int line, const char* text) override { Add("", line, text); }
    void Warning(const char*, int line, const char* text) override { Add("warning", line, text); }
    void Add(const char* kind, int line, const char* text)
    {
        messages.push_back(std::string(kind) + (*kind ? " " : "") + std::to_string(line) + ": " + text);
    }
    std::vector<std::string> messages;
};

// Fixed answers to the questions the analyser puts to its host. Everything is allowed, so no case
// fails on a host restriction, and INSTANCE is the single semantic that counts as a streaming set.
class Streaming : public CISL::HostQueries
{
public:
    bool IsStreamingSet(const char* semantic) const override { return std::string(semantic) == "INSTANCE"; }
    bool IsInputSemanticAllowed(const char*, CISL::Stage) const override { return true; }
    bool IsHlslTarget() const override { return true; }
    bool AllowsBufferUav(CISL::Stage) const override { return true; }
    bool AllowsTextureUav(CISL::Stage) const override { return true; }
};

// One source compiled in the constructor. Afterwards tree is null if parsing failed, and ok is
// true only if both parsing and analysis succeeded.
struct Program
{
    // The analyser takes the arena, type table and sink here, so those members have to be declared
    // before it; members are constructed in declaration order.
    explicit Program(const std::string& source, CISL::Stage stage = CISL::Stage::Pixel)
        : analyzer(arena, types, sink, stage)
    {
        pool.Init(nullptr);
        list.Init(&pool);
        // One line at a time: the list's lexer gives every token of a call the same line.
        size_t start = 0;
        // The bound is inclusive so that a source ending in a newline, or an empty one, still
        // yields a last empty line. Without a further newline, end becomes the size, start moves
        // one past it and the loop stops.
        for (uint32_t line = 1; start <= source.size(); ++line)
        {
            size_t end = source.find('\n', start);
            if (end == std::string::npos)
                end = source.size();
            lines.push_back(source.substr(start, end - start));
            // The text passed on is the stored copy, not a temporary, because the tokens keep
            // pointing into it through parsing and analysis.
            list.AppendFromText(lines.back().c_str(), "program.cisl", line);
            start = end + 1;
        }
        tree = CISL::Parse(arena, list, sink);
        // The host has to be set before Analyze runs, since the streaming-set answer decides the
        // constantSet of vertex shader parameters.
        analyzer.host = &streaming;
        ok = tree && analyzer.Analyze(tree);
    }
    ~Program()
    {
        // The list was initialised with the pool, so it is emptied before the pool is released.
        // The tree lives in the arena, so nodes fetched from a Program are gone after this.
        list.Clear();
        pool.Release();
        arena.Destroy();
    }
    // Counts the root scope's children in source order. A struct takes up an index, so a function
    // after one struct is at 1, while an ignored forward declaration takes none.
    template <class Node> Node* Top(uint32_t index) const
    {
        return CISL::NodeOf<Node>(analyzer.root.link.Child(index));
    }
    // Statements hang under the function's scope; the children of the function's own link are its
    // parameters.
    const CISL::Statement* StatementOf(const CISL::FunctionDecl* function, uint32_t index) const
    {
        return CISL::NodeOf<CISL::Statement>(function->scope->link.Child(index));
    }

    // A deque leaves its existing elements in place on push_back. A vector would move the strings
    // when it grows, and tokens pointing into short strings stored inline would dangle.
    std::deque<std::string> lines; // the tokens point into these
    CPreprocessor::TokenPool pool;
    CPreprocessor::TokenList list;
    CISL::Arena arena;
    CISL::TypeTable types;
    RecordingSink sink;
    Streaming streaming;
    CISL::SemanticAnalyzer analyzer;
    CISL::ParseNode* tree = nullptr;
    bool ok = false;
};

TEST(CislDeclarations, ProgramsAndTheirFirstMessage)
{
    struct Case
    {
        const char* source;
        const char* message; // the first message; empty when the program is accepted without one
    };
    // Messages have to match to the last character, including the trailing newline some of them
    // carry. Several cases work as pairs: a leading underscore is refused on a global but accepted
    // on a parameter, and a function can call an earlier one but not itself. The thread counts
    // test two limits: 1025 breaks the one per dimension, while 32 * 32 * 2 = 2048 has legal
    // dimensions but breaks the total of 1024.
    const Case cases[] = {
        {"static const float k = 1; groupshared float s[4]; Texture2D t; SamplerState smp; RWTexture2D<float> o;", ""},
        {"float4 g;", "1: Non-const global variables are required to be in constant buffers"},
        {"static const float k = 1; void f() { float k = 2; }", "1: Redefinition of symbol 'k'"},
        {"void f(float a) { float a = 1; }", "1: Redefinition of symbol 'a'"},
        {"void f(float a, int a) { }", "1: Redefinition of parameter: 'a'"},
        {"static const float _x = 1;", "1: Identifiers beginning with '_' are reserved for use by the translator"},
        {"void f(float _x) { }", ""},
        {"static const float c;", "1: const variables must be initialized\n"},
        {"groupshared float s = 1;", "1: shared memory variables may not have initializers\n"},
        {"struct S { float a; }; Texture2D<S> t;", "1: Struct types may only be used with structured buffers"},
        {"struct S { float a; }; StructuredBuffer<S> b;", ""},
        {"struct S { float a; }; struct S { float b; };", "1: Redefinition of type: 'S'"},
        {"struct S { float a; int a; };", "1: Redefinition of struct member: 'a'"},
        {"Blob b;", "1: Can't resolve type named: 'Blob'"},
        {"void f() { int n = 2; float a[n]; }", "1: Array dimensions must be literals for now"},
        {"void f() { float a[]; }", "1: Unspecified array sizes not implemented"},
        {"float f() { return; }", "1: Function must return a value"},
        {"void f() { return 1; }", "1: Cannot convert function return type"},
        {"float f() { return f(); }", "1: No function named: 'f' taking these args"},
        {"float g() { return 1; } float f() { return g(); }", ""},
        {"void f() { switch (1) { } }", "1: switch statements are not implemented."},
        {"void f() { 1 = 2; }", "1: L-Value is required"},
        {"void f() { float3 v = 0; v = float2(1, 2); }", "1: Incompatible types in assignment"},
        {"static const float k = 1; cbuffer C { float k; };",
         "1: CB member: 'k' conflicts with a previously defined variable"},
        {"cbuffer C { float a; float a; };", "1: Redefinition of CB member: 'a'"},
        {"[numthreads(1025, 1, 1)] void cs() { }", "internal 1: Number of threads must be between 0 and 1024"},
        {"[numthreads(32, 32, 2)] void cs() { }",
         "internal 1: Total number of threads cannot exceed 1024.  2048 is too many"},
        {"[numthreads(1, 1, 1, 1)] void cs() { }", "internal 1: Too many dimensions in 'numthreads'"},
        {"void f(float a) { a = a + 1; }", ""},
        {"static inline const float k = 1;", "internal 1: Unknown qualifier spotted: 'inline'"},
        {"void f() { float4 v = 0; v.q = 1; }", "1: Bad swizzle string: 'q'"},
    };
    for (const Case& c : cases)
    {
        // A new Program for each case keeps symbols and messages of one source from affecting the
        // next.
        Program program(c.source);
        // The cases are about analysis, so a source that does not even parse is a mistake in the
        // table and ends the test.
        ASSERT_NE(program.tree, nullptr) << c.source;
        const std::string expected = c.message;
        // Acceptance is tied to an empty message, so a source that passes with only a warning does
        // not fit this table; the forward declaration has its own test for that reason.
        EXPECT_EQ(program.ok, expected.empty()) << c.source;
        // Only the first message is compared, which lets a case ignore follow-ups such as the note
        // about a previous definition.
        EXPECT_EQ(program.sink.messages.empty() ? "" : program.sink.messages[0], expected) << c.source;
    }
}

TEST(CislDeclarations, RedefinitionNamesThePreviousDefinition)
{
    Program program("static const float k = 1;\nvoid f()\n{\n  float k = 2;\n}");
    // Asserted rather than expected, because the next lines index both messages.
    ASSERT_EQ(program.sink.messages.size(), 2u);
    EXPECT_EQ(program.sink.messages[0], "4: Redefinition of symbol 'k'");
    EXPECT_EQ(program.sink.messages[1], "1:    previous definition of 'k'.");
}

TEST(CislDeclarations, ForwardDeclarationWarnsAndTheRestIsAnalysed)
{
    Program program("float f(float x);\nfloat g(float x) { return x; }");
    EXPECT_TRUE(program.ok);
    ASSERT_EQ(program.sink.messages.size(), 1u);
    EXPECT_EQ(program.sink.messages[0], "warning 1: Forward declarations are not supported.  They will be ignored");
    // Index 0 is already g, which shows that the forward declaration of f left no node in the root
    // scope.
    auto* g = program.Top<CISL::FunctionDecl>(0);
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, "g");
    EXPECT_EQ(program.analyzer.root.FindFunction("g")->GetParameterCount(), 1u);
}

TEST(CislDeclarations, FunctionAttributesAndParameters)
{
    Program compute("[numthreads(8, 8, 1)] void cs() { }");
    ASSERT_TRUE(compute.ok);
    auto* cs = compute.Top<CISL::FunctionDecl>(0);
    EXPECT_EQ(cs->threadGroupSize[0], 8);
    EXPECT_EQ(cs->threadGroupSize[1], 8);
    EXPECT_EQ(cs->threadGroupSize[2], 1);

    Program pixel("[earlydepthstencil] float4 ps(in float4 p : SV_Position, out float d : DEPTH) : SV_Target { d = 0; "
                  "return p; }");
    ASSERT_TRUE(pixel.ok) << (pixel.sink.messages.empty() ? "" : pixel.sink.messages[0]);
    auto* ps = pixel.Top<CISL::FunctionDecl>(0);
    // Compared for equality, not tested as a bit, so a further flag set by mistake would fail too.
    EXPECT_EQ(ps->flags, CISL::FunctionDecl::kFlagEarlyDepthStencil);
    EXPECT_STREQ(ps->returnSemantic, "SV_Target");
    auto* position = CISL::NodeOf<CISL::VariableDecl>(ps->link.Child(0));
    auto* depth = CISL::NodeOf<CISL::VariableDecl>(ps->link.Child(1));
    EXPECT_STREQ(position->semantic, "SV_Position");
    // Only "in" is written in the source. The column-major and linear bits are defaults the
    // analysis fills in, even on a parameter that is no matrix.
    EXPECT_EQ(position->qualifiers, CISL::QUALIFIER_IN | CISL::QUALIFIER_COLUMN_MAJOR | CISL::QUALIFIER_LINEAR);
    EXPECT_EQ(depth->qualifiers, CISL::QUALIFIER_OUT | CISL::QUALIFIER_COLUMN_MAJOR | CISL::QUALIFIER_LINEAR);
    // Parameter indexes are zero-based, so 1 is the depth output.
    EXPECT_TRUE(pixel.analyzer.root.FindFunction("ps")->IsOutParameter(1));

    // A struct parameter of a vertex shader whose semantic names a streaming set is marked.
    Program vertex("struct I { float4 a; }; float4 vs(I i : INSTANCE, I j : OTHER) : SV_Position { return i.a; }",
                   CISL::Stage::Vertex);
    ASSERT_TRUE(vertex.ok);
    auto* vs = vertex.Top<CISL::FunctionDecl>(1);
    EXPECT_EQ(CISL::NodeOf<CISL::VariableDecl>(vs->link.Child(0))->constantSet, 1);
    EXPECT_EQ(CISL::NodeOf<CISL::VariableDecl>(vs->link.Child(1))->constantSet, 0);
}

TEST(CislDeclarations, GlobalsResolveTheirTypes)
{
    Program program("Texture2D t; StructuredBuffer<float2> b; cbuffer C { row_major float3x4 m; }; static const float "
                    "a[2][3] = { { 1, 2, 3 }, { 4, 5, 6 } };");
    ASSERT_TRUE(program.ok) << (program.sink.messages.empty() ? "" : program.sink.messages[0]);
    auto* texture = program.Top<CISL::VariableDecl>(0);
    // A texture without a type argument gets float4 elements. Comparing pointers works because the
    // table returns the same object for the same kind and element type.
    EXPECT_EQ(texture->type,
              program.types.GetObjectType(CISL::ObjectKind::Texture2D, program.types.FindType("float4")));
    auto* buffer = program.Top<CISL::VariableDecl>(1);
    EXPECT_EQ(buffer->type->GetElementType(), program.types.FindType("float2"));
    // Members of a constant buffer are children of its node, and the buffer is the third
    // declaration, so index 2.
    auto* matrix = CISL::NodeOf<CISL::VariableDecl>(program.Top<CISL::ConstantBufferDecl>(2)->link.Child(0));
    EXPECT_EQ(matrix->type, program.types.FindType("float3x4"));
    EXPECT_EQ(matrix->parent, program.Top<CISL::ConstantBufferDecl>(2));
    EXPECT_EQ(program.analyzer.root.FindSymbol("m"), matrix); // constant-buffer members are global names
    // The first dimension is the outermost array.
    const CISL::Type* array = program.Top<CISL::VariableDecl>(3)->type;
    // Has to hold before the casts below, which are unchecked.
    ASSERT_TRUE(array->IsArray());
    // For a[2][3] the outer array has 2 elements, each of them an array of 3 floats.
    EXPECT_EQ(static_cast<const CISL::ArrayType*>(array)->m_nCount, 2u);
    EXPECT_EQ(static_cast<const CISL::ArrayType*>(array->GetElementType())->m_nCount, 3u);
    // An explicit row_major replaces the column-major default instead of being added to it, while
    // the other defaults stay.
    EXPECT_EQ(matrix->qualifiers, CISL::QUALIFIER_ROW_MAJOR | CISL::QUALIFIER_IN | CISL::QUALIFIER_LINEAR);
    EXPECT_EQ(program.Top<CISL::VariableDecl>(3)->qualifiers, CISL::QUALIFIER_STATIC | CISL::QUALIFIER_CONST |
                                                                  CISL::QUALIFIER_IN | CISL::QUALIFIER_COLUMN_MAJOR |
                                                                  CISL::QUALIFIER_LINEAR);
}

TEST(CislStatements, LoopsConditionsAndAssignmentsKeepTheirParts)
{
    Program program("void f(float x) {\n"
                    "  [unroll] for (int i = 0; i < 4; i++) { x = 1; }\n"
                    "  [loop] for (int j = 0; ; ) { break; }\n"
                    "  int n = 0;\n"
                    "  n += 1.5;\n"
                    "  if (x) x = 2; else { discard; }\n"
                    "  while (n) { n--; }\n"
                    "}");
    ASSERT_TRUE(program.ok) << (program.sink.messages.empty() ? "" : program.sink.messages[0]);
    auto* f = program.Top<CISL::FunctionDecl>(0);

    const CISL::Statement* unrolled = program.StatementOf(f, 0);
    ASSERT_EQ(unrolled->Kind(), CISL::StmtKind::For);
    EXPECT_EQ(unrolled->attributes, CISL::Statement::kAttributeUnroll);
    // All four parts are present here. The second loop leaves out condition and iteration, and its
    // child count drops to 2 rather than keeping empty places.
    EXPECT_EQ(unrolled->link.ChildCount(), 4u); // initialization, body, iteration, condition
    ASSERT_NE(unrolled->condition, nullptr);
    EXPECT_EQ(unrolled->condition->type, program.types.FindType("bool"));
    ASSERT_NE(unrolled->iteration, nullptr);

    const CISL::Statement* plain = program.StatementOf(f, 1);
    EXPECT_EQ(plain->attributes, 0u); // loop is not a statement attribute
    EXPECT_EQ(plain->condition, nullptr);
    EXPECT_EQ(plain->iteration, nullptr);
    EXPECT_EQ(plain->link.ChildCount(), 2u);

    EXPECT_EQ(program.StatementOf(f, 2)->Kind(), CISL::StmtKind::Declaration);
    // n += 1.5: the value is folded to the int 1 before the addition.
    const CISL::Statement* compound = program.StatementOf(f, 3);
    // A compound assignment is stored as a plain one whose second child is the full sum, here n +
    // 1. The literal 1.5 takes the type of n first, so the sum stays an int.
    ASSERT_EQ(compound->Kind(), CISL::StmtKind::Assignment);
    auto* sum = CISL::NodeOf<CISL::OperatorExpression>(compound->link.Child(1));
    EXPECT_EQ(sum->op, CISL::OP_ADD);
    EXPECT_EQ(sum->type, program.types.FindType("int"));
    auto* one = static_cast<CISL::LiteralExpression*>(sum->Operand(1));
    ASSERT_TRUE(one->IsLiteral());
    EXPECT_EQ(one->value.m_eKind, CISL::ScalarKind::Int);
    EXPECT_EQ(one->value.AsInt32(), 1);

    const CISL::Statement* branch = program.StatementOf(f, 4);
    ASSERT_EQ(branch->Kind(), CISL::StmtKind::If);
    // The else branch accounts for the third child, which is read at index 2 below.
    EXPECT_EQ(branch->link.ChildCount(), 3u);
    // The braces add a level: the else scope holds a block statement, the block holds a scope of
    // its own, and only that one contains the discard.
    auto* elseScope = CISL::NodeOf<CISL::Scope>(branch->link.Child(2));
    auto* block = CISL::NodeOf<CISL::Statement>(elseScope->link.Child(0));
    ASSERT_EQ(block->Kind(), CISL::StmtKind::Block);
    EXPECT_EQ(CISL::NodeOf<CISL::Statement>(CISL::NodeOf<CISL::Scope>(block->link.Child(0))->link.Child(0))->Kind(),
              CISL::StmtKind::Discard);

    const CISL::Statement* loop = program.StatementOf(f, 5);
    EXPECT_EQ(loop->Kind(), CISL::StmtKind::While);
    EXPECT_EQ(loop->link.line, 7);
}

} // namespace CislDeclarationTests

namespace CislDeclarationTests
{

// Has to compile without a single message, since it is both the base text for the mutations and
// the final check. It packs many constructs into little text: array members, register and
// packoffset bindings, a trailing comma in a list, an else-if chain, a write through a swizzle and
// a cast.
const char kGoodShader[] = R"(struct VertexOut
{
    float4 position : SV_Position;
    float2 uv[2] : TEXCOORD0;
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
    return colour.r * 0.3 + colour.g * 0.59 + colour.b * 0.11;
}

float4 main(VertexOut input) : SV_Target
{
    float4 sum = 0;
    [unroll] for (int i = 0; i < 3; ++i)
    {
        float2 offset = float2(i - 1, 0) * 0.01;
        sum += albedo.Sample(linearSampler, input.uv[0] + offset) * weights[i];
    }
    if (Brightness(sum.rgb) > 0.5)
        sum.rgb *= tint;
    else if (sum.a < 0.1)
        discard;
    else
        sum = (float4)(sum * time);
    return sum * viewProjection._m00;
}
)";

// The tokens of the good shader, each one line's text.
std::vector<std::string> Tokens(const char* text)
{
    CPreprocessor::TokenPool pool;
    pool.Init(nullptr);
    CPreprocessor::TokenList list;
    list.Init(&pool);
    list.AppendFromText(text, "good.cisl", 1);
    std::vector<std::string> tokens;
    // Begin and end bound the token's characters without a terminator, so the pair is copied into
    // a string of its own.
    for (auto it = list.Begin(); it != list.End(); ++it)
        tokens.emplace_back((*it).m_pBegin, (*it).m_pEnd);
    list.Clear();
    pool.Release();
    return tokens;
}

// Changes one or two words of the good shader at a time and analyses the result with one
// long-lived analyser. A text may be accepted or refused, but a refusal has to come with a
// message, and nothing left over from a damaged text may upset a later one.
TEST(CislAnalysisHostile, MutatedShadersGiveAMessageOrATreeAndTheAnalyserStaysSound)
{
    {
        Program good(kGoodShader);
        ASSERT_TRUE(good.ok) << (good.sink.messages.empty() ? "" : good.sink.messages[0]);
        EXPECT_TRUE(good.sink.messages.empty());
    }
    const std::vector<std::string> tokens = Tokens(kGoodShader);
    ASSERT_GT(tokens.size(), 150u);

    CISL::Arena arena;
    CISL::TypeTable types;
    RecordingSink sink;
    CISL::SemanticAnalyzer analyzer(arena, types, sink, CISL::Stage::Pixel);
    CPreprocessor::TokenPool pool;
    pool.Init(nullptr);
    // Analyses one text with the shared arena, types and analyser; only the token list is new.
    // parsed tells a syntax failure apart from a refusal by the analysis, as both return false.
    auto analyse = [&](const std::string& text, bool* parsed) {
        // Every compile rewinds the parse arena first; the analyser's root lists lived there.
        arena.Reset();
        CPreprocessor::TokenList list;
        list.Init(&pool);
        list.AppendFromText(text.c_str(), "mutated.cisl", 1);
        // Cleared for each text, so a message seen afterwards belongs to this one.
        sink.messages.clear();
        CISL::ParseNode* tree = CISL::Parse(arena, list, sink);
        *parsed = tree != nullptr;
        const bool ok = tree && analyzer.Analyze(tree);
        list.Clear();
        return ok;
    };

    // A fixed seed gives the same sequence of mutations on each run, so a failure can be repeated.
    uint32_t seed = 108;
    auto next = [&seed](uint32_t range) {
        // A linear congruential step that relies on unsigned wrap-around. The low bits of such a
        // generator repeat after short periods, hence the shift by 8 before the remainder; range
        // must not be zero.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    // Names and numbers swapped for others keep most texts parsing, so the analysis sees them.
    const char* const replacements[] = {"sum", "input", "x",      "tint",          "time", "weights",   "albedo",
                                        "i",   "_a",    "1",      "1.5",           "0x7",  "colour",    "Brightness",
                                        "rgb", "uv",    "offset", "linearSampler", "true", "VertexOut", "main"};
    std::vector<uint32_t> words;
    // Collects the positions of names, keywords and numbers, so punctuation is never touched and
    // the bracket structure survives. The cast to unsigned char is needed because isalnum is
    // undefined for negative values.
    for (uint32_t i = 0; i < tokens.size(); ++i)
        if (std::isalnum(static_cast<unsigned char>(tokens[i][0])) || tokens[i][0] == '_')
            words.push_back(i);
    int analysed = 0, refused = 0;
    ShaderCompilerTest::OutputCapture quiet; // ambiguity reports of the parser
    // Runs until 300 texts have parsed, giving up after 1000 attempts; the count check after the
    // loop fails if too few parsed.
    for (int attempt = 0; attempt < 1000 && analysed < 300; ++attempt)
    {
        std::vector<std::string> mutated = tokens;
        for (int edits = 1 + static_cast<int>(next(2)); edits > 0; --edits)
        {
            const uint32_t at = words[next(static_cast<uint32_t>(words.size()))];
            // One edit in four swaps two words, the others insert a word from the table. Either
            // may leave the text as it was, which is why acceptance is not treated as an error.
            if (next(4) == 0)
                std::swap(mutated[at], mutated[words[next(static_cast<uint32_t>(words.size()))]]);
            else
                mutated[at] = replacements[next(std::size(replacements))];
        }
        std::string text;
        // The spaces keep neighbouring words from merging into one token.
        for (const std::string& token : mutated)
            text += token + " ";
        bool parsed = false;
        const bool ok = analyse(text, &parsed);
        if (!parsed)
            continue;
        ++analysed;
        if (!ok)
        {
            ++refused;
            EXPECT_FALSE(sink.messages.empty()) << text;
        }
    }
    quiet.Stop();
    EXPECT_EQ(analysed, 300);
    // More than half of the parsed texts have to be refused, so the test cannot pass while the
    // mutations hardly reach the error paths.
    EXPECT_GT(refused, 150);

    bool parsed = false;
    // The same analyser takes the undamaged shader last; a symbol, type or error state kept from
    // the earlier texts would show up here.
    EXPECT_TRUE(analyse(kGoodShader, &parsed)) << (sink.messages.empty() ? "" : sink.messages[0]);
    EXPECT_TRUE(parsed);
    pool.Release();
    arena.Destroy();
}

} // namespace CislDeclarationTests

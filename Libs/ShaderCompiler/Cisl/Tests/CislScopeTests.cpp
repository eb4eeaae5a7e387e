// Scopes, symbols and overload resolution; walking parse trees by name paths; the parse-tree
// dump of the analysis messages.
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/IR.h"
#include "ShaderCompiler/Cisl/MessageSink.h"
#include "ShaderCompiler/Cisl/Parse.h"
#include "ShaderCompiler/Cisl/ParseNode.h"
#include "ShaderCompiler/Cisl/Scope.h"
#include "ShaderCompiler/Cisl/SemanticAnalyzer.h"
#include "ShaderCompiler/Cisl/TypeTable.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace CislScopeTests
{

using CISL::Signature;

// Flattens each message into one string, so a test can compare kind, file, line and text at once:
// Error("a", 3, "t") is stored as "error a(3): t".
class RecordingSink : public CISL::MessageSink
{
public:
    void InternalError(const char* file, int line, const char* text) override { Add("internal", file, line, text); }
    void Error(const char* file, int line, const char* text) override { Add("error", file, line, text); }
    void Warning(const char* file, int line, const char* text) override { Add("warning", file, line, text); }
    void Add(const char* kind, const char* file, int line, const char* text)
    {
        // The leading std::string makes the rest of the chain string concatenation; two char
        // pointers could not be added.
        messages.push_back(std::string(kind) + " " + file + "(" + std::to_string(line) + "): " + text);
    }
    std::vector<std::string> messages;
};

// Declarations come from the arena, which the destructor destroys, so pointers to them must not
// outlive the fixture. Tests create it before their scopes, which are therefore destroyed first.
struct Functions
{
    ~Functions() { arena.Destroy(); }

    // A user function f with parameters of these type names ("out float" marks an output).
    const Signature* Declare(CISL::Scope& scope, const char* name, std::vector<std::string> parameters)
    {
        auto* function = arena.New<CISL::FunctionDecl>();
        function->name = name;
        function->returnType = types.Void();
        for (const std::string& parameter : parameters)
        {
            auto* variable = arena.New<CISL::VariableDecl>();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            const bool out = parameter.rfind("out ", 0) == 0;
            // Skips the four characters of "out ", so "out float" looks up "float".
            variable->type = types.FindType(out ? parameter.c_str() + 4 : parameter.c_str());
            variable->qualifiers = out ? CISL::QUALIFIER_OUT : CISL::QUALIFIER_IN;
            variable->name = "p";
            function->link.AppendChild(&variable->link);
        }
        // The function is added only once its parameters are linked, so the scope is handed the
        // complete list.
        return scope.AddFunction(function, arena);
    }
    // Collects the candidates for the name, then picks the best. The list stays in the fixture so
    // that a test can count it afterwards. It is also reused by the next call: an unknown name can
    // give nullptr after earlier hits only if CollectCandidates starts afresh.
    const Signature* Resolve(const CISL::Scope& scope, const char* name, std::vector<const char*> argumentNames)
    {
        std::vector<const CISL::Type*> arguments;
        for (const char* argument : argumentNames)
            arguments.push_back(types.FindType(argument));
        CISL::CollectCandidates(&scope, name, arguments.data(), arguments.size(), candidates);
        return CISL::SelectBestCandidate(candidates, arguments.data());
    }

    CISL::Arena arena;
    CISL::TypeTable types;
    CISL::CandidateList candidates;
};

// The float overload is declared first, yet an int argument must choose the second one, so the
// ranking of the match decides and not the order of declaration.
TEST(CislOverloads, ExactBeatsPromotionAndPromotionBeatsConversion)
{
    Functions f;
    CISL::Scope root;
    const Signature* byFloat = f.Declare(root, "f", {"float"});
    const Signature* byInt = f.Declare(root, "f", {"int"});
    struct Case
    {
        const char* argument;
        const Signature* chosen;
    };
    const Case cases[] = {
        {"int", byInt},
        {"uint", byFloat}, // uint promotes to float, not to int
        {"float", byFloat},
        {"bool", byInt}, // both promote; int is the nearer kind
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.Resolve(root, "f", {c.argument}), c.chosen) << c.argument;
    EXPECT_EQ(f.Resolve(root, "f", {"int", "int"}), nullptr); // no overload of two
    EXPECT_EQ(f.Resolve(root, "F", {"int"}), nullptr);        // names are case-sensitive
}

// Neither overload is better, so the result is nullptr, the same value as for no match at all. The
// count of 2 tells the two cases apart.
TEST(CislOverloads, IdenticalOverloadsInOneScopeAreAmbiguous)
{
    Functions f;
    CISL::Scope root;
    f.Declare(root, "g", {"float2"});
    f.Declare(root, "g", {"float2"});
    EXPECT_EQ(f.Resolve(root, "g", {"float2"}), nullptr);
    EXPECT_EQ(f.candidates.Count(), 2u);
}

// Hiding goes by parameter types and not by name alone: the inner h(float) removes the outer
// h(float), while the outer h(int) can still be chosen from the inner scope.
TEST(CislOverloads, InnerOverloadHidesTheOuterOneOfTheSameTypes)
{
    Functions f;
    CISL::Scope root;
    CISL::Scope inner(&root);
    const Signature* far = f.Declare(root, "h", {"float"});
    const Signature* near = f.Declare(inner, "h", {"float"});
    const Signature* other = f.Declare(root, "h", {"int"});
    EXPECT_EQ(f.Resolve(inner, "h", {"float"}), near);
    EXPECT_EQ(f.candidates.Count(), 2u); // the inner h(float) and the outer h(int)
    EXPECT_EQ(f.Resolve(inner, "h", {"int"}), other);
    // This lookup has no arguments to go by. From the inner scope it gives the inner function; the
    // root holds two functions named h, and the one declared first is expected.
    EXPECT_EQ(inner.FindFunction("h"), near);
    EXPECT_EQ(root.FindFunction("h"), far);
}

// Being the only overload of w does not help: an argument of another type leaves no match, even
// where it is as close as half is to float.
TEST(CislOverloads, OutParametersTakeOnlyTheirExactType)
{
    Functions f;
    CISL::Scope root;
    const Signature* write = f.Declare(root, "w", {"out float"});
    EXPECT_TRUE(write->IsOutParameter(0));
    EXPECT_EQ(f.Resolve(root, "w", {"float"}), write);
    EXPECT_EQ(f.Resolve(root, "w", {"int"}), nullptr);
    EXPECT_EQ(f.Resolve(root, "w", {"half"}), nullptr);
}

TEST(CislOverloads, CandidateListGrowsPastItsInlineRoom)
{
    Functions f;
    CISL::Scope root;
    std::vector<const Signature*> declared;
    for (int i = 0; i < 40; ++i)
        declared.push_back(f.Declare(root, "k", {}));
    // Called directly because forty identical overloads would be ambiguous to SelectBestCandidate.
    // With a count of 0 the argument pointer may be null.
    CISL::CollectCandidates(&root, "k", nullptr, 0, f.candidates);
    ASSERT_EQ(f.candidates.Count(), 40u);
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(f.candidates[i], declared[i]);
    // Removal moves the last entry into the gap, so order is not kept. A loop that removes while
    // walking forwards must look at the same index again.
    f.candidates.RemoveAt(0);
    EXPECT_EQ(f.candidates[0], declared[39]);
    EXPECT_EQ(f.candidates.Count(), 39u);
}

TEST(CislScopes, SymbolsAreFoundOutwardsAndExactly)
{
    Functions f;
    CISL::Scope root;
    CISL::Scope inner(&root);
    auto* outerX = f.arena.New<CISL::VariableDecl>();
    outerX->name = "x";
    auto* innerX = f.arena.New<CISL::VariableDecl>();
    innerX->name = "x";
    auto* y = f.arena.New<CISL::VariableDecl>();
    y->name = "y";
    root.AddSymbol(outerX, f.arena);
    root.AddSymbol(y, f.arena);
    inner.AddSymbol(innerX, f.arena);
    EXPECT_EQ(inner.FindSymbol("x"), innerX);
    EXPECT_EQ(inner.FindSymbol("y"), y);
    EXPECT_EQ(root.FindSymbol("x"), outerX);
    EXPECT_EQ(inner.FindSymbol("X"), nullptr);
    // For one character the hash is the start value xor the character, then the multiplication, in
    // unsigned arithmetic that wraps. Swapping the two steps would give another value.
    EXPECT_EQ(CISL::HashSymbolName("x"), (0x811c9dc5u ^ 'x') * 16777619u);
    // The inner scope reaches y through its parent at lookup time, so emptying the root makes y
    // vanish from the inner scope too.
    root.Reset();
    EXPECT_EQ(inner.FindSymbol("y"), nullptr);
}

// Holds everything a parse tree needs for as long as a test reads it. The root can be null, so
// tests assert it before following any path.
struct Parsed
{
    explicit Parsed(const char* text)
    {
        pool.Init(nullptr);
        list.Init(&pool);
        // The text is given a file name and a starting line of 3, which come back as
        // "paths.cisl(3)" in the expected messages.
        list.AppendFromText(text, "paths.cisl", 3);
        root = CISL::Parse(arena, list, sink);
    }
    ~Parsed()
    {
        // The list was initialised with the pool, so it is cleared before the pool is released.
        list.Clear();
        pool.Release();
        arena.Destroy();
    }
    CPreprocessor::TokenPool pool;
    CPreprocessor::TokenList list;
    CISL::Arena arena;
    RecordingSink sink;
    CISL::ParseNode* root = nullptr;
};

// A path names the nodes below the starting node, one level per name, and the starting node itself
// is not named. A colon at the end is accepted, and an empty path gives the starting node back.
TEST(CislParseTreePaths, PathsAndChainsFollowSymbolNames)
{
    Parsed parsed("struct S { float a; };");
    ASSERT_NE(parsed.root, nullptr);
    const CISL::ParseNode* list = parsed.root->children[0];
    const CISL::ParseNode* structure =
        CISL::ParseNode::FindPath(list, "scope_declaration:declaration:struct_declaration:");
    ASSERT_NE(structure, nullptr);
    EXPECT_STREQ(structure->text, "struct_declaration");
    // No level may be left out: the declaration node between these two is missing from the path,
    // so nothing is found.
    EXPECT_EQ(CISL::ParseNode::FindPath(list, "scope_declaration:struct_declaration"), nullptr);
    EXPECT_EQ(CISL::ParseNode::FindPath(list, "scope_declarations"), nullptr);
    EXPECT_EQ(CISL::ParseNode::FindPath(list, "scope"), nullptr); // whole names only
    EXPECT_EQ(CISL::ParseNode::FindPath(list, ""), list);

    const CISL::ParseNode* type =
        CISL::ParseNode::FindPath(structure, "field_declaration_list:variable_declaration:variable_declaration_base:"
                                             "declaration_specifiers:type");
    ASSERT_NE(type, nullptr);
    // Unlike a path, a chain begins with the name of the node it is given. A count of 0 compares
    // nothing and therefore matches.
    const char* chain[] = {"type", "simple_type", "float_scalar_type", "float"};
    EXPECT_TRUE(CISL::ParseNode::MatchesChain(type, chain, 4));
    EXPECT_TRUE(CISL::ParseNode::MatchesChain(type, chain, 0));
    const char* wrong[] = {"type", "object_type"};
    EXPECT_FALSE(CISL::ParseNode::MatchesChain(type, wrong, 2));
}

TEST(CislAnalyzerMessages, DumpIndentsByTheNodesStillWaiting)
{
    Parsed parsed("float a, b;");
    ASSERT_NE(parsed.root, nullptr);
    CISL::TypeTable types;
    RecordingSink sink;
    CISL::SemanticAnalyzer analyzer(parsed.arena, types, sink, CISL::Stage::Pixel);
    const CISL::ParseNode* list = CISL::ParseNode::FindPath(
        parsed.root, "toplevel_declaration_list:scope_declaration:declaration:variable_declaration:"
                     "variable_declaration_base:variable_declarator_list");
    ASSERT_NE(list, nullptr);
    // Of the two declarators the path leads to that of a, as the dump below shows.
    const CISL::ParseNode* identifier =
        CISL::ParseNode::FindPath(list, "variable_declarator:variable_declarator_base:indexable_identifier_declarator");
    ASSERT_NE(identifier, nullptr);
    analyzer.DumpParseTree(identifier);
    ASSERT_EQ(sink.messages.size(), 1u);
    // A node over one child that has one leaf: each line indented by what still waits.
    EXPECT_EQ(sink.messages[0], "internal paths.cisl(3): Parse tree follows:\nindexable_identifier_declarator\n "
                                "identifier\n a\n");

    analyzer.Error(CISL::MessageLocation::Of(analyzer.root.link), "No function named: '%s' taking these args", "f");
    analyzer.Warning(CISL::MessageLocation::Of(list), "%d of %u", -1, 2u);
    ASSERT_EQ(sink.messages.size(), 3u);
    EXPECT_EQ(sink.messages[1], "error Root(0): No function named: 'f' taking these args");
    EXPECT_EQ(sink.messages[2], "warning paths.cisl(3): -1 of 2");
}

// Indentation is not depth. Below the top node, a line gets one space for each node still waiting,
// itself included: left is printed while left and right wait, so it gets two spaces, and right
// gets one, although they are siblings.
TEST(CislAnalyzerMessages, DumpOfANodeWithTwoLeaves)
{
    CISL::Arena arena;
    CISL::TypeTable types;
    RecordingSink sink;
    CISL::SemanticAnalyzer analyzer(arena, types, sink, CISL::Stage::Vertex);
    // These nodes live on the stack and were made without any token, so the message falls back to
    // "no_file(0)" as its location.
    CISL::ParseNode parent{}, first{}, second{};
    CISL::ParseNode::Init(arena, &parent, CISL::PARSE_INNER, "pair");
    CISL::ParseNode::Init(arena, &first, CISL::PARSE_LEAF, "left");
    CISL::ParseNode::Init(arena, &second, CISL::PARSE_LEAF, "right");
    CISL::ParseNode::AddChild(arena, &parent, &first);
    CISL::ParseNode::AddChild(arena, &parent, &second);
    analyzer.DumpParseTree(&parent);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0], "internal no_file(0): Parse tree follows:\npair\n  left\n right\n");
    arena.Destroy();
}

} // namespace CislScopeTests

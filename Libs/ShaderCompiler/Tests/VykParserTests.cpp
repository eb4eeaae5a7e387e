// The Vyk parser: the generated tables, the trees its actions build, its messages, and
// hostile input.
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/Parser/LalrTables.h"
#include "ShaderCompiler/Parser/ParseNode.h"
#include "ShaderCompiler/Parser/VykActions.h"
#include "ShaderCompiler/Parser/VykLexer.h"
#include "ShaderCompiler/Parser/VykParser.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace VykParserTests
{
using ShaderCompilerTest::OutputCapture;
using ShaderCompilerTest::TemporaryWorkingFolder;

// One file parsed from a text, with the tree kept alive in its own arena.
struct Parsed
{
    explicit Parsed(const std::string& text, const std::vector<std::string>& pragmas = {})
    {
        pool.Init(nullptr);
        list.Init(&pool);
        source = text;
        // The text goes in as a range, not as a C string, because the random input of HostileInput
        // can contain zero bytes that would cut it short.
        list.AppendFromRange(source.data(), source.data() + source.size(), "f.vyk", 1);
        for (const std::string& pragma : pragmas)
        {
            pragmaTexts.push_back(pragma);
            const std::string& stored = pragmaTexts.back();
            list.Push({CPreprocessor::TokenKind::Pragma, stored.data(), stored.data() + stored.size(), "f.vyk", 1, 0});
        }
        OutputCapture capture;
        // ParseFile returns true on failure.
        failed = VYK::ParseFile("f.vyk", &tree, list, stack, arena);
        out = capture.Stdout();
        err = capture.Stderr();
    }
    // The list returns its tokens before the pool behind it is released. Nodes reached through the
    // tree must not be used after this, since the arena that holds them goes too.
    ~Parsed()
    {
        list.Clear();
        arena.Release();
        pool.Release();
    }
    // DumpParseTree prints to standard output, so the text is caught by a capture of its own,
    // separate from what the parse printed.
    std::string Dump() const
    {
        OutputCapture capture;
        VYK::DumpParseTree(tree);
        return capture.Stdout();
    }
    // Walks the linked list of declarations to the given position and returns null when the list
    // ends before it. The tree is cast to a root unchecked, so a test must first make sure that
    // the parse gave one.
    const VYK::ParseNode* Decl(int index) const
    {
        const VYK::ParseList* element = static_cast<const VYK::ParseRoot*>(tree)->decls;
        for (int i = 0; i < index && element; ++i)
            element = element->next;
        return element ? element->child : nullptr;
    }

    std::string source;
    // A deque, because the tokens point into these strings and adding another must not move the
    // earlier ones.
    std::deque<std::string> pragmaTexts;
    CPreprocessor::TokenPool pool;
    CPreprocessor::TokenList list;
    VYK::chunked_allocator arena;
    VYK::resizable_array<VYK::ParseNode*> stack;
    VYK::ParseNode* tree = nullptr;
    bool failed = false;
    std::string out;
    std::string err;
};

// Collects the label each list element carries, such as "consts" or "variabledim", which is not
// the name declared in the source. A null list gives an empty vector, so an absent list and an
// empty one look alike here.
std::vector<std::string> ElementNames(const VYK::ParseList* list)
{
    std::vector<std::string> names;
    for (; list; list = list->next)
        names.emplace_back(list->name);
    return names;
}

std::vector<std::string> TokenTexts(const CPreprocessor::TokenList& list)
{
    std::vector<std::string> texts;
    // A token is a range of characters without a terminator, so its text is built from both ends.
    for (CPreprocessor::TokenIterator it = list.Begin(); it != list.End(); ++it)
        texts.emplace_back(it->m_pBegin, it->m_pEnd);
    return texts;
}

TEST(VykParser, GeneratedTablesHaveTheGrammarsShape)
{
    const VYK::LalrTables& tables = VYK::kVykTables;
    // These figures pin the generated tables: a change to the grammar that alters its shape has to
    // be matched here.
    EXPECT_EQ(tables.terminalCount, 94u);
    EXPECT_EQ(tables.nonterminalCount, 104u);
    EXPECT_EQ(tables.ruleCount, 225u);
    EXPECT_EQ(tables.stateCount, 388u);
    EXPECT_EQ(tables.conflictCount, 0u);
    EXPECT_EQ(tables.maxTokenCode, 335u);
    // Every action row belongs to the rule the tables number alike.
    ASSERT_EQ(VYK::ActionRuleCount(), tables.ruleCount);
    for (uint32_t rule = 0; rule < tables.ruleCount; ++rule)
        EXPECT_STREQ(VYK::ActionRuleLhs(rule), tables.symbolNames[tables.terminalCount + tables.ruleLhs[rule]])
            << "rule " << rule;
    // Named tokens map to the terminals named alike in messages.
    for (int32_t code = VYK::TOK_KW_STRING; code < VYK::TOK_END_OF_NAMED; ++code)
        EXPECT_STREQ(tables.symbolNames[VYK::LalrTerminalOfToken(tables, code)], VYK::VykTokenName(code));
    EXPECT_STREQ(tables.symbolNames[VYK::LalrTerminalOfToken(tables, ';')], ";");
    // Code 336 lies just above maxTokenCode, and '*' is a character the grammar does not use. Both
    // map to terminal 2 instead of indexing outside the table, while the lexer's end code -1 maps
    // to terminal 0.
    EXPECT_EQ(VYK::LalrTerminalOfToken(tables, 336), 2u);
    EXPECT_EQ(VYK::LalrTerminalOfToken(tables, '*'), 2u);
    EXPECT_EQ(VYK::LalrTerminalOfToken(tables, -1), 0u);
}

// A file that cannot be opened reads as an empty string, with no error raised.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The same grammar through bison: its state count and its conflict report are the check on
// our construction.
TEST(VykParser, BisonAgreesOnTheStateCount)
{
    // A machine without bison skips the test instead of failing it.
    if (std::system("bison --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "bison is not installed; the state count is not checked against it";
    // The commands below write to relative paths and the reports are read back the same way, so
    // the folder has to be set up first and outlive the last read.
    TemporaryWorkingFolder folder;
    // The generator writes its tables and, on request, the same grammar as a bison file; only
    // vyk.y is used from here on.
    const std::string generate = std::string(PYTHON3_EXECUTABLE) + " " + LALR_GEN_SCRIPT + " " +
                                 SHADER_COMPILER_GRAMMAR + " tables.cpp kVykTables --bison vyk.y";
    ASSERT_EQ(std::system(generate.c_str()), 0);
    // The report option makes bison write vyk.output beside the parser. Its warnings are
    // redirected into the log, which is shown if the command fails.
    ASSERT_EQ(std::system("bison --report=state -o vyk.tab.c vyk.y > bison.log 2>&1"), 0) << ReadText("bison.log");
    EXPECT_EQ(ReadText("bison.log"), ""); // no conflict warnings
    const std::string report = ReadText("vyk.output");
    EXPECT_EQ(report.find("conflict"), std::string::npos);
    uint32_t states = 0;
    // The newline in the pattern limits the count to headings at the start of a line, so mentions
    // of a state inside the report's text are not counted. Each search starts one character past
    // the last hit, which keeps a heading from being found twice.
    for (size_t at = report.find("\nState "); at != std::string::npos; at = report.find("\nState ", at + 1))
        ++states;
    EXPECT_EQ(states, VYK::kVykTables.stateCount);
    // bison's own packing of these tables has 728 entries: a rule copied wrongly into the
    // grammar file would change the figure.
    EXPECT_NE(ReadText("vyk.tab.c").find("#define YYLAST   727\n"), std::string::npos);
}

// Trees the dump shows, and files that fail with the parser's message.
TEST(VykParser, DumpsAndMessages)
{
    struct Case
    {
        const char* source;
        bool failed;
        const char* out;
        // Null marks a source that must fail and leave no tree.
        const char* dump;
    };
    // The dump is not a copy of the source. The matrix float2x3 is written with its numbers
    // swapped, as float3x2; a plain half becomes half1x1; labels are printed without their names;
    // and code blocks and texture sets show up as an empty decl. The failing sources each break at
    // one token: in "k = 1 }" the brace arrives where a semicolon is due, and the message names
    // both.
    const Case cases[] = {
        {"global constantset CS_A { float4x4 m : WORLD < string unit = \"m\"; >; };", false, "",
         "decl[ \n constantset CS_A[\n  consts[ variables[ \n  column_major float4x4 variabledim[ m ],  ],  ],  ]\n  ], "},
        {"shaderpackage SP { Draw : vertexshader = VS; pixelshader = PS; labels = { a, b }; }", false, "",
         "decl[ \n shaderpackage SP[\n  shadersets[ \n  Draw:\n   VertexShader[ vertex = VS ], PixelShader[ pixel = PS ], "
         "MethodLabels[  ], \n   ],  ]\n  ], "},
        {"shaderpackage P { M(SM50) : hullshader = H; }", false, "",
         "decl[ \n shaderpackage P[\n  shadersets[ \n  M(\"SM50\"):\n   HullShader[  = H ], \n   ],  ]\n  ], "},
        {"samplerset S { ZhqSampler s; half h; float a[]; uniform const float2x3 b[2][3] : X; };", false, "",
         "decl[ \n samplerset S[\n  variables[ \n  SamplerState0x0 variabledim[ s ],  ], variables[ \n  half1x1 "
         "variabledim[ h ],  ], variables[ \n  float1x1 variabledim[ a ], unsized[ 0 ],  ], variables[ \n  float3x2 "
         "variabledim[ b ], variablearray[ 2 ], variablearray[ 3 ],  ],  ]\n  ], "},
        {"hlsl H { } textureset T { ZhqTexture t; }; glsl G { }", false, "", "decl[  ], decl[  ], decl[  ], "},
        {"constantset CS { float a; };", true, "f.vyk(1) : syntax error, unexpected constantset\n", nullptr},
        {"option ;", true, "f.vyk(1) : syntax error, unexpected ;, expecting identifier\n", nullptr},
        {"alphastate A { k = 1 }", true, "f.vyk(1) : syntax error, unexpected }, expecting ;\n", nullptr},
        {"shaderpackage P { M : vertexshader VS; }", true,
         "f.vyk(1) : syntax error, unexpected identifier, expecting =\n", nullptr},
        {"hlsl H { float4 f() { return 0; }", true,
         "f.vyk(1) : syntax error, unexpected $end, expecting T_CODEBLOCK_END\n", nullptr},
        {"samplerset S { float a[3; };", true, "f.vyk(1) : syntax error, unexpected ;, expecting ]\n", nullptr},
    };
    for (const Case& c : cases)
    {
        Parsed parsed(c.source);
        EXPECT_EQ(parsed.failed, c.failed) << c.source;
        EXPECT_EQ(parsed.out, c.out) << c.source;
        // Syntax errors go to standard output, so standard error stays empty for the failing
        // sources too.
        EXPECT_EQ(parsed.err, "") << c.source;
        if (c.dump)
            EXPECT_EQ(parsed.Dump(), c.dump) << c.source;
        else
            EXPECT_EQ(parsed.tree, nullptr) << c.source;
        // The parser has to leave the caller's stack empty after a failure as well as after a
        // success.
        EXPECT_TRUE(parsed.stack.Empty());
    }
}

TEST(VykParser, ConstantSetTree)
{
    Parsed parsed("global constantset CS_A {\n float4x4 m : WORLD < string unit = \"m\"; >;\n};");
    // Stops the test here on failure, since Decl reads through the tree without checking it.
    ASSERT_FALSE(parsed.failed);
    ASSERT_EQ(parsed.tree->kind, VYK::NODE_ROOT);
    // The downcasts in these tests are unchecked, so the node's kind is asserted before any field
    // of the derived type is read.
    auto* set = static_cast<const VYK::ParseConstantSet*>(parsed.Decl(0));
    ASSERT_EQ(set->kind, VYK::NODE_CONSTANT_SET);
    EXPECT_EQ(parsed.Decl(1), nullptr);
    EXPECT_STREQ(set->name->text, "CS_A");
    EXPECT_EQ(set->usage, 0x10u);
    // The set is declared without "serialized", yet it has an access node, which then holds 0.
    EXPECT_EQ(set->access->serialized, 0);
    EXPECT_STREQ(set->file, "f.vyk");
    EXPECT_EQ(ElementNames(set->consts), std::vector<std::string>{"consts"});
    // Two lists are nested here: the child of the "consts" element is itself a list of "variables"
    // elements, and the variable hangs one level below that.
    auto* variables = static_cast<const VYK::ParseList*>(set->consts->child);
    EXPECT_EQ(ElementNames(variables), std::vector<std::string>{"variables"});
    auto* variable = static_cast<const VYK::ParseVariable*>(variables->child);
    ASSERT_EQ(variable->kind, VYK::NODE_VARIABLE);
    EXPECT_EQ(ElementNames(variable->dimensions), std::vector<std::string>{"variabledim"});
    EXPECT_EQ(ElementNames(variable->semantics), std::vector<std::string>{"semantics"});
    EXPECT_STREQ(static_cast<const VYK::ParseLeaf*>(variable->semantics->child)->text, "WORLD");
    EXPECT_EQ(ElementNames(variable->annotations), std::vector<std::string>{"annotations"});
    auto* annotation = static_cast<const VYK::ParseAnnotation*>(variable->annotations->child);
    EXPECT_STREQ(annotation->name->text, "unit");
    EXPECT_STREQ(annotation->value->text, "m"); // without its quotes
    // Base 13 is what the string keyword gives as an annotation's type.
    EXPECT_EQ(annotation->type->base, 13);
    const VYK::ParseType* type = variable->type;
    ASSERT_NE(type, nullptr);
    // The four fields are compared as one vector, so a mismatch prints them together: float4x4
    // gives base 0, both dimensions 4 and flags 2.
    EXPECT_EQ((std::vector<int32_t>{type->base, type->first, type->second, int32_t(type->flags)}),
              (std::vector<int32_t>{0, 4, 4, 2}));
}

TEST(VykParser, StateBlockWithoutClosingSemicolon)
{
    // The block closes with a bare brace and the option follows at once, so the parser has to see
    // the end of the block without a semicolon.
    Parsed parsed("alphastate AS_X { blendenable = true; srcblend = { ONE, ZERO }; ref = -2; bias = 0.5;"
                  " mask = { 1, 2, 3.5, -4 }; nested = { a, { b, c } }; }\noption Opt;");
    ASSERT_FALSE(parsed.failed) << parsed.out;
    auto* block = static_cast<const VYK::ParseStateBlock*>(parsed.Decl(0));
    ASSERT_EQ(block->kind, VYK::NODE_STATE_BLOCK);
    EXPECT_STREQ(block->keyword->text, "alphastate");
    EXPECT_STREQ(block->name->text, "AS_X");
    std::vector<int32_t> kinds;
    for (const VYK::ParseList* entry = block->entries; entry; entry = entry->next)
        kinds.push_back(entry->child->kind);
    // The value's form picks the node kind, in source order: 14 for the name true, 17 for the list
    // of names, 16 for -2, 15 for 0.5, 18 for the four numbers and 17 again for the nested list.
    EXPECT_EQ(kinds, (std::vector<int32_t>{14, 17, 16, 15, 18, 17}));
    auto* name = static_cast<const VYK::ParseStateEntry*>(block->entries->child);
    EXPECT_STREQ(name->value->text, "true");
    auto* list = static_cast<const VYK::ParseStateList*>(block->entries->next->child);
    EXPECT_STREQ(static_cast<const VYK::ParseLeaf*>(list->items->child)->text, "ONE");
    EXPECT_STREQ(static_cast<const VYK::ParseLeaf*>(list->items->next->child)->text, "ZERO");
    auto* negative = static_cast<const VYK::ParseStateEntry*>(block->entries->next->next->child);
    EXPECT_STREQ(negative->value->text, "-2");
    // The minus sign and the number are separate tokens in the source, so the joined text "-2" has
    // no single token to point to.
    EXPECT_EQ(negative->value->token, nullptr);
    // A list of four numbers gets a node with indexed slots, not a linked list, and each slot
    // keeps its text together with its sign.
    auto* numbers = static_cast<const VYK::ParseStateNumbers*>(block->entries->next->next->next->next->child);
    EXPECT_STREQ(numbers->numbers[2]->text, "3.5");
    EXPECT_STREQ(numbers->numbers[3]->text, "-4");
    auto* nested = static_cast<const VYK::ParseStateList*>(block->entries->next->next->next->next->next->child);
    // The outer braces make a state list node, but the inner ones give a bare list as the child,
    // so it is read as ParseList directly.
    auto* inner = static_cast<const VYK::ParseList*>(nested->items->next->child);
    ASSERT_EQ(inner->kind, VYK::NODE_LIST);
    EXPECT_STREQ(static_cast<const VYK::ParseLeaf*>(inner->next->child)->text, "c");
    // Finding the option as the second declaration proves that the state block took nothing beyond
    // its closing brace.
    auto* option = static_cast<const VYK::ParseOption*>(parsed.Decl(1));
    ASSERT_EQ(option->kind, VYK::NODE_OPTION);
    EXPECT_STREQ(option->name->text, "Opt");
}

TEST(VykParser, CodeBlockCapturesItsInnerTokens)
{
    Parsed parsed("hlsl Foo < string a = \"x\"; > { float4 main() { return 0; } }\nMetalSL M { }");
    ASSERT_FALSE(parsed.failed) << parsed.out;
    auto* block = static_cast<const VYK::ParseCodeBlock*>(parsed.Decl(0));
    ASSERT_EQ(block->kind, VYK::NODE_CODE_BLOCK);
    // The keyword decides the language number: hlsl gives 2 here and MetalSL gives 4 below.
    EXPECT_EQ(block->language, 2);
    ASSERT_NE(block->nameToken, nullptr);
    EXPECT_TRUE(block->nameToken->IsIdentifier("Foo"));
    EXPECT_EQ(ElementNames(block->annotations), std::vector<std::string>{"annotations"});
    // The block's own braces are left out, while those of the function body are kept as ordinary
    // tokens.
    EXPECT_EQ(TokenTexts(block->tokens),
              (std::vector<std::string>{"float4", "main", "(", ")", "{", "return", "0", ";", "}"}));
    auto* empty = static_cast<const VYK::ParseCodeBlock*>(parsed.Decl(1));
    EXPECT_EQ(empty->language, 4);
    // An empty block is valid and yields an empty token list.
    EXPECT_EQ(empty->tokens.m_nCount, 0u);
}

TEST(VykParser, PackagesStructsAndFormats)
{
    // One source covers packages, structs, formats and resource sets, so the declaration indexes
    // used below depend on the order of these lines.
    Parsed parsed(
        "serialized shaderpackage SP { explicitref textureset = T1, T2; explicitref samplerset = S;\n"
        " vertexshader = V0; Draw : vertexshader = VS; pixelshader = PS; labels = { a, b }; topologies = { };\n"
        " Other(SM40) : domainshader = D; vertexformats = { F }; }\n"
        "computepackage CP { Run : computeshader = CS; Fast(SM50) : computeshader = CS2; }\n"
        "struct St { centroid linear float4 p : POS; uint n[4]; float2 t[2] : TEX; int4x4 m; };\n"
        "vertexformat VF { float3 pos : POSITION; vef_565_unorm c : COLOR; }\n"
        "uavset U { ZhqStructuredBuffer<float4> b; ZhqTexture<Thing> t; unorm float4 u; snorm float s; };\n");
    ASSERT_FALSE(parsed.failed) << parsed.out;
    auto* package = static_cast<const VYK::ParseShaderPackage*>(parsed.Decl(0));
    ASSERT_EQ(package->kind, VYK::NODE_SHADER_PACKAGE);
    EXPECT_EQ(package->access->serialized, 1);
    // Each explicitref statement gives one element labelled by its kind. The names behind it sit
    // one level down, which is why T1 and T2 do not add elements here.
    EXPECT_EQ(ElementNames(package->explicitRefs),
              (std::vector<std::string>{"explicitrefs_TEXTURESET", "explicitrefs_SAMPLERSET"}));
    auto* textures = static_cast<const VYK::ParseExplicitRef*>(package->explicitRefs->child);
    EXPECT_EQ(textures->referenceKind, 1);
    EXPECT_EQ(ElementNames(textures->names), (std::vector<std::string>{"explicitrefnames", "explicitrefnames"}));
    // The vertexshader line before the first named set belongs to the package itself, not to Draw.
    EXPECT_EQ(ElementNames(package->stages), std::vector<std::string>{"VertexShader"});
    EXPECT_EQ(ElementNames(package->shaderSets), (std::vector<std::string>{"shadersets", "shadersets"}));
    auto* draw = static_cast<const VYK::ParseShaderSet*>(package->shaderSets->child);
    // Without a target in parentheses the pointer is null; Other(SM40) below has one.
    EXPECT_EQ(draw->minTarget, nullptr);
    // The empty "topologies = { }" still produces an entry.
    EXPECT_EQ(ElementNames(draw->entries),
              (std::vector<std::string>{"VertexShader", "PixelShader", "MethodLabels", "Topologies"}));
    auto* labels = static_cast<const VYK::ParseTokenListNode*>(draw->entries->next->next->child);
    EXPECT_EQ(labels->kind, VYK::NODE_LABELS);
    EXPECT_EQ(TokenTexts(labels->tokens), (std::vector<std::string>{"a", "b"}));
    auto* other = static_cast<const VYK::ParseShaderSet*>(package->shaderSets->next->child);
    EXPECT_STREQ(other->minTarget->text, "SM40");
    // The formats are the second entry of Other, behind its domain shader.
    auto* formats = static_cast<const VYK::ParseTokenListNode*>(other->entries->next->child);
    EXPECT_EQ(TokenTexts(formats->tokens), std::vector<std::string>{"F"});

    auto* compute = static_cast<const VYK::ParseComputePackage*>(parsed.Decl(1));
    ASSERT_EQ(compute->kind, VYK::NODE_COMPUTE_PACKAGE);
    auto* fast = static_cast<const VYK::ParseComputeSet*>(compute->computeSets->next->child);
    EXPECT_STREQ(fast->minTarget->text, "SM50");
    // A computeshader binding carries stage number 5.
    EXPECT_EQ(fast->binding->stage, 5);
    EXPECT_STREQ(fast->binding->shader->text, "CS2");

    auto* st = static_cast<const VYK::ParseStruct*>(parsed.Decl(2));
    ASSERT_EQ(st->kind, VYK::NODE_STRUCT);
    EXPECT_EQ(ElementNames(st->members).size(), 4u);
    auto* first = static_cast<const VYK::ParseStructMember*>(st->members->child);
    // Each qualifier is an element of its own, so "centroid linear" gives two.
    EXPECT_EQ(ElementNames(first->qualifiers), (std::vector<std::string>{"qualifiers", "qualifiers"}));
    EXPECT_STREQ(first->semantic->text, "POS");
    auto* second = static_cast<const VYK::ParseStructMember*>(st->members->next->child);
    EXPECT_EQ(second->type->base, 3);
    // The array size stays as source text; nothing has turned it into a number at this point.
    EXPECT_STREQ(second->arraySize->text, "4");
    // A member without a semantic has a null pointer there, so callers must test it before reading
    // its text.
    EXPECT_EQ(second->semantic, nullptr);
    auto* third = static_cast<const VYK::ParseStructMember*>(st->members->next->next->child);
    EXPECT_STREQ(third->arraySize->text, "2");
    EXPECT_STREQ(third->semantic->text, "TEX");

    auto* format = static_cast<const VYK::ParseVertexFormat*>(parsed.Decl(3));
    ASSERT_EQ(format->kind, VYK::NODE_VERTEX_FORMAT);
    auto* packed = static_cast<const VYK::ParseVertexAttribute*>(format->attributes->next->child);
    // The format's base, 13, is the one a string annotation has as well, so here the text is what
    // identifies the format.
    EXPECT_EQ(packed->format->base, 13);
    EXPECT_STREQ(packed->format->text, "vef_565_unorm");
    EXPECT_STREQ(packed->semantic->text, "COLOR");

    auto* uav = static_cast<const VYK::ParseResourceSet*>(parsed.Decl(4));
    ASSERT_EQ(uav->kind, VYK::NODE_UAV_SET);
    std::vector<const VYK::ParseType*> types;
    for (const VYK::ParseList* element = uav->variables; element; element = element->next)
        types.push_back(static_cast<const VYK::ParseVariable*>(element->child)->type);
    ASSERT_EQ(types.size(), 4u);
    // The argument in angle brackets is stored in one of two ways: the built-in float4 becomes an
    // element type with its own dimensions, while the unknown word Thing is kept as a name.
    EXPECT_EQ(types[0]->base, 18);
    ASSERT_NE(types[0]->elementType, nullptr);
    EXPECT_EQ(types[0]->elementType->first, 4);
    EXPECT_STREQ(types[1]->elementName->text, "Thing");
    // The modifier changes the base itself: unorm float4 gives 5 and snorm float gives 4, where a
    // plain float gives 0.
    EXPECT_EQ(types[2]->base, 5);
    EXPECT_EQ(types[2]->first, 4);
    EXPECT_EQ(types[3]->base, 4);
}

TEST(VykParser, EmptyFilesWarnAndYieldNoTree)
{
    Parsed pragmaOnly("", {"message hello"});
    EXPECT_FALSE(pragmaOnly.failed);
    EXPECT_EQ(pragmaOnly.tree, nullptr);
    EXPECT_EQ(pragmaOnly.out, "f.vyk(1):  #pragma MESSAGE:  hello");
    EXPECT_EQ(pragmaOnly.err, "f.vyk(0): WARNING: VYK file contains no code\n");
}

TEST(VykParser, AnnotationsAfterTheFirstGoInFront)
{
    Parsed parsed("textureset T { ZhqTexture t < string a = \"1\"; float b = 2; uint c = -3 >; };");
    ASSERT_FALSE(parsed.failed) << parsed.out;
    auto* set = static_cast<const VYK::ParseResourceSet*>(parsed.Decl(0));
    auto* variable = static_cast<const VYK::ParseVariable*>(set->variables->child);
    // The head of the list is the annotation written last, so the order is c, b, a. Only the
    // element of the first annotation is labelled "annotations"; those put in front of it are
    // labelled "variabledim".
    EXPECT_EQ(ElementNames(variable->annotations),
              (std::vector<std::string>{"variabledim", "variabledim", "annotations"}));
    auto* last = static_cast<const VYK::ParseAnnotation*>(variable->annotations->child);
    EXPECT_STREQ(last->name->text, "c");
    EXPECT_STREQ(last->value->text, "-3");
}

// Hostile input ends in a message and a failed parse (or a clean one), never a crash.
TEST(VykParser, HostileInput)
{
    // The fixed seed gives the same bytes on every run, so the file number printed on failure is
    // enough to reproduce it.
    std::mt19937 random(20261219);
    for (int file = 0; file < 200; ++file)
    {
        // Lengths run from 0 to 399, so an empty file can occur too.
        std::string bytes(static_cast<size_t>(random() % 400), '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random() % 256);
        if (file % 2 == 1) // half of them start like a definition, so the deeper states are reached
            bytes = (file % 4 == 1 ? "global constantset C { " : "alphastate A { ") + bytes;
        Parsed parsed(bytes);
        // Failure and a null tree must go together. The exception is a file without code, which
        // has no tree and has not failed; for that one a warning on standard error is required
        // instead.
        EXPECT_TRUE(parsed.failed == (parsed.tree == nullptr) || parsed.err != "") << file;
        EXPECT_TRUE(parsed.stack.Empty());
    }

    // The braces balance, so only the depth can stop this parse; it must end with the parser's own
    // message and not overrun its stack.
    Parsed deepBlock("hlsl H { " + std::string(20000, '{') + std::string(20000, '}') + " }");
    EXPECT_TRUE(deepBlock.failed);
    EXPECT_EQ(deepBlock.out, "f.vyk(1) : memory exhausted\n");

    // 5000 open lists still fit on the parser's stack, so the input runs out first and the result
    // is a syntax error. The 12000 levels of the next case do not fit and end in "memory
    // exhausted".
    Parsed deepState("alphastate A { k = " + std::string(5000, '{'));
    EXPECT_TRUE(deepState.failed);
    EXPECT_NE(deepState.out.find("syntax error"), std::string::npos) << deepState.out;

    Parsed deepList("alphastate A { k = { " + std::string(12000, '{') + "a" + std::string(12000, '}') + " }; }");
    EXPECT_TRUE(deepList.failed);
    EXPECT_EQ(deepList.out, "f.vyk(1) : memory exhausted\n");

    Parsed overLong("option " + std::string(300, 'x') + ";");
    EXPECT_TRUE(overLong.failed);
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix. More output may follow, because the parser can add a message after the lexer's.
    EXPECT_EQ(overLong.out.rfind("f.vyk(1) : Token exceeds arbitrary upper limit of 256 bytes.\n", 0), 0u)
        << overLong.out;
}

} // namespace VykParserTests

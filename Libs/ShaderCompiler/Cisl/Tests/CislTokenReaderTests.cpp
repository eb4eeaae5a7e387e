// The CISL token reader: keyword table, classification by token kind, leaves and locations.
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/MessageSink.h"
#include "ShaderCompiler/Cisl/ParseNode.h"
#include "ShaderCompiler/Cisl/TokenReader.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <cctype>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace CislTokenReaderTests
{
using ShaderCompilerTest::OutputCapture;

// Feeds token lists to the CISL token reader and checks the token numbers, leaves and locations it
// hands out, along with the keyword table and the parse nodes built from a reader. A ReaderInput
// owns the text, pool, list, arena and sink that a reader works on, so it has to outlive the
// reader and the nodes. Ordinary text is split into tokens by AppendFromText, while Push adds
// single tokens of a chosen kind. Messages to the sink are only counted; what the reader prints to
// stdout is caught by an OutputCapture.
class SilentSink : public CISL::MessageSink
{
public:
    void InternalError(const char*, int, const char*) override { ++messages; }
    void Error(const char*, int, const char*) override { ++messages; }
    void Warning(const char*, int, const char*) override { ++messages; }
    int messages = 0;
};

struct ReaderInput
{
    explicit ReaderInput(const std::string& text)
    {
        // The pool comes first because the list is handed a pointer to it.
        pool.Init(nullptr);
        list.Init(&pool);
        // Copied into the member before c_str() is taken: the argument is often a temporary made
        // from a literal, and a pointer into it would dangle once the constructor returns.
        source = text;
        list.AppendFromText(source.c_str(), "shade.cisl", 5);
    }
    ~ReaderInput()
    {
        // The list is emptied while the pool it was set up with still exists. This body runs
        // before the member destructors, so the strings the tokens point into are still alive too.
        list.Clear();
        pool.Release();
        arena.Destroy();
    }
    void Push(CPreprocessor::TokenKind kind, const char* text)
    {
        // A deque keeps its elements in place on push_back. A vector could move the strings when
        // it grows, and the pointers in tokens pushed earlier would dangle.
        extra.push_back(text);
        const std::string& stored = extra.back();
        list.Push({kind, stored.data(), stored.data() + stored.size(), "other.cisl", 9, 0});
    }
    // Reads from the start of the list with a new reader and passes null for the leaf and the
    // location, which are not wanted here. It stops at the first result that is not positive, so
    // the returned list does not tell the end of input from a token that ended it early.
    std::vector<int32_t> ReadAll()
    {
        CISL::TokenReader reader(list.Begin(), list.End(), arena, sink);
        std::vector<int32_t> tokens;
        for (int32_t t = reader.NextToken(nullptr, nullptr); t > 0; t = reader.NextToken(nullptr, nullptr))
            tokens.push_back(t);
        return tokens;
    }
    std::string source;
    std::deque<std::string> extra; // the pushed tokens point into these
    CPreprocessor::TokenPool pool;
    CPreprocessor::TokenList list;
    CISL::Arena arena;
    SilentSink sink;
};

// The lookup has no separate failure value: a text that is no keyword, even the empty one, gives
// T_IDENTIFIER.
TEST(CislKeywordTable, MapsTextsCaseSensitively)
{
    struct Case
    {
        const char* text;
        int32_t token;
    };
    // Some terminals have two spellings, such as texture2D and Texture2D. Case still counts, so
    // "Float" is a plain identifier, and so are sizes out of range, such as "float5".
    const Case cases[] = {
        {"float3x4", CISL::T_FLOAT3X4},
        {"float", CISL::T_FLOAT},
        {"min16uint4x4", CISL::T_MIN16UINT4X4},
        {"uint2x1", CISL::T_UINT2X1},
        {"uint", CISL::T_UINT},
        {"float5", CISL::T_IDENTIFIER},
        {"Float", CISL::T_IDENTIFIER},
        {"float4x5", CISL::T_IDENTIFIER},
        {"texture2D", CISL::T_TEXTURE2D},
        {"Texture2D", CISL::T_TEXTURE2D},
        {"textureCUBE", CISL::T_TEXTURE_CUBE},
        {"TextureCube", CISL::T_TEXTURE_CUBE},
        {"texture1DArray", CISL::T_TEXTURE1D_ARRAY},
        {"sampler_state", CISL::T_SAMPLER_STATE_OLD},
        {"SamplerComparisonState", CISL::T_SAMPLE_COMPARISON_STATE},
        {"Buffer", CISL::T_BUFFER},
        {"vector", CISL::T_VECTOR},
        {"triangleadj", CISL::T_TRIANGLEADJ},
        {"||", CISL::T_OROR},
        {"|=", CISL::T_OR_EQUALS},
        {"<<=", CISL::T_SHIFT_LEFT_EQUALS},
        {"::", CISL::T_COLONCOLON},
        {"matrix", CISL::T_IDENTIFIER},
        {"pass", CISL::T_IDENTIFIER},
        {"then", CISL::T_IDENTIFIER},
        {"", CISL::T_IDENTIFIER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CISL::LookupKeyword(c.text), c.token) << c.text;
    // Pins the size of the table, so adding or removing a keyword means changing this number too.
    EXPECT_EQ(CISL::KeywordCount(), 354u);
}

// Named terminals start at 258; the numbers 257 and 612, on either side of them, give null. A
// change in the order of the terminals shifts these numbers.
TEST(CislKeywordTable, TerminalNamesFollowTokenNumbers)
{
    EXPECT_STREQ(CISL::TerminalName(258), "T_IDENTIFIER");
    EXPECT_STREQ(CISL::TerminalName(CISL::T_FLOAT3X4), "T_FLOAT3X4");
    EXPECT_STREQ(CISL::TerminalName(608), "T_UINT4X4");
    EXPECT_STREQ(CISL::TerminalName(609), "\"then\"");
    EXPECT_EQ(CISL::TerminalName(257), nullptr);
    EXPECT_EQ(CISL::TerminalName(612), nullptr);
    // Each numeric type name, lower-cased, is the keyword of its own terminal; this ties the
    // terminal order to the keyword table over its bulk.
    for (int32_t t = CISL::T_FLOAT; t <= CISL::T_UINT4X4; ++t)
    {
        // Skips the "T_" prefix: "T_FLOAT3X4" becomes "FLOAT3X4", then "float3x4" after
        // lower-casing.
        std::string lower = CISL::TerminalName(t) + 2;
        // The spelling of these keywords does not follow from the name: T_TEXTURE_CUBE is written
        // textureCUBE, without the underscore.
        if (lower.find('_') != std::string::npos)
            continue;
        // The cast to unsigned char matters because tolower is undefined for negative values other
        // than EOF.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const int32_t mapped = CISL::LookupKeyword(lower.c_str());
        // A lower-cased name that is no keyword is accepted only for the terminals listed below.
        // T_BUFFER is one: its keyword is "Buffer", so "buffer" finds nothing.
        if (mapped != CISL::T_IDENTIFIER)
            EXPECT_EQ(mapped, t) << lower;
        else
            EXPECT_TRUE((t >= CISL::T_BLEND_STATE && t < CISL::T_UINT) || t == CISL::T_MATRIX || t == CISL::T_BUFFER)
                << lower;
    }
}

TEST(CislTokenReader, ClassifiesTokensByKind)
{
    struct Case
    {
        const char* text;
        std::vector<int32_t> tokens;
    };
    // A single-character symbol is returned as its own character code, such as ';'. Those codes
    // lie below 258, so they cannot collide with a named terminal.
    const Case cases[] = {
        {"", {}},
        {"float3x4 m;", {CISL::T_FLOAT3X4, CISL::T_IDENTIFIER, ';'}},
        {"float5 Float", {CISL::T_IDENTIFIER, CISL::T_IDENTIFIER}},
        {"texture2D Texture2D textureCUBE", {CISL::T_TEXTURE2D, CISL::T_TEXTURE2D, CISL::T_TEXTURE_CUBE}},
        {"a += 1.5 || b", {CISL::T_IDENTIFIER, CISL::T_PLUS_EQUALS, CISL::T_NUMBER, CISL::T_OROR, CISL::T_IDENTIFIER}},
        {"# ( )", {'#', '(', ')'}},
    };
    for (const Case& c : cases)
    {
        // Built anew for each row, so tokens and message counts do not carry over.
        ReaderInput input(c.text);
        EXPECT_EQ(input.ReadAll(), c.tokens) << c.text;
        EXPECT_EQ(input.sink.messages, 0);
    }
}

// The reader reports the symbol on stdout, not through the sink, and goes on: both "a" and "->"
// come back as identifiers.
TEST(CislTokenReader, UnknownMultiCharacterSymbolIsAnIdentifierWithAMessage)
{
    ReaderInput input("a");
    input.Push(CPreprocessor::TokenKind::Punctuator, "->");
    OutputCapture capture;
    const std::vector<int32_t> tokens = input.ReadAll();
    // Stopped before the checks, so that their own output is not captured.
    capture.Stop();
    EXPECT_EQ(tokens, (std::vector<int32_t>{CISL::T_IDENTIFIER, CISL::T_IDENTIFIER}));
    EXPECT_EQ(capture.Stdout(), "could not find multicharacter symbol -> in token defines");
}

// Token kinds that the grammar has no terminal for print a message and return -1, the same value
// as the end of input.
TEST(CislTokenReader, LiteralsAndPragmasEndTheInput)
{
    const struct
    {
        CPreprocessor::TokenKind kind;
        const char* text;
        const char* message;
    } cases[] = {
        {CPreprocessor::TokenKind::StringLiteral, "\"s\"", "unknown token type STRING\n"},
        {CPreprocessor::TokenKind::CharLiteral, "'c'", "unknown token type CHAR\n"},
        {CPreprocessor::TokenKind::Pragma, "once", "unknown token type PRAGMA\n"},
        {CPreprocessor::TokenKind::None, "", "unknown token type NOTOKEN\n"},
    };
    for (const auto& c : cases)
    {
        ReaderInput input("a");
        input.Push(c.kind, c.text);
        // Stands behind the refused token: a reader that skipped that token would return "b" as an
        // identifier where the test expects -1.
        input.Push(CPreprocessor::TokenKind::Identifier, "b");
        OutputCapture capture;
        CISL::TokenReader reader(input.list.Begin(), input.list.End(), input.arena, input.sink);
        EXPECT_EQ(reader.NextToken(nullptr, nullptr), CISL::T_IDENTIFIER);
        EXPECT_EQ(reader.NextToken(nullptr, nullptr), -1);
        capture.Stop();
        EXPECT_EQ(capture.Stdout(), c.message);
        // The refused token is counted along with "a"; the "b" behind it is not reached.
        EXPECT_EQ(reader.TokenCount(), 2u);
    }
}

// Reads two tokens from the text and one pushed token, so the location has to change from
// shade.cisl to other.cisl on the way.
TEST(CislTokenReader, LeavesCarryTextTokenAndLocation)
{
    ReaderInput input("half2 v");
    input.Push(CPreprocessor::TokenKind::Identifier, "w");
    CISL::TokenReader reader(input.list.Begin(), input.list.End(), input.arena, input.sink);
    CISL::ParseNode* leaf = nullptr;
    CISL::SourceLocation location;
    EXPECT_EQ(reader.NextToken(&leaf, &location), CISL::T_HALF2);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->kind, CISL::PARSE_LEAF);
    EXPECT_STREQ(leaf->text, "half2");
    // Compares addresses: the leaf points at the list's own token and not at a copy, so the list
    // must outlive the leaf.
    EXPECT_EQ(leaf->token, &*input.list.Begin());
    EXPECT_EQ(leaf->childCount, 0u);
    EXPECT_STREQ(location.file, "shade.cisl");
    EXPECT_EQ(location.line, 5);
    EXPECT_EQ(reader.LastNode(), leaf);
    // Two reads, for "v" and then "w". The second overwrites leaf and location, so the checks
    // below are about "w".
    reader.NextToken(&leaf, &location);
    reader.NextToken(&leaf, &location);
    EXPECT_STREQ(leaf->text, "w");
    EXPECT_STREQ(reader.CurrentLocation().file, "other.cisl");
    EXPECT_EQ(reader.CurrentLocation().line, 9);
    EXPECT_EQ(reader.NextToken(&leaf, &location), -1);
    // Reaching the end adds nothing to the count: three tokens were read, and the fourth call
    // returned -1.
    EXPECT_EQ(reader.TokenCount(), 3u);
}

TEST(CislTokenReader, OverlongIdentifierIsCutToTheBuffer)
{
    // Has to stay longer than kTextBufferBytes, or nothing would be cut.
    const std::string longName(1 << 20, 'q');
    ReaderInput input("");
    input.Push(CPreprocessor::TokenKind::Identifier, longName.c_str());
    CISL::TokenReader reader(input.list.Begin(), input.list.End(), input.arena, input.sink);
    CISL::ParseNode* leaf = nullptr;
    EXPECT_EQ(reader.NextToken(&leaf, nullptr), CISL::T_IDENTIFIER);
    // The last byte of the buffer is kept for the terminator. The cut text is still classified as
    // an identifier.
    EXPECT_EQ(std::string(leaf->text).size(), CISL::TokenReader::kTextBufferBytes - 1);
}

TEST(CislParseNode, ChildrenDoubleAndKeepTheirOrder)
{
    ReaderInput input("x");
    CISL::TokenReader reader(input.list.Begin(), input.list.End(), input.arena, input.sink);
    CISL::ParseNode* leaf = nullptr;
    // A token is read first because Create takes the new node's location from the reader.
    reader.NextToken(&leaf, nullptr);
    CISL::ParseNode* parent = CISL::ParseNode::Create(reader, "block_statement_list");
    EXPECT_EQ(parent->kind, CISL::PARSE_INNER);
    EXPECT_STREQ(parent->file, "shade.cisl");
    EXPECT_EQ(reader.LastNode(), parent);
    std::vector<CISL::ParseNode*> kids;
    // The fourth child fills a capacity of 4, and the fifth makes it double to 8.
    for (int i = 0; i < 5; ++i)
    {
        kids.push_back(CISL::ParseNode::Create(reader, "statement"));
        CISL::ParseNode::AddChild(input.arena, parent, kids.back());
        if (i == 3)
        {
            EXPECT_EQ(parent->childCapacity, 4u);
        }
    }
    // A null child is ignored, so the count stays at 5.
    CISL::ParseNode::AddChild(input.arena, parent, nullptr);
    EXPECT_EQ(parent->childCount, 5u);
    EXPECT_EQ(parent->childCapacity, 8u);
    // The pointers added before the array grew must survive in the same order.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(parent->children[i], kids[i]);

    // A node made with no location takes its first child's.
    CISL::ParseNode bare;
    // Init is given no reader, so there is no current location to take and file stays null.
    CISL::ParseNode::Init(input.arena, &bare, CISL::PARSE_INNER, "marker");
    EXPECT_EQ(bare.file, nullptr);
    CISL::ParseNode::AddChild(input.arena, &bare, leaf);
    EXPECT_STREQ(bare.file, "shade.cisl");
    EXPECT_EQ(bare.line, 5);
}

} // namespace CislTokenReaderTests

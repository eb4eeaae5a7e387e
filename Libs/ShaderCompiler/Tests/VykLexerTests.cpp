// The Vyk lexer over preprocessor tokens: classification by mode, code-block braces, type
// names, pragma lines and the token length limit.
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/Parser/VykLexer.h"
#include "ShaderCompiler/Parser/VykParser.h"
#include "ShaderCompiler/Tests/CompilerTestSupport.h"

#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace VykLexerTests
{
using ShaderCompilerTest::OutputCapture;

// A token list over its own pool, from a text lexed as the preprocessor would.
struct Tokens
{
    // The text is copied into the member before it is lexed, so the characters handed to the list
    // live as long as the fixture does.
    explicit Tokens(const std::string& text)
    {
        pool.Init(nullptr);
        list.Init(&pool);
        source = text;
        list.AppendFromText(source.c_str(), "t.vyk", 3);
    }
    // The lexer keeps a pointer to this list after ResetLexer, so it must let go first; then the
    // list gives up its tokens, and only then does their pool go.
    ~Tokens()
    {
        VYK::DropLexerInput();
        list.Clear();
        pool.Release();
    }
    void PushPragma(const char* text)
    {
        pragmas.push_back(text);
        const std::string& stored = pragmas.back();
        CPreprocessor::Token token{
            CPreprocessor::TokenKind::Pragma, stored.data(), stored.data() + stored.size(), "p.vyk", 7, 0};
        list.Push(token);
    }
    std::string source;
    // A deque leaves its elements in place when one is added at the end. A growing vector would
    // move the strings and leave earlier tokens pointing at freed characters.
    std::deque<std::string> pragmas; // the tokens point into these
    CPreprocessor::TokenPool pool;
    CPreprocessor::TokenList list;
};

// Reads from the start of the list in one fixed mode until NextToken gives -1, which is not put in
// the result. A refused token ends the reading with -1 too, so an empty result can mean either.
std::vector<int32_t> Classify(Tokens& tokens, int32_t mode)
{
    VYK::ResetLexer(&tokens.list, "t.vyk");
    VYK::Lexer().mode = mode;
    std::vector<int32_t> codes;
    for (int32_t code = VYK::NextToken(); code != -1; code = VYK::NextToken())
        codes.push_back(code);
    return codes;
}

TEST(VykLexer, ClassifiesByMode)
{
    struct Case
    {
        int32_t mode;
        const char* text;
        int32_t token;
    };
    // One word can change class with the mode: "float" is a plain token in modes 0, 3 and 7, a
    // keyword in mode 1 and an identifier in mode 2. Case counts as well: "MetalSL" is a keyword
    // in mode 0 and "metalsl" is not.
    const Case cases[] = {
        {0, "alphastate", VYK::TOK_STATEBLOCKNAME},
        {0, "pipeline", VYK::TOK_STATEBLOCKNAME},
        {0, "ZhqTexture", VYK::TOK_TOKEN},
        {0, "float", VYK::TOK_TOKEN},
        {0, "constantset", VYK::TOK_CONSTANTSET},
        {0, "MetalSL", VYK::TOK_METALSL},
        {0, "metalsl", VYK::TOK_TOKEN},
        {1, "float4x4", VYK::TOK_TYPE_NAME},
        {1, "float", VYK::TOK_FLOAT},
        {1, "True", VYK::TOK_IDENTIFIER},
        {1, "3.5", VYK::TOK_FLOAT_LITERAL},
        {1, "2f", VYK::TOK_FLOAT_LITERAL},
        {1, "7", VYK::TOK_UINT_LITERAL},
        {1, "\"a string\"", VYK::TOK_STRING_LITERAL},
        {1, "foo", VYK::TOK_IDENTIFIER},
        {1, "shortcut", VYK::TOK_TYPE_NAME},
        {1, "ZhqColor", VYK::TOK_COLOR},
        {1, "ZhqBuffer", VYK::TOK_BUFFER},
        {1, "texturetype", VYK::TOK_TEXTURE_TYPE},
        {1, "string", VYK::TOK_KW_STRING},
        {1, "shaderpackage", VYK::TOK_SHADERPACKAGE},
        {1, "=", '='},
        {2, "shortcut", VYK::TOK_TYPE_NAME},
        {2, "float", VYK::TOK_IDENTIFIER},
        {2, "FALSE", VYK::TOK_IDENTIFIER},
        {2, "-", '-'},
        {3, "float", VYK::TOK_TOKEN},
        {7, "float", VYK::TOK_TOKEN},
    };
    for (const Case& c : cases)
    {
        Tokens tokens(c.text);
        // Comparing with a vector of one element also proves that nothing follows: "3.5" has to
        // arrive as one literal, not as a number, a dot and a number.
        EXPECT_EQ(Classify(tokens, c.mode), std::vector<int32_t>{c.token}) << c.mode << " " << c.text;
    }
}

TEST(VykLexer, CodeBlockEndsAtItsOwnClosingBrace)
{
    Tokens tokens("{ a { b } c } d");
    VYK::ResetLexer(&tokens.list, "t.vyk");
    VYK::Lexer().mode = VYK::LEXER_CODE_BLOCK;
    VYK::NextToken(); // the block's own opening brace is the parser's
    // Counting restarts behind the opening brace. The inner { and } then cancel out, and the next
    // } is met at depth 0, which makes it the end of the block.
    VYK::Lexer().braceDepth = 0;
    std::vector<int32_t> codes;
    // Six reads cover a, {, b, }, c and the closing brace; d lies behind the block and is not
    // read.
    for (int i = 0; i < 6; ++i)
        codes.push_back(VYK::NextToken());
    const std::vector<int32_t> expected(5, VYK::TOK_TOKEN);
    EXPECT_EQ(std::vector<int32_t>(codes.begin(), codes.begin() + 5), expected);
    EXPECT_EQ(codes[5], VYK::TOK_CODEBLOCK_END);
    EXPECT_EQ(VYK::Lexer().braceDepth, 0);
    EXPECT_EQ(VYK::Lexer().line, 3u);
    EXPECT_STREQ(VYK::Lexer().file, "t.vyk");
}

TEST(VykLexer, TypeNames)
{
    struct Case
    {
        const char* text;
        bool isType;
        // The fields stand in the order of ParseTypeName's outputs, with the second number ahead
        // of the first: "int2x3" gives base 1, second 3, first 2 and layout 2, while "float4"
        // gives second 1, first 4 and layout 0.
        int32_t base, second, first, layout;
    };
    const Case cases[] = {
        {"float4", true, 0, 1, 4, 0},    {"int2x3", true, 1, 3, 2, 2},     {"Half3", true, 20, 1, 3, 0},
        {"SINT1x1", true, 1, 1, 1, 0},   {"uint3x2", true, 3, 2, 3, 2},    {"bool4x1", true, 2, 1, 4, 0},
        {"bytes", true, -1, -1, -1, -1}, {"Short", true, -1, -1, -1, -1},  {"float5", false, 0, 0, 0, 0},
        {"float4x", false, 0, 0, 0, 0},  {"double2", false, 0, 0, 0, 0},   {"Float4", false, 0, 0, 0, 0},
        {"float", false, 0, 0, 0, 0},    {"float4x44", false, 0, 0, 0, 0}, {"float0", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Starting at -1 makes an untouched output visible: "bytes" and "Short" are accepted as
        // type names without any of the four being written.
        int32_t base = -1, second = -1, first = -1, layout = -1;
        EXPECT_EQ(VYK::ParseTypeName(c.text, &base, &second, &first, &layout), c.isType) << c.text;
        // For refused names only the return value is compared; the zeros in their rows are
        // fillers.
        if (c.isType)
        {
            EXPECT_EQ((std::vector<int32_t>{base, second, first, layout}),
                      (std::vector<int32_t>{c.base, c.second, c.first, c.layout}))
                << c.text;
        }
        // Each output pointer may be null, and the answer must not depend on that.
        EXPECT_EQ(VYK::ParseTypeName(c.text, nullptr, nullptr, nullptr, nullptr), c.isType) << c.text;
    }
}

TEST(VykLexer, KeywordTablesAndTokenNames)
{
    int32_t token = 0;
    EXPECT_TRUE(VYK::MatchDeclarationKeyword("stencilopstate", &token));
    EXPECT_EQ(token, VYK::TOK_STATEBLOCKNAME);
    EXPECT_FALSE(VYK::MatchDeclarationKeyword("float", &token));
    EXPECT_TRUE(VYK::MatchTypeKeyword("ZhqByteAddressBuffer", &token));
    EXPECT_EQ(token, VYK::TOK_BYTEADDRESSBUFFER);
    EXPECT_FALSE(VYK::MatchTypeKeyword("unsigned", &token)); // no text yields it
    EXPECT_STREQ(VYK::VykTokenName(VYK::TOK_FLOAT_LITERAL), "floating point");
    EXPECT_STREQ(VYK::VykTokenName(VYK::TOK_CODEBLOCK_END), "T_CODEBLOCK_END");
    // A code without a name yields null, not an empty string, so a caller has to check before
    // printing it.
    EXPECT_EQ(VYK::VykTokenName(257), nullptr);
    EXPECT_EQ(VYK::VykTokenName(336), nullptr);
}

TEST(VykLexer, PragmaLinesArePrintedOrWarnedAndSkipped)
{
    Tokens tokens("");
    tokens.PushPragma("message hello");
    tokens.PushPragma("once");
    tokens.PushPragma("   ");
    tokens.PushPragma("\"unclosed");
    OutputCapture capture;
    EXPECT_EQ(Classify(tokens, 0), std::vector<int32_t>{});
    EXPECT_EQ(capture.Stdout(), "p.vyk(7):  #pragma MESSAGE:  hello");
    EXPECT_EQ(capture.Stderr(),
              "p.vyk(7): WARNING: Can't understand pragma directive.  Text follows:\n  'once' \n"
              "p.vyk(7): WARNING: Can't understand pragma directive.  Text follows: \n  '\"unclosed' \n");
}

TEST(VykLexer, TokenLengthLimit)
{
    // 255 characters are the longest token accepted; one more is refused below.
    const std::string longest(255, 'a');
    Tokens accepted(longest);
    EXPECT_EQ(Classify(accepted, 1), std::vector<int32_t>{VYK::TOK_IDENTIFIER});
    EXPECT_EQ(std::string(VYK::Lexer().text), longest);

    // The trailing b shows that a refusal ends the input: it is not returned as a token of its
    // own.
    Tokens refused(std::string(256, 'a') + " b");
    OutputCapture capture;
    EXPECT_EQ(Classify(refused, 1), std::vector<int32_t>{});
    EXPECT_EQ(capture.Stdout(), "t.vyk(3) : Token exceeds arbitrary upper limit of 256 bytes.\n");
}

} // namespace VykLexerTests

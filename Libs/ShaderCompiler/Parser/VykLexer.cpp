#include "ShaderCompiler/Parser/VykLexer.h"

#include "CPreprocessor/Lexer.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Parser/VykParser.h"

#include <cstring>
#include <iterator>
#include <string>
#include <strings.h>

namespace VYK
{
namespace
{

struct Keyword
{
    constexpr Keyword(const char* keywordText, int32_t keywordToken)
        : text(keywordText), token(keywordToken), length(std::char_traits<char>::length(keywordText))
    {
    }
    const char* text;
    int32_t token;
    size_t length; // compared first: most words match no keyword's length
};

constexpr Keyword kDeclarationKeywords[] = {
    {"constantset", TOK_CONSTANTSET},
    {"dynamic", TOK_DYNAMIC},
    {"global", TOK_GLOBAL},
    {"instanced", TOK_INSTANCED},
    {"streaming", TOK_STREAMING},
    {"mutable", TOK_MUTABLE},
    {"glsl", TOK_GLSL},
    {"hlsl", TOK_HLSL},
    {"MetalSL", TOK_METALSL},
    {"shaderpackage", TOK_SHADERPACKAGE},
    {"computepackage", TOK_COMPUTEPACKAGE},
    {"samplerset", TOK_SAMPLERSET},
    {"textureset", TOK_TEXTURESET},
    {"uavset", TOK_UAVSET},
    {"serialized", TOK_SERIALIZED},
    {"struct", TOK_STRUCT},
    {"vertexformat", TOK_VERTEXFORMAT},
    {"option", TOK_OPTION},
    // The state-block keywords share one token; the tree keeps the text.
    {"samplerstate", TOK_STATEBLOCKNAME},
    {"alphastate", TOK_STATEBLOCKNAME},
    {"zstate", TOK_STATEBLOCKNAME},
    {"stencilopstate", TOK_STATEBLOCKNAME},
    {"pipeline", TOK_STATEBLOCKNAME},
};

constexpr Keyword kTypeKeywords[] = {
    {"string", TOK_KW_STRING},
    {"bool", TOK_BOOL},
    {"column_major", TOK_COLUMN_MAJOR},
    {"const", TOK_CONST},
    {"explicitref", TOK_EXPLICITREF},
    {"float", TOK_FLOAT},
    {"half", TOK_HALF},
    {"int", TOK_INT},
    {"matrix", TOK_MATRIX},
    {"row_major", TOK_ROW_MAJOR},
    {"snorm", TOK_SNORM},
    {"uint", TOK_UINT},
    {"uniform", TOK_UNIFORM},
    {"unorm", TOK_UNORM},
    {"vector", TOK_VECTOR},
    {"sint", TOK_SINT},
    {"vef_565_unorm", TOK_VEF_565_UNORM},
    {"ZhqColor", TOK_COLOR},
    {"ZhqVector2", TOK_ZHQVECTOR2},
    {"ZhqVector3", TOK_ZHQVECTOR3},
    {"ZhqVector4", TOK_ZHQVECTOR4},
    {"ZhqMatrixRow", TOK_ZHQMATRIXROW},
    {"ZhqMatrixCol", TOK_ZHQMATRIXCOL},
    {"ZhqSampler", TOK_ZHQSAMPLER},
    {"ZhqComparisonSampler", TOK_ZHQCOMPARISONSAMPLER},
    {"Zhq3DTexture", TOK_ZHQ3DTEXTURE},
    {"ZhqTexture", TOK_ZHQTEXTURE},
    {"ZhqTextureArray", TOK_ZHQTEXTUREARRAY},
    {"ZhqCubeTexture", TOK_ZHQCUBETEXTURE},
    {"ZhqCubeTextureArray", TOK_ZHQCUBETEXTUREARRAY},
    {"ZhqTextureMS", TOK_ZHQTEXTUREMS},
    {"ZhqTextureArrayMS", TOK_ZHQTEXTUREARRAYMS},
    {"ZhqBuffer", TOK_BUFFER},
    {"ZhqStructuredBuffer", TOK_STRUCTUREDBUFFER},
    {"ZhqByteAddressBuffer", TOK_BYTEADDRESSBUFFER},
    {"texturetype", TOK_TEXTURE_TYPE},
    {"vertexshader", TOK_VERTEXSHADER},
    {"pixelshader", TOK_PIXELSHADER},
    {"geometryshader", TOK_GEOMETRYSHADER},
    {"hullshader", TOK_HULLSHADER},
    {"domainshader", TOK_DOMAINSHADER},
    {"computeshader", TOK_COMPUTESHADER},
    {"labels", TOK_LABELS},
    {"topologies", TOK_TOPOLOGIES},
    {"vertexformats", TOK_VERTEXFORMATS},
    {"mintarget", TOK_MINTARGET},
    {"centroid", TOK_CENTROID},
    {"linear", TOK_LINEAR},
    {"nointerpolation", TOK_NOINTERPOLATION},
    {"noperspective", TOK_NOPERSPECTIVE},
    {"sample", TOK_SAMPLE},
};

constexpr const char* kTokenNames[] = {
#define VYK_TOKEN(enumerator, name) name,
#include "ShaderCompiler/Parser/VykTokens.def"
#undef VYK_TOKEN
};
static_assert(std::size(kTokenNames) == TOK_END_OF_NAMED - TOK_KW_STRING);

struct TypeBase
{
    const char* name;
    int32_t base;
    bool anyCase;
};

// Tried in this order; the first base name the text starts with decides.
constexpr TypeBase kTypeBases[] = {
    {"bool", 2, false}, {"int", 1, false},   {"sint", 1, true},
    {"uint", 3, false}, {"float", 0, false}, {"half", 20, true},
};

template <size_t N> bool FindKeyword(const Keyword (&table)[N], const char* text, int32_t* token)
{
    const size_t length = std::strlen(text);
    for (const Keyword& keyword : table)
        if (keyword.length == length && std::memcmp(keyword.text, text, length) == 0)
        {
            if (token)
                *token = keyword.token;
            return true;
        }
    return false;
}

bool IsDimension(char c)
{
    return c >= '1' && c <= '4';
}

constinit LexerState s_lexer;

bool AtEnd()
{
    return s_lexer.list == nullptr || s_lexer.position.m_pNode == nullptr;
}

// A pragma line: "message" prints its text, anything else is warned about and skipped.
void HandlePragma(const CPreprocessor::Token& pragma)
{
    const CPreprocessor::Token word =
        CPreprocessor::Lex(pragma.m_pBegin, pragma.m_pEnd, pragma.m_pFile, pragma.m_nLine);
    if (word.m_eKind == CPreprocessor::TokenKind::None)
        return;
    const int length = static_cast<int>(pragma.Length());
    if (word.m_nFlags & 0x1d8000)
    {
        PrintWarning(pragma.m_pFile, pragma.m_nLine, "Can't understand pragma directive.  Text follows: \n  '%.*s' ",
                     length, pragma.m_pBegin);
        return;
    }
    if (word.IsIdentifier("message"))
    {
        Printf("%s(%u):  #pragma MESSAGE: %.*s", pragma.m_pFile, pragma.m_nLine,
               static_cast<int>(pragma.m_pEnd - word.m_pEnd), word.m_pEnd);
        return;
    }
    PrintWarning(pragma.m_pFile, pragma.m_nLine, "Can't understand pragma directive.  Text follows:\n  '%.*s' ", length,
                 pragma.m_pBegin);
}

int32_t ClassifyValue(const CPreprocessor::Token& token, const char* text)
{
    if (ParseTypeName(text, nullptr, nullptr, nullptr, nullptr))
        return TOK_TYPE_NAME;
    if (strcasecmp(text, "true") == 0 || strcasecmp(text, "false") == 0)
        return TOK_IDENTIFIER;
    switch (token.m_eKind)
    {
    case CPreprocessor::TokenKind::Punctuator:
        return static_cast<signed char>(text[0]);
    case CPreprocessor::TokenKind::StringLiteral:
        return TOK_STRING_LITERAL;
    case CPreprocessor::TokenKind::Number:
        return (token.m_nFlags & 0x440) ? TOK_FLOAT_LITERAL : TOK_UINT_LITERAL;
    default:
        return TOK_IDENTIFIER;
    }
}

int32_t ClassifyCodeBlock(const CPreprocessor::Token& token)
{
    if (token.IsChar('{'))
        ++s_lexer.braceDepth;
    else if (token.IsChar('}'))
    {
        if (s_lexer.braceDepth == 0)
            return TOK_CODEBLOCK_END;
        --s_lexer.braceDepth;
    }
    return TOK_TOKEN;
}

} // namespace

const char* VykTokenName(int32_t code)
{
    if (code < TOK_KW_STRING || code >= TOK_END_OF_NAMED)
        return nullptr;
    return kTokenNames[code - TOK_KW_STRING];
}

LexerState& Lexer()
{
    return s_lexer;
}

void ResetLexer(const CPreprocessor::TokenList* list, const char* file)
{
    s_lexer.list = list;
    s_lexer.position = list ? list->Begin() : CPreprocessor::TokenIterator{};
    if (s_lexer.position.m_pNode && s_lexer.position.m_pNode->m_nCount == 0)
        s_lexer.position = {};
    s_lexer.mode = LEXER_TOP_LEVEL;
    s_lexer.braceDepth = 0;
    s_lexer.current = nullptr;
    s_lexer.file = file ? file : "";
    s_lexer.line = 0;
    s_lexer.text[0] = '\0';
}

void DropLexerInput()
{
    s_lexer.list = nullptr;
    s_lexer.position = {};
}

int32_t NextToken()
{
    while (!AtEnd() && s_lexer.position->m_eKind == CPreprocessor::TokenKind::Pragma)
    {
        const CPreprocessor::Token& pragma = *s_lexer.position;
        ++s_lexer.position;
        HandlePragma(pragma);
    }
    if (AtEnd())
        return -1;
    const CPreprocessor::Token& token = *s_lexer.position;
    ++s_lexer.position;
    s_lexer.current = &token;
    s_lexer.file = token.m_pFile ? token.m_pFile : "";
    s_lexer.line = token.m_nLine;
    if (token.Length() >= kMaxTokenBytes)
    {
        ReportParseError("Token exceeds arbitrary upper limit of %u bytes.", kMaxTokenBytes);
        s_lexer.position = {}; // the parser sees the end of input from here on
        return -1;
    }
    token.CopyText(s_lexer.text, sizeof(s_lexer.text));
    s_lexer.text[token.Length()] = '\0';
    const char* text = s_lexer.text;
    int32_t code = 0;
    switch (s_lexer.mode)
    {
    case LEXER_TOP_LEVEL:
        return MatchDeclarationKeyword(text, &code) ? code : TOK_TOKEN;
    case LEXER_DEFINITION:
        if (MatchTypeKeyword(text, &code) || MatchDeclarationKeyword(text, &code))
            return code;
        return ClassifyValue(token, text);
    case LEXER_VALUES:
        return ClassifyValue(token, text);
    case LEXER_CODE_BLOCK:
        return ClassifyCodeBlock(token);
    default:
        return TOK_TOKEN;
    }
}

bool ParseTypeName(const char* text, int32_t* base, int32_t* second, int32_t* first, int32_t* layout)
{
    if (strncasecmp(text, "byte", 4) == 0 || strncasecmp(text, "short", 5) == 0)
        return true;
    for (const TypeBase& candidate : kTypeBases)
    {
        const size_t length = std::strlen(candidate.name);
        const bool matches = candidate.anyCase ? strncasecmp(text, candidate.name, length) == 0
                                               : std::strncmp(text, candidate.name, length) == 0;
        if (!matches)
            continue;
        const char* suffix = text + length;
        int32_t rows = 0;
        int32_t columns = 0;
        if (IsDimension(suffix[0]) && suffix[1] == '\0')
        {
            rows = suffix[0] - '0';
            columns = 1;
        }
        else if (IsDimension(suffix[0]) && suffix[1] == 'x' && IsDimension(suffix[2]) && suffix[3] == '\0')
        {
            rows = suffix[0] - '0';
            columns = suffix[2] - '0';
        }
        else
            return false;
        if (base)
            *base = candidate.base;
        if (first)
            *first = rows;
        if (second)
            *second = columns;
        if (layout)
            *layout = columns >= 2 ? 2 : 0;
        return true;
    }
    return false;
}

bool MatchDeclarationKeyword(const char* text, int32_t* token)
{
    return FindKeyword(kDeclarationKeywords, text, token);
}

bool MatchTypeKeyword(const char* text, int32_t* token)
{
    return FindKeyword(kTypeKeywords, text, token);
}

} // namespace VYK

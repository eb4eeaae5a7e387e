// The keyword table: every keyword and multi-character operator text with its terminal,
// sorted at compile time and searched by halving.
#include "ShaderCompiler/Cisl/TokenReader.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace CISL
{
namespace
{

// One text and the terminal it stands for. Several texts may share a terminal, so the way back
// from a terminal to its text is not unique.
struct Keyword
{
    // Views a string literal, which lasts as long as the program, so the table copies no
    // characters.
    std::string_view text;
    int32_t token;
};

// clang-format off
#define CISL_KW(text, token) Keyword{text, token},
// A scalar name, its vectors ("float3") and its matrices ("float3x4").
#define CISL_KW_MATRIX_ROW(l, U, R)                                                                          \
    CISL_KW(#l #R "x1", T_##U##R##X1)                                                                        \
    CISL_KW(#l #R "x2", T_##U##R##X2) CISL_KW(#l #R "x3", T_##U##R##X3) CISL_KW(#l #R "x4", T_##U##R##X4)
// Makes 21 entries for each scalar type: the name itself, 4 vectors and 16 matrices. For float,
// row 3 joins "float", "3" and "x4" into "float3x4" and pairs it with T_FLOAT3X4. The terminals
// must exist under exactly these names.
#define CISL_KW_NUMERIC(l, U)                                                                                \
    CISL_KW(#l, T_##U)                                                                                       \
    CISL_KW(#l "1", T_##U##1) CISL_KW(#l "2", T_##U##2) CISL_KW(#l "3", T_##U##3) CISL_KW(#l "4", T_##U##4)  \
        CISL_KW_MATRIX_ROW(l, U, 1) CISL_KW_MATRIX_ROW(l, U, 2) CISL_KW_MATRIX_ROW(l, U, 3)                  \
            CISL_KW_MATRIX_ROW(l, U, 4)

// The order is free, as the table is sorted before use, so entries can stay grouped by topic.
// CISL_KW ends with its own comma, and so none is written between entries. Alternative spellings
// are separate entries with the same terminal: "TextureCube", "textureCube" and "textureCUBE" all
// give T_TEXTURE_CUBE. "SamplerState" and "sampler_state", on the other hand, have different
// terminals.
constexpr Keyword kUnsortedKeywords[] = {
    // Words.
    CISL_KW("true", T_TRUE) CISL_KW("false", T_FALSE) CISL_KW("void", T_VOID) CISL_KW("struct", T_STRUCT)
        CISL_KW("const", T_CONST) CISL_KW("uniform", T_UNIFORM) CISL_KW("discard", T_DISCARD) CISL_KW(
            "if", T_IF) CISL_KW("else", T_ELSE) CISL_KW("switch", T_SWITCH) CISL_KW("case", T_CASE)
            CISL_KW("default", T_DEFAULT) CISL_KW("while", T_WHILE) CISL_KW("do", T_DO) CISL_KW("for", T_FOR)
                CISL_KW("break", T_BREAK) CISL_KW("continue", T_CONTINUE) CISL_KW("return", T_RETURN)
                    CISL_KW("unorm", T_UNORM) CISL_KW("snorm", T_SNORM) CISL_KW("string", T_STRING)
                        CISL_KW("sample", T_SAMPLE) CISL_KW("point", T_POINT) CISL_KW("compile", T_COMPILE)
                            CISL_KW("asm", T_ASM) CISL_KW("extern", T_EXTERN) CISL_KW(
                                "nointerpolation", T_NOINTERPOLATION) CISL_KW("precise", T_PRECISE)
                                CISL_KW("shared", T_SHARED) CISL_KW("groupshared", T_GROUPSHARED)
                                    CISL_KW("static", T_STATIC) CISL_KW("volatile", T_VOLATILE) CISL_KW(
                                        "row_major", T_ROW_MAJOR) CISL_KW("column_major", T_COLUMN_MAJOR)
                                        CISL_KW("linear", T_LINEAR) CISL_KW("centroid", T_CENTROID) CISL_KW(
                                            "noperspective", T_NOPERSPECTIVE) CISL_KW("unsigned", T_UNSIGNED)
                                            CISL_KW("inline", T_INLINE) CISL_KW("register", T_REGISTER)
                                                CISL_KW("packoffset", T_PACKOFFSET) CISL_KW(
                                                    "typedef", T_TYPEDEF) CISL_KW("interface", T_INTERFACE)
                                                    CISL_KW("class", T_CLASS) CISL_KW("cbuffer", T_CBUFFER)
                                                        CISL_KW("tbuffer", T_TBUFFER) CISL_KW(
                                                            "operator", T_OPERATOR) CISL_KW("in", T_IN)
                                                            CISL_KW("out", T_OUT) CISL_KW("inout", T_INOUT)
                                                                CISL_KW("line", T_LINE) CISL_KW("lineadj",
                                                                                                T_LINEADJ)
                                                                    CISL_KW("triangle", T_TRIANGLE)
                                                                        CISL_KW("triangleadj", T_TRIANGLEADJ)
                                                                            CISL_KW("vector", T_VECTOR)
    // Numeric types.
    CISL_KW_NUMERIC(float, FLOAT) CISL_KW_NUMERIC(int, INT) CISL_KW_NUMERIC(uint, UINT)
        CISL_KW_NUMERIC(half, HALF) CISL_KW_NUMERIC(bool, BOOL) CISL_KW_NUMERIC(double, DOUBLE)
            CISL_KW_NUMERIC(min10float, MIN10FLOAT) CISL_KW_NUMERIC(min16float, MIN16FLOAT)
                CISL_KW_NUMERIC(min12int, MIN12INT) CISL_KW_NUMERIC(min16int, MIN16INT)
                    CISL_KW_NUMERIC(min16uint, MIN16UINT)
    // States and objects, some in two or three spellings.
    CISL_KW("BlendState", T_BLEND_STATE) CISL_KW("DepthStencilState", T_DEPTH_STENCIL_STATE) CISL_KW(
        "RasterizerState", T_RASTERIZER_STATE) CISL_KW("SamplerState",
                                                       T_SAMPLER_STATE) CISL_KW("sampler_state",
                                                                                T_SAMPLER_STATE_OLD)
        CISL_KW("SamplerComparisonState", T_SAMPLE_COMPARISON_STATE) CISL_KW("sampler", T_SAMPLER) CISL_KW(
            "sampler1D", T_SAMPLER1D) CISL_KW("sampler2D", T_SAMPLER2D) CISL_KW("sampler3D", T_SAMPLER3D)
            CISL_KW("samplerCUBE", T_SAMPLER_CUBE) CISL_KW("texture", T_TEXTURE) CISL_KW(
                "Texture1D",
                T_TEXTURE1D) CISL_KW("Texture1DArray", T_TEXTURE1D_ARRAY) CISL_KW("Texture2D", T_TEXTURE2D)
                CISL_KW("Texture2DArray", T_TEXTURE2D_ARRAY) CISL_KW("Texture3D", T_TEXTURE3D) CISL_KW(
                    "TextureCube", T_TEXTURE_CUBE) CISL_KW("TextureCubeArray", T_TEXTURE_CUBE_ARRAY)
                    CISL_KW("texture1DArray", T_TEXTURE1D_ARRAY) CISL_KW("texture2D", T_TEXTURE2D) CISL_KW(
                        "texture2DArray",
                        T_TEXTURE2D_ARRAY) CISL_KW("texture3D",
                                                   T_TEXTURE3D) CISL_KW("textureCube", T_TEXTURE_CUBE)
                        CISL_KW("textureCubeArray", T_TEXTURE_CUBE_ARRAY) CISL_KW(
                            "textureCUBE", T_TEXTURE_CUBE) CISL_KW("ByteAddressBuffer", T_BYTE_ADDRESS_BUFFER)
                            CISL_KW("RWByteAddressBuffer", T_RW_BYTE_ADDRESS_BUFFER)
                                CISL_KW("AppendStructuredBuffer", T_APPEND_STRUCTURED_BUFFER)
                                    CISL_KW("ConsumeStructuredBuffer", T_CONSUME_STRUCTURED_BUFFER) CISL_KW(
                                        "RWStructuredBuffer", T_RW_STRUCTURED_BUFFER)
                                        CISL_KW("StructuredBuffer", T_STRUCTURED_BUFFER) CISL_KW(
                                            "Buffer", T_BUFFER) CISL_KW("RWBuffer", T_RW_BUFFER)
                                            CISL_KW("RWTexture1D", T_RW_TEXTURE1D) CISL_KW(
                                                "RWTexture1DArray",
                                                T_RW_TEXTURE1D_ARRAY) CISL_KW("RWTexture2D", T_RW_TEXTURE2D)
                                                CISL_KW("RWTexture2DArray", T_RW_TEXTURE2D_ARRAY) CISL_KW(
                                                    "RWTexture3D",
                                                    T_RW_TEXTURE3D) CISL_KW("Texture2DMS", T_TEXTURE2DMS)
                                                    CISL_KW("Texture2DMSArray", T_TEXTURE2DMS_ARRAY)
                                                        CISL_KW("InputPatch", T_INPUT_PATCH)
                                                            CISL_KW("OutputPatch", T_OUTPUT_PATCH)
                                                                CISL_KW("TriangleStream", T_TRIANGLE_STREAM)
                                                                    CISL_KW("PointStream", T_POINT_STREAM)
                                                                        CISL_KW("LineStream", T_LINE_STREAM)
                                                                            CISL_KW("StreamOutputObject",
                                                                                    T_STREAM_OUTPUT_OBJECT)
    // Multi-character operators.
    CISL_KW("++", T_PLUSPLUS) CISL_KW("--", T_MINUSMINUS) CISL_KW("<<", T_SHIFT_LEFT)
        CISL_KW(">>", T_SHIFT_RIGHT) CISL_KW("==", T_EQUALSEQUALS) CISL_KW("!=", T_BANGEQUALS)
            CISL_KW("&&", T_ANDAND) CISL_KW("||", T_OROR) CISL_KW("::", T_COLONCOLON)
                CISL_KW("+=", T_PLUS_EQUALS) CISL_KW("-=", T_MINUS_EQUALS) CISL_KW("*=", T_TIMES_EQUALS)
                    CISL_KW("/=", T_DIVIDE_EQUALS) CISL_KW("%=", T_MOD_EQUALS) CISL_KW("&=", T_AND_EQUALS)
                        CISL_KW("|=", T_OR_EQUALS) CISL_KW("^=", T_XOR_EQUALS)
                            CISL_KW("<<=", T_SHIFT_LEFT_EQUALS) CISL_KW(">>=", T_SHIFT_RIGHT_EQUALS)
                                CISL_KW("<=", T_LESS_THAN_EQUALS) CISL_KW(">=", T_GREATER_THAN_EQUALS)};

// clang-format on
#undef CISL_KW_NUMERIC
#undef CISL_KW_MATRIX_ROW
#undef CISL_KW

constexpr size_t kKeywordCount = std::size(kUnsortedKeywords);
// Adds up from 55 words, 11 numeric types with 21 entries each (231), 47 states and objects and 21
// operators. Adding or removing a keyword means changing this number too, which catches an entry
// lost by accident.
static_assert(kKeywordCount == 354);

// Returns a sorted copy and leaves the source array as written. It runs during compilation, which
// needs a standard library whose std::copy and std::sort are constexpr, as from C++20.
constexpr std::array<Keyword, kKeywordCount> SortKeywords()
{
    // The empty braces give each element a value before the copy.
    std::array<Keyword, kKeywordCount> sorted{};
    std::copy(std::begin(kUnsortedKeywords), std::end(kUnsortedKeywords), sorted.begin());
    // Orders by character code, so capitals come before small letters and a text comes before its
    // own extensions: "float", "float1", "float1x1", "float2". Operators follow the same rule:
    // "<", if it were listed, would precede "<<", "<<=" and "<=". LookupKeyword must compare in
    // the same way, or its search would miss entries.
    std::sort(sorted.begin(), sorted.end(), [](const Keyword& a, const Keyword& b) { return a.text < b.text; });
    return sorted;
}

// Being constexpr, the sorted table is ready before any code runs, so lookups do not depend on
// start-up order and need no lock.
constexpr std::array<Keyword, kKeywordCount> kKeywords = SortKeywords();

// Comparing neighbours is enough because sorting puts equal texts side by side. It would miss
// duplicates in the unsorted array.
constexpr bool TextsAreUnique()
{
    // Starts at 1 because each entry is compared with the one before it.
    for (size_t i = 1; i < kKeywordCount; ++i)
        if (kKeywords[i - 1].text == kKeywords[i].text)
            return false;
    return true;
}
// Stops the build when a text is listed twice. Otherwise the order of the two would be
// unspecified, as std::sort is not stable, and so would be the terminal that a lookup returns.
static_assert(TextsAreUnique());

// Indexed by the distance from T_IDENTIFIER, so the terminals must be numbered without gaps in the
// order of Terminals.def, with the last three names following that list. The quotation marks in
// those three are part of the names.
constexpr const char* kTerminalNames[] = {
#define CISL_TERMINAL(name) #name,
#include "ShaderCompiler/Cisl/Terminals.def"
#undef CISL_TERMINAL
    "\"then\"",
    "\"semi_no\"",
    "\"semi_yes\"",
};
// Checks the number of names only. Two names in the wrong order would still compile and be
// reported for each other's terminal.
static_assert(std::size(kTerminalNames) == TERMINAL_END - T_IDENTIFIER);

} // namespace

// Whatever is not in the table comes back as T_IDENTIFIER, including null and the empty text, so
// callers get no separate failure value. Matching is exact and sensitive to case: "float3" is a
// keyword, "Float3" an identifier. About nine comparisons settle a search among 354 entries.
int32_t LookupKeyword(const char* text)
{
    if (!text)
        return T_IDENTIFIER;
    const std::string_view key(text);
    // Finds the first entry that is not less than the key, which is not yet a match: "float5"
    // lands on "for".
    const auto* found = std::lower_bound(kKeywords.begin(), kKeywords.end(), key,
                                         [](const Keyword& entry, std::string_view k) { return entry.text < k; });
    // The end test comes first because a key may sort after the whole table, as "~" does after the
    // last entry "||", and then there is no entry to read. The comparison of the full text
    // afterwards rejects near misses.
    return found != kKeywords.end() && found->text == key ? found->token : T_IDENTIFIER;
}

// Counts texts and not terminals, so alternative spellings and operators are included.
uint32_t KeywordCount()
{
    return static_cast<uint32_t>(kKeywordCount);
}

// The name belongs to a static table: callers neither free it nor need to copy it.
const char* TerminalName(int32_t token)
{
    // Valid tokens run from T_IDENTIFIER up to but not including TERMINAL_END. Others give null,
    // so a caller that prints the name has to handle that.
    if (token < T_IDENTIFIER || token >= TERMINAL_END)
        return nullptr;
    // T_IDENTIFIER itself maps to index 0; the check above keeps the difference within the array.
    return kTerminalNames[token - T_IDENTIFIER];
}

} // namespace CISL

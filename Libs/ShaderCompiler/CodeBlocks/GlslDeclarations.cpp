// GLSL blocks are plain GLSL, so their interface with the engine is read from the
// declarations themselves: attributes must be vertex elements, uniforms variables or textures
// of the file's sets with matching types, varyings float vectors or square matrices.
#include "ShaderCompiler/CodeBlocks/GlslDeclarations.h"

#include "CPreprocessor/Pattern.h"
#include "Graphics/Vocabulary/VertexElements.h"
#include "ShaderCompiler/CodeBlocks/CodeBlock.h"
#include "ShaderCompiler/Diagnostics/Messages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VYK
{
namespace
{

// Turns the tokens of a GLSL block into bound declaration records and compares those records
// across blocks. ParseDeclarations walks the text and hands each attribute, varying or uniform
// keyword to a DeclarationReader, which finds the type number, checks it and appends the record to
// one of the block's four lists. MergeGlslDeclarations folds an included block's lists into the
// including one, and CheckGlslStageInterface compares a vertex block with a pixel block through
// the same lists, so parsing comes first, then merging, then the stage check. The parsing and
// checking steps return true on failure.
struct TypeRow
{
    const char* name;
    // Numbers 0 to 22 also index kConstantShapes, and those from 23 on are split by arithmetic in
    // TextureTypeOfSampler, so renumbering a row means changing those tables too.
    int32_t type;
};

// The first name of a number comes first.
constexpr TypeRow kGlslTypes[] = {
    {"int", 0},
    {"uint", 1},
    {"float", 2},
    {"bool", 3},
    {"vec2", 4},
    {"vec3", 5},
    {"vec4", 6},
    {"bvec2", 7},
    {"bvec3", 8},
    {"bvec4", 9},
    {"ivec2", 10},
    {"ivec3", 11},
    {"ivec4", 12},
    {"uvec2", 13},
    {"uvec3", 14},
    {"uvec4", 15},
    {"mat2", 16},
    {"mat2x2", 16},
    {"mat3", 17},
    {"mat3x3", 17},
    {"mat4", 18},
    {"mat4x4", 18},
    {"mat2x3", 19},
    {"mat3x2", 20},
    {"mat3x4", 21},
    {"mat4x3", 22},
    {"sampler1D", 23},
    {"sampler2D", 24},
    {"sampler3D", 25},
    {"samplerCube", 26},
    {"samplerBuffer", 27},
    {"sampler2DMS", 28},
    {"sampler1DArray", 29},
    {"sampler2DArray", 30},
    {"samplerCubeArray", 31},
    {"sampler2DMSArray", 32},
    {"isampler1D", 33},
    {"isampler2D", 34},
    {"isampler3D", 35},
    {"isamplerCube", 36},
    {"isamplerBuffer", 37},
    {"isampler2DMS", 38},
    {"isampler1DArray", 39},
    {"isampler2DArray", 40},
    {"isamplerCubeArray", 41},
    {"isampler2DMSArray", 42},
    {"usampler1D", 43},
    {"usampler2D", 44},
    {"usampler3D", 45},
    {"usamplerCube", 46},
    {"usamplerBuffer", 47},
    {"usampler2DMS", 48},
    {"usampler1DArray", 49},
    {"usampler2DArray", 50},
    {"usamplerCubeArray", 51},
    {"usampler2DMSArray", 52},
    {"sampler1DShadow", 53},
    {"sampler2DShadow", 54},
    {"samplerCubeShadow", 55},
    {"sampler1DArrayShadow", 56},
    {"sampler2DArrayShadow", 57},
    {"samplerCubeArrayShadow", 58},
};
// Numbers 16, 17 and 18 have two names each (mat2 and mat2x2, for instance), and 59 + 3 gives 62.
// A row lost or added stops the build here; a wrong number inside a row does not.
static_assert(std::size(kGlslTypes) == 62, "62 names for 59 numbers");

// Base type, rows and columns of the constant types 0 to 22.
struct ConstantShape
{
    int32_t baseType;
    // Vectors count as one row, so vec3 is 1 by 3, and scalars are 1 by 1. The two counts keep
    // mat2x3 (2, 3) and mat3x2 (3, 2) apart.
    uint32_t rows;
    uint32_t columns;
};
// Indexed by type number, so the order has to follow kGlslTypes: number 5, vec3, lands on the
// sixth entry, float 1 by 3.
constexpr ConstantShape kConstantShapes[] = {
    {kTypeInt, 1, 1},   {kTypeUint, 1, 1},  {kTypeFloat, 1, 1}, {kTypeBool, 1, 1},  {kTypeFloat, 1, 2},
    {kTypeFloat, 1, 3}, {kTypeFloat, 1, 4}, {kTypeBool, 1, 2},  {kTypeBool, 1, 3},  {kTypeBool, 1, 4},
    {kTypeInt, 1, 2},   {kTypeInt, 1, 3},   {kTypeInt, 1, 4},   {kTypeUint, 1, 2},  {kTypeUint, 1, 3},
    {kTypeUint, 1, 4},  {kTypeFloat, 2, 2}, {kTypeFloat, 3, 3}, {kTypeFloat, 4, 4}, {kTypeFloat, 2, 3},
    {kTypeFloat, 3, 2}, {kTypeFloat, 3, 4}, {kTypeFloat, 4, 3},
};
// The last constant type is 22 and counting starts at 0, hence 23 entries; with fewer,
// BindConstant would index past the end.
static_assert(std::size(kConstantShapes) == kGlslLastConstantType + 1, "one shape per constant type");

// Vyk texture type codes a sampler kind reads; -1: no texture of the engine matches.
constexpr int32_t kTexture2D = 6;
constexpr int32_t kTextureCube = 7;
constexpr int32_t kTextureCubeArray = 8;
constexpr int32_t kTexture2DArray = 9;
constexpr int32_t kTexture3D = 10;
constexpr int32_t kTexture2DMS = 11;
constexpr int32_t kTexture2DMSArray = 12;
// Wanted by samplerBuffer and its i and u forms; the code lies outside the run 6 to 12 of the
// textures above.
constexpr int32_t kBuffer = 17;

// The ten kinds of the plain, i and u rows: 1D, 2D, 3D, Cube, Buffer, 2DMS, 1DArray,
// 2DArray, CubeArray, 2DMSArray; then the six shadow forms.
constexpr int32_t kSamplerTextures[] = {-1, kTexture2D,      kTexture3D,        kTextureCube,     kBuffer, kTexture2DMS,
                                        -1, kTexture2DArray, kTextureCubeArray, kTexture2DMSArray};
// Indexed from kFirstShadow in the order 1D, 2D, Cube, 1DArray, 2DArray, CubeArray. A shadow
// sampler asks for the same code as its plain form, so sampler2DShadow and sampler2D both bind an
// entry of code 6.
constexpr int32_t kShadowTextures[] = {-1, kTexture2D, kTextureCube, -1, kTexture2DArray, kTextureCubeArray};

constexpr int32_t kFirstSampler = kGlslLastConstantType + 1;
// Has to equal the number of sampler1DShadow in kGlslTypes. The 30 numbers before it, 23 to 52,
// are three rows of ten kinds, which the remainder in TextureTypeOfSampler relies on.
constexpr int32_t kFirstShadow = 53;

// The remainder folds the plain, i and u rows onto one table: usampler2DMS is 48, 48 - 23 = 25 and
// 25 % 10 = 5, which gives kTexture2DMS. Shadow numbers use their own offset, so 57 gives index 4
// and kTexture2DArray. Numbers outside 23 to 58 give -1, as do the 1D kinds.
int32_t TextureTypeOfSampler(int32_t type)
{
    if (type >= kFirstShadow && type <= kGlslLastSamplerType)
        return kShadowTextures[type - kFirstShadow];
    if (type >= kFirstSampler && type < kFirstShadow)
        return kSamplerTextures[(type - kFirstSampler) % 10];
    return -1;
}

// Number 2 is float, 4 to 6 are vec2 to vec4, and 16 to 18 are the square matrices under both
// their names. Integer and bool types fall outside, and so does mat2x3 with number 19.
bool IsVaryingType(int32_t type)
{
    return type == 2 || (type >= 4 && type <= 6) || (type >= 16 && type <= 18);
}

// The word order has to match GlslPrecision: ReadCommon stores the index of the matched word as
// the precision, and GlslPrecisionName turns it back into the word.
constexpr const char* kPrecisionWords[] = {"lowp", "mediump", "highp"};

// Reads one declaration per call of Read and appends it to the block only after its checks passed,
// so a failed declaration leaves no record behind. It holds references to the block and the set
// lists and must not outlive them.
class DeclarationReader
{
public:
    DeclarationReader(GlslCodeBlock& block, const resizable_array<ConstantSet*>& constantSets,
                      const resizable_array<TextureSet*>& textureSets)
        : m_block(block), m_constantSets(constantSets), m_textureSets(textureSets)
    {
    }

    // At the keyword; rest moves past what was read. True when the declaration failed.
    bool Read(GlslDeclarationList kind, CPreprocessor::TokenRange& rest);

private:
    bool ReadCommon(CPreprocessor::TokenRange& rest, GlslDeclaration& declaration);
    bool Attribute(GlslDeclaration& declaration);
    bool Varying(const GlslDeclaration& declaration);
    bool Uniform(GlslDeclaration& declaration);
    bool BindConstant(GlslDeclaration& declaration);
    bool BindSampler(GlslDeclaration& declaration);

    GlslCodeBlock& m_block;
    const resizable_array<ConstantSet*>& m_constantSets;
    const resizable_array<TextureSet*>& m_textureSets;
};

// Reads what follows the keyword: an optional precision word, a type, a name and an optional array
// size, up to the semicolon. Text that fits neither pattern, such as several names split by
// commas, is a syntax error. The binding fields are left to the method that Read calls next.
bool DeclarationReader::ReadCommon(CPreprocessor::TokenRange& rest, GlslDeclaration& declaration)
{
    const CPreprocessor::Token& keyword = *rest.m_begin;
    // The empty string stands in for a missing file name, so messages that print this field get no
    // null pointer.
    declaration.fileName = keyword.m_pFile ? keyword.m_pFile : "";
    declaration.line = keyword.m_nLine;
    declaration.declaringBlock = &m_block;
    // Moved before the first check that can fail, so the walk in ParseDeclarations gets past the
    // keyword even after an error and does not meet it again.
    ++rest.m_begin;
    if (rest.IsEmpty())
    {
        PrintError(declaration.fileName, declaration.line, "Incomplete GLSL variable declaration\n");
        return true;
    }
    // At most one precision word is taken. Without one the field keeps GLSL_NO_PRECISION, and the
    // stage's default is filled in only when CheckGlslStageInterface compares.
    for (int32_t precision = 0; precision < 3; ++precision)
        if (rest.m_begin->IsIdentifier(kPrecisionWords[precision]))
        {
            declaration.precision = precision;
            ++rest.m_begin;
            break;
        }
    CPreprocessor::TokenRange captures[3];
    CPreprocessor::TokenRange after;
    if (CPreprocessor::MatchPattern(" %id %id ; ", rest, captures, &after))
        declaration.arraySize = 0;
    else if (CPreprocessor::MatchPattern("%id %id [ %d ] ; ", rest, captures, &after))
    {
        // Counts of zero or below are kept as 0, so the cast to unsigned sees positive numbers
        // only.
        const int32_t count = captures[2].m_begin->ToInt();
        declaration.arraySize = count > 0 ? static_cast<uint32_t>(count) : 0;
    }
    else
    {
        PrintError(declaration.fileName, declaration.line, "Syntax error in GLSL variable declaration\n");
        return true;
    }
    // From here the whole declaration counts as read, so after an unknown type name the walk
    // resumes behind the semicolon. The syntax error above returns earlier and resumes right
    // behind the keyword or precision word.
    rest = after;
    const CPreprocessor::Token& typeToken = *captures[0].m_begin;
    const CPreprocessor::Token& nameToken = *captures[1].m_begin;
    // Tokens carry a start and a length but no terminator, while the lookups and messages need C
    // strings, so the block keeps terminated copies.
    declaration.typeName = m_block.KeepText(typeToken.m_pBegin, typeToken.Length());
    declaration.name = m_block.KeepText(nameToken.m_pBegin, nameToken.Length());
    declaration.type = FindGlslType(declaration.typeName);
    if (declaration.type == kGlslUnknownType)
    {
        PrintError(nameToken.m_pFile, nameToken.m_nLine, "Token: '%s' is not a GLSL type name.\n",
                   declaration.typeName);
        return true;
    }
    return false;
}

// Accepts scalars and vectors, numbers 0 to 15, and refuses matrices and samplers. The attribute's
// own name selects the vertex element; a result at or above kSemanticCount means there is no such
// element.
bool DeclarationReader::Attribute(GlslDeclaration& declaration)
{
    if (declaration.type > kGlslLastVectorType)
    {
        PrintError(declaration.fileName, declaration.line, "Attribute definition with unsupported GLSL type: '%s'\n",
                   declaration.typeName);
        return true;
    }
    const uint32_t element = Graphics::Internal::FindSemantic(declaration.name);
    if (element >= Graphics::Internal::kSemanticCount)
    {
        PrintError(declaration.fileName, declaration.line,
                   "Token: '%s' is not one of the allowed vertex element names.\n", declaration.name);
        return true;
    }
    declaration.vertexElement = element;
    m_block.declarations[GLSL_ATTRIBUTES].Append(declaration);
    return false;
}

// A varying is bound to nothing, so it is appended as read. Whether the two stages agree on it is
// left to CheckGlslStageInterface.
bool DeclarationReader::Varying(const GlslDeclaration& declaration)
{
    if (!IsVaryingType(declaration.type))
    {
        PrintError(declaration.fileName, declaration.line, "GLSL type: '%s' not allowed for varyings\n",
                   declaration.typeName);
        return true;
    }
    m_block.declarations[GLSL_VARYINGS].Append(declaration);
    return false;
}

// Searches the sets in order and lets the first variable of that name decide: a mismatch there
// fails at once, without trying a later set. The type has to be 0 to 22, which Uniform checks
// beforehand, because it indexes kConstantShapes.
bool DeclarationReader::BindConstant(GlslDeclaration& declaration)
{
    for (ConstantSet* set : m_constantSets)
        for (SetVariable& variable : set->variables)
        {
            if (!variable.name || std::strcmp(variable.name, declaration.name) != 0)
                continue;
            // An array has to repeat the exact count: for an arrayCount of 4, "[4]" passes while
            // "[3]" or no brackets fails. A variable that is no array accepts only size 0.
            const bool sizesAgree =
                variable.isArray ? declaration.arraySize == variable.arrayCount : declaration.arraySize == 0;
            if (!sizesAgree)
            {
                PrintError(declaration.fileName, declaration.line,
                           "Code block: '%s'.  Array size for uniform constant: '%s' does not match VYK variable "
                           "%s::%s\n",
                           m_block.name, declaration.name, set->name, variable.name);
                return true;
            }
            const ConstantShape& shape = kConstantShapes[declaration.type];
            // As an example, mat3x4 is number 21, which gives float, 3 rows and 4 columns; the
            // set's variable has to state the same three values.
            if (variable.baseType != shape.baseType || variable.rows != shape.rows || variable.columns != shape.columns)
            {
                PrintError(declaration.fileName, declaration.line,
                           "GLSL type for variable: '%s' (%s) does not match VYK type for %s::%s\n", declaration.name,
                           declaration.typeName, set->name, variable.name);
                return true;
            }
            declaration.constantSet = set;
            // Points at the entry inside the set's own list, so the set has to outlive the
            // declaration. CheckGlslStageInterface compares these addresses to tell that two
            // blocks use one variable.
            declaration.variable = &variable;
            return false;
        }
    PrintError(declaration.fileName, declaration.line, "Uniform constant: '%s' does not exist in any constant set.\n",
               declaration.name);
    return true;
}

// Follows BindConstant's search, with the first entry of the name deciding, but compares a single
// texture code in place of a shape.
bool DeclarationReader::BindSampler(GlslDeclaration& declaration)
{
    for (TextureSet* set : m_textureSets)
        for (SetVariable& texture : set->variables)
        {
            if (!texture.name || std::strcmp(texture.name, declaration.name) != 0)
                continue;
            if (declaration.arraySize != 0)
            {
                PrintError(declaration.fileName, declaration.line,
                           "sampler variable: %s is declared as array.  This is not supported.\n", declaration.name);
                return true;
            }
            const int32_t wanted = TextureTypeOfSampler(declaration.type);
            // The 1D kinds give -1 and are refused whatever type the entry has.
            if (wanted < 0 || texture.baseType != wanted)
            {
                PrintError(declaration.fileName, declaration.line,
                           "GLSL type for sampler: '%s' (%s) does not match VYK type for %s::%s\n", declaration.name,
                           declaration.typeName, set->name, texture.name);
                return true;
            }
            declaration.textureSet = set;
            declaration.variable = &texture;
            return false;
        }
    PrintError(declaration.fileName, declaration.line, "Uniform sampler: '%s' does not exist in any texture set.\n",
               declaration.name);
    return true;
}

// Constants are numbered before samplers, so two upper bounds choose the list. The record is
// appended only once bound, so entries of the uniform lists have their variable set.
bool DeclarationReader::Uniform(GlslDeclaration& declaration)
{
    if (declaration.type <= kGlslLastConstantType)
    {
        if (BindConstant(declaration))
            return true;
        m_block.declarations[GLSL_UNIFORM_CONSTANTS].Append(declaration);
        return false;
    }
    if (declaration.type <= kGlslLastSamplerType)
    {
        if (BindSampler(declaration))
            return true;
        m_block.declarations[GLSL_UNIFORM_SAMPLERS].Append(declaration);
        return false;
    }
    PrintError(declaration.fileName, declaration.line, "GLSL type: '%s' not allowed for uniforms\n",
               declaration.typeName);
    return true;
}

// Starts from a fresh record, so nothing carries over from the previous declaration. Uniforms take
// the default branch whatever their kind, as only the type number tells constants from samplers.
bool DeclarationReader::Read(GlslDeclarationList kind, CPreprocessor::TokenRange& rest)
{
    GlslDeclaration declaration;
    if (ReadCommon(rest, declaration))
        return true;
    switch (kind)
    {
    case GLSL_ATTRIBUTES:
        return Attribute(declaration);
    case GLSL_VARYINGS:
        return Varying(declaration);
    default:
        return Uniform(declaration);
    }
}

// Every declaration of the four lists in list order.
std::vector<const GlslDeclaration*> AllDeclarations(const GlslCodeBlock& block)
{
    // The pointers refer to entries inside the block's lists and have to be used before a list
    // changes; MergeGlslDeclarations calls this again after rebuilding them.
    std::vector<const GlslDeclaration*> all;
    for (const auto& list : block.declarations)
        for (const GlslDeclaration& declaration : list)
            all.push_back(&declaration);
    return all;
}

// Calls report(earlier, later) for every pair of equal names in list order, without a scan
// per pair: blocks with thousands of declarations stay linear apart from the pairs themselves.
template <typename Report> void ForEachEqualPair(const std::vector<const GlslDeclaration*>& all, Report report)
{
    // The keys view the names without copying, which works because the text made by KeepText stays
    // in place during the walk.
    std::unordered_map<std::string_view, std::vector<const GlslDeclaration*>> seen;
    for (const GlslDeclaration* later : all)
    {
        auto& earlier = seen[later->name];
        for (const GlslDeclaration* first : earlier)
            report(*first, *later);
        // Added after the loop, so a declaration is not paired with itself. Three equal names give
        // three calls: (1, 2), (1, 3) and (2, 3).
        earlier.push_back(later);
    }
}

// The fallback counts only for GLSL_NO_PRECISION: with GLSL_HIGHP as fallback an unwritten
// precision reads "highp", while a written "lowp" stays "lowp".
const char* PrecisionOr(int32_t precision, int32_t fallback)
{
    return GlslPrecisionName(precision == GLSL_NO_PRECISION ? fallback : precision);
}

} // namespace

// Compares whole names, case included, row by row; a null name counts as unknown.
int32_t FindGlslType(const char* name)
{
    if (!name)
        return kGlslUnknownType;
    for (const TypeRow& row : kGlslTypes)
        if (std::strcmp(row.name, name) == 0)
            return row.type;
    return kGlslUnknownType;
}

// A number with two names gives the one whose row stands first, so 16 gives "mat2". The unknown
// type, 59, has no row and gives an empty string.
const char* GlslTypeName(int32_t type)
{
    for (const TypeRow& row : kGlslTypes)
        if (row.type == type)
            return row.name;
    return "";
}

// GLSL_NO_PRECISION is 3, just past the table, so it gives the empty string like other numbers out
// of range.
const char* GlslPrecisionName(int32_t precision)
{
    return precision >= 0 && precision < 3 ? kPrecisionWords[precision] : "";
}

// The extra byte allocated is for the terminator. The list stores pointers, so text already
// returned keeps its address when more is added.
const char* GlslCodeBlock::KeepText(const char* begin, size_t length)
{
    char* text = static_cast<char*>(std::malloc(length + 1));
    if (!text)
        std::abort(); // extraction has no way to go on without its records
    std::memcpy(text, begin, length);
    text[length] = '\0';
    ownTexts.Append(text);
    return text;
}

// Element 5 sets bit 5, value 32, and a repeated element changes nothing. The remainder keeps the
// shift below the width of the mask, where a larger shift would be undefined. After a merge the
// included blocks' attributes count too.
uint32_t GlslCodeBlock::GetAttributeMask() const
{
    uint32_t mask = 0;
    for (const GlslDeclaration& attribute : declarations[GLSL_ATTRIBUTES])
        mask |= 1u << (attribute.vertexElement % 32);
    return mask;
}

// True on failure; a block without text passes. The walk goes on after a bad declaration, so one
// run can report several. Records are appended to lists that are not cleared here, so it expects
// them empty: a second run would find the names twice.
bool GlslCodeBlock::ParseDeclarations(const resizable_array<ConstantSet*>& constantSets,
                                      const resizable_array<TextureSet*>& textureSets)
{
    if (!text)
        return false;
    DeclarationReader reader(*this, constantSets, textureSets);
    uint32_t failures = 0;
    CPreprocessor::TokenRange rest = text->GetRange();
    while (!rest.IsEmpty())
    {
        const CPreprocessor::Token& token = *rest.m_begin;
        if (token.m_eKind != CPreprocessor::TokenKind::Identifier)
        {
            ++rest.m_begin;
            continue;
        }
        // Only the statement is refused; a precision word inside a declaration is read by
        // ReadCommon. Once this keyword is skipped, the rest of the statement passes as ordinary
        // code.
        if (token.IsIdentifier("precision"))
        {
            PrintError(token.m_pFile, token.m_nLine,
                       "The GLSL 'precision' statement is forbidden in Ombrel code.\n"
                       "    Our defaults are mediump in fragment and highp elsewhere.\n"
                       "    If you want something different, be explicit....\n");
            ++failures;
            ++rest.m_begin;
            continue;
        }
        // GLSL_LIST_COUNT marks a word that opens no declaration. Samplers also start out as
        // GLSL_UNIFORM_CONSTANTS, and their type moves them to the right list later.
        const GlslDeclarationList kind = token.IsIdentifier("attribute") ? GLSL_ATTRIBUTES
                                         : token.IsIdentifier("varying") ? GLSL_VARYINGS
                                         : token.IsIdentifier("uniform") ? GLSL_UNIFORM_CONSTANTS
                                                                         : GLSL_LIST_COUNT;
        if (kind == GLSL_LIST_COUNT)
        {
            ++rest.m_begin;
            continue;
        }
        if (reader.Read(kind, rest))
            ++failures;
    }
    if (failures != 0)
        return true;
    bool twice = false;
    // The four lists are checked together, so a varying and a uniform of one name clash as well.
    ForEachEqualPair(AllDeclarations(*this), [&](const GlslDeclaration& earlier, const GlslDeclaration&) {
        PrintError(earlier.fileName, earlier.line, "Name '%s' is used twice in block: '%s'\n", earlier.name, name);
        twice = true;
    });
    return twice;
}

// Works list by list: appends the included records, sorts by name and expansion place, then
// refills the list without repeats. Only the including block changes. The name text still belongs
// to the declaring blocks, so they have to outlive the merged lists.
uint32_t MergeGlslDeclarations(GlslCodeBlock& including, const GlslCodeBlock& included,
                               const std::vector<const CodeBlock*>* expansionOrder)
{
    // A block missing from the order gets the order's size, one past the last place, and so sorts
    // last. Without an order each block ranks 0 and the stable sort keeps arrival order.
    const auto rank = [expansionOrder](const GlslCodeBlock* block) {
        if (!expansionOrder)
            return size_t{0};
        const auto at = std::find(expansionOrder->begin(), expansionOrder->end(), block);
        return static_cast<size_t>(at - expansionOrder->begin());
    };
    // A pair already in the including block was reported by an earlier merge.
    std::set<std::pair<std::string_view, const GlslCodeBlock*>> before;
    // Taken before the lists change, because the final pass has to tell old entries from new. The
    // views survive the clearing below, as the name text is not owned by the lists.
    for (const GlslDeclaration* declaration : AllDeclarations(including))
        before.emplace(declaration->name, declaration->declaringBlock);

    for (uint32_t kind = 0; kind < GLSL_LIST_COUNT; ++kind)
    {
        resizable_array<GlslDeclaration>& list = including.declarations[kind];
        // Copied first: a block included twice merges its own lists.
        const std::vector<GlslDeclaration> added(included.declarations[kind].begin(),
                                                 included.declarations[kind].end());
        for (const GlslDeclaration& declaration : added)
            list.Append(declaration);
        std::vector<GlslDeclaration> sorted(list.begin(), list.end());
        // Brings equal names next to each other, which the repeat check below depends on.
        // Stability keeps existing entries ahead of newly added ones of the same name and rank.
        std::stable_sort(sorted.begin(), sorted.end(), [&](const GlslDeclaration& a, const GlslDeclaration& b) {
            const int order = std::strcmp(a.name, b.name);
            return order != 0 ? order < 0 : rank(a.declaringBlock) < rank(b.declaringBlock);
        });
        list.Clear();
        for (const GlslDeclaration& declaration : sorted)
        {
            // A declaration reached through several include paths counts once.
            bool duplicate = false;
            // Looks back only over the equal names at the end of the list, which is enough in
            // sorted input. For a name arriving from blocks A, B and A with no expansion order,
            // the third record is dropped, and the A and B pair remains to be reported.
            for (uint32_t i = list.Count(); i > 0 && std::strcmp(list[i - 1].name, declaration.name) == 0; --i)
                duplicate = duplicate || list[i - 1].declaringBlock == declaration.declaringBlock;
            if (!duplicate)
                list.Append(declaration);
        }
    }

    uint32_t redefinitions = 0;
    ForEachEqualPair(AllDeclarations(including), [&](const GlslDeclaration& earlier, const GlslDeclaration& later) {
        // Both sides present beforehand means an old clash, left out so that merging several
        // includes does not repeat it. A pair with at least one newcomer is counted.
        if (before.count({earlier.name, earlier.declaringBlock}) != 0 &&
            before.count({later.name, later.declaringBlock}) != 0)
            return;
        PrintError(earlier.fileName, earlier.line, "Name: '%s' defined in block '%s' redefined in block '%s'\n",
                   earlier.name, included.name, including.name);
        ++redefinitions;
    });
    return redefinitions;
}

// Looks at uniform constants that both blocks bind to the same variable and at the varyings the
// pixel block declares. A varying found only in the vertex block passes. Checking goes on after a
// mismatch, so several can be reported at once.
bool CheckGlslStageInterface(const GlslCodeBlock* vertex, const GlslCodeBlock* pixel, const char* packageName,
                             const char* methodName)
{
    if (!vertex || !pixel)
        return false;
    bool failed = false;
    for (const GlslDeclaration& v : vertex->declarations[GLSL_UNIFORM_CONSTANTS])
        for (const GlslDeclaration& p : pixel->declarations[GLSL_UNIFORM_CONSTANTS])
        {
            if (v.variable != p.variable)
                continue;
            // Unwritten precisions are the stages' defaults.
            const char* vertexPrecision = PrecisionOr(v.precision, GLSL_HIGHP);
            // A shared uniform with no precision written in either block fails, as highp meets
            // mediump. Writing highp in the pixel block alone is enough to make them agree.
            const char* pixelPrecision = PrecisionOr(p.precision, GLSL_MEDIUMP);
            if (std::strcmp(vertexPrecision, pixelPrecision) == 0)
                continue;
            PrintError(vertex->fileName, v.line,
                       "Uniform variable: '%s' has different precision in VS(%s) and PS(%s). Shader package: '%s' "
                       "Method: '%s'\n",
                       v.name, vertexPrecision, pixelPrecision, packageName, methodName);
            failed = true;
        }
    for (const GlslDeclaration& p : pixel->declarations[GLSL_VARYINGS])
    {
        // Varyings have no bound variable to compare, so they are paired by name. Types are
        // compared by number, so mat3 and mat3x3 agree.
        const GlslDeclaration* match = nullptr;
        for (const GlslDeclaration& v : vertex->declarations[GLSL_VARYINGS])
            if (std::strcmp(v.name, p.name) == 0)
            {
                match = &v;
                break;
            }
        if (!match)
        {
            PrintError(pixel->fileName, pixel->line,
                       "Varying variable: '%s' used in PS is not exported in VS.  Shader package: '%s' Method: '%s'\n",
                       p.name, packageName, methodName);
            failed = true;
        }
        else if (match->type != p.type)
        {
            PrintError(p.fileName, p.line,
                       "Varying variable: '%s' has mismatched type between VS(%s) and PS(%s).  Shader package: '%s'  "
                       "Method: %s'\n",
                       p.name, match->typeName, p.typeName, packageName, methodName);
            failed = true;
        }
    }
    return failed;
}

} // namespace VYK

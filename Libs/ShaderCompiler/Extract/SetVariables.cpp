// One variable declaration of a set into its SetVariable record, the built-in type names,
// and the equality that decides whether a repeated set is the same definition.
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Extract/Annotations.h"
#include "ShaderCompiler/Extract/ResourceSets.h"

#include <array>
#include <cstring>

namespace VYK
{
namespace
{

// Parallel to kNamedBaseCodes: the same position must mean the same type in both. That position
// also picks the block of names in kBuiltInNames, so a new base must be added to both arrays at
// the same place.
constexpr const char* kNamedBases[] = {"float", "int", "bool", "uint", "half"};
constexpr int32_t kNamedBaseCodes[] = {kTypeFloat, kTypeInt, kTypeBool, kTypeUint, kTypeHalf};
// The longest names, such as "float4X4", take 8 characters plus the terminator.
constexpr size_t kNameBytes = 12;

// Rows 1: "float", "float2" ... "float4". Rows 2 to 4: base, columns, "X", rows; half
// matrices of rows 3 and 4 write a lower-case "x".
constexpr std::array<char, kNameBytes> BuiltInName(size_t base, uint32_t rows, uint32_t columns)
{
    // Zero-filled, so the name is terminated wherever writing stops.
    std::array<char, kNameBytes> name{};
    size_t at = 0;
    for (const char* c = kNamedBases[base]; *c; ++c)
        name[at++] = *c;
    if (rows == 1)
    {
        if (columns > 1)
            name[at++] = static_cast<char>('0' + columns);
        return name;
    }
    // Columns come first: int with 3 rows and 2 columns gives "int2X3", while half with the same
    // shape gives "half2x3".
    name[at++] = static_cast<char>('0' + columns);
    name[at++] = (kNamedBaseCodes[base] == kTypeHalf && rows > 2) ? 'x' : 'X';
    name[at++] = static_cast<char>('0' + rows);
    return name;
}

constexpr size_t kShapes = 16; // rows 1 to 4 by columns 1 to 4

// Built at compile time with static storage, so pointers returned by TypeNameOf stay valid for the
// whole run. Each base owns 16 consecutive names, ordered by rows and then columns: "int3" is base
// 1, row 1, column 3, at 16 + 0 + 2 = 18.
constexpr auto kBuiltInNames = [] {
    std::array<std::array<char, kNameBytes>, std::size(kNamedBases) * kShapes> names{};
    for (size_t base = 0; base < std::size(kNamedBases); ++base)
        for (uint32_t rows = 1; rows <= 4; ++rows)
            for (uint32_t columns = 1; columns <= 4; ++columns)
                names[base * kShapes + (rows - 1) * 4 + (columns - 1)] = BuiltInName(base, rows, columns);
    return names;
}();

// Null equals only null, so a missing text differs from an empty one.
bool TextsEqualIgnoringCase(const char* a, const char* b)
{
    if (!a || !b)
        return !a && !b;
    return EqualsIgnoringCase(a, b);
}

const ParseLeaf* AsLeaf(const ParseNode* node)
{
    return node && node->kind == NODE_LEAF ? static_cast<const ParseLeaf*>(node) : nullptr;
}

bool IsNumberToken(const ParseLeaf* leaf)
{
    return leaf && leaf->token && leaf->token->m_eKind == CPreprocessor::TokenKind::Number;
}

// The dimension list: the name, then one element per index.
bool ReadDimensions(SetVariable& variable, const ParseVariable& node)
{
    const SourcePlace fallback = {variable.fileName, variable.line};
    const ParseList* dimensions = node.dimensions;
    const ParseLeaf* name = dimensions ? AsLeaf(dimensions->child) : nullptr;
    variable.name = name ? name->text : "";
    if (!name || !name->token || name->token->m_eKind != CPreprocessor::TokenKind::Identifier)
    {
        const SourcePlace place = PlaceOf(name, fallback);
        PrintError(place.fileName, place.line, "variable name must be valid identifier\n");
    }
    // The element after the name is the first index. Without one the variable is not an array, and
    // the checks below do not apply.
    const ParseList* first = dimensions ? dimensions->next : nullptr;
    if (!first)
        return false;
    const ParseLeaf* index = AsLeaf(first->child);
    const SourcePlace place = PlaceOf(index, fallback);
    variable.isArray = 1;
    if (first->next)
    {
        const SourcePlace secondPlace = PlaceOf(AsLeaf(first->next->child), place);
        PrintError(secondPlace.fileName, secondPlace.line, "multi-dimensional arrays not supported\n");
        return true;
    }
    // A count must fit 32 bits: a wrapped count would give the layout a wrong size.
    uint64_t count = 0;
    // The tests run in this order so that the text is read only from a number token and count is
    // looked at only after a successful read. 4294967295 is still accepted; 4294967296 is refused.
    if (!IsNumberToken(index) || !ReadDecimal(index->text, &count) || count > UINT32_MAX)
    {
        PrintError(place.fileName, place.line, "variable index must be a positive uint\n");
        return true;
    }
    variable.arrayCount = static_cast<uint32_t>(count);
    // Applies to arrays only: "float4 a[8]" passes and "float3 a[8]" is refused. Types with more
    // than one row pass whatever their column count.
    if (variable.rows == 1 && variable.columns != 4)
    {
        PrintError(place.fileName, place.line,
                   "arrays of scalars and vectors with less than 4 elements are not supported\n");
        return true;
    }
    return false;
}

void ReadProperties(SetVariable& variable, const ParseList* semantics)
{
    for (const ParseList* element = semantics; element; element = element->next)
    {
        const ParseLeaf* value = AsLeaf(element->child);
        // Entries without a name or a plain text value are skipped, as are unknown names below. If
        // a property appears twice, the last one stays.
        if (!element->name || !value)
            continue;
        const char* text = value->text;
        if (std::strcmp(element->name, "semantics") == 0)
            variable.semantics = text;
        else if (std::strcmp(element->name, "texturetype") == 0)
            variable.textureType = text;
    }
}

} // namespace

const char* TypeNameOf(int32_t baseType, uint32_t rows, uint32_t columns)
{
    // Besides rejecting unknown shapes, this keeps the unsigned subtractions in the table index
    // from wrapping.
    if (rows < 1 || rows > 4 || columns < 1 || columns > 4)
        return nullptr;
    for (size_t base = 0; base < std::size(kNamedBaseCodes); ++base)
        if (kNamedBaseCodes[base] == baseType)
            return kBuiltInNames[base * kShapes + (rows - 1) * 4 + (columns - 1)].data();
    return nullptr;
}

bool ReadSetVariable(SetVariable& variable, const ParseVariable& node)
{
    // Starts from a cleared record, so fields the declaration does not mention keep their
    // defaults.
    variable = SetVariable();
    if (const ParseType* type = node.type)
    {
        // The parse type holds the components first and the rows second.
        variable.baseType = type->base;
        variable.columns = static_cast<uint32_t>(type->first);
        variable.rows = static_cast<uint32_t>(type->second);
        variable.flags = type->flags;
    }
    // Line and file must be set before ReadDimensions, which uses them as the place for its
    // messages when a token has none.
    variable.line = node.line;
    variable.fileName = node.file ? node.file : "";
    variable.index = -1;
    if (ReadDimensions(variable, node))
        return true;
    ReadProperties(variable, node.semantics);
    const ParseType* type = node.type;
    // An element name written in the source takes precedence over the built-in one. The result is
    // null when neither exists, which SetVariablesEqual accepts.
    variable.typeName = type && type->elementName ? type->elementName->text
                                                  : TypeNameOf(variable.baseType, variable.rows, variable.columns);
    variable.srgb = 0;
    return ReadAnnotations(node.annotations, variable.annotations);
}

// File name and line are left out on purpose of matching: a set repeated in another file always
// differs there. For built-in types a different column count shows in typeName, as with "float2"
// and "float3". Texts are compared without regard to case.
bool SetVariablesEqual(const SetVariable& a, const SetVariable& b)
{
    return TextsEqualIgnoringCase(a.name, b.name) && TextsEqualIgnoringCase(a.semantics, b.semantics) &&
           TextsEqualIgnoringCase(a.textureType, b.textureType) && TextsEqualIgnoringCase(a.typeName, b.typeName) &&
           a.baseType == b.baseType && a.rows == b.rows && a.arrayCount == b.arrayCount && a.flags == b.flags &&
           a.isArray == b.isArray && a.index == b.index && a.srgb == b.srgb;
}

} // namespace VYK

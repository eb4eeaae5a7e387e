/*
 * Turns numeric codes into text and format names into numbers by lookup in constant tables. Type
 * and stage codes index their tables through NameAt, which gives null outside the range, while
 * FormatName has a fallback text for unknown values. The colour and depth lookups share
 * FindFormat, a scan from the front of the table.
 */
#include "ShaderCompiler/Diagnostics/Names.h"

#include "Platform/CString.h"

#include <iterator>

namespace VYK
{
namespace
{

// The position is the type code, so the null entry at 14 must stay to keep the later codes in
// place.
constexpr const char* kTypeNames[] = {
    "float",
    "int",
    "bool",
    "uint",
    "snorm",
    "unorm",
    "texture2D",
    "textureCUBE",
    "TextureCubeArray",
    "Texture2DArray",
    "texture3D",
    "Texture2DMS",
    "Texture2DMSArray",
    "string",
    nullptr,
    "SamplerState",
    "SamplerComparisonState",
    "Buffer",
    "StructuredBuffer",
    "ByteAddressBuffer",
    "half",
};

static_assert(std::size(kTypeNames) == 21, "type codes 0 to 20");

constexpr const char* kStageNames[] = {"VS", "PS", "GS", "HS", "DS", "CS"};

struct FormatRow
{
    uint32_t value;
    const char* name;
};

constexpr FormatRow kFormatNames[] = {
#define FORMAT_ROW(value, name) {value, "Primitives::ZhqFMT_" #name},
#include "ShaderCompiler/Diagnostics/FormatNames.def"
#undef FORMAT_ROW
};

constexpr bool FormatRowsAscending()
{
    for (size_t i = 1; i < std::size(kFormatNames); ++i)
        if (kFormatNames[i - 1].value >= kFormatNames[i].value)
            return false;
    return true;
}
static_assert(FormatRowsAscending(), "FormatName searches the rows by value");
// Together with the strict ascending order this proves that rows 0 to 99 hold exactly the values 0
// to 99: a hundred rising unsigned values that end at 99 leave no room for a gap.
static_assert(kFormatNames[99].value == 99, "device formats 0 to 99 are indexed directly");

struct NamedFormat
{
    const char* name;
    uint32_t value;
};

constexpr NamedFormat kColorFormats[] = {
#define COLOR_FORMAT_ROW(name, value) {name, value},
#include "ShaderCompiler/Diagnostics/ColorFormatNames.def"
#undef COLOR_FORMAT_ROW
};

// Several names may share a value: "D16_UNORM" and "D16" both give 55.
constexpr NamedFormat kDepthFormats[] = {
    {"D24_UNORM_S8_UINT", 45}, {"D32_FLOAT", 40}, {"D16_UNORM", 55}, {"D16", 55}, {"D24S8", 45}, {"D32", 40},
};

// The sign is tested before the cast, since -1 as size_t would be a huge index.
template <size_t N> const char* NameAt(const char* const (&names)[N], int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? names[index] : nullptr;
}

template <size_t N> uint32_t FindFormat(const NamedFormat (&rows)[N], const char* name)
{
    if (!name)
        return kFormatNotFound;
    for (const NamedFormat& row : rows)
        if (Platform::strcmp(row.name, name) == 0)
            return row.value;
    return kFormatNotFound;
}

} // namespace

const char* TypeName(int32_t code)
{
    return NameAt(kTypeNames, code);
}

const char* StageName(int32_t stage)
{
    return NameAt(kStageNames, stage);
}

const char* FormatName(uint32_t value)
{
    if (value <= 99)
        return kFormatNames[value].name;
    // Values above 99 may have gaps, so these rows are compared one by one.
    for (size_t i = 100; i < std::size(kFormatNames); ++i)
        if (kFormatNames[i].value == value)
            return kFormatNames[i].name;
    return "Primitives::ZhqFMT_UNKNOWN";
}

uint32_t FindColorFormat(const char* name)
{
    return FindFormat(kColorFormats, name);
}

uint32_t FindDepthFormat(const char* name)
{
    return FindFormat(kDepthFormats, name);
}

} // namespace VYK

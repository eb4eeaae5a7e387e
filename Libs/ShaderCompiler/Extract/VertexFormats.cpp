/*
 * Turns vertex format declarations into VertexFormat records and keeps one record per distinct
 * format. ExtractVertexFormats has BuildVertexFormat read a declaration attribute by attribute,
 * compares the result with the formats already known, and packs and stores it only if the name is
 * new. In ExtractVertexFormats and ReadAttribute, true means failure, whereas the Find functions
 * return true or a pointer on success. A record that is not stored is released on the spot.
 */
#include "ShaderCompiler/Extract/VertexFormats.h"

#include "Graphics/Vocabulary/ShaderNames.h"
#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Extract/SourceValues.h"
#include "ShaderCompiler/Model/Records.h"

#include <cstring>

namespace VYK
{
namespace
{

using Graphics::Internal::ShaderNameTable;

constexpr size_t kDataFormatPrefix = 4; // "VEF_"

// The result is the index of the first matching name, compared without regard to case. On failure
// the output is untouched.
bool FindSyntacticType(const char* text, uint32_t* semantic)
{
    for (uint32_t i = 0; i < Graphics::Internal::kSemanticCount; ++i)
        if (EqualsIgnoringCase(Graphics::Internal::GetSemanticName(i), text))
        {
            *semantic = i;
            return true;
        }
    return false;
}

// The attribute array is freed first, while the record that holds it still exists. Use this only
// for a format that no list points to.
void ReleaseFormat(VertexFormat* format)
{
    format->attributes.Free();
    FreeRecord(format);
}

// Call this once the attributes are final: it copies them into the fixed elements array, and later
// changes to attributes would not show there.
void PackElements(VertexFormat& format)
{
    for (uint32_t i = 0; i < format.attributes.Count() && i < kMaxVertexAttributes; ++i)
        format.elements[i] = {format.attributes[i].syntacticType, format.attributes[i].dataFormat,
                              format.attributes[i].byteOffset, 0};
    // Computed from elements, so the copy loop above must have run.
    format.semanticMask = Graphics::Internal::GetSemanticMask(format.elements, format.attributes.Count());
}

// True when an attribute failed (reported at its name token).
bool ReadAttribute(const ParseVertexAttribute& node, VertexFormat& format, uint32_t& offset)
{
    const SourcePlace place = PlaceOf(node.name, PlaceOf(node.semantic, {"", 0}));
    VertexAttribute attribute;
    attribute.name = node.name ? node.name->text : "";
    attribute.fileName = place.fileName;
    attribute.line = place.line;
    const char* semantic = node.semantic ? node.semantic->text : "";
    if (!FindSyntacticType(semantic, &attribute.syntacticType))
    {
        PrintError(place.fileName, place.line, "Unrecognized VertexAttribute SyntacticType \"%s\".\n", semantic);
        return true;
    }
    // A format may use each semantic once. Earlier attributes are compared by index, so two
    // spellings that differ only in case still clash.
    for (const VertexAttribute& earlier : format.attributes)
        if (earlier.syntacticType == attribute.syntacticType)
        {
            PrintError(place.fileName, place.line, "Duplicate VertexAttribute SyntacticType \"%s\".\n", semantic);
            return true;
        }
    const char* dataFormat = node.format && node.format->text ? node.format->text : "";
    if (!FindVertexDataFormat(dataFormat, &attribute.dataFormat))
    {
        PrintError(place.fileName, place.line, "Unrecognized VertexAttribute DataFormat \"%s\".\n", dataFormat);
        return true;
    }
    // The offset is the sum of the earlier attributes' sizes, with no padding: after one of 12
    // bytes and one of 8, the third starts at 20. The caller's offset moves on only once this
    // attribute is accepted.
    attribute.byteOffset = static_cast<uint16_t>(offset);
    for (const VertexAttribute& earlier : format.attributes)
        if (EqualsIgnoringCase(earlier.name, attribute.name))
        {
            PrintError(place.fileName, place.line, "Duplicate VertexAttribute Name \"%s\".\n", attribute.name);
            return true;
        }
    format.attributes.Append(attribute);
    offset += Graphics::Internal::GetVertexElementBytes(attribute.dataFormat);
    return false;
}

// A new format, or null after a report.
VertexFormat* BuildVertexFormat(const ParseVertexFormat& node)
{
    VertexFormat* format = NewRecord<VertexFormat>();
    format->name = node.name ? node.name->text : "";
    // Sixteen attributes of at most 16 bytes: offsets stay far below 16 bits.
    uint32_t offset = 0;
    // Counts the surplus attribute too, so the check after the loop can tell a full format from
    // one that is too long.
    uint32_t count = 0;
    for (const ParseList* element = node.attributes; element; element = element->next)
    {
        if (!element->child || element->child->kind != NODE_VERTEX_ATTRIBUTE)
            continue;
        if (++count > kMaxVertexAttributes)
            break; // reported below, before any offset could pass 16 bits
        if (ReadAttribute(*static_cast<const ParseVertexAttribute*>(element->child), *format, offset))
        {
            ReleaseFormat(format);
            return nullptr;
        }
    }
    if (count > kMaxVertexAttributes)
    {
        const SourcePlace place = PlaceOf(node.name, {"", 0});
        PrintError(place.fileName, place.line, "Vertexformat \"%s\" has too many elements. Maximum is %u.\n",
                   format->name, kMaxVertexAttributes);
        ReleaseFormat(format);
        return nullptr;
    }
    return format;
}

} // namespace

bool FindVertexDataFormat(const char* text, uint32_t* format)
{
    const uint32_t count = Graphics::Internal::GetShaderNameCount(ShaderNameTable::VertexElementFormat);
    for (uint32_t i = 0; i < count; ++i)
    {
        const char* name = Graphics::Internal::GetShaderName(ShaderNameTable::VertexElementFormat, i);
        // The name table may have gaps, and an index without a name is passed over.
        if (!name)
            continue;
        // "FLOAT3" finds "VEF_FLOAT3" through the second comparison. The length test keeps name +
        // 4 inside the string and leaves some text to compare.
        const bool prefixed = std::strlen(name) > kDataFormatPrefix;
        if (EqualsIgnoringCase(name, text) || (prefixed && EqualsIgnoringCase(name + kDataFormatPrefix, text)))
        {
            *format = i;
            return true;
        }
    }
    return false;
}

// The order of attributes counts: pos, uv is not equal to uv, pos. Byte offsets are not compared,
// since ReadAttribute derives them from the data formats in order.
bool VertexFormatsEqual(const VertexFormat& a, const VertexFormat& b)
{
    if (!EqualsIgnoringCase(a.name, b.name) || a.attributes.Count() != b.attributes.Count())
        return false;
    for (uint32_t i = 0; i < a.attributes.Count(); ++i)
    {
        const VertexAttribute& x = a.attributes[i];
        const VertexAttribute& y = b.attributes[i];
        if (x.dataFormat != y.dataFormat || x.syntacticType != y.syntacticType || !EqualsIgnoringCase(x.name, y.name))
            return false;
    }
    return true;
}

VertexFormat* FindVertexFormat(const resizable_array<VertexFormat*>& formats, const char* name)
{
    // Searches from the newest format back. The index runs from Count() down to 1, because an
    // unsigned index counting down to 0 would wrap.
    for (uint32_t i = formats.Count(); i > 0; --i)
        if (EqualsIgnoringCase(formats[i - 1]->name, name))
            return formats[i - 1];
    return nullptr;
}

// formats collects the distinct formats and fileFormats those that this tree declares. The walk
// stops at the first failure, and formats stored before it remain in both lists.
bool ExtractVertexFormats(resizable_array<VertexFormat*>& formats, resizable_array<VertexFormat*>& fileFormats,
                          const ParseNode* tree)
{
    if (!tree || tree->kind != NODE_ROOT)
        return false;
    for (const ParseList* decl = static_cast<const ParseRoot*>(tree)->decls; decl; decl = decl->next)
    {
        if (!decl->child || decl->child->kind != NODE_VERTEX_FORMAT)
            continue;
        const auto& node = *static_cast<const ParseVertexFormat*>(decl->child);
        VertexFormat* format = BuildVertexFormat(node);
        if (!format)
            return true;
        VertexFormat* earlier = FindVertexFormat(formats, format->name);
        if (!earlier)
        {
            PackElements(*format);
            formats.Append(format);
            fileFormats.Append(format);
            continue;
        }
        // The comparison must come before the release, which ends the life of format.
        const bool same = VertexFormatsEqual(*earlier, *format);
        ReleaseFormat(format);
        if (!same)
        {
            const SourcePlace place = PlaceOf(node.name, {"", 0});
            PrintError(place.fileName, place.line, "%s: Custom Vertex Format redefinition.\n", place.fileName);
            return true;
        }
        // An equal redefinition is allowed and shares the earlier record. A tree that repeats a
        // definition therefore puts the same pointer into fileFormats twice, so freeing records
        // through that list would free one twice.
        fileFormats.Append(earlier);
    }
    return false;
}

// Builds its format by hand, without BuildVertexFormat, so it has to set the offsets and call
// PackElements itself. There is no duplicate check: a second call appends a second record.
bool AddPredefinedVertexFormats(DefinitionSet& definitions)
{
    VertexFormat* quad = NewRecord<VertexFormat>();
    quad->name = "PredefinedQuad";
    const uint32_t position = Graphics::Internal::FindSemantic("POSITION");
    const uint32_t texcoord = Graphics::Internal::FindSemantic("TEXCOORD0");
    uint32_t float3 = 0;
    uint32_t float2 = 0;
    FindVertexDataFormat("VEF_FLOAT3", &float3);
    FindVertexDataFormat("VEF_FLOAT2", &float2);
    quad->attributes.Append({float3, "pos", position, 0, nullptr, 0});
    quad->attributes.Append({float2, "uv", texcoord, 12, nullptr, 0});
    PackElements(*quad);
    definitions.vertexFormats.Append(quad);
    return false;
}

} // namespace VYK

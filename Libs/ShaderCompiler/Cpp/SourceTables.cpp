// The generated source's definition tables shared by both variants: constant-set descriptors
// and layouts, per-package constant sets, texture names, slots and hashes, sampler
// descriptions and vertex element tables.
#include "ShaderCompiler/Cpp/SourceTables.h"

#include "Graphics/Vocabulary/ShaderNames.h"
#include "Graphics/Vocabulary/VertexElements.h"
#include "ShaderCompiler/Cpp/HeaderParts.h"
#include "ShaderCompiler/Diagnostics/Names.h"
#include "ShaderCompiler/Model/DefinitionSet.h"

#include <cstring>
#include <vector>

namespace VYK
{
namespace
{

using Graphics::Internal::GetShaderName;
using Graphics::Internal::ShaderNameTable;

struct SetKind
{
    const char* code;
    uint32_t bits;
    const char* descTable;
    const char* enumName;
    const char* layoutName;
};

// Descriptor tables are printed mutable, dynamic, global; layouts global, mutable, dynamic.
constexpr SetKind kGlobalKind{"GCS", kConstantSetGlobal, "g_GlobalDescs", "GlobalConstantSetTypes", "Global"};
constexpr SetKind kMutableKind{"MCS", kConstantSetMutable, "g_MutableDescs", "MutableConstantSetTypes", "Mutable"};
constexpr SetKind kDynamicKind{"DCS", kConstantSetPerDrawBits, "g_DynamicDescs", "DynamicConstantSetTypes", "Dynamic"};

bool AnyOfKind(const DefinitionSet& definitions, uint32_t bits)
{
    for (const ConstantSet* set : definitions.constantSets)
        if (set->kindBits & bits)
            return true;
    return false;
}

void PrintDescriptor(CppPrinter& out, Target target, const ConstantSet& set)
{
    if (!IsGLGroup(target))
    {
        out.Print("{ sizeof(%sConsts) }", set.name);
        return;
    }
    out.Print("{\n      sizeof(%sConsts), // CS size in bytes\n", set.name);
    out.Print("      %u, // Number of uniform variables\n", set.variables.Count());
    out.Print("      {");
    for (const SetVariable& variable : set.variables)
        out.Print(" \"%s\",", variable.name);
    out.Print("      },\n");
    out.Print("      {");
    for (const SetVariable& variable : set.variables)
    {
        const char* type = GetShaderName(ShaderNameTable::UniformType, variable.glTypeCode);
        out.Print(" %s,", type ? type : "Zhq_GL_NUM_UNIFORM_TYPES");
    }
    out.Print("      },\n");
    out.Print("      {");
    for (const SetVariable& variable : set.variables)
        out.Print(" %u,", variable.offset);
    out.Print("      }, // Byte offsets in constant payload\n");
    out.Print("      {");
    for (const SetVariable& variable : set.variables)
        out.Print(" %d,", variable.isArray ? int(variable.arrayCount) : 1);
    out.Print("}, // Array dimensions\n");
    out.Print("    }");
}

void PrintDescriptorTable(CppPrinter& out, Target target, const DefinitionSet& definitions, const SetKind& kind)
{
    out.Print("static ConstantSetDesc_%s %s[%s_COUNT+1] = \n", TargetCodeName(target), kind.descTable, kind.code);
    out.Print("{\n");
    for (const ConstantSet* set : definitions.constantSets)
        if (set->kindBits & kind.bits)
        {
            out.Print("    ");
            PrintDescriptor(out, target, *set);
            out.Print(", // %s_%s\n", kind.code, set->name);
        }
    out.Print("    %s", IsGLGroup(target) ? "{ 0, 0, {}, {}, {}, {} }" : "{ 0 }");
    out.Print(", // %s_NULL\n", kind.code);
    out.Print("};\n");
}

void PrintPackageRow(CppPrinter& out, const PackageConstantSlots& slots, const char* kindText, const char* name)
{
    out.Print("    {");
    out.Print(" DCS_%s,", slots.dynamicSet ? slots.dynamicSet->name : "NULL");
    out.Print(" {");
    for (const ConstantSet* set : slots.globals)
        out.Print(" GCS_%s,", set ? set->name : "NULL");
    out.Print(" },");
    out.Print(" {");
    for (const ConstantSet* set : slots.mutables)
        out.Print(" MCS_%s,", set ? set->name : "NULL");
    out.Print(" },");
    out.Print(" %u,", slots.mutableCount);
    out.Print(" %u", slots.globalCount);
    out.Print(" },");
    out.Print(" // %s_%s\n", kindText, name);
}

template <typename Package>
void PrintPackageConstsTable(CppPrinter& out, Target target, const resizable_array<Package*>& packages,
                             const char* tableName, const char* kindText)
{
    if (!packages.Count())
        return;
    out.Print("static PackageConsts %s[%u] = \n", tableName, packages.Count());
    out.Print("{\n");
    for (const Package* package : packages)
        PrintPackageRow(out, PackageSlotsOf(package->linkedSets, target), kindText, package->name);
    out.Print("};\n");
}

void PrintPackageQueries(CppPrinter& out, const std::string& id, bool any, const char* kindWord, const char* table)
{
    out.Print("uint get%sPackageMutableConsts_%s(uint uTag, const MutableConstantSetTypes** pType)\n{\n", kindWord,
              id.c_str());
    if (any)
    {
        out.Print("    *pType = &%s[uTag].Mutables[0];\n", table);
        out.Print("    return %s[uTag].nMutables;\n", table);
    }
    else
    {
        out.Print("    *pType = 0;\n");
        out.Print("    return 0;\n");
    }
    out.Print("}\n");
    out.Print("DynamicConstantSetTypes get%sPackageDynamicConsts_%s(uint uTag)\n{\n", kindWord, id.c_str());
    if (any)
        out.Print("    return %s[uTag].Dynamics;\n", table);
    else
        out.Print("    return DCS_NULL;\n");
    out.Print("}\n");
}

// One texture of a shader package in walk order: sets in list order, textures in declaration order.
struct PackageTexture
{
    const SetVariable* texture;
    uint32_t slot;
};

std::vector<PackageTexture> TexturesOf(const ShaderPackage& package)
{
    std::vector<PackageTexture> textures;
    for (const TextureSet* set : package.linkedSets.textureSets)
        for (uint32_t v = 0; v < set->variables.Count(); ++v)
            textures.push_back(
                {&set->variables[v], uint32_t(set->registers.start) + VariableIndex(set->variables[v], v)});
    return textures;
}

uint32_t TotalTextures(const DefinitionSet& definitions)
{
    uint32_t total = 0;
    for (const ShaderPackage* package : definitions.shaderPackages)
        for (const TextureSet* set : package->linkedSets.textureSets)
            total += set->variables.Count();
    return total;
}

const char* GlTextureType(const SetVariable& texture)
{
    const char* type = TypeName(texture.baseType);
    struct Row
    {
        const char* type;
        const char* engine;
    };
    static constexpr Row kRows[] = {
        {"textureCUBE", "Primitives::TextureType_CUBE"},
        {"TextureCubeArray", "Primitives::TextureType_CUBE_Array"},
        {"Texture2DArray", "Primitives::TextureType_2D_Array"},
        {"Texture2DMSArray", "Primitives::TextureType_2D_Array"},
        {"texture3D", "Primitives::TextureType_3D"},
    };
    for (const Row& row : kRows)
        if (type && std::strcmp(type, row.type) == 0)
            return row.engine;
    return "Primitives::TextureType_2D";
}

void PrintGlSamplers(CppPrinter& out, const ShaderPackage& package, const DefinitionSet& definitions)
{
    struct GlSampler
    {
        const SetVariable* texture;
        uint32_t slot;
    };
    struct Pair
    {
        uint32_t index;
        uint32_t sampler;
    };
    std::vector<GlSampler> samplers;
    std::vector<Pair> predefined;
    std::vector<Pair> custom;
    static constexpr uint32_t kMaxGlSamplers = 32;
    for (const TextureSet* set : package.linkedSets.textureSets)
        for (uint32_t b = 0; b < set->samplerBindings.Count() && b < set->variables.Count(); ++b)
        {
            // The checks keep a package within the limit; never write past it.
            if (samplers.size() == kMaxGlSamplers)
                break;
            const SamplerBinding& binding = set->samplerBindings[b];
            const uint32_t j = uint32_t(samplers.size());
            samplers.push_back(
                {&set->variables[b], uint32_t(set->registers.start) + VariableIndex(set->variables[b], b)});
            if (binding.sampler)
                custom.push_back({VariableIndex(*binding.sampler, 0), j});
            else
                predefined.push_back({uint32_t(binding.stateIndex), j});
        }
    out.Print("        %u, // Number of GL samplers\n", uint32_t(samplers.size()));
    out.Print("        {");
    for (const GlSampler& sampler : samplers)
        out.Print("\"%s\",", sampler.texture->name);
    out.Print("}, // GL sampler list\n");
    out.Print("        {");
    for (const GlSampler& sampler : samplers)
        out.Print(" %s,", GlTextureType(*sampler.texture));
    out.Print("}, // Texture type for each GL sampler\n");
    out.Print("        {");
    for (const GlSampler& sampler : samplers)
        out.Print("%u,", sampler.slot);
    out.Print("}, // Texture index from surface to bind to each GL sampler\n");
    out.Print("        %u, {", uint32_t(predefined.size()));
    for (const Pair& pair : predefined)
    {
        const bool known = pair.index < definitions.samplerStates.Count();
        out.Print("%s,%u,   ", known ? definitions.samplerStates[pair.index]->name : "SS_COUNT", pair.sampler);
    }
    out.Print("}, // predefined sampler+index into GL sampler list\n");
    out.Print("        %u, {", uint32_t(custom.size()));
    for (const Pair& pair : custom)
        out.Print("%u,%u,   ", pair.index, pair.sampler);
    out.Print("}, // Custom Sampler index from surface + index into GL sampler list\n");
}

const char* VertexElementPrintName(uint32_t syntacticType)
{
    static constexpr const char* kBlendNames[] = {"BLENDWEIGHTS0", "BLENDWEIGHTS1", "BONEINDICES0", "BONEINDICES1"};
    if (syntacticType >= 8 && syntacticType <= 11)
        return kBlendNames[syntacticType - 8];
    const char* name = Graphics::Internal::GetSemanticName(syntacticType);
    return name ? name : "POSITION";
}

} // namespace

const char* TargetCodeName(Target target)
{
    static constexpr const char* kNames[] = {"DX9",   "XBOX",   "PS3",    "DX11", "DX12",
                                             "GLES2", "MANTLE", "OPENGL", "METAL"};
    const auto index = size_t(target);
    return index < std::size(kNames) ? kNames[index] : "UNKNOWN_TARGET_IMPLEMENT_ME";
}

bool IsD3DGroup(Target target)
{
    return target == TARGET_DX11 || target == TARGET_DX12 || target == TARGET_MANTLE;
}

bool IsGLGroup(Target target)
{
    return target == TARGET_GLES2 || target == TARGET_OPENGL;
}

PackageConstantSlots PackageSlotsOf(const SetUsage& sets, Target target)
{
    PackageConstantSlots slots;
    if (sets.instancedConstantSets.Count())
        slots.dynamicSet = sets.instancedConstantSets[0];
    else
        for (const ConstantSet* set : sets.constantSets)
            if (set->kindBits & kConstantSetPerDrawBits)
            {
                slots.dynamicSet = set;
                break;
            }
    const bool d3d = IsD3DGroup(target);
    uint32_t nextGlobal = 0;
    uint32_t nextMutable = 0;
    // Sets outside the slots the checks allow are left out rather than written past the row.
    auto place = [](const ConstantSet* set, uint32_t slot, const ConstantSet** row, uint32_t size, uint32_t& count) {
        if (slot >= size)
            return;
        row[slot] = set;
        count = slot + 1 > count ? slot + 1 : count;
    };
    for (const ConstantSet* set : sets.constantSets)
    {
        if (set->kindBits & kConstantSetGlobal)
            place(set, d3d ? uint32_t(set->slots.bufferSlot) - 1 : nextGlobal++, slots.globals, kMaxGlobalsPerPackage,
                  slots.globalCount);
        else if (set->kindBits & kConstantSetMutable)
            place(set, d3d ? uint32_t(set->slots.bufferSlot) - 7 : nextMutable++, slots.mutables,
                  kMaxMutablesPerPackage, slots.mutableCount);
    }
    return slots;
}

void PrintConstantSetMetadata(CppPrinter& out, Target target, const DefinitionSet& definitions, const std::string& id)
{
    out.PrintBanner("ConstantSet metadata");
    out.Print("struct PackageConsts\n");
    out.Print("{\n");
    out.Print("    DynamicConstantSetTypes Dynamics;\n");
    out.Print("    GlobalConstantSetTypes  Globals[ZHQ_MAX_GLOBALS_PER_SP];\n");
    out.Print("    MutableConstantSetTypes Mutables[ZHQ_MAX_MUTABLES_PER_SP];\n");
    out.Print("    uint nMutables;\n");
    out.Print("    uint nGlobals;\n");
    out.Print("};\n");
    for (const SetKind* kind : {&kMutableKind, &kDynamicKind, &kGlobalKind})
        PrintDescriptorTable(out, target, definitions, *kind);
    PrintPackageConstsTable(out, target, definitions.shaderPackages, "g_ShaderPackageConstSets", "SP");
    PrintPackageConstsTable(out, target, definitions.computePackages, "g_ComputePackageConstSets", "CP");

    out.Print("void getMutableCSDesc_%s(MutableConstantSetTypes Type, void** pDesc, uint* pDataSizeInBytes)\n{\n",
              id.c_str());
    if (AnyOfKind(definitions, kConstantSetMutable))
    {
        out.Print("    if(pDesc) *pDesc = &g_MutableDescs[Type];\n");
        out.Print("    if(pDataSizeInBytes) *pDataSizeInBytes = g_MutableDescs[Type].nSizeInBytes;\n");
    }
    else
    {
        out.Print("    if(pDesc) *pDesc = 0;\n");
        out.Print("    if(pDataSizeInBytes) 0;\n");
    }
    out.Print("}\n");
    PrintPackageQueries(out, id, definitions.shaderPackages.Count() > 0, "Shader", "g_ShaderPackageConstSets");
    PrintPackageQueries(out, id, definitions.computePackages.Count() > 0, "Compute", "g_ComputePackageConstSets");
}

void PrintConstantSetLayouts(CppPrinter& out, const DefinitionSet& definitions, const std::string& id)
{
    out.PrintBanner("ConstantSet layout queries");
    out.Print("static const Graphics::ConstantSetVariable CS_VARS[] = {\n");
    uint32_t total = 0;
    for (const ConstantSet* set : definitions.constantSets)
    {
        out.Print("    //%s\n", set->name);
        out.Print("        ");
        for (uint32_t j = 0; j < set->variables.Count(); ++j)
        {
            if (j && j % 4 == 0)
                out.Print("\n        ");
            const SetVariable& variable = set->variables[j];
            out.Print("{\"%s\", %u, %u},", variable.name, variable.offset, variable.size);
        }
        out.Print("\n");
        total += set->variables.Count();
    }
    if (!definitions.constantSets.Count())
        out.Print("        {0,0,0}\n");
    out.Print("};\n");
    const char* offsetType = total < 256 ? "uint8" : total < 65536 ? "uint16" : "uint";
    for (const SetKind* kind : {&kGlobalKind, &kMutableKind, &kDynamicKind})
    {
        if (!AnyOfKind(definitions, kind->bits))
        {
            out.Print("static const %s %s_OFFSETS[1] = { 0 };\n", offsetType, kind->code);
            continue;
        }
        out.Print("static const %s %s_OFFSETS[%s_COUNT*2] = {\n    ", offsetType, kind->code, kind->code);
        uint32_t start = 0;
        uint32_t pairs = 0;
        for (const ConstantSet* set : definitions.constantSets)
        {
            if (set->kindBits & kind->bits)
            {
                out.Print("%u,%u, ", start, set->variables.Count());
                if (++pairs % 16 == 0)
                    out.Print("\n    ");
            }
            start += set->variables.Count();
        }
        out.Print("\n");
        out.Print("};\n");
    }
    for (const SetKind* kind : {&kGlobalKind, &kMutableKind, &kDynamicKind})
        out.Print("void get%sCSLayout_%s( uint* pnVars, const ConstantSetVariable** ppVars, %s eCS ){\n"
                  "    Platform_Assert(eCS<%s_COUNT);\n    if( pnVars ) *pnVars = %s_OFFSETS[2*eCS+1];\n"
                  "    if( ppVars ) *ppVars = &CS_VARS[%s_OFFSETS[2*eCS]];\n}\n",
                  kind->layoutName, id.c_str(), kind->enumName, kind->code, kind->code, kind->code);
}

void PrintTextureSlotTables(CppPrinter& out, const std::string& id, const DefinitionSet& definitions)
{
    const char* I = id.c_str();
    const uint32_t total = TotalTextures(definitions);
    const uint32_t packageCount = definitions.shaderPackages.Count();
    if (!packageCount || !total)
    {
        out.Print("bool getSlotIndex_%s( SHADERPACKAGE_IDS eSPID, const char* szTextureName, uint* pOutIndex )\n{\n",
                  I);
        out.Print("    return false;\n");
        out.Print("}\n\n");
        return;
    }
    uint32_t before = 0;
    out.Print("static const uint g_aiTextureNamesSPIStart_%s[%d] = {", I, int(packageCount));
    for (const ShaderPackage* package : definitions.shaderPackages)
    {
        out.Print("%d,", int(before));
        before += uint32_t(TexturesOf(*package).size());
    }
    out.Print("};\n");
    before = 0;
    out.Print("static const uint g_aiTextureNamesSPIEnd_%s[%d] = {", I, int(packageCount));
    for (const ShaderPackage* package : definitions.shaderPackages)
    {
        before += uint32_t(TexturesOf(*package).size());
        out.Print("%d,", int(before));
    }
    out.Print("};\n");
    out.Print("static const uint g_aiTextureNamesSPISlot_%s[%d] = {", I, int(total));
    for (const ShaderPackage* package : definitions.shaderPackages)
        for (const PackageTexture& texture : TexturesOf(*package))
            out.Print("%d,", int(texture.slot));
    out.Print("};\n\n");
    out.Print("static const char* g_aszTextureNames_%s[%d] = {\n", I, int(total));
    for (const ShaderPackage* package : definitions.shaderPackages)
    {
        out.Print("\t/*SPI: %s*/  ", package->name);
        for (const PackageTexture& texture : TexturesOf(*package))
            out.Print("\"%s\", ", texture.texture->name);
        out.Print("\n");
    }
    out.Print("};\n\n");
    out.Print("bool getSlotIndex_%s( SHADERPACKAGE_IDS eSPID, const char* szTextureName, uint* pOutIndex )\n{\n", I);
    out.Print("\tuint iStart = g_aiTextureNamesSPIStart_%s[eSPID];\n", I);
    out.Print("\tuint iEnd = g_aiTextureNamesSPIEnd_%s[eSPID];\n", I);
    out.Print("\tfor( uint i = iStart; i < iEnd; ++i )\n\t{\n");
    out.Print("\t\tif( Platform::strcmp( g_aszTextureNames_%s[i], szTextureName ) == 0 )\n\t\t{\n", I);
    out.Print("\t\t\t*pOutIndex = g_aiTextureNamesSPISlot_%s[i];\n", I);
    out.Print("\t\t\treturn true;\n");
    out.Print("\t\t}\n");
    out.Print("\t}\n");
    out.Print("\treturn false;\n");
    out.Print("}\n\n");
}

void PrintTextureHashes(CppPrinter& out, const std::string& id, const DefinitionSet& definitions)
{
    const char* I = id.c_str();
    const uint32_t total = TotalTextures(definitions);
    if (!definitions.shaderPackages.Count() || !total)
    {
        out.Print("uint getTextureHashes_%s( SHADERPACKAGE_IDS eSPID, uint** ppHashes )\n{\n", I);
        out.Print("    *ppHashes = nullptr;\n");
        out.Print("    return 0;\n");
        out.Print("}\n\n");
        return;
    }
    out.Print("static uint g_auTextureHashes_%s[%d] = {\n", I, int(total));
    for (const ShaderPackage* package : definitions.shaderPackages)
    {
        out.Print("\t/*SPI: %s*/  ", package->name);
        for (const PackageTexture& texture : TexturesOf(*package))
            out.Print("0x%x, ", HashName(texture.texture->name));
        out.Print("\n");
    }
    out.Print("};\n\n");
    out.Print("uint getTextureHashes_%s( SHADERPACKAGE_IDS eSPID, uint** ppHashes )\n{\n", I);
    out.Print("    Platform_Assert( eSPID < SHADERPACKAGE_IDS::SP_COUNT );\n");
    out.Print("    uint iStart = g_aiTextureNamesSPIStart_%s[eSPID];\n", I);
    out.Print("    uint iEnd = g_aiTextureNamesSPIEnd_%s[eSPID];\n", I);
    out.Print("    *ppHashes = g_auTextureHashes_%s + iStart;\n", I);
    out.Print("    return iEnd - iStart;\n");
    out.Print("}\n\n");
}

void PrintSamplerDescs(CppPrinter& out, const DefinitionSet& definitions, Target target)
{
    out.PrintBanner("Shader Package Sampler descriptions");
    if (!definitions.shaderPackages.Count())
        return;
    static constexpr uint32_t kMaxSrgbSlots = 31;
    out.Print("static const SamplerDesc_%s g_SPSamplerDescs[] = {\n", TargetCodeName(target));
    for (const ShaderPackage* package : definitions.shaderPackages)
    {
        out.Print("    // %s\n", package->name);
        out.Print("    {\n");
        bool srgb[kMaxSrgbSlots] = {};
        uint32_t slotCount = 0;
        for (const PackageTexture& texture : TexturesOf(*package))
        {
            // The checks keep slots below the limit; never write past it.
            if (texture.slot >= kMaxSrgbSlots)
                continue;
            srgb[texture.slot] = srgb[texture.slot] || texture.texture->srgb;
            slotCount = texture.slot + 1 > slotCount ? texture.slot + 1 : slotCount;
        }
        out.Print("        %u, // Number of slots\n", slotCount);
        out.Print("        {");
        for (uint32_t slot = 0; slot < slotCount; ++slot)
            out.Print("%u,", srgb[slot] ? 1u : 0u);
        out.Print("}, // Slot i: SRGB required??\n");
        if (IsGLGroup(target))
            PrintGlSamplers(out, *package, definitions);
        out.Print("    },\n");
    }
    out.Print("};\n\n");
}

void PrintVertexFormatSpecs(CppPrinter& out, const DefinitionSet& definitions)
{
    out.PrintBanner("Vertex Format Specifications");
    for (const VertexFormat* format : definitions.vertexFormats)
    {
        out.Print("static const Primitives::ZhqVertexElement %s[] = \n{\n", format->name);
        for (const VertexAttribute& attribute : format->attributes)
        {
            const char* dataFormat = GetShaderName(ShaderNameTable::VertexElementFormat, attribute.dataFormat);
            out.Print("\t{ Primitives::VE_%s, Primitives::%s, %u },\n", VertexElementPrintName(attribute.syntacticType),
                      dataFormat ? dataFormat : "VEF_FLOAT", unsigned(attribute.byteOffset));
        }
        out.Print("};\n");
    }
}

} // namespace VYK

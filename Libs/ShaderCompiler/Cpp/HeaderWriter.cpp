// The generated C++ header: an enum per kind of definition, a struct per constant set and
// package, the vertex structs and every prototype the source defines. The text of the
// top-level enums, of serialized definitions and of the vertex formats is also collected
// for the interface fingerprint, so a change there changes GetShaderOutputHash.
#include "ShaderCompiler/Cpp/CppOutputContext.h"
#include "ShaderCompiler/Cpp/HeaderParts.h"
#include "ShaderCompiler/Model/DefinitionSet.h"

#include <cstring>

namespace VYK
{
namespace
{

const char* WithoutPrefix(const char* name)
{
    return std::strlen(name) >= 3 ? name + 3 : "";
}

template <typename T> CppEnum StateEnum(const char* name, const char* prefix, const resizable_array<T*>& states)
{
    CppEnum e(name, prefix);
    for (const T* state : states)
        e.Add(WithoutPrefix(state->name), state->index, state->name);
    return e;
}

template <typename T> CppEnum NamedEnum(const char* name, const char* prefix, const resizable_array<T*>& items)
{
    CppEnum e(name, prefix);
    for (const T* item : items)
        e.Add(item->name, item->index, item->name);
    return e;
}

CppEnum ConstantSetEnum(const char* name, const char* prefix, uint32_t kindBits, const DefinitionSet& definitions)
{
    CppEnum e(name, prefix, nullptr, false);
    int32_t count = 0;
    for (const ConstantSet* set : definitions.constantSets)
        if (set->kindBits & kindBits)
        {
            e.Add(set->name, set->index, set->name);
            ++count;
        }
    e.Add("COUNT", count, "COUNT");
    e.Add("NULL", count, "NULL");
    return e;
}

// Prints one top-level enum after its banner, fingerprints it and keeps it for the source.
void PrintTopLevelEnum(HeaderPrinters& out, CppOutputContext& context, const char* banner, CppEnum e)
{
    out.header.PrintBanner(banner);
    const int added = out.header.PrintEnum(e, 0);
    CppPrinter::CopyTail(out.header, out.fingerprint, uint32_t(added));
    context.enums.push_back(std::move(e));
}

void PrintUavSets(CppPrinter& header, const DefinitionSet& definitions)
{
    header.PrintBanner("UAV sets");
    for (const Pipeline* pipeline : definitions.pipelines)
    {
        const UAVSet* set = pipeline->resolvedUavSet;
        if (!set)
            continue;
        header.Print("namespace PIPE_%s_UAV{enum{\n", pipeline->name);
        uint32_t position = 0;
        for (const SetVariable& variable : set->variables)
            header.Print("    %s = %u,\n", variable.name, position++);
        header.Print("    UAV_COUNT = %u\n", position);
        header.Print("};};\n");
    }
}

void PrintPrototypes(CppPrinter& header, const std::string& id)
{
    static constexpr const char* kPrototypes[] = {
        "bool initVextral_%s(const VextralInitParams& params);\n",
        "ZhqShaderPackageInstanceView * dispatchShaderPackageCreate_%s(uint uTag);\n",
        "ZhqShaderPackageInstanceView * dispatchShaderPackageCreateInPlace_%s(uint uTag, void* pLoc);\n",
        "ZhqComputePackageInstanceView * dispatchComputePackageCreate_%s(byte uTag);\n",
        "ZhqComputePackageInstanceView * dispatchComputePackageCreateInPlace_%s(byte uTag, void* pLoc);\n",
        "uint dispatchShaderPackageGetID_%s(const char* pszPackageName);\n",
        "byte dispatchComputePackageGetID_%s(const char* pszPackageName);\n",
        "void getMutableCSDesc_%s(MutableConstantSetTypes Type, void** pDesc, uint* pDataSizeInBytes);\n",
        "uint getShaderPackageMutableConsts_%s(uint uTag, const MutableConstantSetTypes** pOut);\n",
        "uint getComputePackageMutableConsts_%s(uint uTag, const MutableConstantSetTypes** pOut);\n",
        "DynamicConstantSetTypes getShaderPackageDynamicConsts_%s(uint uTag);\n",
        "DynamicConstantSetTypes getComputePackageDynamicConsts_%s(uint uTag);\n",
        "bool getSlotIndex_%s( SHADERPACKAGE_IDS eSPID, const char* szTextureName, uint* pOutIndex );\n",
        "bool slotNeedsSRGB_%s( SHADERPACKAGE_IDS eSPID, uint nSurfaceSlotIndex );\n",
        "uint getTextureHashes_%s( SHADERPACKAGE_IDS eSPID, uint** ppHashes );\n",
        "bool RecompileShaders_%s( VextralInitParams& zhq_params );\n",
        "const char* GetShaderOutputHash();\n",
        "void getGlobalCSLayout_%s( uint* pnVars, const ConstantSetVariable** ppVars, GlobalConstantSetTypes eCS );\n",
        "void getMutableCSLayout_%s( uint* pnVars, const ConstantSetVariable** ppVars, MutableConstantSetTypes eCS );\n",
        "void getDynamicCSLayout_%s( uint* pnVars, const ConstantSetVariable** ppVars, DynamicConstantSetTypes eCS );\n",
    };
    header.Print("\n\n//Function Prototypes\n");
    for (const char* prototype : kPrototypes)
    {
        if (std::strstr(prototype, "%s"))
            header.Print(prototype, id.c_str());
        else
            header.Print("%s", prototype);
    }
}

void PrintSlotPrototypes(CppPrinter& header)
{
    static constexpr const char* kSlotPrototypes[] = {
        "\nuint getEnumByHash_SP_SAMPLER_SLOT( %s shaderpackage, uint32 hash );",
        "\nconst char* getEnumName_SP_SAMPLER_SLOT( %s shaderpackage, uint eEnumValue );",
        "\nuint getEnumByHash_SP_TEXTURE_SLOT( %s shaderpackage, uint32 hash );",
        "\nconst char* getEnumName_SP_TEXTURE_SLOT( %s shaderpackage, uint eEnumValue );",
        "\nuint getEnumByHash_SP_SHADER_METHOD( %s shaderpackage, uint32 hash );",
        "\nconst char* getEnumName_SP_SHADER_METHOD( %s shaderpackage, uint eEnumValue );",
    };
    for (const char* prototype : kSlotPrototypes)
        header.Print(prototype, "SHADERPACKAGE_IDS");
}

void PrintInitParams(CppPrinter& header)
{
    CppStruct params{"VextralInitParams", true, {}};
    params.members.push_back(
        {"Types::IOPath", "pUserDir[MAX_PATH]", "String::Copy(pUserDir, MAX_PATH, IOPathLiteral(\".\"));"});
    params.members.push_back({"Types::IOPath", "pShaderBinaryDefDir[MAX_PATH]",
                              "String::Copy(pShaderBinaryDefDir, MAX_PATH, IOPathLiteral(\".\"));"});
    header.PrintStruct(params);
}

bool ReportCollisions(const CppOutputContext& context)
{
    std::string first;
    std::string second;
    bool found = false;
    for (const CppEnum& e : context.enums)
        found = found || FindHashCollision(e, first, second);
    for (const PackageSlotEnums& package : context.packageSlotEnums)
        found = found || FindHashCollision(package.samplerSlots, first, second) ||
                FindHashCollision(package.textureSlots, first, second) ||
                FindHashCollision(package.shaderMethods, first, second);
    if (found)
        Printf("Hash collision between '%s' and '%s' in generated lookups.\n", first.c_str(), second.c_str());
    return found;
}

} // namespace

std::string OutputIdentifier(const std::string& outputPath)
{
    const size_t dot = outputPath.rfind('.');
    size_t end = dot == std::string::npos ? outputPath.size() : dot;
    // A dot inside a folder name is not the extension's.
    if (dot != std::string::npos && outputPath.find('/', dot) != std::string::npos)
        end = outputPath.size();
    auto identifierChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    size_t start = end;
    while (start > 0 && identifierChar(outputPath[start - 1]))
        --start;
    return outputPath.substr(start, end - start);
}

bool BuildHeaderText(CppOutputContext& context, const DefinitionSet& definitions, Target target, std::string& header,
                     std::string& fingerprinted)
{
    HeaderPrinters out;
    CppPrinter& h = out.header;
    h.Print("#pragma once\n");
    if (target == TARGET_DX11)
        h.Print("#ifndef _DX11\n#define _DX11\n#endif\n");
    else if (target == TARGET_DX12)
        h.Print("#ifndef _DX12\n#define _DX12\n#endif\n");
    h.Print("#include \"Graphics_All.h\"\n");
    h.Print("#include \"String_All.h\"\n");
    h.Print("#include \"Path_Builder.h\"\n");
    h.Print("#include \"platform_BaseTypes.h\"\n");
    h.Print("namespace Graphics {\n");

    PrintTopLevelEnum(out, context, "Pipelines", NamedEnum("Pipelines", "PIPE_", definitions.pipelines));
    PrintUavSets(h, definitions);
    PrintTopLevelEnum(out, context, "Sampler States", StateEnum("_SAMPLER_SET", "SS_", definitions.samplerStates));
    PrintTopLevelEnum(out, context, "Z States", StateEnum("ZStates", "ZS_", definitions.zStates));
    PrintTopLevelEnum(out, context, "Alpha States", StateEnum("AlphaStates", "AS_", definitions.alphaStates));
    PrintTopLevelEnum(out, context, "Global ConstantSet enums",
                      ConstantSetEnum("GlobalConstantSetTypes", "GCS_", kConstantSetGlobal, definitions));
    PrintTopLevelEnum(out, context, "Mutable ConstantSet enums",
                      ConstantSetEnum("MutableConstantSetTypes", "MCS_", kConstantSetMutable, definitions));
    PrintTopLevelEnum(out, context, "Dynamic ConstantSet enums",
                      ConstantSetEnum("DynamicConstantSetTypes", "DCS_", kConstantSetPerDrawBits, definitions));
    PrintTopLevelEnum(out, context, "Shader Package enums",
                      NamedEnum("SHADERPACKAGE_IDS", "SP_", definitions.shaderPackages));
    PrintTopLevelEnum(out, context, "Computer Package enums",
                      NamedEnum("COMPUTEPACKAGE_IDS", "CP_", definitions.computePackages));

    h.PrintBanner("ConstantSet user structs");
    for (const ConstantSet* set : definitions.constantSets)
        PrintConstsStruct(out, *set);
    h.PrintBanner("ConstantSet helpers");
    for (const ConstantSet* set : definitions.constantSets)
        PrintHelperStruct(out, *set);

    h.PrintBanner("Shader Package Definitions");
    for (const ShaderPackage* package : definitions.shaderPackages)
        context.packageSlotEnums.push_back(PrintShaderPackageView(out, *package));
    h.PrintBanner("Compute Package Definitions");
    for (const ComputePackage* package : definitions.computePackages)
        PrintComputePackageView(out, *package);
    h.Print("} //END namespace Graphics\n");
    h.Print("\nnamespace Primitives {\n");

    CppEnum formats("ZHQ_SM_VERTEXFORMATS", "VF_", "Primitives");
    int32_t ordinal = 0;
    for (const VertexFormat* format : definitions.vertexFormats)
        formats.Add(format->name, ordinal++, format->name);
    PrintTopLevelEnum(out, context, "Vertex formats: ordinals run from the engine's first custom format to VF_SM_COUNT",
                      std::move(formats));
    PrintVertexFormats(out, definitions);
    h.Print("} //END namespace Primitives\n");
    h.Print("\nnamespace Graphics {\n");

    PrintInitParams(h);
    PrintPrototypes(h, OutputIdentifier(context.outputPath));
    for (const CppEnum& e : context.enums)
        h.PrintEnumPrototypes(e);
    PrintSlotPrototypes(h);
    h.Print("\n\n} //END namespace Graphics\n");

    if (ReportCollisions(context))
        return false;
    header = h.TakeText();
    fingerprinted = out.fingerprint.TakeText();
    return true;
}

bool WriteHeader(CppOutputContext& context, const DefinitionSet& definitions, Target target)
{
    const std::string path = context.outputPath + ".h";
    Printf("writing %s.h\n", context.outputPath.c_str());
    std::string header;
    std::string fingerprinted;
    if (!BuildHeaderText(context, definitions, target, header, fingerprinted))
        return false;
    context.fingerprint.Update(fingerprinted.data(), fingerprinted.size());
    CppPrinter file(0);
    file.AppendText(header);
    if (!file.WriteToFile(path))
    {
        Printf("Error writing shader h file to: %s", path.c_str());
        return false;
    }
    return true;
}

} // namespace VYK

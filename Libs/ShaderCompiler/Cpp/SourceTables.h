#pragma once
// The data tables of the generated source through which the engine reaches the compiled
// definitions, and the embedded variant's state initialisers. Each printer appends one
// section; the source writers call them in their file order.
#include "ShaderCompiler/Cpp/CppPrinter.h"
#include "ShaderCompiler/ShaderCompiler.h"

#include <string>

namespace VYK
{

struct DefinitionSet;
struct ShaderPackage;
struct ConstantSet;
struct SetUsage;

inline constexpr uint32_t kMaxGlobalsPerPackage = 6;
inline constexpr uint32_t kMaxMutablesPerPackage = 4;

// "DX12", "GLES2", "MANTLE", ... as table types and parameters name the target.
const char* TargetCodeName(Target target);
bool IsD3DGroup(Target target); // DX11, DX12, Mantle
bool IsGLGroup(Target target);  // GLES2, OpenGL

// One package's row of PackageConsts: its per-draw set and its global and mutable slots.
struct PackageConstantSlots
{
    const ConstantSet* dynamicSet = nullptr;
    const ConstantSet* globals[kMaxGlobalsPerPackage] = {};
    const ConstantSet* mutables[kMaxMutablesPerPackage] = {};
    uint32_t globalCount = 0; // one more than the highest occupied slot
    uint32_t mutableCount = 0;
};
PackageConstantSlots PackageSlotsOf(const SetUsage& sets, Target target);

// Shared by both source variants.
void PrintConstantSetMetadata(CppPrinter& out, Target target, const DefinitionSet& definitions, const std::string& id);
void PrintConstantSetLayouts(CppPrinter& out, const DefinitionSet& definitions, const std::string& id);
void PrintTextureSlotTables(CppPrinter& out, const std::string& id, const DefinitionSet& definitions);
void PrintTextureHashes(CppPrinter& out, const std::string& id, const DefinitionSet& definitions);
void PrintSamplerDescs(CppPrinter& out, const DefinitionSet& definitions, Target target);
void PrintVertexFormatSpecs(CppPrinter& out, const DefinitionSet& definitions);

// The embedded variant only.
void PrintMethodPipelines(CppPrinter& out, const DefinitionSet& definitions);
void PrintPipelineTemplateInit(CppPrinter& out, const DefinitionSet& definitions);
void PrintSamplerStateInit(CppPrinter& out, const DefinitionSet& definitions);
void PrintZStateInit(CppPrinter& out, const DefinitionSet& definitions);
void PrintAlphaStateInit(CppPrinter& out, const DefinitionSet& definitions);

} // namespace VYK

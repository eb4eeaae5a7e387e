// The embedded variant's state code: the pipelines each shader method may use, and the
// functions that create the pipeline templates, sampler, z and alpha states at their handles.
#include "Graphics/Vocabulary/ShaderNames.h"
#include "ShaderCompiler/Cpp/SourceTables.h"
#include "ShaderCompiler/Diagnostics/Names.h"
#include "ShaderCompiler/Model/DefinitionSet.h"

namespace VYK
{
namespace
{

using Graphics::Internal::ShaderNameTable;

// An index for which GetShaderName gives null is written as the literal 0, so the generated call
// still has an argument in that position and no null text reaches a %s.
const char* NameOf(ShaderNameTable table, uint32_t index)
{
    const char* name = Graphics::Internal::GetShaderName(table, index);
    return name ? name : "0";
}

// Any nonzero value counts as true, not only 1.
const char* Bool(int64_t value)
{
    return value ? "true" : "false";
}

// Builds an or-expression from the low four bits, lowest bit first. A mask of 5 has bits 0 and 2
// set and gives "Graphics::ZHQ_COLOR_RED|Graphics::ZHQ_COLOR_BLUE". Higher bits are ignored, so
// both 0 and 16 give the NONE name.
std::string ColorWriteMask(uint32_t mask)
{
    static constexpr const char* kBits[] = {"Graphics::ZHQ_COLOR_RED", "Graphics::ZHQ_COLOR_GREEN",
                                            "Graphics::ZHQ_COLOR_BLUE", "Graphics::ZHQ_COLOR_ALPHA"};
    std::string text;
    for (uint32_t bit = 0; bit < 4; ++bit)
        if (mask & (1u << bit))
            text += (text.empty() ? "" : "|") + std::string(kBits[bit]);
    return text.empty() ? "Graphics::ZHQ_COLOR_NONE" : text;
}

} // namespace

// Writes one ID array for each method that has pipelines, then one enum with the lengths of those
// arrays. Package and method name together form each identifier, so methods of the same name in
// two packages stay apart.
void PrintMethodPipelines(CppPrinter& out, const DefinitionSet& definitions)
{
    out.PrintBanner("Pipeline template IDs allowed by each shader method");
    bool any = false;
    for (const ShaderPackage* package : definitions.shaderPackages)
        for (const ShaderMethod* method : package->methods)
        {
            // A method without pipelines gets no array, because C++ has no arrays of length zero.
            if (!method->pipelines.Count())
                continue;
            any = true;
            out.Print("static const uint8 SHADERMETHOD_PIPES_%s_%s[%u] = {", package->name, method->name,
                      method->pipelines.Count());
            // Each ID is followed by a comma, the last one too, which a C++ initialiser list
            // accepts.
            for (const Pipeline* pipeline : method->pipelines)
                out.Print("PIPE_%s,", pipeline->name);
            out.Print("};\n");
        }
    if (any)
    {
        out.Print("enum {\n");
        // The packages are walked a second time because the arrays cannot be declared inside the
        // enum. The test on Count() must match the one above, so that every array has its count
        // and no count lacks an array.
        for (const ShaderPackage* package : definitions.shaderPackages)
            for (const ShaderMethod* method : package->methods)
                if (method->pipelines.Count())
                    out.Print("    SHADERMETHOD_PIPECOUNT_%s_%s = %u,\n", package->name, method->name,
                              method->pipelines.Count());
        out.Print("};\n");
    }
    out.Print("Platform_StaticAssert( PIPE_COUNT <= GRAPHICS_MAX_PIPELINE_TEMPLATES, NotTooManyPipes);\n");
}

// Writes InitPipelineTemplates, in which all pipelines share one pConfigs array. Each pipeline
// overwrites the first entries and passes its own count with the call, so entries left over from a
// longer predecessor lie beyond that count.
void PrintPipelineTemplateInit(CppPrinter& out, const DefinitionSet& definitions)
{
    // The shared array is sized for the pipeline with the most configurations: counts of 2, 1 and
    // 3 give pConfigs[3]. The same number goes into the static assertion against the engine's
    // limit.
    uint32_t most = 0;
    for (const Pipeline* pipeline : definitions.pipelines)
        most = pipeline->colorConfigs.Count() > most ? pipeline->colorConfigs.Count() : most;
    out.Print("Platform_StaticAssert( Graphics_MAX_PIPELINE_FORMAT_CONFIGS >= %u, EnoughConfigs ); // the "
              "compiler's own value of this limit may differ from the engine's\n",
              most);
    out.Print("Platform_StaticAssert( PIPE_COUNT <= GRAPHICS_MAX_PIPELINES, EnoughPipes );\n");
    out.Print("static void InitPipelineTemplates( )\n{\n");
    if (definitions.pipelines.Count())
        out.Print("    Graphics::PipelineFormatConfig pConfigs[%u];\n", most);
    uint32_t number = 0;
    for (const Pipeline* pipeline : definitions.pipelines)
    {
        const uint32_t configs = pipeline->colorConfigs.Count();
        const uint32_t targets = pipeline->colorTargetCount;
        for (uint32_t j = 0; j < configs; ++j)
        {
            // A pipeline may list fewer depth formats than colour configurations. With two
            // configurations and one depth format, j = 1 takes kFormatNotFound instead of reading
            // past the list.
            const uint32_t depth = j < pipeline->depthFormats.Count() ? pipeline->depthFormats[j] : kFormatNotFound;
            // The value of AAModeOf indexes this table directly, so the order of the names must
            // follow the order of those values.
            static constexpr const char* kModes[] = {"PIPELINE_MSAA_AND_SS", "PIPELINE_MSAA_ONLY", "PIPELINE_SS_ONLY"};
            out.Print("    pConfigs[%u].nAAMode       = Graphics::%s;\n", j, kModes[AAModeOf(*pipeline, j)]);
            out.Print("    pConfigs[%u].nColorTargets = %u;\n", j, targets);
            out.Print("    pConfigs[%u].nDepthFormat  = Types::enum_cast<uint16>(%s);\n", j, FormatName(depth));
            // A configuration holds four colour formats; the checks keep the count within them.
            for (uint32_t k = 0; k < targets && k < 4; ++k)
                out.Print("    pConfigs[%u].pColorFormats[%u] = Types::enum_cast<uint16>(%s);\n", j, k,
                          FormatName(pipeline->colorConfigs[j].formats[k]));
        }
        // The template number is the pipeline's position in definitions.pipelines, counted from 0,
        // so reordering that list renumbers the templates. The call is written after the
        // configuration loop because it reads the pConfigs entries assigned there.
        out.Print(
            "    Graphics::Renderer::InitPipelineTemplate( \"%s\", %u, Graphics::%s, Graphics::%s, %u, pConfigs, 0 "
            ");\n\n",
            pipeline->name, number++, pipeline->alphaStateName ? pipeline->alphaStateName : "",
            pipeline->zStateName ? pipeline->zStateName : "", configs);
    }
    out.Print("\n}\n");
}

// Writes InitSamplerStates, which hands over the number of sampler states before it creates the
// first one. Each creation call is put together from several prints, so their order is the
// argument order of the generated call.
void PrintSamplerStateInit(CppPrinter& out, const DefinitionSet& definitions)
{
    out.Print("static void InitSamplerStates( )\n{\n");
    out.Print("    Platform_StaticAssertFuncScope( SS_%s <= ZHQ_MAX_SAMPLERS, TooManySamplerStates );\n", "COUNT");
    out.Print("    Graphics::_INTERNAL::SetPredefinedSamplerStateCount(SS_%s);\n", "COUNT");
    for (const SamplerState* state : definitions.samplerStates)
    {
        // Six indexes lie in one array: 0 to 2 are looked up as filters and 3 to 5 as address
        // modes.
        const uint32_t* f = state->filterAndAddress;
        out.Print("    Graphics::_INTERNAL::CreateSamplerStateAtHandle( %s, ", state->name);
        out.Print("%s, %s, %s, ", NameOf(ShaderNameTable::Filter, f[0]), NameOf(ShaderNameTable::Filter, f[1]),
                  NameOf(ShaderNameTable::Filter, f[2]));
        out.Print("%s, %s, %s, ", NameOf(ShaderNameTable::AddressMode, f[3]),
                  NameOf(ShaderNameTable::AddressMode, f[4]), NameOf(ShaderNameTable::AddressMode, f[5]));
        // Variadic arguments are not converted to fit the format, so the casts make each one match
        // its %f or %d.
        out.Print("%f, %d, %s, ", double(state->mipBias), int(state->maxAnisotropy),
                  NameOf(ShaderNameTable::Comparison, state->func));
        out.Print("%f, %f, ", double(state->minLod), double(state->maxLod));
        // Only the value 1 gives true here; other nonzero values give false, unlike in Bool.
        out.Print("%s", state->srgb == 1 ? "true );\n" : "false );\n");
    }
    out.Print("}\n");
}

// Writes InitZStates. The stencil operations become a local array and an enum of their names, both
// in list order, so a z state can pick its entry by name: the second stencil's enumerator is 1 and
// aStencils[<that name>] is the second row.
void PrintZStateInit(CppPrinter& out, const DefinitionSet& definitions)
{
    const resizable_array<StencilOpState*>& stencils = definitions.stencilOpStates;
    out.Print("static void InitZStates( )\n{");
    // With no stencil operations both the array and the enum are left out, since the array would
    // have no elements. No z state line then needs them as long as its stencil pointers are null.
    if (stencils.Count())
    {
        out.Print("\n    StencilOpState aStencils[%d] = {\n", int(stencils.Count()));
        for (uint32_t i = 0; i < stencils.Count(); ++i)
        {
            const StencilOpState& s = *stencils[i];
            if (i)
                out.Print(",\n");
            out.Print("            { %s, %s, %s, %s }", NameOf(ShaderNameTable::StencilOp, s.passOp),
                      NameOf(ShaderNameTable::StencilOp, s.failOp), NameOf(ShaderNameTable::StencilOp, s.depthFailOp),
                      NameOf(ShaderNameTable::Comparison, s.func));
        }
        out.Print("\n        };\n\n");
        out.Print("    enum STENCILOP{");
        // Only the first enumerator has an explicit value; the others count up from it, which
        // keeps them equal to the array indexes.
        out.Print("\n            %s = 0", stencils[0]->name);
        for (uint32_t i = 1; i < stencils.Count(); ++i)
            out.Print(", %s", stencils[i]->name);
        out.Print("\n        };\n\n");
    }
    else
        out.Print("\n    // No ZStates defined.\n");
    // Declared even when the stencil list is empty, because a z state that names no stencil for a
    // side refers to it.
    out.Print(
        "    StencilOpState DefaultStencil =  { ZHQ_STENCIL_KEEP, ZHQ_STENCIL_KEEP, ZHQ_STENCIL_KEEP, ZHQCMP_ALWAYS "
        "};\n");
    for (const ZState* z : definitions.zStates)
    {
        out.Print("    Graphics::_INTERNAL::CreateZRastStateAtHandle( ");
        out.Print("%s, ", z->name);
        out.Print("%s, ", Bool(z->zEnable));
        out.Print("%s, ", Bool(z->zWrite));
        out.Print("%s, %s, %f, ", NameOf(ShaderNameTable::Comparison, z->compareFunc),
                  NameOf(ShaderNameTable::CullMode, z->cullMode), double(z->depthBias));
        out.Print("%s, ", Bool(z->stencilEnable));
        out.Print("%d, %d, ", int(z->stencilReadMask), int(z->stencilWriteMask));
        // The two sides are chosen independently of each other and of stencilEnable: a state with
        // only a clockwise stencil gets aStencils[<name>] followed by DefaultStencil.
        const char* clockwise = z->stencilClockwise ? z->stencilClockwise->name : nullptr;
        const char* counter = z->stencilCounterClockwise ? z->stencilCounterClockwise->name : nullptr;
        if (clockwise)
            out.Print("aStencils[%s],", clockwise);
        else
            out.Print("DefaultStencil,");
        if (counter)
            out.Print("aStencils[%s] );\n", counter);
        else
            out.Print("DefaultStencil );\n");
    }
    out.Print("\n}\n");
}

// Writes InitAlphaStates with one creation call for each alpha state. The colour factors and
// operation come first, then the same three for alpha, then write mask, blend colour and coverage;
// moving a print would shift the arguments of the generated call.
void PrintAlphaStateInit(CppPrinter& out, const DefinitionSet& definitions)
{
    out.Print("static void InitAlphaStates( )\n{\n");
    for (const AlphaState* a : definitions.alphaStates)
    {
        out.Print("    Graphics::_INTERNAL::CreateBlendStateAtHandle( %s,", a->name);
        out.Print("%s, ", Bool(a->blendEnable));
        out.Print("%s, ", NameOf(ShaderNameTable::BlendFactor, a->srcBlend));
        out.Print("%s, ", NameOf(ShaderNameTable::BlendFactor, a->dstBlend));
        out.Print("%s, ", NameOf(ShaderNameTable::BlendOp, a->blendFunc));
        out.Print("%s, ", NameOf(ShaderNameTable::BlendFactor, a->srcAlpha));
        out.Print("%s, ", NameOf(ShaderNameTable::BlendFactor, a->dstAlpha));
        out.Print("%s, ", NameOf(ShaderNameTable::BlendOp, a->blendFuncAlpha));
        // The temporary string lives until the end of this statement, so its c_str() stays valid
        // during the print.
        out.Print("%s", ColorWriteMask(a->colorWriteMask).c_str());
        out.Print(",ZhqVector4( %f, %f, %f, %f ),", double(a->blendColor[0]), double(a->blendColor[1]),
                  double(a->blendColor[2]), double(a->blendColor[3]));
        out.Print("%s", Bool(a->alphaToCoverage));
        out.Print(");\n");
    }
    out.Print("\n}\n");
}

} // namespace VYK

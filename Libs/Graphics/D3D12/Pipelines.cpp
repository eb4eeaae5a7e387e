#include "Graphics/D3D12/Pipelines.h"

#include "Graphics/RendererLog.h"
#include "Graphics/ResourceList.h"
#include "Graphics/ShaderDef.h"

#include <algorithm>
#include <cstring>

namespace Graphics::Internal
{
namespace
{
constexpr TopologyEntry kTopologies[kTopologyCount] = {
    {4, 3, 1},  // triangle list
    {2, 2, 1},  // line list
    {1, 1, 0},  // point list
    {36, 4, 1}, // patch list, 4 control points
    {4, 3, 0},  // triangle list, not indexed
    {2, 2, 0},  // line list, not indexed
};

struct ShaderPackagePipelines
{
    MethodPipelineRange methods[kMaxShaderMethods];
    uint32_t methodCount;
};

// Plain tables: written on the initialising thread, read-only while recording.
uint64_t g_keys[kMaxGraphicsPipelines];
uint16_t g_owners[kMaxGraphicsPipelines][2]; // (SP, SM) of each pipeline
ShaderPackagePipelines g_packages[kMaxShaderPackages];

HotColdList& GraphicsCounter()
{
    static HotColdList s_list(kMaxGraphicsPipelines);
    return s_list;
}

// Sample counts a configuration admits, as bits k of 1 << k.
uint32_t SampleMask(uint8_t aaMode)
{
    static RendererLog::Site s_badEnum;
    switch (aaMode)
    {
    case 0:
        return 0xF;
    case 1:
        return 0xE;
    case 2:
        return 0x1;
    default:
        RendererLog::Counted(s_badEnum, "Bad enum value in binary shaderdef");
        return 0xF;
    }
}

uint32_t FoldTextureMask(uint64_t mask)
{
    return static_cast<uint32_t>(mask) | static_cast<uint32_t>(mask >> 32);
}
} // namespace

const TopologyEntry& GetTopology(uint32_t index)
{
    return kTopologies[index];
}

uint64_t MakePipelineKey(const PipelineLookupState& state)
{
    return (uint64_t(state.package) & 0x3FF) | (uint64_t(state.method) & 0x3F) << 10 |
           uint64_t(state.templateIndex) << 16 | uint64_t(state.topologyType) << 32 |
           uint64_t(state.configIndex) << 40 | uint64_t(state.sampleBit) << 48 |
           uint64_t(state.vertexFormat) << 56;
}

void ResetPipelineStates()
{
    std::memset(g_keys, 0, sizeof(g_keys));
    std::memset(g_owners, 0, sizeof(g_owners));
    std::memset(g_packages, 0, sizeof(g_packages));
    GraphicsCounter().Reset();
}

uint32_t EnumeratePipelineStates(const ShaderDefContents& contents, const ShaderPackage& package,
                                 uint32_t method)
{
    const ShaderMethod& source = package.methods[method];
    const uint32_t vertexFormats = std::max(source.vertexFormatCount, 1u);
    const uint32_t topologies = std::max(source.topologyCount, 1u);
    uint32_t added = 0;
    PipelineLookupState state{};
    state.package = static_cast<uint16_t>(package.index);
    state.method = static_cast<uint8_t>(method);
    for (uint32_t v = 0; v < vertexFormats; ++v)
    {
        state.vertexFormat = source.vertexFormatCount != 0
                                 ? static_cast<uint8_t>(source.vertexFormats[v].value)
                                 : kNoVertexFormat;
        for (uint32_t t = 0; t < topologies; ++t)
        {
            const uint32_t topology = source.topologyCount != 0 ? source.topologies[t].value : 0;
            state.topologyType = kTopologies[topology].type;
            for (uint32_t p = 0; p < source.templateCount; ++p)
            {
                state.templateIndex = source.templates[p].value;
                const PipelineTemplate& pipelineTemplate = contents.templates[state.templateIndex];
                for (uint32_t c = 0; c < pipelineTemplate.configCount; ++c)
                {
                    state.configIndex = static_cast<uint8_t>(c);
                    const uint32_t samples = SampleMask(pipelineTemplate.configs[c].nAAMode);
                    for (uint32_t k = 0; k < 4; ++k)
                    {
                        if ((samples & (1u << k)) == 0)
                            continue;
                        state.sampleBit = static_cast<uint8_t>(1u << k);
                        const uint32_t index = GraphicsCounter().AddResource();
                        if (index == 0)
                            continue;
                        g_keys[index] = MakePipelineKey(state);
                        g_owners[index][0] = static_cast<uint16_t>(package.index);
                        g_owners[index][1] = static_cast<uint16_t>(method);
                        ++added;
                    }
                }
            }
        }
    }
    RendererLog::Info("Shader Package: %u.  Method: %u.  %u PSOs", package.index, method, added);
    return added;
}

void EnumerateShaderPackages(const ShaderDefContents& contents)
{
    for (uint32_t i = 0; i < contents.packageCount; ++i)
    {
        const ShaderPackage& package = contents.packages[i];
        ShaderPackagePipelines record{};
        const uint32_t before = GraphicsCounter().GetCount();
        for (uint32_t m = 0; m < package.methodCount; ++m)
        {
            const ShaderMethod& method = package.methods[m];
            MethodPipelineRange& range = record.methods[m];
            range.first = GraphicsCounter().GetCount();
            EnumeratePipelineStates(contents, package, m);
            range.last = std::max(range.first, GraphicsCounter().GetCount() - 1);
            // Stage bits: 1 vertex, 2 pixel; programs[] in stage order.
            if ((method.stageMask & 1) != 0)
                range.vertexTextureMask = FoldTextureMask(contents.programs[method.programs[0]].textureMask);
            if ((method.stageMask & 2) != 0)
                range.pixelTextureMask = FoldTextureMask(contents.programs[method.programs[1]].textureMask);
        }
        record.methodCount = package.methodCount;
        if (GraphicsCounter().GetCount() != before)
            g_packages[package.index] = record;
    }
}

uint32_t FindPipelineState(const PipelineLookupState& state, uint32_t first, uint32_t last)
{
    const uint64_t key = MakePipelineKey(state);
    const uint32_t end = std::min(last, kMaxGraphicsPipelines - 1);
    for (uint32_t index = first; index <= end; ++index)
    {
        if (g_keys[index] == key && index != 0)
            return index;
    }
    static RendererLog::Site s_missing;
    RendererLog::Counted(
        s_missing,
        "Unable to locate appropriate Pipeline State Object. SP: %d SM: %d Vertex Format: %d "
        "Topology: %d\nPossible causes include binding incorrect VB, wrong topology, etc.\n",
        int(state.package), int(state.method), int(state.vertexFormat), int(state.topologyType));
    return 0;
}

uint32_t GetGraphicsPipelineCount()
{
    return GraphicsCounter().GetCount();
}

uint64_t GetPipelineKey(uint32_t index)
{
    return index < kMaxGraphicsPipelines ? g_keys[index] : 0;
}

uint32_t GetShaderPackageMethodCount(uint32_t package)
{
    return package < kMaxShaderPackages ? g_packages[package].methodCount : 0;
}

const MethodPipelineRange& GetMethodPipelineRange(uint32_t package, uint32_t method)
{
    return g_packages[package].methods[method];
}
} // namespace Graphics::Internal

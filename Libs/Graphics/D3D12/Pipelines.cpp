/*
 * Numbers the pipelines a shader definition can ask for, creates them in jobs and finds them again
 * by key while recording. InitFromShaderDef keeps the device and root signature, fills the tables
 * that descriptions draw on, and calls BuildPipelines; ReloadFromShaderDef repeats that last step
 * with new contents. An index ties the tables together: the same number selects a pipeline's key,
 * owner, description and object, and 0 stands for none. Recording reads the tables without locks,
 * so building, reloading and shutdown must not overlap with it.
 */
#include "Graphics/D3D12/Pipelines.h"

#include "D3D12/D3D12PipelineState.h"
#include "D3D12/D3D12RootSignature.h"
#include "Graphics/D3D12/Adapters.h"
#include "Graphics/D3D12/InputLayouts.h"
#include "Graphics/D3D12/MipPipelines.h"
#include "Graphics/D3D12/RootSignature.h"
#include "Graphics/D3D12/SamplerPairs.h"
#include "Graphics/D3D12/StateTables.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/ResourceList.h"
#include "Graphics/Vocabulary/ShaderDef.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/MemoryBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>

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

// One range per method, so that a lookup can scan that method's pipelines instead of the whole key
// table.
struct ShaderPackagePipelines
{
    MethodPipelineRange methods[kMaxShaderMethods];
    uint32_t methodCount;
};

// Plain tables: written on the initialising thread, read-only while recording.
uint64_t g_keys[kMaxGraphicsPipelines];
// Kept beside the keys so that the creation jobs can name a pipeline without decoding its key.
uint16_t g_owners[kMaxGraphicsPipelines][2]; // (SP, SM) of each pipeline
ShaderPackagePipelines g_packages[kMaxShaderPackages];

// Keys a lookup missed, each said once: a key missed every frame would otherwise spend the
// log's budget and hide the keys that miss after it. Recording threads miss concurrently.
struct MissedKeys
{
    std::mutex lock;
    std::unordered_set<uint64_t> keys;

    // The insertion itself tells whether the key is new, so of several threads missing the same
    // key exactly one gets true.
    bool First(uint64_t key)
    {
        std::lock_guard<std::mutex> guard(lock);
        return keys.insert(key).second;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> guard(lock);
        keys.clear();
    }
};
MissedKeys& Missed()
{
    static MissedKeys missed;
    return missed;
}

// Hands out pipeline indices. The callers here take a returned 0 as no index available and
// GetCount() as one past the highest index in use.
HotColdList& GraphicsCounter()
{
    static HotColdList s_list(kMaxGraphicsPipelines);
    return s_list;
}

HotColdList& ComputeCounter()
{
    static HotColdList s_list(kMaxComputePipelines);
    return s_list;
}

struct ComputePackagePipelines
{
    uint16_t kernels[kMaxComputeKernels]; // compute pipeline index of each kernel, 0 for none
    uint32_t kernelCount;
};

// Pipeline objects by index; written by the creation jobs (each its own range) and released
// only when nothing records.
ID3D12PipelineState* g_pipelines[kMaxGraphicsPipelines];
// Only the pointer is kept, so the templates must stay in memory until ShutdownPipelines clears
// it.
const PipelineTemplate* g_templates = nullptr;
uint32_t g_templateCount = 0;
ID3D12PipelineState* g_computePipelines[kMaxComputePipelines];
uint32_t g_computeWords[kMaxComputePipelines]; // kernel << 8 | CP & 0xff
ComputePackagePipelines g_computePackages[kMaxComputePackages];

// Between Begin- and EndPipelineDescriptions: one description per pipeline index, and the part
// every description shares.
D3D12_GRAPHICS_PIPELINE_STATE_DESC* g_descriptions;
// Borrowed for the duration of the build; no reference is added or released for it.
ID3D12RootSignature* g_descriptionRoot;
uint32_t g_descriptionNodeMask;

// Global constant-set slots and the dynamic constant-set size of each shader and compute
// package: set at start-up, kept by reloads.
struct PackageConstants
{
    uint16_t globals[kMaxGlobalSlots];
    uint32_t globalSlotCount;
    uint32_t dynamicSize;
};
PackageConstants g_packageConstants[kMaxShaderPackages];
PackageConstants g_computeConstants[kMaxComputePackages];

// Start-up state of InitFromShaderDef, kept for reloads.
ID3D12Device* g_device;
ID3D12RootSignature* g_rootSignature;
uint32_t g_nodeMask;

// Shared by the mapping and the unmapping, which must agree on the size.
constexpr size_t kDescriptionAreaBytes = sizeof(D3D12_GRAPHICS_PIPELINE_STATE_DESC) * kMaxGraphicsPipelines;

// The compiled code of a program: its variant of kind 3, when the program is compiled.
D3D12_SHADER_BYTECODE ProgramCode(const ShaderDefContents& contents, uint32_t program)
{
    const ShaderProgram& source = contents.programs[program];
    // A program in another code form yields empty bytecode, the same result as a program without a
    // compiled variant.
    if (source.codeForm != 0)
        return {};
    for (uint32_t i = 0; i < source.variantCount; ++i)
    {
        if (source.variants[i].kind == 3)
            return {source.variants[i].code, source.variants[i].size};
    }
    return {};
}

// The part of a method's descriptions every pipeline shares: root signature, stages, nodes.
D3D12_GRAPHICS_PIPELINE_STATE_DESC MethodDescription(const ShaderDefContents& contents, const ShaderMethod& method)
{
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
    desc.pRootSignature = g_descriptionRoot;
    desc.NodeMask = g_descriptionNodeMask;
    // Stage bits 1 vertex, 2 pixel, 4 geometry, 8 hull, 16 domain; programs[] by stage bit.
    D3D12_SHADER_BYTECODE* stages[5] = {&desc.VS, &desc.PS, &desc.GS, &desc.HS, &desc.DS};
    // A method with stage mask 3 gets its vertex shader from programs[0] and its pixel shader from
    // programs[1]; the other stages stay empty.
    for (uint32_t stage = 0; stage < 5; ++stage)
    {
        if ((method.stageMask & (1u << stage)) != 0)
            *stages[stage] = ProgramCode(contents, method.programs[stage]);
    }
    return desc;
}

// Sample counts a configuration admits, as bits k of 1 << k.
uint32_t SampleMask(uint8_t aaMode)
{
    static RendererLog::Site s_badEnum;
    // Bits 0 to 3 stand for 1, 2, 4 and 8 samples: 0xF admits all four, 0xE leaves out
    // single-sampled, and 0x1 admits nothing else. An unknown mode is logged and treated like mode
    // 0.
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

// Whether the device can make a target of the format with that many samples; a format left
// open (0) or no depth buffer (1000) names no target, and without a device every count stays.
bool DeviceMakesSamples(uint32_t format, uint32_t samples)
{
    // Format 0 and 1000 must be caught here, since a query for them would drop the sample count
    // although no such target exists.
    if (format == 0 || format == 1000 || !GetDeviceSlot(0).device)
        return true;
    return Renderer::GetMSAAQualityLevels(format, samples) != 0;
}

// The sample counts a draw can ask for with the configuration: those its AA mode admits at
// which the device can make the targets that give the draw its count (the depth target when
// the template tests depth and names one, else the colour targets). A multisampled pipeline
// for targets the device only makes single-sampled would never be looked up.
uint32_t DrawableSampleMask(const PipelineFormatConfig& config, bool usesDepth)
{
    uint32_t mask = SampleMask(config.nAAMode);
    // Starts at 1, so the single-sampled bit is left as the mode set it. With mode 0 and a device
    // that makes 2 and 4 samples but not 8, the mask goes from 0xF to 0x7.
    for (uint32_t k = 1; k < 4; ++k)
    {
        const uint32_t samples = 1u << k;
        bool made = true;
        if (usesDepth && config.nDepthFormat != 1000)
            made = DeviceMakesSamples(config.nDepthFormat, samples);
        else
        {
            // A configuration without colour targets skips this loop, so made stays true and
            // nothing limits its sample counts.
            for (uint32_t r = 0; r < config.nColorTargets && r < 4; ++r)
                made = made && DeviceMakesSamples(config.pColorFormats[r], samples);
        }
        if (!made)
            mask &= ~(1u << k);
    }
    return mask;
}

uint32_t FoldTextureMask(uint64_t mask)
{
    // Texture slots 32 to 63 share the bits of 0 to 31: bit 35 lands on bit 3. A set bit therefore
    // means that either of two slots is used.
    return static_cast<uint32_t>(mask) | static_cast<uint32_t>(mask >> 32);
}
} // namespace

// The index is not checked and must be below kTopologyCount.
const TopologyEntry& GetTopology(uint32_t index)
{
    return kTopologies[index];
}

uint64_t MakePipelineKey(const PipelineLookupState& state)
{
    // From the low end: 10 bits package, 6 method, 16 template, then 8 each for topology type,
    // configuration, sample bit and vertex format. Package 5, method 2, template 3, type 3,
    // configuration 0, sample bit 1 and vertex format 7 give 0x0701000300030805. Template and
    // later fields are not masked, so a value too wide for its field would spill into the next
    // one.
    return (uint64_t(state.package) & 0x3FF) | (uint64_t(state.method) & 0x3F) << 10 |
           uint64_t(state.templateIndex) << 16 | uint64_t(state.topologyType) << 32 |
           uint64_t(state.configIndex) << 40 | uint64_t(state.sampleBit) << 48 | uint64_t(state.vertexFormat) << 56;
}

// Clears the numbering, not the pipeline objects; ReleasePipelineObjects drops those first.
// Forgetting the missed keys lets them be logged again after a reload.
void ResetPipelineStates()
{
    std::memset(g_keys, 0, sizeof(g_keys));
    std::memset(g_owners, 0, sizeof(g_owners));
    std::memset(g_packages, 0, sizeof(g_packages));
    GraphicsCounter().Reset();
    Missed().Clear();
}

// Walks vertex formats, topologies, templates, configurations and sample counts, and gives each
// combination an index and a key. Two vertex formats, one topology and one template with two
// configurations at three sample counts make 12 pipelines. Lookups rely on a method's indices
// being consecutive, so nothing else may number graphics pipelines meanwhile.
uint32_t EnumeratePipelineStates(const ShaderDefContents& contents, const ShaderPackage& package, uint32_t method)
{
    const ShaderMethod& source = package.methods[method];
    // Copies first: package records are packed and may sit at any address.
    const uint32_t vertexFormats = std::max(uint32_t{source.vertexFormatCount}, 1u);
    // An empty list still gets one pass, using kNoVertexFormat or topology 0; otherwise a method
    // without vertex input would have no pipelines.
    const uint32_t topologies = std::max(uint32_t{source.topologyCount}, 1u);
    uint32_t added = 0;
    PipelineLookupState state{};
    state.package = static_cast<uint16_t>(package.index);
    state.method = static_cast<uint8_t>(method);
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
    // Without an open description area the function just numbers the states and fills keys and
    // owners.
    if (g_descriptions)
        desc = MethodDescription(contents, source);
    for (uint32_t v = 0; v < vertexFormats; ++v)
    {
        state.vertexFormat =
            source.vertexFormatCount != 0 ? static_cast<uint8_t>(source.vertexFormats[v].value) : kNoVertexFormat;
        desc.InputLayout = GetInputLayout(state.vertexFormat);
        for (uint32_t t = 0; t < topologies; ++t)
        {
            const uint32_t topology = source.topologyCount != 0 ? source.topologies[t].value : 0;
            // The key carries the type, not the table row, so indexed and non-indexed lists of the
            // same primitive lead to the same key.
            state.topologyType = kTopologies[topology].type;
            desc.PrimitiveTopologyType = static_cast<D3D12_PRIMITIVE_TOPOLOGY_TYPE>(state.topologyType);
            for (uint32_t p = 0; p < source.templateCount; ++p)
            {
                state.templateIndex = source.templates[p].value;
                const PipelineTemplate& pipelineTemplate = contents.templates[state.templateIndex];
                const bool usesDepth = GetDepthRasterState(pipelineTemplate.depthRasterState).needsDepthView != 0;
                // These states depend on the template alone, so they are set once here and reused
                // for its configurations.
                if (g_descriptions && pipelineTemplate.configCount != 0)
                {
                    desc.BlendState = GetBlendState(pipelineTemplate.blendState).desc;
                    desc.RasterizerState = GetDepthRasterState(pipelineTemplate.depthRasterState).raster;
                    desc.DepthStencilState = GetDepthRasterState(pipelineTemplate.depthRasterState).depthStencil;
                }
                for (uint32_t c = 0; c < pipelineTemplate.configCount; ++c)
                {
                    state.configIndex = static_cast<uint8_t>(c);
                    const PipelineFormatConfig& config = pipelineTemplate.configs[c];
                    desc.SampleMask = 0xFFFFFFFF;
                    desc.NumRenderTargets = config.nColorTargets;
                    // A configuration holds four colour formats but the description has eight
                    // entries; the upper four are set to 0, the unknown format.
                    for (uint32_t r = 0; r < 8; ++r)
                        desc.RTVFormats[r] = static_cast<DXGI_FORMAT>(r < 4 ? config.pColorFormats[r] : 0);
                    // D3D12 has no format 1000; a configuration without a depth buffer has to pass
                    // 0 instead.
                    desc.DSVFormat = static_cast<DXGI_FORMAT>(config.nDepthFormat == 1000 ? 0 : config.nDepthFormat);
                    // Remembered because desc is reused: the sample loop changes this flag and
                    // puts it back after each copy.
                    const BOOL multisample = desc.RasterizerState.MultisampleEnable;
                    const uint32_t samples = DrawableSampleMask(config, usesDepth);
                    for (uint32_t k = 0; k < 4; ++k)
                    {
                        if ((samples & (1u << k)) == 0)
                            continue;
                        // The bit equals the sample count itself, so k = 2 is stored as 4, and a
                        // lookup has to supply it in that form.
                        state.sampleBit = static_cast<uint8_t>(1u << k);
                        const uint32_t index = GraphicsCounter().AddResource();
                        // No index was available: the combination goes without a pipeline, and a
                        // lookup for it will miss.
                        if (index == 0)
                            continue;
                        g_keys[index] = MakePipelineKey(state);
                        g_owners[index][0] = static_cast<uint16_t>(package.index);
                        g_owners[index][1] = static_cast<uint16_t>(method);
                        if (g_descriptions)
                        {
                            desc.SampleDesc = {1u << k, 0};
                            // Multisampled variants force the flag on, whatever the raster state
                            // says; the single-sampled one keeps the template's setting.
                            desc.RasterizerState.MultisampleEnable = k > 0 ? 1 : multisample;
                            g_descriptions[index] = desc;
                            desc.RasterizerState.MultisampleEnable = multisample;
                        }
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
        // Filled locally and copied to the table at the end, so a package that adds no pipelines
        // leaves its zeroed entry with method count 0.
        ShaderPackagePipelines record{};
        const uint32_t before = GraphicsCounter().GetCount();
        for (uint32_t m = 0; m < package.methodCount; ++m)
        {
            const ShaderMethod& method = package.methods[m];
            MethodPipelineRange& range = record.methods[m];
            // The next index to be given out. If the count is 1 and the method adds 12 pipelines,
            // the range becomes 1 to 12.
            range.first = GraphicsCounter().GetCount();
            EnumeratePipelineStates(contents, package, m);
            // A method that adds none at count 13 gets the range 13 to 13, which the next method
            // may fill. That does no harm, because the method is part of the key and the entry
            // will not match.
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

// Scans the inclusive range for the exact key and returns the first match, or 0 when there is
// none. The range normally comes from GetMethodPipelineRange, which keeps the linear scan short.
uint32_t FindPipelineState(const PipelineLookupState& state, uint32_t first, uint32_t last)
{
    const uint64_t key = MakePipelineKey(state);
    // Index 0 is never a pipeline: its key stays 0, but a state can build key 0 too.
    const uint64_t* begin = g_keys + std::max(first, 1u);
    // One past the last index, which is capped to the table. A range of 0 to 0 gives begin equal
    // to end, so nothing is compared.
    const uint64_t* end = g_keys + std::min(last, kMaxGraphicsPipelines - 1) + 1;
    for (const uint64_t* at = begin; at < end; ++at)
    {
        if (*at == key)
            return static_cast<uint32_t>(at - g_keys);
    }
    static RendererLog::Site s_missing;
    if (Missed().First(key))
        RendererLog::Counted(s_missing,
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
    // Neither argument is checked: the package must be below kMaxShaderPackages and the method
    // below the count GetShaderPackageMethodCount reports.
    return g_packages[package].methods[method];
}

namespace
{
// Creates the described pipelines of [first, last] and names each "SP_<package>:<method>".
class PipelineCreationJob final : public Platform::Job
{
public:
    ID3D12Device* device = nullptr;
    uint32_t first = 0;
    uint32_t last = 0;

    void Execute(int32_t) override
    {
        // Reads descriptions and owners that are complete before the job is queued, and writes
        // just its own part of g_pipelines, so the jobs need no lock.
        for (uint32_t index = first; index <= last; ++index)
        {
            ID3D12PipelineState* created = nullptr;
            // A failed pipeline leaves its entry null while its key remains, so a lookup can
            // return an index whose object is null.
            if (FAILED(device->CreateGraphicsPipelineState(&g_descriptions[index], &created)))
                continue;
            char name[32];
            std::snprintf(name, sizeof(name), "SP_%u:%u", unsigned(g_owners[index][0]), unsigned(g_owners[index][1]));
            char16_t wide[32] = {};
            // SetName wants 16-bit characters and the name is plain ASCII, so widening each one is
            // enough. The bound leaves the last element zero as terminator.
            for (size_t i = 0; name[i] != 0 && i + 1 < sizeof(wide) / sizeof(wide[0]); ++i)
                wide[i] = static_cast<char16_t>(name[i]);
            created->SetName(wide);
            g_pipelines[index] = created;
        }
    }
};

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Clears objects, words, package records and the counter together; a kernel index left behind
// would otherwise point to a released pipeline.
void ReleaseComputePipelines()
{
    for (ID3D12PipelineState*& pipeline : g_computePipelines)
    {
        if (pipeline)
            pipeline->Release();
        pipeline = nullptr;
    }
    std::memset(g_computeWords, 0, sizeof(g_computeWords));
    std::memset(g_computePackages, 0, sizeof(g_computePackages));
    ComputeCounter().Reset();
}

// Queues the creation jobs on the set; the jobs live in the returned array until the set has
// been waited for.
std::unique_ptr<PipelineCreationJob[]> QueuePipelineCreation(ID3D12Device* device, Platform::JobSet& jobs)
{
    const uint32_t count = GraphicsCounter().GetCount();
    // Every numbered index is covered: ceil(count / 50) jobs, the first starting at 1.
    const uint32_t jobCount = GetPipelineCreationJobCount(count);
    std::unique_ptr<PipelineCreationJob[]> created(new PipelineCreationJob[jobCount]);
    for (uint32_t j = 0; j < jobCount; ++j)
    {
        PipelineCreationJob& job = created[j];
        job.device = device;
        // With 50 pipelines per job and a count of 120, the jobs cover 1 to 49, 50 to 99 and 100
        // to 119. Index 0 is left out because it is no pipeline.
        job.first = std::max(j * kPipelinesPerJob, 1u);
        job.last = std::min(j * kPipelinesPerJob + kPipelinesPerJob - 1, count - 1);
        // With a count of 1 nothing has been numbered: the single job would run from 1 to 0 and is
        // not queued.
        if (job.first > job.last)
            continue;
        Platform::JobManager::AddJob(&job, &jobs, Platform::JobDescriptor{"PSO Compilation", 0});
    }
    return created;
}

// Numbers, describes and creates every graphics pipeline of the package, then its compute
// pipelines; logs the time it took.
// At start-up also the mip-generation pipelines and the sampler pairs, while the jobs run.
void BuildPipelines(const ShaderDefContents& contents, bool startUp)
{
    const auto start = std::chrono::steady_clock::now();
    ResetPipelineStates();
    // Without the area no pipeline is created, neither graphics, compute nor mip generation, and
    // lookups find nothing.
    if (!BeginPipelineDescriptions(g_rootSignature, g_nodeMask))
        return;
    // Has to finish before the jobs are queued, since they read the descriptions and owners
    // written here.
    EnumerateShaderPackages(contents);
    if (startUp)
        CreateMipGenerationPipelines(g_device, g_nodeMask);
    Platform::JobSet jobs;
    std::unique_ptr<PipelineCreationJob[]> creation = QueuePipelineCreation(g_device, jobs);
    if (startUp)
        BuildSamplerPairs(g_device, g_nodeMask);
    // Runs on this thread while the graphics jobs work; it uses separate tables and counters, so
    // the two do not meet.
    CreateComputePipelines(contents, g_device, g_rootSignature, g_nodeMask);
    // Must come before the description area is unmapped and before creation goes out of scope:
    // running jobs read the former and live in the latter.
    Platform::JobManager::Wait(&jobs);
    RendererLog::Info("PSO creation took %f seconds", SecondsSince(start));
    EndPipelineDescriptions();
    Platform::JobManager::DestroyJobSet(&jobs);
}
} // namespace

namespace
{
// The size of the first dynamic constant set (kind 2) with the id, 0 when there is none.
uint32_t DynamicSetSize(const ShaderDefContents& contents, uint32_t id)
{
    for (uint32_t i = 0; i < contents.constantSetCount; ++i)
    {
        if (contents.constantSets[i].kind == 2 && contents.constantSets[i].id == id)
            return contents.constantSets[i].size;
    }
    return 0;
}

// slot <- handle[index] for each binding; bindings outside the handles or the slots are left out.
void PlaceGlobals(const GlobalConstantSetBinding* bindings, uint32_t count, const InitResultState& globals,
                  uint32_t owner, PackageConstants& out)
{
    static RendererLog::Site s_badBinding;
    for (uint32_t i = 0; i < count; ++i)
    {
        const GlobalConstantSetBinding& binding = bindings[i];
        // Both numbers come from the shader definition and index arrays, so they are checked
        // before use; the remaining bindings are still placed.
        if (binding.index >= globals.count || binding.slot >= kMaxGlobalSlots)
        {
            RendererLog::Counted(s_badBinding, "Package %u: global constant set %u at slot %u out of range", owner,
                                 binding.index, binding.slot);
            continue;
        }
        out.globals[binding.slot] = globals.handles[binding.index];
        // One past the highest slot filled: bindings at slots 0 and 4 give 5, and slots 1 to 3
        // keep handle 0.
        out.globalSlotCount = std::max(out.globalSlotCount, binding.slot + 1);
    }
}
} // namespace

// Creates the sets of kind 0 and stores each handle under the record's id in the caller's array.
// FillPackageConstants copies from that array, so this has to run first.
void CreateGlobalConstantSets(const ShaderDefContents& contents, const InitResultState& globals)
{
    static RendererLog::Site s_badId;
    for (uint32_t i = 0; i < contents.constantSetCount; ++i)
    {
        const ConstantSetRecord& record = contents.constantSets[i];
        if (record.kind != 0)
            continue;
        if (record.id >= globals.count)
        {
            RendererLog::Counted(s_badId, "Global constant set %u out of range (%u sets)", record.id, globals.count);
            continue;
        }
        globals.handles[record.id] = Renderer::CreateConstantSet(3, record.size);
    }
}

void FillPackageConstants(const ShaderDefContents& contents, const InitResultState& globals)
{
    // Starting from zero leaves unbound slots at handle 0 and packages absent from the contents
    // with no slots and no dynamic size.
    std::memset(g_packageConstants, 0, sizeof(g_packageConstants));
    std::memset(g_computeConstants, 0, sizeof(g_computeConstants));
    for (uint32_t i = 0; i < contents.packageCount; ++i)
    {
        const ShaderPackage& package = contents.packages[i];
        PackageConstants& out = g_packageConstants[package.index];
        PlaceGlobals(package.globals, package.globalCount, globals, package.index, out);
        for (uint32_t m = 0; m < package.methodCount; ++m)
        {
            // A package has one size for its methods. Each method that lists a set looks at its
            // first id, and the last such method decides.
            if (package.methods[m].constantSetCount != 0)
                out.dynamicSize = DynamicSetSize(contents, package.methods[m].constantSetIds[0].value);
        }
    }
    for (uint32_t i = 0; i < contents.computePackageCount; ++i)
    {
        const ComputePackage& package = contents.computePackages[i];
        PackageConstants& out = g_computeConstants[package.index];
        PlaceGlobals(package.globals, package.globalCount, globals, package.index, out);
        // The compute record counts its bindings, not its highest slot.
        out.globalSlotCount = package.globalCount;
        for (uint32_t k = 0; k < package.kernelCount; ++k)
        {
            if (package.kernels[k].constantSetCount != 0)
                out.dynamicSize = DynamicSetSize(contents, package.kernels[k].constantSetIds[0].value);
        }
    }
}

// The returned array is the package's own table entry. For a package out of range the result is
// null with a count of 0, so a loop over the count stays correct.
const uint16_t* GetPackageGlobals(uint32_t package, uint32_t& slotCount)
{
    slotCount = package < kMaxShaderPackages ? g_packageConstants[package].globalSlotCount : 0;
    return package < kMaxShaderPackages ? g_packageConstants[package].globals : nullptr;
}

uint32_t GetPackageDynamicSize(uint32_t package)
{
    return package < kMaxShaderPackages ? g_packageConstants[package].dynamicSize : 0;
}

const uint16_t* GetComputePackageGlobals(uint32_t package, uint32_t& count)
{
    count = package < kMaxComputePackages ? g_computeConstants[package].globalSlotCount : 0;
    return package < kMaxComputePackages ? g_computeConstants[package].globals : nullptr;
}

uint32_t GetComputePackageDynamicSize(uint32_t package)
{
    return package < kMaxComputePackages ? g_computeConstants[package].dynamicSize : 0;
}

bool BeginPipelineDescriptions(ID3D12RootSignature* rootSignature, uint32_t nodeMask)
{
    // An area that is already open is kept along with its root signature and node mask; the
    // arguments are then ignored.
    if (g_descriptions)
        return true;
    // Pages cost memory only when written: a package numbers far fewer than 8192 pipelines.
    void* area = mmap(nullptr, kDescriptionAreaBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
    {
        RendererLog::Info("Pipeline description area of %zu bytes not reserved: no pipeline states created",
                          kDescriptionAreaBytes);
        return false;
    }
    g_descriptions = static_cast<D3D12_GRAPHICS_PIPELINE_STATE_DESC*>(area);
    g_descriptionRoot = rootSignature;
    g_descriptionNodeMask = nodeMask;
    return true;
}

// Pointers from GetPipelineDescription become invalid here. A second call does nothing, as the
// pointer is cleared.
void EndPipelineDescriptions()
{
    if (g_descriptions)
        munmap(g_descriptions, kDescriptionAreaBytes);
    g_descriptions = nullptr;
    g_descriptionRoot = nullptr;
}

const D3D12_GRAPHICS_PIPELINE_STATE_DESC* GetPipelineDescription(uint32_t index)
{
    // Index 0 and indices past the table give null, as does a call outside Begin- and
    // EndPipelineDescriptions. An index not yet described gives a zeroed description.
    return g_descriptions && index != 0 && index < kMaxGraphicsPipelines ? &g_descriptions[index] : nullptr;
}

uint32_t GetPipelineCreationJobCount(uint32_t pipelineCount)
{
    // Rounds up, so a last, partly filled job is counted: with 50 per job, 50 gives 1 and 51 gives
    // 2.
    return (pipelineCount + kPipelinesPerJob - 1) / kPipelinesPerJob;
}

void CreateComputePipelines(const ShaderDefContents& contents, ID3D12Device* device, ID3D12RootSignature* rootSignature,
                            uint32_t nodeMask)
{
    for (uint32_t i = 0; i < contents.computePackageCount; ++i)
    {
        const ComputePackage& package = contents.computePackages[i];
        ComputePackagePipelines& record = g_computePackages[package.index];
        record.kernelCount = package.kernelCount;
        for (uint32_t k = 0; k < package.kernelCount; ++k)
        {
            // Stays 0 unless the pipeline is really created, so GetComputePipelineIndex reports
            // none for a kernel that is not compiled or fails.
            record.kernels[k] = 0;
            const D3D12_SHADER_BYTECODE code = ProgramCode(contents, package.kernels[k].program);
            if (code.BytecodeLength == 0)
                continue;
            const uint32_t index = ComputeCounter().AddResource();
            if (index == 0)
                continue;
            // Kernel 2 of package 5 is stored as 0x205. Only the low 8 bits of the package number
            // are kept.
            g_computeWords[index] = k << 8 | (package.index & 0xFF);
            const D3D12_COMPUTE_PIPELINE_STATE_DESC desc{rootSignature, code, nodeMask, {}, 0};
            if (device && SUCCEEDED(device->CreateComputePipelineState(&desc, &g_computePipelines[index])))
                record.kernels[k] = static_cast<uint16_t>(index);
        }
    }
}

ID3D12PipelineState* GetGraphicsPipeline(uint32_t index)
{
    return index < kMaxGraphicsPipelines ? g_pipelines[index] : nullptr;
}

uint32_t GetComputePipelineIndex(uint32_t package, uint32_t kernel)
{
    // A package that was not loaded has a kernel count of 0, so the second test turns its kernels
    // away as well.
    if (package >= kMaxComputePackages || kernel >= g_computePackages[package].kernelCount)
        return 0;
    return g_computePackages[package].kernels[kernel];
}

ID3D12PipelineState* GetComputePipeline(uint32_t index)
{
    return index < kMaxComputePipelines ? g_computePipelines[index] : nullptr;
}

uint32_t GetComputePipelineWord(uint32_t index)
{
    return index < kMaxComputePipelines ? g_computeWords[index] : 0;
}

uint32_t GetComputePipelineCount()
{
    return ComputeCounter().GetCount();
}

// Nothing recorded or running on the GPU may still use these pipelines. Numbering goes with the
// objects, because an index means nothing once its object is gone.
void ReleasePipelineObjects()
{
    for (ID3D12PipelineState*& pipeline : g_pipelines)
    {
        if (pipeline)
            pipeline->Release();
        pipeline = nullptr;
    }
    ReleaseComputePipelines();
    ResetPipelineStates();
}

bool GetSelectedPipelineSetup(PipelineSetup& setup)
{
    const DeviceSlot& slot = GetDeviceSlot(0);
    if (!slot.device)
        return false;
    constexpr uint32_t kMaxListed = 16;
    DeviceInfo listed[kMaxListed];
    const uint32_t count = GetDeviceInfoList(listed, kMaxListed);
    // An adapter index of -2 is treated as the first listed adapter; other negative values are
    // refused by the next test.
    const int32_t entry = slot.adapterIndex == -2 ? 0 : slot.adapterIndex;
    if (entry < 0 || uint32_t(entry) >= count || listed[entry].featureClass < kMinimumFeatureClass)
        return false;
    // Sets one bit per node: one node gives mask 1, two give 3. A node count of 0 is treated as
    // one node.
    setup = {slot.device, (1u << std::max(slot.nodeCount, 1u)) - 1, UseRootSignature11()};
    return true;
}

bool InitFromShaderDef(const PipelineSetup& setup, Platform::MemoryBuffer& buffer, const InitResultState* globals)
{
    // Earlier state goes first, so when a later step fails the renderer has no pipelines rather
    // than the old ones.
    ShutdownPipelines();
    ShaderDefContents contents{};
    if (!setup.device || !ReadShaderDef(buffer, contents) || contents.platform != kShaderDefTargetDX12)
        return false;
    FillStateTables(contents);
    WriteSamplerStates(setup.device, setup.nodeMask, contents.samplerCount);
    // Built for the sampler count of this definition. ReloadFromShaderDef keeps using the same
    // root signature with the new contents.
    ID3D12RootSignature* rootSignature =
        BuildRootSignature(setup.device, setup.nodeMask, contents.samplerCount, setup.useRootSignature11);
    if (!rootSignature)
        return false; // logged; every lookup fails
    g_device = setup.device;
    // This reference keeps the device alive for reloads, independent of the caller;
    // ShutdownPipelines releases it.
    g_device->AddRef();
    g_rootSignature = rootSignature;
    g_nodeMask = setup.nodeMask;
    g_templates = contents.templates;
    g_templateCount = contents.templateCount;
    // Must precede BuildPipelines, since the graphics descriptions and the mip pipelines copy
    // their input layouts from this table.
    BuildInputLayouts();
    const InitResultState none{0, nullptr};
    if (globals)
        CreateGlobalConstantSets(contents, *globals);
    // Runs after the handles exist, because it copies them. Without globals the count is 0, so
    // each global binding is logged and left out.
    FillPackageConstants(contents, globals ? *globals : none);
    BuildPipelines(contents, true);
    return true;
}

bool ReloadFromShaderDef(Platform::MemoryBuffer& buffer)
{
    ShaderDefContents contents{};
    // The checks come before the release, so an unreadable buffer or one for another platform
    // leaves the current pipelines in use. Without a prior InitFromShaderDef there is no device
    // and the reload is refused.
    if (!g_device || !ReadShaderDef(buffer, contents) || contents.platform != kShaderDefTargetDX12)
        return false;
    // The caller has waited for the GPU: nothing recorded refers to these any more.
    ReleasePipelineObjects();
    // Passing false leaves the mip pipelines and sampler pairs as they are; device, root
    // signature, node mask and package constants are kept as well.
    BuildPipelines(contents, false);
    return true;
}

ID3D12RootSignature* GetSharedRootSignature()
{
    // Lent without adding a reference: null before a successful InitFromShaderDef and after
    // ShutdownPipelines.
    return g_rootSignature;
}

const PipelineTemplate* GetPipelineTemplate(uint32_t index)
{
    return g_templates && index < g_templateCount ? &g_templates[index] : nullptr;
}

// Releases everything InitFromShaderDef set up, with the device reference last. It may be called
// before any initialisation or twice in a row, since null pointers are skipped and the rest is
// cleared; InitFromShaderDef relies on that.
void ShutdownPipelines()
{
    ReleasePipelineObjects();
    ReleaseMipGenerationPipelines();
    ClearSamplerPairs();
    if (g_rootSignature)
        g_rootSignature->Release();
    if (g_device)
        g_device->Release();
    g_rootSignature = nullptr;
    g_device = nullptr;
    g_templates = nullptr;
    g_templateCount = 0;
}
} // namespace Graphics::Internal

#pragma once
// Graphics pipeline states by 64-bit key. Every state any shader method can need is numbered
// up front from the shader package; command translation only looks them up, by the key of its
// current state within the range of the current package method.
#include <cstdint>

class ID3D12Device;
class ID3D12PipelineState;
class ID3D12RootSignature;
struct D3D12_GRAPHICS_PIPELINE_STATE_DESC;

namespace Platform
{
class MemoryBuffer;
} // namespace Platform

namespace Graphics::Internal
{
struct ShaderDefContents;
struct ShaderPackage;

inline constexpr uint32_t kMaxGraphicsPipelines = 8192;
inline constexpr uint32_t kMaxComputePipelines = 2048;
inline constexpr uint32_t kPipelinesPerJob = 50;
inline constexpr uint32_t kMaxGlobalSlots = 16; // global constant-set slots of one package
inline constexpr uint8_t kNoVertexFormat = 64;  // key value of a method without vertex input

// Topology index of the package -> D3D primitive topology, topology type, indexed-draw flag.
struct TopologyEntry
{
    uint8_t topology;
    uint8_t type;
    uint8_t indexed;
};
const TopologyEntry& GetTopology(uint32_t index); // index below kTopologyCount

// The translation state that selects a pipeline.
struct PipelineLookupState
{
    uint16_t package; // SP, 10 bits
    uint8_t method;   // SM, 6 bits
    uint16_t templateIndex;
    uint8_t configIndex;  // format configuration within the template
    uint8_t sampleBit;    // 1, 2, 4 or 8
    uint8_t vertexFormat; // kNoVertexFormat without vertex input
    uint8_t topologyType;
};

uint64_t MakePipelineKey(const PipelineLookupState& state);

// Pipelines of one package method: [first, last] inclusive; first == last with a key that is
// not the method's when it has none.
struct MethodPipelineRange
{
    uint32_t first;
    uint32_t last;
    uint32_t pixelTextureMask;
    uint32_t vertexTextureMask;
};

// Clears every key and restarts the numbering at 1 (0 means no pipeline).
void ResetPipelineStates();
// Numbers every pipeline of one method and stores its keys; returns how many were added. Only
// the sample counts at which the device makes a configuration's targets are numbered.
// Logs "Shader Package: %u.  Method: %u.  %u PSOs".
uint32_t EnumeratePipelineStates(const ShaderDefContents& contents, const ShaderPackage& package, uint32_t method);
// Every method of every package of a read package, recording their ranges and texture masks.
void EnumerateShaderPackages(const ShaderDefContents& contents);

// Index of the first pipeline in [first, last] whose key matches, or 0 with a log line.
uint32_t FindPipelineState(const PipelineLookupState& state, uint32_t first, uint32_t last);

uint32_t GetGraphicsPipelineCount(); // the next index to hand out
uint64_t GetPipelineKey(uint32_t index);
// Method count of package SP (0 when the package produced no pipeline) and a method's range.
uint32_t GetShaderPackageMethodCount(uint32_t package);
const MethodPipelineRange& GetMethodPipelineRange(uint32_t package, uint32_t method);

// Pipeline objects. Enumeration also writes each pipeline's description while a description
// area is reserved (Begin..End); the creation jobs then create every described pipeline.
bool BeginPipelineDescriptions(ID3D12RootSignature* rootSignature, uint32_t nodeMask);
void EndPipelineDescriptions();
// Null outside Begin..End and for index 0.
const D3D12_GRAPHICS_PIPELINE_STATE_DESC* GetPipelineDescription(uint32_t index);
// ceil(count / 50): indices 1..count-1, 50 per job.
uint32_t GetPipelineCreationJobCount(uint32_t pipelineCount);
// One compute pipeline per kernel whose program is compiled; a kernel without one, or whose
// creation fails, gets index 0.
void CreateComputePipelines(const ShaderDefContents& contents, ID3D12Device* device, ID3D12RootSignature* rootSignature,
                            uint32_t nodeMask);

ID3D12PipelineState* GetGraphicsPipeline(uint32_t index); // null when not created
uint32_t GetComputePipelineIndex(uint32_t package, uint32_t kernel);
ID3D12PipelineState* GetComputePipeline(uint32_t index);
uint32_t GetComputePipelineWord(uint32_t index); // kernel << 8 | CP & 0xff
uint32_t GetComputePipelineCount();              // the next index to hand out
// Releases every graphics and compute pipeline and restarts both numberings at 1.
void ReleasePipelineObjects();

// The global constant sets of the package: handles by constant-set id, filled at start-up.
struct InitResultState
{
    uint32_t count;
    uint16_t* handles;
};
// Creates each global constant set (kind 0) of the package at handles[id]; an id past count is
// left out with a log line.
void CreateGlobalConstantSets(const ShaderDefContents& contents, const InitResultState& globals);
// Each package's global slots (slot <- handles[index] of its bindings; slot count = highest + 1,
// for compute packages the binding count) and its dynamic constant-set size (the kind-2 set
// named first by the last method or kernel that names one). Kept by reloads.
void FillPackageConstants(const ShaderDefContents& contents, const InitResultState& globals);
const uint16_t* GetPackageGlobals(uint32_t package, uint32_t& slotCount);
uint32_t GetPackageDynamicSize(uint32_t package);
const uint16_t* GetComputePackageGlobals(uint32_t package, uint32_t& count);
uint32_t GetComputePackageDynamicSize(uint32_t package);

struct PipelineSetup
{
    ID3D12Device* device;
    uint32_t nodeMask; // every node of the device
    bool useRootSignature11;
};
// The selected device (slot 0) with all its nodes and its root-signature version; false when
// there is none or its capability is below shader model 5.0 (feature class 10), when the
// renderer makes no pipelines at all.
inline constexpr uint32_t kMinimumFeatureClass = 10;
bool GetSelectedPipelineSetup(PipelineSetup& setup);
// Reads the package in place (it must stay where it is), fills the state tables and writes the
// samplers into each node's sampler heap, creates the global constant sets into *globals (when
// given) and fills each package's slots, creates the shared root signature, the input layouts
// of the registered vertex formats, every graphics pipeline (on job threads), the mip-generation
// pipelines, the sampler pairs and the compute pipelines, and logs "PSO creation took %f
// seconds". False when the package is refused or not for this renderer, or the root signature
// cannot be made; nothing is created then.
bool InitFromShaderDef(const PipelineSetup& setup, Platform::MemoryBuffer& buffer,
                       const InitResultState* globals = nullptr);
// Rebuilds every pipeline from a new package; states, templates, layouts and the root signature
// keep their start-up values. The caller waits for the GPU first. False when refused.
bool ReloadFromShaderDef(Platform::MemoryBuffer& buffer);
ID3D12RootSignature* GetSharedRootSignature();
// The package's pipeline templates (read in place; valid while the package is loaded), null
// past the last or without a package.
struct PipelineTemplate;
const PipelineTemplate* GetPipelineTemplate(uint32_t index);
// Releases the pipelines, the root signature and the device reference.
void ShutdownPipelines();
} // namespace Graphics::Internal

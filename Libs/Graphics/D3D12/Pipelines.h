#pragma once
// Graphics pipeline states by 64-bit key. Every state any shader method can need is numbered
// up front from the shader package; command translation only looks them up, by the key of its
// current state within the range of the current package method.
#include <cstdint>

namespace Graphics::Internal
{
struct ShaderDefContents;
struct ShaderPackage;

inline constexpr uint32_t kMaxGraphicsPipelines = 8192;
inline constexpr uint8_t kNoVertexFormat = 64; // key value of a method without vertex input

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
// Numbers every pipeline of one method and stores its keys; returns how many were added.
// Logs "Shader Package: %u.  Method: %u.  %u PSOs".
uint32_t EnumeratePipelineStates(const ShaderDefContents& contents, const ShaderPackage& package,
                                 uint32_t method);
// Every method of every package of a read package, recording their ranges and texture masks.
void EnumerateShaderPackages(const ShaderDefContents& contents);

// Index of the first pipeline in [first, last] whose key matches, or 0 with a log line.
uint32_t FindPipelineState(const PipelineLookupState& state, uint32_t first, uint32_t last);

uint32_t GetGraphicsPipelineCount(); // the next index to hand out
uint64_t GetPipelineKey(uint32_t index);
// Method count of package SP (0 when the package produced no pipeline) and a method's range.
uint32_t GetShaderPackageMethodCount(uint32_t package);
const MethodPipelineRange& GetMethodPipelineRange(uint32_t package, uint32_t method);
} // namespace Graphics::Internal

#pragma once
// The fixed-layout records of a command stream. Translation reads them in place, so field
// order matters; sizes that translation relies on are checked below.
#include <cstddef>
#include <cstdint>

namespace Graphics
{

class CommandStream;

// Bits 28-31 of a record's first word. The names are the words of the frame log.
enum class CommandKind : uint32_t
{
    SurfaceSet = 0,
    Resolve = 1,
    GenerateMips = 2,
    CopyRenderTexture = 3,
    CopyTexture = 4,
    UpdateSubresource = 5,
    DispatchCompute = 6,
    ClearUAV = 7,
    ClearRT = 8,
    ClearDS = 9,
    GPUSync = 10,
    GPUFence = 11,
    CopyToReadbackTexture = 12,
    ReconstructResource = 13,
};

constexpr uint32_t kCommandKindShift = 28;
constexpr uint32_t kCommandFlagsMask = 0x0FFFFFFFu;

// Surface-set flags.
constexpr uint32_t kSetClearDepth = 0x02;
constexpr uint32_t kSetClearTargets = 0x04;
constexpr uint32_t kSetClearStencil = 0x08;
constexpr uint32_t kSetDiscardDepth = 0x40;
constexpr uint32_t kSetDiscardTargets = 0x80;

// Queues.
constexpr uint16_t kGfxQueue = 0;
constexpr uint16_t kCopyQueue = 1;
constexpr uint16_t kComputeQueue0 = 2;

// Low byte: mode (0 the nodes of the mask, 1 split); high byte: node mask (0 default,
// 1 node 0, 2 node 1, 3 all nodes).
using MultiGpuWord = uint16_t;
constexpr uint8_t kMultiGpuModeNodes = 0;
constexpr uint8_t kMultiGpuModeSplit = 1;
constexpr uint8_t kNodeMaskAll = 3;

constexpr uint32_t kMaxSetTargets = 4;
constexpr uint32_t kMaxSetUavs = 4;
constexpr uint32_t kMaxBindingPairs = 512;
constexpr uint32_t kMaxNodeDraws = 4096;
constexpr uint32_t kAllNodeDraws = 4096; // a range's first draw meaning "every draw of the node"
constexpr uint32_t kMaxConstantAllocation = 4096;
constexpr uint32_t kStreamStateBit = 0x80000000u;
constexpr uint16_t kStreamDispatchDescBit = 0x8000;
constexpr uint32_t kNoRecord = 0xFFFFFFFFu; // a refused set or command

struct SurfaceSetFields
{
    uint16_t pipelineTemplate;
    uint16_t targetCount;
    uint16_t uavCount;
    uint16_t depthTarget;
    uint16_t targets[kMaxSetTargets];
    uint16_t uavs[kMaxSetUavs];
    uint32_t firstRange;
    uint32_t endRange;
    uint8_t reserved;
    uint8_t stencilClear;
    float clearColor[4];
    float depthClear;
    uint32_t reserved2;
    float viewport[6]; // left, top, width, height, min depth, max depth; width 0 = whole target
};

struct DispatchSetFields
{
    uint32_t firstDispatch;
    uint32_t endDispatch;
};

struct ClearDSFields
{
    uint16_t target;
    float depth;
    uint8_t stencil;
    uint8_t clearDepth;
    uint8_t clearStencil;
};

struct ClearRTFields
{
    uint16_t target;
    float color[4];
};

struct ClearUAVFields
{
    uint16_t resource; // texture handle with an unordered-access view
    uint8_t integer;   // values are integers (else floats, as bits)
    uint32_t values[4];
};

struct CopyFields // CopyRenderTexture, CopyTexture
{
    uint16_t source;
    uint16_t destination;
};

struct GenerateMipsFields
{
    uint16_t texture;
};

struct ResolveFields
{
    uint16_t source;
    uint16_t destination;
    uint32_t format;
};

struct ReconstructFields
{
    uint16_t target;
    uint16_t sharedCopy;
};

struct UpdateSubresourceFields
{
    uint16_t target;
    uint32_t subresource;
    uint8_t* data; // inside the stream's upload space
    uint32_t left;
    uint32_t right;
    uint32_t top;
    uint32_t bottom;
    uint32_t rowBytes;
};

struct GPUFenceFields
{
    uint16_t waitQueue;
    uint16_t signalQueue;
};

// One command set or single command.
struct CommandSet
{
    uint32_t flagsAndKind;
    uint16_t queue;
    const char* name;
    uint16_t* bindingSlots;
    uint16_t* bindingHandles;
    uint32_t bindingCount;
    union
    {
        SurfaceSetFields surface;
        DispatchSetFields dispatch;
        ClearDSFields clearDS;
        ClearRTFields clearRT;
        CopyFields copy;
        GenerateMipsFields mips;
        ResolveFields resolve;
        ReconstructFields reconstruct;
        UpdateSubresourceFields update;
        GPUFenceFields fence;
        ClearUAVFields clearUAV;
    };
    MultiGpuWord multiGpu;
    uint8_t splitOverlap;

    CommandKind Kind() const { return static_cast<CommandKind>(flagsAndKind >> kCommandKindShift); }
    uint32_t Flags() const { return flagsAndKind & kCommandFlagsMask; }
};

// A slice of a memory node's draws.
struct DrawRange
{
    uint16_t node;
    uint32_t maskA;
    uint32_t maskB;
    uint32_t firstDraw; // kAllNodeDraws: every draw of the node, count ignored
    uint32_t drawCount;
};

struct DrawRecord
{
    uint32_t state;
    uint32_t maskA;
    uint32_t maskB;
    uint16_t method;
    uint16_t shaderSet;
    const uint8_t* constants;
    uint16_t constantSize;
    uint32_t startInstance;
    uint16_t instanceCount;
    uint16_t reserved;
};

struct DispatchRecord
{
    const uint8_t* constants;
    uint16_t dispatchDesc;
    uint16_t programSet;
    uint16_t method;
    uint16_t constantSize;
};

struct DispatchDesc
{
    uint8_t textureCount;
    uint8_t samplerCount;
    uint8_t uavCount;
    uint8_t unused[5];
    uint16_t groups[3];
    uint8_t samplers[4];
    uint16_t uavs[7];
    uint16_t textures[16];
};

struct DrawState
{
    uint16_t shaderPackage;
    uint16_t primitiveType;
    uint32_t primitiveCount;
    uint32_t firstIndex;
    int32_t baseVertex;
    uint32_t unused0;
    uint32_t indexBuffer;
    uint32_t vertexBuffer;
    uint32_t unused1;
    uint32_t textureCount;
    uint32_t unused2[2];
    uint16_t textures[31];
    uint8_t renderState[22];
};

static_assert(sizeof(DrawState) == 128, "draw states are 128-byte records");
static_assert(sizeof(DispatchDesc) == 64, "dispatch descriptions are 64-byte records");
static_assert(sizeof(void*) == 8, "pointer fields are 8 bytes");
static_assert(offsetof(DispatchDesc, textures) == 32 && offsetof(DrawState, textures) == 44, "record layout");

struct CommandStreamDesc
{
    uint32_t extraRanges;
    uint32_t nodeDraws;
    uint32_t nodeConstantBudget;
    uint32_t uploadSpace;
    uint32_t commandSets;
    uint32_t dispatchRecords;
    uint32_t stateRecords;
    uint32_t dispatchDescs;
    uint32_t unused;
};

struct CommandStreamNodeDesc
{
    uint32_t drawCapacity;
    uint32_t constantBudget;
    uint32_t unused;
};

struct CommandSetDesc
{
    uint16_t pipelineTemplate;
    uint8_t targetCount;
    uint8_t uavCount;
    const uint16_t* targets;
    const uint16_t* uavs;
    const float* viewport; // six floats, null = whole target
    uint16_t depthTarget;
    uint8_t reserved;
    uint32_t flags; // surface-set flags (kSetClearDepth, ...) and 0x20 wireframe
    MultiGpuWord multiGpu;
    uint8_t splitOverlap;
    // The render view the set draws for; kept apart from the flags, whose bits a view's
    // number (the world view's is 64, kSetDiscardDepth) would otherwise set.
    uint8_t viewIndex;
};

struct DispatchSetDesc
{
    uint16_t queue;
    uint32_t flags;
    MultiGpuWord multiGpu;
    uint8_t splitOverlap;
};

struct CopyRenderTextureDesc
{
    uint16_t source;
    uint16_t destination;
    uint16_t queue;
    MultiGpuWord multiGpu;
    uint8_t splitOverlap;
};

// Destination first: the reverse of CopyRenderTextureDesc.
struct CopyResourceDesc
{
    uint16_t destination;
    uint16_t source;
    uint16_t queue;
    MultiGpuWord multiGpu;
    uint8_t splitOverlap;
};

struct GenerateMipsDesc
{
    uint16_t texture;
    uint16_t queue;
    MultiGpuWord multiGpu;
    uint8_t splitOverlap;
};

struct TextureReconstructDesc
{
    uint16_t target;
    uint16_t sharedCopy;
    uint16_t queue;
    MultiGpuWord multiGpu;
    uint8_t splitOverlap;
};

struct UpdateSubresourceDesc
{
    uint16_t target;
    uint32_t subresource;
    uint32_t left;
    uint32_t top;
    uint32_t right;
    uint32_t bottom;
    const void* data;
    uint32_t sourcePitch;
    uint32_t elementSize;
    MultiGpuWord multiGpu;
    uint8_t splitOverlap;
};

// One entry of the frame's submission list.
struct SubmissionEntry
{
    const CommandSet* set;
    CommandStream* stream;
};

} // namespace Graphics

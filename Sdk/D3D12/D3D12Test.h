#pragma once
// Test switches of the software device: the adapter list with each adapter's answers, the
// video-memory budget, the debug layer, injected failures, and what the device found wrong.
// Failures can also be named in AUREVANT_TEST_FAIL: "d3d12-factory", "d3d12-device",
// "d3d12-swapchain", "d3d12-resource", "d3d12-present", "d3d12-debug",
// "d3d12-pipeline".
#include "D3D12/D3D12.h"

#include <string>
#include <vector>

namespace D3D12Test
{
enum class Failure : uint32_t
{
    CreateFactory,
    CreateDevice,
    CreateSwapChain,
    CreateResource,
    Present,
    DebugInterface, // D3D12GetDebugInterface fails
    CreatePipelineState,
    CreateCopyQueue,   // CreateCommandQueue of a copy queue fails
    CreateComputeList, // CreateCommandList of a compute list fails
    Count
};

// One adapter and what its devices answer. The default is the ordinary adapter of the
// software device: binding tier 3, 40 virtual-address bits, level 12_1, shader model 5.1,
// root signature 1.1, one node.
struct AdapterSetup
{
    DXGI_ADAPTER_DESC1 desc;
    UINT graphicsPreemptionGranularity;
    UINT computePreemptionGranularity;
    bool createDeviceFails;
    bool lacksAdapter3; // QueryInterface to IDXGIAdapter2/3 fails
    UINT nodeCount;     // 1 or 2
    D3D_FEATURE_LEVEL maxFeatureLevel;
    D3D12_FEATURE_DATA_D3D12_OPTIONS options;
    D3D12_FEATURE_DATA_GPU_VIRTUAL_ADDRESS_SUPPORT virtualAddress;
    D3D12_FEATURE_DATA_ARCHITECTURE architecture; // NodeIndex ignored
    D3D12_FEATURE_DATA_D3D12_OPTIONS1 options1;
    D3D_SHADER_MODEL highestShaderModel;
    D3D_ROOT_SIGNATURE_VERSION highestRootSignature;
    uint32_t failingQueries; // bit (1 << D3D12_FEATURE): that CheckFeatureSupport fails
    char driverVersion[64];
};
AdapterSetup GetDefaultAdapterSetup();
// The default answers under another description.
AdapterSetup MakeAdapterSetup(const DXGI_ADAPTER_DESC1& desc);

// Replaces the adapter list (count 0: no adapter at all). ResetAdapters restores the one
// ordinary adapter of the software device.
void SetAdapters(const DXGI_ADAPTER_DESC1* adapters, UINT count);
void SetAdapterSetups(const AdapterSetup* adapters, UINT count);
void ResetAdapters();
DXGI_ADAPTER_DESC1 GetDefaultAdapter();

// A display every adapter reports, with its modes in listing order (any formats).
struct OutputSetup
{
    char16_t name[32];
    std::vector<DXGI_MODE_DESC> modes;
};
// Replaces the outputs (count 0: no output at all). ResetOutputs restores the one default
// output: 1280x720 and 1920x1080 at 60 / 1 Hz, progressive, scaling unspecified, each in
// formats 28, 87 and 24.
void SetOutputs(const OutputSetup* outputs, UINT count);
void ResetOutputs();

// What a swap chain of the software device did since the last take: the buffer index each
// present showed, the last present's arguments, every ResizeTarget mode and the number of
// SetFullscreenState calls.
struct SwapChainRecord
{
    std::vector<UINT> presentedBuffers;
    UINT lastSyncInterval = 0;
    UINT lastFlags = 0;
    std::vector<DXGI_MODE_DESC> targets;
    UINT fullscreenChanges = 0;
};
SwapChainRecord TakeSwapChainRecord(IDXGISwapChain3* swapChain);
// Every present fails with the result (S_OK: presents work again); for
// DXGI_ERROR_DEVICE_REMOVED the device then reports the reason.
void SetPresentResult(HRESULT result, HRESULT removedReason = S_OK);

// Presented frames as PNG: each successful present then writes the buffer it shows as
// "<folder>/present-NNNNNN.png" (numbered from 000001; RGB, 8 bits; formats 2, 10, 24, 28, 29,
// 87, 91). The folder is made when missing; one that cannot be made or written gives one line
// on stderr and no further files. Without a test's folder the device reads
// AUREVANT_PRESENT_PNG at the first present; Reset goes back to that.
void SetPresentImageFolder(const std::string& folder);
void ResetPresentImageFolder();
// Files written since the folder was set.
uint64_t GetPresentImageCount();

// What CheckFeatureSupport(MULTISAMPLE_QUALITY_LEVELS) answers for a format and sample count,
// and which qualities resources may be made with. Default: one level at 1 sample for every
// format with a texel layout, none otherwise: the device draws single-sampled targets only.
void SetMultisampleQualityLevels(DXGI_FORMAT format, UINT sampleCount, UINT levels);
void ResetMultisampleQualityLevels();
// Makes the device answer as an adapter that draws multisampled targets would: one quality level
// at 2, 4 and 8 samples for every uncompressed format (the table's entries still win). Off again
// with false or ResetAll; ResetMultisampleQualityLevels only drops the table's entries.
void AnswerMultisampleLevels(bool answer = true);
// A test's multisampling adapter, for as long as it lives.
struct MultisampledAdapter
{
    MultisampledAdapter() { AnswerMultisampleLevels(true); }
    ~MultisampledAdapter() { AnswerMultisampleLevels(false); }
    MultisampledAdapter(const MultisampledAdapter&) = delete;
    MultisampledAdapter& operator=(const MultisampledAdapter&) = delete;
};

// Budget of a node's segment group and the usage of everything else on it; the usage the
// adapter reports adds the resident resources made on that node (default heaps are local,
// upload and read-back heaps non-local). Defaults: local 256 MiB, non-local 1 GiB, no other use.
void SetVideoMemory(UINT node, DXGI_MEMORY_SEGMENT_GROUP group, uint64_t budget, uint64_t otherUsage);
void ResetVideoMemory();
uint64_t GetResidentBytes(UINT node, DXGI_MEMORY_SEGMENT_GROUP group);

// Objects named in MakeResident and Evict calls since the start of the run.
struct ResidencyCounters
{
    uint64_t madeResident;
    uint64_t evicted;
};
ResidencyCounters GetResidencyCounters();
bool IsResident(ID3D12Pageable* object);

void SetFailure(Failure failure, bool on);
void ClearFailures();
// Turns the debug layer off again (EnableDebugLayer keeps it on for the rest of the run).
void ResetDebugLayer();
bool IsDebugLayerEnabled();

// Errors the device found (debug-layer errors, with or without the layer): misuse, rejected
// commands, evicted objects used, waits that could never end. Returns those raised since the
// last call and forgets them.
std::vector<std::string> TakeDeviceErrors();

// Objects alive (for leak checks) and command lists that were executed while still open,
// or commands that named a view or resource that no longer exists.
int64_t GetLiveObjectCount();
uint64_t GetRejectedCommandCount();
// Draws of a drawing behaviour (the reference pair or a UI set) that drew nothing because the
// reference path cannot run them, since the start of the run.
uint64_t GetUndrawnReferenceCount();
// Draws of a drawing behaviour with no vertices, indices or instances, refused since the start
// of the run (said once as a warning).
uint64_t GetEmptyDrawCount();
// Draws whose pipeline has no reference behaviour (the device draws nothing for them), since the
// start of the run; dispatches aside.
uint64_t GetDrawsWithoutReferenceCount();
// The serial the next object gets, and the objects alive made at or after a serial, one line
// each ("<class> refs=<n> name=<name>").
uint64_t GetNextSerial();
std::vector<std::string> ListLiveObjects(uint64_t sinceSerial);

// Reports every queue still holding work behind a Wait that nothing queued will satisfy (a
// device error each, naming the wait) and drops that work. Released queues do the same.
void FlushQueues();
// The state the device tracks for a subresource; UINT32_MAX for a bad subresource.
uint32_t GetResourceState(ID3D12Resource* resource, UINT subresource);
// Copies stored bytes of any resource (DEFAULT heaps included) in storage order; false when
// the range lies outside the resource.
bool ReadResourceBytes(ID3D12Resource* resource, uint64_t offset, void* out, uint64_t size);
// Bytes of the resource's storage on memory pages the process has written (a page only read
// or never touched takes no memory): 0 before the storage is made, UINT64_MAX where the system
// does not say.
uint64_t WrittenStorageBytes(ID3D12Resource* resource);
// One look for storage to give back as each Present makes: a texture no command wrote through
// enough looks, each subresource one texel or block repeated, keeps a row of each instead.
void LookForRepeatedStorage();
// Writes stored bytes directly (contents no command can make, such as distinct samples of a
// multisampled texture); false when the range lies outside the resource.
bool WriteResourceBytes(ID3D12Resource* resource, uint64_t offset, const void* data, uint64_t size);

// Whether the descriptor at the handle (inside a live heap) is a view of the resource.
bool IsViewOf(D3D12_CPU_DESCRIPTOR_HANDLE view, ID3D12Resource* resource);

// One draw or dispatch a queue ran, with what was bound when it was recorded. Pipelines whose
// shaders carry a behaviour id run the device's reference path for it: behaviour 1 (compute)
// and 3 (pixel) write the 2x2 box filter of the mip level their source view (table 1, or 0
// for the pixel shader) shows into the level their target view (table 2, or render target 0)
// names, averaging in linear space for sRGB targets or when root constant 0 is 1; a vertex
// shader of behaviour 4 with a pixel shader of behaviour 5, and pixel shaders of the UI's
// behaviours (6 and up), draw through the reference rasteriser (Rasterizer.h, UIReference.h).
struct DrawLogEntry
{
    enum Kind : uint32_t
    {
        Draw,
        DrawIndexed,
        Dispatch,
    };
    Kind kind;
    D3D12_COMMAND_LIST_TYPE listType;
    ID3D12PipelineState* pipeline; // for comparison only (not referenced)
    uint64_t tables[8];            // GPU descriptor handle per root parameter, 0 unset
    uint64_t constantBuffers[8];   // root constant-buffer address per parameter, 0 unset
    UINT constants[8];             // first 32-bit root constant per parameter
    D3D_PRIMITIVE_TOPOLOGY topology;
    UINT targetCount;
    ID3D12Resource* targets[8]; // for comparison only
    ID3D12Resource* depth;
    D3D12_INDEX_BUFFER_VIEW indexBuffer;
    D3D12_VERTEX_BUFFER_VIEW vertexBuffer;
    D3D12_VIEWPORT viewport;
    D3D12_RECT scissor;
    UINT count; // vertices or indices
    UINT instanceCount;
    UINT start; // first vertex or index
    int32_t baseVertex;
    UINT startInstance;
    UINT groups[3];
    uint8_t behaviour; // the pipeline's reference behaviour, 0 none
};
// Entries of every queue in execution order since the last call; forgets them. The log keeps
// the first kDrawLogCapacity draws after a call and drops later ones; before the first call
// (or ResetAll) it keeps none, so a program that never reads it pays nothing for it.
constexpr size_t kDrawLogCapacity = 65536;
std::vector<DrawLogEntry> TakeDrawLog();
// Calls recorded into lists since the last call (state setting, tables, draws, dispatches,
// clears, copies); forgets the count.
uint64_t TakeRecordedCallCount();

// Adapters, outputs, failures, video memory, the debug layer and the PNG folder back to their
// defaults; errors dropped.
void ResetAll();
} // namespace D3D12Test

#pragma once
// Shared by the software device's sources.
#include "D3D12/D3D12.h"
#include "D3D12/D3D12Test.h"

#include <cstdint>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <mutex>
#include <string>
#include <vector>

namespace D3D12Test
{
struct RootSignatureCopy;
}

namespace D3D12Internal
{
bool IsFailing(D3D12Test::Failure failure);
// A command the device refuses: counted, and a device error.
void CountRejected(const char* what = "a command was rejected");
void CountRejectedAs(D3D12_MESSAGE_ID id, const char* what);
std::vector<DXGI_ADAPTER_DESC1> GetAdapters();
std::vector<D3D12Test::AdapterSetup> GetAdapterSetups();
// Swap chains (SwapChain.cpp): the description is checked and a zero size filled from the window.
HRESULT CreateSwapChainObject(ID3D12CommandQueue* queue, HWND window, const DXGI_SWAP_CHAIN_DESC1& desc,
                              IDXGISwapChain3** swapChain);
// The device-removed reason of an injected present failure (S_OK otherwise).
HRESULT PresentRemovedReason();
// Output index of the D3D12Test list (Outputs.cpp); DXGI_ERROR_NOT_FOUND past the last.
HRESULT MakeOutput(UINT index, IDXGIOutput** output);
// The answers of an adapter the factory made; null for anything else.
const D3D12Test::AdapterSetup* SetupOfAdapter(IUnknown* adapter);

// Debug-layer messages: errors go to the test list (D3D12Test::TakeDeviceErrors) and, like
// every other message, to the info queue of each device made with the layer on.
void RaiseMessage(D3D12_MESSAGE_SEVERITY severity, D3D12_MESSAGE_ID id, const std::string& text);
void RaiseError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An error of one of the device's own checks (the ids in D3D12.h).
void RaiseCheck(D3D12_MESSAGE_ID id, const char* format, ...) __attribute__((format(printf, 2, 3)));
class InfoQueue;
void RegisterInfoQueue(InfoQueue* queue);
void UnregisterInfoQueue(InfoQueue* queue);
void DeliverToQueue(InfoQueue* queue, D3D12_MESSAGE_SEVERITY severity, D3D12_MESSAGE_ID id, const std::string& text);
bool DebugLayerEnabled();
void EnableDebugLayerForDevices();
ID3D12InfoQueue* CreateInfoQueue();
ID3D12DebugDevice* CreateDebugDevice(uint64_t deviceSerial);

// The answers to CheckFeatureSupport.
HRESULT AnswerFeature(const D3D12Test::AdapterSetup& setup, D3D12_FEATURE feature, void* data, UINT size);

// Layout rules of D3D12 (Layout.cpp).
D3D12_RESOURCE_ALLOCATION_INFO AllocationInfoFor(const D3D12_RESOURCE_DESC& desc);
void CopyableFootprints(const D3D12_RESOURCE_DESC& desc, UINT first, UINT count, UINT64 baseOffset,
                        D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rowCounts, UINT64* rowSizes,
                        UINT64* totalBytes);

// Where a texture subresource lives in the device's storage: subresources one after another
// (index = mip + mips x slice), each tightly packed rows of texel blocks, depth slices, then
// samples. False for a bad description or subresource.
struct SubresourceLayout
{
    uint64_t offset;
    uint64_t rowBytes;
    UINT rows;                 // block rows
    UINT width, height, depth; // texels
    UINT blockWidth, blockHeight;
    UINT samples;
};
bool StoredSubresource(const D3D12_RESOURCE_DESC& desc, UINT subresource, SubresourceLayout& out);
uint64_t StoredTextureSize(const D3D12_RESOURCE_DESC& desc);
// MipLevels 0 is the full chain (1 for multisampled and bad descriptions).
UINT MipCountOf(const D3D12_RESOURCE_DESC& desc);
// The quality levels the device reports for a format and sample count (D3D12Test table).
UINT MultisampleQualityLevels(DXGI_FORMAT format, UINT count);

// Zeroed bytes: small ones from the C library (calloc), larger ones mapped from the system
// and given back to it when freed (StoragePool.cpp). Mapped pages stay without memory until a
// command writes them, so the mips nothing makes, the buffer space nothing fills and the
// targets nothing draws take none; and a released resource's pages are the system's again at
// once (the C library keeps large blocks it once freed in its heap, resident, and zeroes
// them again by writing).
void* AllocateZeroedBytes(size_t bytes);
void FreeZeroedBytes(void* memory, size_t bytes) noexcept;
// Gives the system back the memory pages wholly inside [bytes, bytes + size) that hold only
// zeros: they read as zero again, and take no memory until written. Storage that a copy just
// wrote calls it (the terrain cache's pages are mostly zero blocks).
void DropZeroPages(uint8_t* bytes, uint64_t size) noexcept;
// Whether [bytes, bytes + size) holds only zeros; if so its pages go back as DropZeroPages
// gives them (a target cleared to zero again with nothing drawn on it since).
bool DropIfZero(uint8_t* bytes, uint64_t size) noexcept;
template <class T> struct ZeroPageAllocator
{
    using value_type = T;
    ZeroPageAllocator() = default;
    template <class U> ZeroPageAllocator(const ZeroPageAllocator<U>&) noexcept {}
    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
            throw std::bad_alloc();
        return static_cast<T*>(AllocateZeroedBytes(count * sizeof(T)));
    }
    void deallocate(T* memory, size_t count) noexcept { FreeZeroedBytes(memory, count * sizeof(T)); }
    // Growing leaves the new bytes as the allocation gave them.
    template <class U> void construct(U*) noexcept {}
    template <class U, class... Arguments> void construct(U* at, Arguments&&... arguments)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
    template <class U> bool operator==(const ZeroPageAllocator<U>&) const noexcept { return true; }
};
using ResourceStorage = std::vector<uint8_t, ZeroPageAllocator<uint8_t>>;

// Zero-filled storage of `size` bytes, from storage released resources left (StoragePool.cpp)
// when one of about that size is kept; KeepStorage offers a released resource's storage.
// [overwrittenBegin, overwrittenEnd) is left as it comes: the caller writes it at once.
void MakeZeroedStorage(ResourceStorage& storage, uint64_t size, uint64_t overwrittenBegin = 0,
                       uint64_t overwrittenEnd = 0);
void KeepStorage(ResourceStorage&& storage);

// Every live resource has a process-unique id; views hold ids, so a view of a released
// resource is found to be stale instead of reaching freed memory.
class Resource;
uint64_t RegisterResource(Resource* resource);
void UnregisterResource(uint64_t id);
// Null when no longer alive. The caller must not keep the pointer past the current call.
Resource* FindResource(uint64_t id);

class Resource final : public ID3D12Resource
{
public:
    Resource(const D3D12_RESOURCE_DESC& desc, D3D12_HEAP_TYPE heap, uint64_t storageSize, UINT node,
             const D3D12_CLEAR_VALUE* clearValue, uint32_t initialState);
    ~Resource() override;

    D3D12_RESOURCE_DESC GetDesc() override { return m_desc; }
    D3D12_HEAP_TYPE GetHeapType() override { return m_heap; }
    HRESULT Map(UINT subresource, const D3D12_RANGE* readRange, void** data) override;
    void Unmap(UINT, const D3D12_RANGE*) override {}
    UINT64 GetStorageSize() override { return m_storageSize; }
    UINT64 GetGPUVirtualAddress() override
    {
        return m_desc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER ? m_id << 32 : 0;
    }

    uint64_t GetId() const { return m_id; }
    // Storage is made (zero-filled) on first use.
    uint8_t* Bytes();
    // Before a command that writes [begin, end) whole: storage made now skips zeroing that range.
    void PrepareOverwrite(uint64_t begin, uint64_t end);
    // The storage if it is made yet, else null (nothing made on the way).
    const uint8_t* MadeBytes() const { return m_bytes.load(std::memory_order_acquire); }

    // Residency (Residency.cpp): a count, resident while above 0; the bytes it takes in its
    // node's segment group are its allocation size.
    UINT GetNode() const { return m_node; }
    bool IsLocal() const { return m_heap == D3D12_HEAP_TYPE_DEFAULT; }
    uint64_t GetAllocationSize() const { return m_allocationSize; }
    bool IsResident() const { return m_residency > 0; }
    int32_t m_residency = 1;

    // Tracked states, one per subresource (Validation.cpp).
    UINT GetSubresourceCount() const { return UINT(m_states.size()); }
    uint32_t GetState(UINT subresource) const { return m_states[subresource]; }
    void SetState(UINT subresource, uint32_t state) { m_states[subresource] = state; }

    bool HasClearValue() const { return m_hasClearValue; }
    const D3D12_CLEAR_VALUE& GetClearValue() const { return m_clearValue; }

    // Writes stamped per mip (every slice of it), so a mip level made from another is made
    // again only once its source was written since. Every command that writes a resource
    // notes it; one that cannot name the mip notes all of them.
    void NoteWrite();
    void NoteMipWrite(UINT mip);
    // Whether target mip `mip` already holds the box filter of `source` mip `sourceMip` as it
    // stands; MarkMipMade records that it now does.
    bool MipIsMadeFrom(UINT mip, Resource& source, UINT sourceMip, bool linear) const;
    void MarkMipMade(UINT mip, Resource& source, UINT sourceMip, bool linear);
    // Discarded subresources [first, first + count) (all of a buffer) get a recognisable
    // pattern, so a later read that relied on the old contents shows. A mip level that
    // already holds the pattern, or a box-filter result not written since, keeps its bytes
    // (a discarded level's contents are undefined): a level discarded before each remake,
    // or a target discarded every frame, then costs nothing while its source stays as it is.
    // Without storage yet, the pattern waits until the storage is made.
    void Discard(UINT first, UINT count);
    // Whether mip 0 of every slice still holds, whole and untouched since, the fill of the
    // `size`-byte pattern (a target cleared to the same value each frame and not drawn on);
    // MarkFilled records that it now does.
    bool HoldsFill(const void* pattern, uint32_t size) const;
    void MarkFilled(const void* pattern, uint32_t size);
    // A whole fill of mip 0 of every slice while no storage is made yet: the value is kept and
    // written when the storage is made (the first draw, copy or read that needs the bytes), so a
    // target only ever cleared takes no memory. False, nothing done, when the storage is made.
    bool DeferFill(const void* pattern, uint32_t size);
    // Storage in which every subresource repeats one element (texel or block), and which no
    // command wrote for a while, goes back to the system: one row of each subresource is kept
    // instead (the terrain cache's pages of one colour, made once and only sampled after).
    // Bytes() writes the rows out again. Called only while no command runs, or by a copy or
    // kernel that just wrote the resource (the first time only: later writes wait for the
    // looks, so a resource written mip by mip is not made again for each).
    void ReleaseIfRepeated(bool now = false);
    void ReleaseIfRepeatedOnceWritten();
    // Where a sampler reads the subresource: its stored bytes, or its kept row, the same for
    // every row (layout.rowBytes becomes 0).
    const uint8_t* SampledBytes(UINT subresource, SubresourceLayout& layout);
    // Whether the subresource reads as zero without storage: none is made yet and no discard
    // is waiting to write its pattern there. A level made from such a level is zero as well,
    // and ForgetPattern drops the pattern of the subresource a filter then wholly writes.
    bool ReadsAsUnmadeZero(UINT subresource) const;
    void ForgetPattern(UINT subresource);
    // No storage, and none of the contents a made storage would start with but a discard's
    // pattern (neither repeated rows nor a waiting fill there).
    bool UnmadeButForPattern(UINT subresource) const;

private:
    D3D12_RESOURCE_DESC m_desc;
    D3D12_HEAP_TYPE m_heap;
    uint64_t m_storageSize;
    uint64_t m_id;
    UINT m_node;
    uint64_t m_allocationSize;
    bool m_hasClearValue;
    D3D12_CLEAR_VALUE m_clearValue{};
    // Made on first use, which may come from several threads at once (Map is free-threaded):
    // the first maker holds the lock, and later callers read the published pointer.
    ResourceStorage m_storage;
    mutable std::mutex m_storageLock;
    std::atomic<uint8_t*> m_bytes{nullptr};
    std::vector<uint32_t> m_states;
    struct MipMade
    {
        uint64_t source = 0; // resource id; 0: not made by the box filter
        UINT sourceMip = 0;
        bool linear = false;
        uint64_t sourceStamp = 0;
        uint64_t stamp = 0; // this mip's stamp once made
    };
    std::vector<uint64_t> m_mipStamps; // last write of each mip
    std::vector<MipMade> m_mipsMade;
    std::vector<uint64_t> m_discardStamps; // the stamp of each mip's last pattern fill
    // Subresources discarded while no storage was made: the storage, once made, gets their
    // pattern first (under the storage lock), so the discard itself takes no memory.
    std::vector<uint8_t> m_pendingPattern;
    static constexpr uint8_t kDiscardPattern = 0xCD;
    void WritePattern(uint8_t* bytes, UINT subresource) const;
    void WritePendingPatterns();
    // A fill of mip 0 of every slice waiting, as the discards' patterns do, for the storage.
    uint8_t m_pendingFill[16] = {};
    uint32_t m_pendingFillSize = 0;
    void WritePendingFill(uint8_t* bytes) const;
    // While m_repeated: each subresource's row at m_rowOffsets[subresource]. The rows stay
    // until the next release, so a sampler of the current command may still read them after a
    // write made the storage again.
    std::vector<uint8_t> m_rows;
    std::vector<uint64_t> m_rowOffsets;
    std::atomic<bool> m_repeated{false};
    void WriteRepeatedRows();
    uint64_t m_quietStamp = 0; // the last write the releases' looks saw, and how many looks since
    uint32_t m_quietLooks = 0;
    uint32_t m_releases = 0;
    uint64_t m_notRepeatedStamp = UINT64_MAX; // a write whose contents were looked at and vary
    uint64_t m_fillStamp = UINT64_MAX;        // mip 0's stamp once filled whole with m_fill
    uint8_t m_fill[16] = {};
    uint32_t m_fillSize = 0;
    // A mapped resource is written behind the device's back: its mips never count as made.
    std::atomic<bool> m_mapped{false};
};

// Resource states (Validation.cpp). A transition's before-state must equal the tracked state
// of every subresource it names; false (device error, nothing changed) otherwise.
UINT SubresourceCountFor(const D3D12_RESOURCE_DESC& desc);
bool ApplyTransition(Resource& resource, UINT subresource, uint32_t before, uint32_t after);
// Whether every subresource is in a state that allows a command needing one of the bits of
// `allowed`. COMMON is promoted implicitly (as D3D12 does for buffers): any use passes.
bool CheckUse(Resource& resource, uint32_t allowed, const char* command);

// Descriptors (DescriptorHeap.cpp): a handle is the address of one of these.
struct Descriptor
{
    enum Kind : uint32_t
    {
        Empty,
        ConstantBufferView,
        ShaderResourceView,
        UnorderedAccessView,
        Sampler,
        RenderTargetView,
        DepthStencilView,
    };
    uint32_t kind;
    uint32_t reserved;
    uint64_t resource; // id, 0 for a null view
    uint8_t view[48];  // the view description, as given
};
static_assert(sizeof(Descriptor) == 64, "descriptor records are 64 bytes");

class DescriptorHeapObject;
// The heap holding [handle, handle + count descriptors) of the type; null (device error
// naming `call`) when the range is not inside one heap.
DescriptorHeapObject* FindHeapRange(uint64_t handle, UINT count, D3D12_DESCRIPTOR_HEAP_TYPE type, const char* call);
// The heap containing the handle, of any type; null when none.
DescriptorHeapObject* FindHeapOf(uint64_t handle);
bool IsShaderVisible(DescriptorHeapObject* heap);
ID3D12DescriptorHeap* AsInterface(DescriptorHeapObject* heap);
ID3D12DescriptorHeap* CreateDescriptorHeapObject(const D3D12_DESCRIPTOR_HEAP_DESC& desc);
Descriptor* DescriptorAt(uint64_t handle);
// Writes a descriptor after checking the destination; false when refused.
bool WriteDescriptor(D3D12_CPU_DESCRIPTOR_HANDLE destination, D3D12_DESCRIPTOR_HEAP_TYPE type,
                     const Descriptor& descriptor, const char* call);
void CopyDescriptors(UINT count, D3D12_CPU_DESCRIPTOR_HANDLE destination, D3D12_CPU_DESCRIPTOR_HANDLE source,
                     D3D12_DESCRIPTOR_HEAP_TYPE type);

// Command lists (CommandList.cpp).
ID3D12CommandAllocator* CreateAllocator(D3D12_COMMAND_LIST_TYPE type);
D3D12_COMMAND_LIST_TYPE AllocatorType(ID3D12CommandAllocator* allocator);
HRESULT CreateList(D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator, ID3D12GraphicsCommandList** list);
bool ListIsClosed(ID3D12CommandList* list);
// A held list and its allocator are referenced, and the allocator counts as in flight, from
// HoldList until DropHeldList.
ID3D12CommandAllocator* HoldList(ID3D12CommandList* list);
void RunList(ID3D12CommandList* list);
void DropHeldList(ID3D12CommandList* list, ID3D12CommandAllocator* allocator);

// Fences (Fence.cpp) and queues (Queue.cpp). One lock orders every queue and fence
// operation, so held work runs in signal order.
std::recursive_mutex& QueueLock();
ID3D12Fence* CreateFenceObject(UINT64 initialValue);
// Runs the work of held queues whose waits are now satisfied.
void RunHeldQueues();
// Whether a held queue has a queued signal of the fence reaching the value.
bool HeldSignalReaches(ID3D12Fence* fence, UINT64 value);
ID3D12CommandQueue* CreateQueueObject(ID3D12Device* device, const D3D12_COMMAND_QUEUE_DESC& desc);

// Video-memory accounting of resident resources (Residency.cpp).
void AddResidentBytes(UINT node, bool local, int64_t bytes);
HRESULT QueryVideoMemory(UINT node, DXGI_MEMORY_SEGMENT_GROUP group, DXGI_QUERY_VIDEO_MEMORY_INFO* info);
HRESULT MakeResident(UINT count, ID3D12Pageable* const* objects);
HRESULT Evict(UINT count, ID3D12Pageable* const* objects);

// Validates the description and works out the bytes it needs; 0 when it is refused.
uint64_t StorageSizeFor(const D3D12_RESOURCE_DESC& desc);
// Offers every live resource's storage to ReleaseIfRepeated (State.cpp): at each Present.
void ReleaseRepeatedStorage();

// A float as a half, rounded to nearest; NaN stays NaN, out of range becomes infinity.
uint16_t FloatToHalf(float value);
// A half as a float, exactly (subnormals, infinities and NaN included).
float HalfToFloat(uint16_t half);
// Fills the texels inside the rectangles (all of the resource when count is 0).
void ClearColor(Resource& target, const FLOAT color[4], UINT rectCount, const D3D12_RECT* rects);
// An integer unordered-access clear: each component takes the low bits of its value.
void ClearBits(Resource& target, const uint32_t values[4], UINT rectCount, const D3D12_RECT* rects);
void ClearDepth(Resource& target, UINT flags, FLOAT depth, uint8_t stencil, UINT rectCount, const D3D12_RECT* rects);

ID3D12Device* GetQueueDevice(ID3D12CommandQueue* queue);

// Reference paths of shaders with a behaviour id (Reference.cpp), run when a draw or dispatch
// executes; targetMip and targetFormat are render target 0's view when the draw was recorded.
void RunReference(uint8_t behaviour, const D3D12Test::DrawLogEntry& entry, UINT targetMip, DXGI_FORMAT targetFormat);
// Draws the UI draws RunReference still holds (they wait to share their rows among the job
// threads): at the end of every run of draws.
void FinishReferenceDraws();

// The block compression kernels' reference path (BlockKernels.cpp): compute pipelines of
// those behaviours are registered with where their root signature binds t0, u0 and the
// constants.
bool IsBlockCompressBehaviour(uint8_t behaviour);
void RegisterBlockKernel(ID3D12PipelineState* pipeline, const D3D12Test::RootSignatureCopy& root);
void UnregisterBlockKernel(ID3D12PipelineState* pipeline);
void RunBlockCompress(uint8_t behaviour, const D3D12Test::DrawLogEntry& entry);

// Pipeline states (PipelineState.cpp).
HRESULT CreateGraphicsPipeline(UINT nodeCount, const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc,
                               ID3D12PipelineState** state);
HRESULT CreateComputePipeline(UINT nodeCount, const D3D12_COMPUTE_PIPELINE_STATE_DESC* desc,
                              ID3D12PipelineState** state);
} // namespace D3D12Internal

#pragma once
// Slot tables behind every renderer handle. A handle is its slot number; slot 0 is never
// handed out, so handle 0 means "none". Released slots are reused only after the frames
// that may still read them on the GPU have ended: two frame ends later for resources the
// GPU reads directly, at the end of the same frame for records the CPU consumes when the
// frame is translated (memory nodes, state blocks, package instances).
#include <cstdint>

#include "Graphics/RendererLog.h"
#include "Platform/SpinLock.h"

namespace Graphics
{

enum class ResourceKind : uint8_t
{
    MemoryNode,
    IndexBuffer,
    VertexBuffer,
    ConstantSet,
    DepthTarget,
    Texture,
    ShaderInstance,
    ComputeInstance,
    StateBlock,
    Count
};

struct ResourceListInfo
{
    ResourceKind kind;
    const char* name;
    uint32_t capacity;
    uint8_t handleBits;      // 16 or 32
    uint8_t reapDelay;       // frame ends between release and reuse: 0 (same frame) or 2
    bool addRef;             // AddRef offered
    uint32_t startupHandles; // slots below this are reserved by renderer start-up
    uint32_t innerRoom;      // initial room of each release vector
};

inline constexpr ResourceListInfo kResourceLists[] = {
    {ResourceKind::MemoryNode, "memory nodes", 1024, 16, 0, false, 1, 128},
    {ResourceKind::IndexBuffer, "index buffers", 8192, 32, 2, true, 2, 128},
    {ResourceKind::VertexBuffer, "vertex buffers", 8192, 32, 2, true, 2, 128},
    {ResourceKind::ConstantSet, "constant sets", 32768, 16, 2, true, 1, 100},
    {ResourceKind::DepthTarget, "depth targets", 64, 16, 2, false, 1, 64},
    {ResourceKind::Texture, "textures", 32768, 16, 2, true, 10, 512},
    {ResourceKind::ShaderInstance, "shader package instances", 8192, 16, 0, true, 1, 512},
    {ResourceKind::ComputeInstance, "compute package instances", 8192, 16, 0, false, 1, 512},
    {ResourceKind::StateBlock, "state blocks", 1310720, 32, 0, false, 1, 16384},
};
static_assert(sizeof(kResourceLists) / sizeof(kResourceLists[0]) == static_cast<size_t>(ResourceKind::Count),
              "one row per list kind");

// Frame ends recycle the lists in this order.
inline constexpr ResourceKind kRecycleOrder[] = {
    ResourceKind::VertexBuffer, ResourceKind::IndexBuffer,    ResourceKind::Texture,
    ResourceKind::StateBlock,   ResourceKind::ShaderInstance, ResourceKind::MemoryNode,
    ResourceKind::DepthTarget,  ResourceKind::ConstantSet,    ResourceKind::ComputeInstance,
};

// A growable vector of slots in aligned engine memory.
class SlotVector
{
public:
    SlotVector() = default;
    ~SlotVector();
    SlotVector(const SlotVector&) = delete;
    SlotVector& operator=(const SlotVector&) = delete;

    bool Reserve(uint32_t capacity);
    bool Push(uint32_t slot); // false when it cannot grow
    uint32_t Pop() { return m_data[--m_count]; }
    // Moves every slot of other to the end of this one; false (other kept) when it cannot grow.
    bool Append(SlotVector& other);
    void Swap(SlotVector& other);
    void Clear() { m_count = 0; }
    uint32_t Size() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }
    uint32_t operator[](uint32_t i) const { return m_data[i]; }

private:
    uint32_t* m_data = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

class ResourceList
{
public:
    explicit ResourceList(const ResourceListInfo& info);
    // For tests and tools: the row of kind with another capacity.
    ResourceList(const ResourceListInfo& info, uint32_t capacity);
    ~ResourceList();
    ResourceList(const ResourceList&) = delete;
    ResourceList& operator=(const ResourceList&) = delete;

    // A free slot with its count raised to 1, or 0 when the list is full.
    uint32_t AddResource();
    // The new count; 0 for handle 0, a handle out of range or a slot that is not live.
    uint32_t AddRef(uint32_t handle);
    // The count left; at 0 the slot waits for its frame end.
    uint32_t RemoveResource(uint32_t handle);
    // As RemoveResource, but a slot reaching 0 is free for the very next AddResource.
    uint32_t ReturnResource(uint32_t handle);

    // Frame end: moves the slots whose delay ran out to the reap vector.
    void Recycle();
    // Calls release for each slot of the reap vector, outside the list's lock (a callback may
    // add and release handles of this list), then frees them for reuse.
    void Reap(void (*release)(void* context, uint32_t slot, void* payload), void* context);
    // Shut-down: every slot free, nothing pending.
    void Clear();
    // Start-up: slots below highWater are taken by built-in objects.
    void ReserveHandles(uint32_t highWater);

    uint32_t GetRefCount(uint32_t handle) const;
    bool IsLive(uint32_t handle) const { return GetRefCount(handle) != 0; }
    uint32_t GetHighWater() const { return m_highWater; }
    uint32_t GetFreeCount() const;
    uint32_t GetPendingCount() const;
    uint32_t GetCapacity() const { return m_capacity; }
    const ResourceListInfo& GetInfo() const { return m_info; }

    // The payload pointer of a slot (kept only by the node list).
    void* GetPayload(uint32_t handle) const;
    void SetPayload(uint32_t handle, void* payload);

    // The renderer's list of a kind; its start-up handles are reserved from the first use on.
    static ResourceList& Get(ResourceKind kind);
    // Reserves every renderer list's start-up handles again (after a Clear).
    static void ReserveStartupHandles();

private:
    uint32_t Release(uint32_t handle, bool toFreeList);
    bool ValidHandle(uint32_t handle) const;

    const ResourceListInfo& m_info;
    uint32_t m_highWater = 1;
    Platform::SpinLock m_lock;
    uint32_t m_capacity;
    uint32_t* m_refCounts = nullptr;
    void** m_payloads = nullptr;
    SlotVector m_pending[3];
    uint32_t m_current = 0;
    SlotVector m_reap;
    SlotVector m_free;
    RendererLog::Site m_fullSite;
};

// Add-only numbering of the pipeline-state tables; starts at 1, never releases.
class HotColdList
{
public:
    explicit HotColdList(uint32_t capacity) : m_capacity(capacity) {}
    // The next index, or 0 when full. One thread at a time.
    uint32_t AddResource();
    uint32_t GetCount() const { return m_counter; }
    // Back to 1 (a reload renumbers every pipeline state).
    void Reset() { m_counter = 1; }

private:
    uint32_t m_counter = 1;
    uint32_t m_capacity;
    RendererLog::Site m_fullSite;
};

} // namespace Graphics

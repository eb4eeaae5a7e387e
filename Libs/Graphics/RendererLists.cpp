// The renderer's handle-backed records that live in the resource lists: memory nodes, state
// blocks (the global state table) and package instances (fixed tables read without a lock), and the
// flush of every list.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>

#include <sys/mman.h>

#include "Graphics/CommandRecords.h"
#include "Graphics/D3D12/BufferStorage.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/TranslationSources.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/ResourceList.h"
#include "Graphics/VertexFormatStrides.h"
#include "Platform/TextHash.h"

namespace Graphics
{
namespace
{

struct PackageInstanceRecord
{
    uint32_t count;
    uint32_t package;
    uint16_t constantSets[4];
};

// The global state table: one 128-byte record per state-block handle, reserved at once as
// anonymous memory (160 MiB of address space; pages cost memory only when written), so that a
// handle reaches its record with one multiplication and no lock. A slot is written only by the
// creation that owns it.
DrawState* GetStateTable()
{
    static DrawState* s_states = [] {
        const size_t bytes = size_t(kResourceLists[size_t(ResourceKind::StateBlock)].capacity) * sizeof(DrawState);
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return memory == MAP_FAILED ? nullptr : static_cast<DrawState*>(memory);
    }();
    return s_states;
}

bool IsStateIndex(uint32_t state)
{
    return GetStateTable() != nullptr && state < kResourceLists[size_t(ResourceKind::StateBlock)].capacity;
}

// Package-instance records by handle, read for every draw by the recording workers: fixed
// tables of two words a record, read without a lock. A record is written (under the lock, which
// orders the writers) by the creation that owns its slot, before the handle is handed out.
constexpr uint32_t kInstanceHandles = kResourceLists[size_t(ResourceKind::ShaderInstance)].capacity;
static_assert(kResourceLists[size_t(ResourceKind::ComputeInstance)].capacity == kInstanceHandles);

struct InstanceTable
{
    std::atomic<uint64_t> words[kInstanceHandles][2] = {};
    std::atomic<uint32_t> size{0}; // past the highest slot written
};

struct Tables
{
    std::mutex lock;
    InstanceTable shaderInstances;
    InstanceTable computeInstances;
};

Tables& GetTables()
{
    static Tables* s_tables = new Tables; // lives until the program ends
    return *s_tables;
}

static_assert(sizeof(PackageInstanceRecord) == 2 * sizeof(uint64_t));

void Store(InstanceTable& table, uint32_t slot, const PackageInstanceRecord& record)
{
    if (slot >= kInstanceHandles)
        return;
    uint64_t words[2];
    std::memcpy(words, &record, sizeof(words));
    std::lock_guard<std::mutex> guard(GetTables().lock);
    table.words[slot][0].store(words[0], std::memory_order_relaxed);
    table.words[slot][1].store(words[1], std::memory_order_relaxed);
    if (table.size.load(std::memory_order_relaxed) <= slot)
        table.size.store(slot + 1, std::memory_order_release);
}

// False for a slot never written.
bool Load(const InstanceTable& table, uint32_t slot, PackageInstanceRecord& record)
{
    if (slot == 0 || slot >= table.size.load(std::memory_order_acquire))
        return false;
    const uint64_t words[2] = {table.words[slot][0].load(std::memory_order_relaxed),
                               table.words[slot][1].load(std::memory_order_relaxed)};
    std::memcpy(&record, words, sizeof(words));
    return true;
}

constexpr uint32_t kMaxMutablesPerInstance = 4;

uint16_t CreateInstance(ResourceKind kind, InstanceTable Tables::*table, const uint16_t* constantSets, uint32_t count,
                        uint32_t package)
{
    // The record holds four sets: more would be cut off silently and never released.
    static RendererLog::Site tooMany;
    if (count > kMaxMutablesPerInstance)
    {
        RendererLog::Counted(tooMany, "Package instance of package %u with %u constant sets refused (at most %u)",
                             package, count, kMaxMutablesPerInstance);
        return 0;
    }
    const uint32_t slot = ResourceList::Get(kind).AddResource();
    if (slot == 0)
        return 0;
    PackageInstanceRecord record{count, package, {}};
    for (uint32_t i = 0; i < record.count && constantSets != nullptr; ++i)
        record.constantSets[i] = constantSets[i];
    Store(GetTables().*table, slot, record);
    return static_cast<uint16_t>(slot);
}

} // namespace

CommandStreamNode* Renderer::CreateCommandStreamNode(const CommandStreamNodeDesc& desc)
{
    ResourceList& list = ResourceList::Get(ResourceKind::MemoryNode);
    const uint32_t slot = list.AddResource();
    if (slot == 0)
        return nullptr;
    auto* node = new (std::nothrow) CommandStreamNodeD3D12(desc, static_cast<uint16_t>(slot));
    if (node == nullptr)
    {
        list.ReturnResource(slot);
        return nullptr;
    }
    list.SetPayload(slot, node);
    return node;
}

uint32_t Renderer::ReleaseCommandStreamNode(CommandStreamNode* node)
{
    if (node == nullptr)
        return 0;
    return ResourceList::Get(ResourceKind::MemoryNode).RemoveResource(node->GetSlot());
}

CommandStreamNode* Renderer::GetCommandStreamNode(uint16_t slot)
{
    return static_cast<CommandStreamNode*>(ResourceList::Get(ResourceKind::MemoryNode).GetPayload(slot));
}

uint32_t Renderer::CreateStateBlock(const DrawState& state)
{
    const uint32_t slot = ResourceList::Get(ResourceKind::StateBlock).AddResource();
    if (slot != 0 && !IsStateIndex(slot))
    {
        ResourceList::Get(ResourceKind::StateBlock).RemoveResource(slot);
        return 0;
    }
    if (slot != 0)
        GetStateTable()[slot] = state;
    return slot;
}

bool Renderer::CopyStateBlock(uint32_t state, DrawState& out)
{
    if (!ResourceList::Get(ResourceKind::StateBlock).IsLive(state) || !IsStateIndex(state))
        return false;
    out = GetStateTable()[state];
    return true;
}

void Renderer::ReleaseStateBlock(uint32_t state)
{
    ResourceList::Get(ResourceKind::StateBlock).RemoveResource(state);
}

bool Renderer::ValidateStateBlock(uint32_t state, uint16_t instance, uint16_t method)
{
    if (!ResourceList::Get(ResourceKind::StateBlock).IsLive(state) ||
        !ResourceList::Get(ResourceKind::ShaderInstance).IsLive(instance))
        return false;
    DrawState block{};
    PackageInstanceRecord record{};
    if (!IsStateIndex(state))
        return false;
    block = GetStateTable()[state];
    if (!Load(GetTables().shaderInstances, instance, record))
        return false;
    if (block.shaderPackage != record.package || method >= Internal::GetShaderPackageMethodCount(record.package))
        return false;
    if (block.vertexBuffer != 0)
    {
        BufferRecord vertices{};
        if (!GetVertexBufferInfo(block.vertexBuffer, vertices) || GetVertexFormatStride(vertices.words[2]) == 0)
            return false;
    }
    // A handle at or past the high-water mark was never handed out.
    const uint32_t highWater = ResourceList::Get(ResourceKind::Texture).GetHighWater();
    const uint32_t textureCount = std::min<uint32_t>(block.textureCount, std::size(block.textures));
    for (uint32_t i = 0; i < textureCount; ++i)
        if (block.textures[i] >= highWater)
            return false;
    return true;
}

void Renderer::FlushResources()
{
    WaitForGPUIdle();
    ResourceManager::LockResourceTables();
    // Three frame ends bring every pending slot, whatever its delay, to its free list.
    for (int i = 0; i < 3; ++i)
        RecycleResourceLists();
    ResourceManager::UnlockResourceTables();
}

uint16_t Renderer::CreateShaderPackageInstance(const uint16_t* constantSets, uint32_t count, uint32_t package)
{
    return CreateInstance(ResourceKind::ShaderInstance, &Tables::shaderInstances, constantSets, count, package);
}

uint16_t Renderer::CreateComputePackageInstance(const uint16_t* constantSets, uint32_t count, uint32_t package)
{
    return CreateInstance(ResourceKind::ComputeInstance, &Tables::computeInstances, constantSets, count, package);
}

uint32_t Renderer::ReleaseShaderPackageInstance(uint16_t instance)
{
    // Read before the release: the slot may be handed out again once it reaches 0.
    PackageInstanceRecord record{};
    Load(GetTables().shaderInstances, instance, record);
    const uint32_t left = ResourceList::Get(ResourceKind::ShaderInstance).RemoveResource(instance);
    // A shader package instance owns the mutable constant sets it was made with.
    if (instance != 0 && left == 0)
        for (uint32_t i = 0; i < record.count; ++i)
            if (record.constantSets[i] != 0)
                ReleaseConstantSet(record.constantSets[i]);
    return left;
}

uint32_t Renderer::AddRefShaderPackageInstance(uint16_t instance)
{
    return ResourceList::Get(ResourceKind::ShaderInstance).AddRef(instance);
}

bool Renderer::GetShaderPackageInstanceInfo(uint16_t instance, uint32_t& package, uint16_t sets[4], uint32_t& count)
{
    PackageInstanceInfo info{};
    if (instance == 0 || !GetShaderSetInfo(instance, info))
        return false;
    package = info.package;
    count = std::min<uint32_t>(info.count, 4);
    std::copy(info.handles, info.handles + count, sets);
    return true;
}

uint32_t Renderer::HashName(const char* name)
{
    return name ? Platform::HashBytesFNV1a(name, std::strlen(name)) : Platform::kFnv1aBasis;
}

uint32_t Renderer::ReleaseComputePackageInstance(uint16_t instance)
{
    return ResourceList::Get(ResourceKind::ComputeInstance).RemoveResource(instance);
}

const DrawState* GetGlobalDrawState(uint32_t state)
{
    return IsStateIndex(state) ? &GetStateTable()[state] : nullptr;
}

namespace
{
bool ReadInstance(const InstanceTable& table, uint32_t handle, PackageInstanceInfo& out)
{
    PackageInstanceRecord record{};
    if (!Load(table, handle, record))
        return false;
    out.count = record.count;
    out.package = record.package;
    std::copy(std::begin(record.constantSets), std::end(record.constantSets), out.handles);
    return true;
}
} // namespace

bool GetShaderSetInfo(uint32_t handle, PackageInstanceInfo& out)
{
    return ReadInstance(GetTables().shaderInstances, handle, out);
}

bool GetProgramSetInfo(uint32_t handle, PackageInstanceInfo& out)
{
    return ReadInstance(GetTables().computeInstances, handle, out);
}

void UseSetClones(const CommandSet& set, PackageInstanceInfo& info)
{
    if (!set.bindingSlots || !set.bindingHandles)
        return;
    for (uint32_t e = 0; e < info.count && e < 4; ++e)
    {
        const uint16_t source = info.handles[e];
        if (source == 0)
            continue;
        for (uint32_t i = 0; i < set.bindingCount; ++i)
        {
            const uint16_t clone = set.bindingHandles[i];
            if (set.bindingSlots[i] != source || clone == 0 || clone == source)
                continue;
            BufferRecord from{}, to{};
            if (Renderer::GetConstantSetInfo(source, from) && Renderer::GetConstantSetInfo(clone, to) &&
                from.type == to.type && from.words[1] == to.words[1])
            {
                info.handles[e] = clone;
                break;
            }
        }
    }
}

} // namespace Graphics

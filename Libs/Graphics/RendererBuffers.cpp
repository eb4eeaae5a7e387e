// Index, vertex and constant buffers behind their renderer handles, and the UI shader sets.
// Handles come from the resource lists (index and vertex buffers from 2, constant sets from 1);
// each handle's record holds what the draw translation reads of it. Buffers made while the
// renderer runs get their storage from the resource manager (dynamic ones a fresh slice each
// frame, constant sets their views on the device); buffers made without a running renderer
// (tests of the UI and fonts) keep their bytes in CPU memory.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "Graphics/D3D12/ResourceManagerStartup.h"
#include "Graphics/D3D12/ResourceTables.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/ResourceList.h"
#include "Graphics/VertexFormatStrides.h"

namespace Graphics
{
namespace
{
constexpr uint32_t kIndexFormat32 = 42; // R32_UINT
constexpr uint32_t kIndexFormat16 = 57; // R16_UINT
constexpr uint32_t kMaxUsage = 4;
constexpr uint32_t kMaxBufferBytes = 1u << 28;
constexpr uint32_t kMaxConstantSetBytes = 64 * 1024; // one constant-buffer view
constexpr uint32_t kConstantAlignment = 256;

struct BufferSlot
{
    bool live = false;
    uint32_t words[3] = {}; // index: format, size, 32-bit flag; vertex: stride, size, format
    uint32_t usage = 0;
    uint8_t flags = 0;
    uint8_t type = 0;      // constant sets
    bool onDevice = false; // storage held by the resource manager, not in bytes
    std::vector<uint8_t> bytes;
};

struct BufferTables
{
    std::mutex lock;
    std::vector<BufferSlot> index;
    std::vector<BufferSlot> vertex;
    std::vector<BufferSlot> constants;
};

BufferTables& GetBufferTables()
{
    static BufferTables* s_tables = new BufferTables; // lives until the program ends
    return *s_tables;
}

using Table = std::vector<BufferSlot> BufferTables::*;

// Caller holds the lock; null for a handle that names no live buffer.
BufferSlot* Find(Table table, uint32_t handle)
{
    std::vector<BufferSlot>& slots = GetBufferTables().*table;
    if (handle == 0 || handle >= slots.size() || !slots[handle].live)
        return nullptr;
    return &slots[handle];
}

// Fills the slot of handle (growing the table).
void Fill(Table table, uint32_t handle, BufferSlot&& slot)
{
    BufferTables& tables = GetBufferTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    std::vector<BufferSlot>& slots = tables.*table;
    if (slots.size() <= handle)
        slots.resize(size_t(handle) + 1);
    slots[handle] = std::move(slot);
}

// The record of a new index or vertex buffer; false (with one line) when it cannot be made.
bool DescribeBuffer(bool isIndex, uint32_t usage, uint32_t formatOr32, uint32_t count, uint32_t flags, BufferSlot& slot)
{
    static RendererLog::Site refused;
    const char* what = isIndex ? "Index" : "Vertex";
    const uint32_t stride = isIndex ? (formatOr32 != 0 ? 4 : 2) : GetVertexFormatStride(formatOr32);
    if (usage > kMaxUsage || stride == 0 || count == 0 || uint64_t(count) * stride > kMaxBufferBytes)
    {
        RendererLog::Counted(refused, "%s buffer refused: usage %u, %s %u, count %u", what, usage,
                             isIndex ? "32-bit flag" : "vertex format", formatOr32, count);
        return false;
    }
    slot.live = true;
    slot.usage = usage;
    slot.flags = static_cast<uint8_t>(flags);
    const uint32_t size = count * stride;
    if (isIndex)
        slot.words[0] = formatOr32 != 0 ? kIndexFormat32 : kIndexFormat16, slot.words[1] = size,
        slot.words[2] = formatOr32 != 0 ? 1 : 0;
    else
        slot.words[0] = stride, slot.words[1] = size, slot.words[2] = formatOr32;
    return true;
}

// Storage for the buffer behind handle: the resource manager's while it runs (the handle's
// old storage is retired by it), else CPU bytes in the slot. False when none could be had.
bool PlaceBuffer(bool isIndex, uint32_t handle, uint32_t formatOr32, uint32_t count, const void* data, BufferSlot& slot)
{
    if (!IsResourceManagerStarted())
    {
        slot.bytes.assign(slot.words[1], 0);
        if (data != nullptr)
            std::memcpy(slot.bytes.data(), data, slot.bytes.size());
        return true;
    }
    slot.onDevice = true;
    return isIndex ? CreateIndexBufferStorage(handle, slot.usage, formatOr32 != 0, count, data, slot.flags)
                   : CreateVertexBufferStorage(handle, slot.usage, formatOr32, count, data, slot.flags);
}

uint32_t CreateBuffer(ResourceKind kind, Table table, uint32_t usage, uint32_t formatOr32, uint32_t count,
                      const void* data, uint32_t flags)
{
    const bool isIndex = kind == ResourceKind::IndexBuffer;
    BufferSlot slot;
    if (!DescribeBuffer(isIndex, usage, formatOr32, count, flags, slot))
        return 0;
    const uint32_t handle = ResourceList::Get(kind).AddResource();
    if (handle == 0)
        return 0;
    if (!PlaceBuffer(isIndex, handle, formatOr32, count, data, slot))
    {
        static RendererLog::Site noStorage;
        RendererLog::Counted(noStorage, "%s buffer of %u bytes refused: no storage", isIndex ? "Index" : "Vertex",
                             slot.words[1]);
        ResourceList::Get(kind).RemoveResource(handle);
        return 0;
    }
    Fill(table, handle, std::move(slot));
    return handle;
}

// Handles below the list's start-up handles belong to the renderer's default objects: they
// are made by recreating them and are never released.
bool IsStartupHandle(ResourceKind kind, uint32_t handle)
{
    return handle != 0 && handle < kResourceLists[static_cast<size_t>(kind)].startupHandles;
}

bool RecreateBuffer(ResourceKind kind, Table table, uint32_t handle, uint32_t usage, uint32_t formatOr32,
                    uint32_t count, const void* data, uint32_t flags)
{
    if (!ResourceList::Get(kind).IsLive(handle) && !IsStartupHandle(kind, handle))
        return false;
    const bool isIndex = kind == ResourceKind::IndexBuffer;
    BufferSlot slot;
    if (!DescribeBuffer(isIndex, usage, formatOr32, count, flags, slot) ||
        !PlaceBuffer(isIndex, handle, formatOr32, count, data, slot))
        return false;
    Fill(table, handle, std::move(slot));
    return true;
}

// This frame's bytes of a CPU-memory buffer for writing; null (with the map line) when there
// are none. Device-backed slots answer through `onDevice` and leave the map to the caller.
uint8_t* MapCpu(Table table, uint32_t handle, bool& onDevice)
{
    static RendererLog::Site failed;
    BufferTables& tables = GetBufferTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    BufferSlot* slot = Find(table, handle);
    onDevice = slot != nullptr && slot->onDevice;
    if (slot == nullptr)
        RendererLog::Counted(failed, "Buffer map operation has failed");
    return slot != nullptr && !onDevice ? slot->bytes.data() : nullptr;
}

// Index and vertex buffers: device storage is mapped to a fresh version (storage lost with a
// stopped resource manager fails the map with its line).
uint8_t* MapIndexOrVertex(ResourceKind kind, Table table, uint32_t handle)
{
    bool onDevice = false;
    uint8_t* bytes = MapCpu(table, handle, onDevice);
    if (!onDevice)
        return bytes;
    return kind == ResourceKind::IndexBuffer ? MapIndexBufferStorage(handle) : MapVertexBufferStorage(handle);
}

// Copies the whole byte size into a fresh version: a mapped slice for dynamic usages; buffers
// that cannot be mapped get new storage holding the data (the old one is retired by the
// resource manager once the GPU is done with it).
bool Update(ResourceKind kind, Table table, uint32_t handle, const void* data)
{
    if (data == nullptr)
        return false;
    BufferSlot copy;
    {
        BufferTables& tables = GetBufferTables();
        std::lock_guard<std::mutex> guard(tables.lock);
        BufferSlot* slot = Find(table, handle);
        if (slot == nullptr)
            return false;
        if (!slot->onDevice)
        {
            std::memcpy(slot->bytes.data(), data, slot->bytes.size());
            return true;
        }
        copy.usage = slot->usage;
        copy.flags = slot->flags;
        std::copy(std::begin(slot->words), std::end(slot->words), copy.words);
    }
    const bool isIndex = kind == ResourceKind::IndexBuffer;
    const uint32_t size = copy.words[1];
    if (copy.usage < ResourceManager::kUsageCount && ResourceManager::kUsageClasses[copy.usage].lockable)
    {
        uint8_t* mapped = isIndex ? MapIndexBufferStorage(handle) : MapVertexBufferStorage(handle);
        if (mapped != nullptr)
            std::memcpy(mapped, data, size);
        return mapped != nullptr;
    }
    if (isIndex)
        return CreateIndexBufferStorage(handle, copy.usage, copy.words[2] != 0, size / (copy.words[2] ? 4 : 2), data,
                                        copy.flags);
    return CreateVertexBufferStorage(handle, copy.usage, copy.words[2], size / copy.words[0], data, copy.flags);
}

uint32_t Release(ResourceKind kind, Table table, uint32_t handle)
{
    if (IsStartupHandle(kind, handle))
        return 1;
    const uint32_t left = ResourceList::Get(kind).RemoveResource(handle);
    if (handle != 0 && left == 0)
    {
        BufferTables& tables = GetBufferTables();
        std::lock_guard<std::mutex> guard(tables.lock);
        if (BufferSlot* slot = Find(table, handle))
            *slot = BufferSlot{};
    }
    return left;
}

std::vector<uint8_t> DataOf(ResourceKind kind, Table table, uint32_t handle)
{
    {
        BufferTables& tables = GetBufferTables();
        std::lock_guard<std::mutex> guard(tables.lock);
        const BufferSlot* slot = Find(table, handle);
        if (slot == nullptr)
            return {};
        if (!slot->onDevice)
            return slot->bytes;
    }
    return kind == ResourceKind::IndexBuffer ? ReadIndexBufferStorage(handle) : ReadVertexBufferStorage(handle);
}

bool RecordOf(Table table, uint32_t handle, BufferRecord& record)
{
    BufferTables& tables = GetBufferTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    const BufferSlot* slot = Find(table, handle);
    if (slot == nullptr)
        return false;
    record = BufferRecord{{slot->words[0], slot->words[1], slot->words[2]}, slot->usage, slot->flags, slot->type};
    return true;
}

uint16_t AddConstantSet(uint8_t type, uint32_t size, uint32_t usage, const void* data)
{
    static RendererLog::Site refused;
    if (size == 0 || size > kMaxConstantSetBytes)
    {
        RendererLog::Counted(refused, "Constant set of %u bytes refused (1 to %u)", size, kMaxConstantSetBytes);
        return 0;
    }
    const uint32_t handle = ResourceList::Get(ResourceKind::ConstantSet).AddResource();
    if (handle == 0)
        return 0;
    BufferSlot slot;
    slot.live = true;
    slot.usage = usage;
    slot.type = type;
    slot.words[1] = size;
    if (IsResourceManagerStarted())
    {
        if (!CreateConstantBufferStorage(handle, usage, data, size))
        {
            RendererLog::Counted(refused, "Constant set of %u bytes refused: no storage", size);
            ResourceList::Get(ResourceKind::ConstantSet).RemoveResource(handle);
            return 0;
        }
        slot.onDevice = true;
        Fill(&BufferTables::constants, handle, std::move(slot));
        return static_cast<uint16_t>(handle);
    }
    // The view covers whole 256-byte rows; the tail past the size stays zero.
    slot.bytes.assign((size + kConstantAlignment - 1) / kConstantAlignment * kConstantAlignment, 0);
    if (data != nullptr)
        std::memcpy(slot.bytes.data(), data, size);
    Fill(&BufferTables::constants, handle, std::move(slot));
    return static_cast<uint16_t>(handle);
}
} // namespace

uint32_t Renderer::CreateIndexBuffer(uint32_t usage, uint32_t is32Bit, uint32_t count, const void* data,
                                     uint32_t /*unused*/, uint32_t flags)
{
    return CreateBuffer(ResourceKind::IndexBuffer, &BufferTables::index, usage, is32Bit, count, data, flags);
}

uint32_t Renderer::CreateVertexBuffer(uint32_t usage, uint32_t vertexFormat, uint32_t count, const void* data,
                                      uint32_t /*unused*/, uint32_t flags)
{
    return CreateBuffer(ResourceKind::VertexBuffer, &BufferTables::vertex, usage, vertexFormat, count, data, flags);
}

bool Renderer::RecreateIndexBuffer(uint32_t handle, uint32_t usage, uint32_t is32Bit, uint32_t count, const void* data,
                                   uint32_t /*unused*/, uint32_t flags)
{
    return RecreateBuffer(ResourceKind::IndexBuffer, &BufferTables::index, handle, usage, is32Bit, count, data, flags);
}

bool Renderer::RecreateVertexBuffer(uint32_t handle, uint32_t usage, uint32_t vertexFormat, uint32_t count,
                                    const void* data, uint32_t /*unused*/, uint32_t flags)
{
    return RecreateBuffer(ResourceKind::VertexBuffer, &BufferTables::vertex, handle, usage, vertexFormat, count, data,
                          flags);
}

bool Renderer::UpdateIndexBuffer(uint32_t handle, const void* data)
{
    return Update(ResourceKind::IndexBuffer, &BufferTables::index, handle, data);
}

bool Renderer::UpdateVertexBuffer(uint32_t handle, const void* data)
{
    return Update(ResourceKind::VertexBuffer, &BufferTables::vertex, handle, data);
}

uint8_t* Renderer::MapIndexBuffer(uint32_t handle)
{
    return MapIndexOrVertex(ResourceKind::IndexBuffer, &BufferTables::index, handle);
}

uint8_t* Renderer::MapVertexBuffer(uint32_t handle)
{
    return MapIndexOrVertex(ResourceKind::VertexBuffer, &BufferTables::vertex, handle);
}

uint32_t Renderer::ReleaseIndexBuffer(uint32_t handle)
{
    return Release(ResourceKind::IndexBuffer, &BufferTables::index, handle);
}

uint32_t Renderer::ReleaseVertexBuffer(uint32_t handle)
{
    return Release(ResourceKind::VertexBuffer, &BufferTables::vertex, handle);
}

uint16_t Renderer::CreateConstantSet(uint8_t type, uint32_t size)
{
    return AddConstantSet(type, size, 2, nullptr);
}

uint16_t Renderer::CreateConstantSetWithData(uint8_t type, const uint32_t* size, const void* data)
{
    return size ? AddConstantSet(type, *size, type == 1 ? 3 : 2, data) : 0;
}

uint16_t Renderer::DuplicateConstantSet(uint16_t handle)
{
    BufferRecord record{};
    if (!RecordOf(&BufferTables::constants, handle, record))
        return 0;
    return AddConstantSet(record.type, record.words[1], 2, nullptr);
}

uint16_t Renderer::CloneConstantBuffer(uint16_t handle)
{
    BufferRecord record{};
    if (!RecordOf(&BufferTables::constants, handle, record) || record.usage == 3)
        return 0;
    return AddConstantSet(record.type, record.words[1], 2, nullptr);
}

uint32_t Renderer::ReleaseConstantBuffer(uint16_t handle)
{
    return ReleaseConstantSet(handle);
}

uint8_t* Renderer::MapBuffer(uint16_t handle)
{
    bool onDevice = false;
    uint8_t* bytes = MapCpu(&BufferTables::constants, handle, onDevice);
    // Storage lost with a stopped resource manager fails the map with its line.
    return onDevice ? MapConstantBuffer(handle) : bytes;
}

uint32_t Renderer::ReleaseConstantSet(uint16_t handle)
{
    return Release(ResourceKind::ConstantSet, &BufferTables::constants, handle);
}

uint32_t Renderer::AddRefConstantSet(uint16_t handle)
{
    return ResourceList::Get(ResourceKind::ConstantSet).AddRef(handle);
}

bool Renderer::GetIndexBufferInfo(uint32_t handle, BufferRecord& record)
{
    return RecordOf(&BufferTables::index, handle, record);
}

bool Renderer::GetVertexBufferInfo(uint32_t handle, BufferRecord& record)
{
    return RecordOf(&BufferTables::vertex, handle, record);
}

bool Renderer::GetConstantSetInfo(uint16_t handle, BufferRecord& record)
{
    return RecordOf(&BufferTables::constants, handle, record);
}

std::vector<uint8_t> Renderer::ReadVertexBufferData(uint32_t handle)
{
    return DataOf(ResourceKind::VertexBuffer, &BufferTables::vertex, handle);
}

std::vector<uint8_t> Renderer::ReadIndexBufferData(uint32_t handle)
{
    return DataOf(ResourceKind::IndexBuffer, &BufferTables::index, handle);
}

uint32_t Renderer::GetLiveBufferCount()
{
    BufferTables& tables = GetBufferTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    uint32_t count = 0;
    for (auto* table : {&tables.vertex, &tables.index, &tables.constants})
    {
        for (const BufferSlot& slot : *table)
            count += slot.live ? 1 : 0;
    }
    return count;
}

} // namespace Graphics

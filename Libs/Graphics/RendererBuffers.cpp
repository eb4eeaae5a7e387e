// The renderer's UI-facing buffers and shader sets. Stand-in: static vertex and index buffers
// keep a copy of their data, constant sets are plain memory one frame deep, and the UI shader
// sets are a fixed table. Nothing reaches the device.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"
#include "Platform/StandInTrace.h"

namespace Graphics
{
namespace
{
constexpr uint32_t kMaxConstantSetBytes = 64 * 1024;
constexpr uint16_t kFirstBufferHandle = 2;

struct Buffer
{
    bool live = false;
    std::vector<uint8_t> bytes;
};

struct BufferTables
{
    std::mutex lock;
    std::vector<Buffer> vertex;
    std::vector<Buffer> index;
    std::vector<Buffer> constants;
};

BufferTables& GetBufferTables()
{
    static BufferTables* s_tables = new BufferTables; // lives until the program ends
    return *s_tables;
}

// Caller holds the lock. 0 when the table is full.
uint16_t AddBuffer(std::vector<Buffer>& table, std::vector<uint8_t>&& bytes)
{
    if (table.size() < kFirstBufferHandle)
        table.resize(kFirstBufferHandle);
    for (size_t i = kFirstBufferHandle; i < table.size(); ++i)
    {
        if (!table[i].live)
        {
            table[i] = Buffer{true, std::move(bytes)};
            return static_cast<uint16_t>(i);
        }
    }
    if (table.size() >= 0xFFFF)
        return 0;
    table.push_back(Buffer{true, std::move(bytes)});
    return static_cast<uint16_t>(table.size() - 1);
}

// Caller holds the lock.
Buffer* FindBuffer(std::vector<Buffer>& table, uint16_t handle)
{
    if (handle < kFirstBufferHandle || handle >= table.size() || !table[handle].live)
        return nullptr;
    return &table[handle];
}

uint16_t CreateStatic(std::vector<Buffer> BufferTables::*table, uint32_t elementBytes, uint32_t count,
                      const void* data, const char* what)
{
    if (elementBytes == 0 || count == 0 || count > (1u << 24))
        return 0;
    std::vector<uint8_t> bytes(size_t(elementBytes) * count);
    if (data != nullptr)
        std::memcpy(bytes.data(), data, bytes.size());
    BufferTables& tables = GetBufferTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    Platform::StandInTrace::Record("Renderer", what);
    return AddBuffer(tables.*table, std::move(bytes));
}

void Release(std::vector<Buffer> BufferTables::*table, uint16_t handle)
{
    BufferTables& tables = GetBufferTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    if (Buffer* buffer = FindBuffer(tables.*table, handle))
        *buffer = Buffer{};
}

const uint8_t* DataOf(std::vector<Buffer> BufferTables::*table, uint16_t handle, uint32_t& bytes)
{
    BufferTables& tables = GetBufferTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    Buffer* buffer = FindBuffer(tables.*table, handle);
    bytes = buffer ? static_cast<uint32_t>(buffer->bytes.size()) : 0;
    return buffer ? buffer->bytes.data() : nullptr;
}

// The vertex formats the UI uses: 10 is position, two coordinate pairs and a colour.
uint32_t VertexBytes(uint32_t format)
{
    return format == 10 ? 32 : GetVertexFormatStride(format);
}

constexpr ShaderSet kShaderSets[] = {
    {"FontShader", 69, 0x45},
    {"MenuShader", 73, 0x49},
    {"UILineShader", 74, 0x4A},
};
} // namespace

const ShaderSet* ShaderSet::Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const ShaderSet& set : kShaderSets)
    {
        if (std::strcmp(set.name, name) == 0)
            return &set;
    }
    return nullptr;
}

uint16_t Renderer::CreateConstantSet(uint32_t size, const char* name)
{
    if (size == 0 || size > kMaxConstantSetBytes)
        return 0;
    BufferTables& tables = GetBufferTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    Platform::StandInTrace::Record("Renderer",
                                   (std::string("CreateConstantSet ") + (name ? name : "")).c_str());
    return AddBuffer(tables.constants, std::vector<uint8_t>(size));
}

void Renderer::ReleaseConstantSet(uint16_t buffer)
{
    Release(&BufferTables::constants, buffer);
}

uint8_t* Renderer::MapBuffer(uint16_t buffer, uint32_t size, uint32_t worker)
{
    (void)worker; // one copy serves every worker: nothing is drawn from it
    BufferTables& tables = GetBufferTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    Buffer* found = FindBuffer(tables.constants, buffer);
    if (found == nullptr || size > found->bytes.size())
        return nullptr;
    return found->bytes.data();
}

uint16_t Renderer::CreateVertexBuffer(uint32_t usage, uint32_t vertexFormat, uint32_t count, const void* data,
                                      uint32_t flags, uint32_t reserved, uint32_t worker)
{
    (void)usage, (void)flags, (void)reserved, (void)worker;
    return CreateStatic(&BufferTables::vertex, VertexBytes(vertexFormat), count, data, "CreateVertexBuffer");
}

uint16_t Renderer::CreateIndexBuffer(uint32_t usage, uint32_t indexBytes, uint32_t count, const void* data,
                                     uint32_t flags, uint32_t worker)
{
    (void)usage, (void)flags, (void)worker;
    if (indexBytes != 2 && indexBytes != 4)
        return 0;
    return CreateStatic(&BufferTables::index, indexBytes, count, data, "CreateIndexBuffer");
}

void Renderer::ReleaseVertexBuffer(uint16_t buffer)
{
    Release(&BufferTables::vertex, buffer);
}

void Renderer::ReleaseIndexBuffer(uint16_t buffer)
{
    Release(&BufferTables::index, buffer);
}

const uint8_t* Renderer::GetVertexBufferData(uint16_t buffer, uint32_t& bytes)
{
    return DataOf(&BufferTables::vertex, buffer, bytes);
}

const uint8_t* Renderer::GetIndexBufferData(uint16_t buffer, uint32_t& bytes)
{
    return DataOf(&BufferTables::index, buffer, bytes);
}

uint32_t Renderer::GetLiveBufferCount()
{
    BufferTables& tables = GetBufferTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    uint32_t count = 0;
    for (auto* table : {&tables.vertex, &tables.index, &tables.constants})
    {
        for (const Buffer& buffer : *table)
            count += buffer.live ? 1 : 0;
    }
    return count;
}


uint8_t* Renderer::MapVertexBuffer(uint16_t buffer, uint32_t size)
{
    BufferTables& tables = GetBufferTables();
    std::lock_guard<std::mutex> guard(tables.lock);
    Buffer* found = FindBuffer(tables.vertex, buffer);
    if (found == nullptr || size > found->bytes.size())
        return nullptr;
    return found->bytes.data();
}

void Renderer::UnmapBuffer(uint16_t buffer)
{
    (void)buffer; // the stand-in's bytes are the buffer: nothing to hand over
}

} // namespace Graphics

#include "Graphics/D3D12/TransientPool.h"

#include "Graphics/D3D12/BufferStorage.h"
#include "Graphics/RendererLog.h"
#include "Platform/SpinLock.h"

#include "D3D12/D3D12.h"

#include <atomic>
#include <mutex>
#include <new>

namespace Graphics
{
namespace
{
struct Block
{
    ResourceManager::BufferAddress address{};
    ResourceManager::BufferView view{};
    // Read without the lock by ResolveAddress while Allocate moves current on.
    std::atomic<uintptr_t> start{0};
    std::atomic<uintptr_t> current{0};
};

struct Pool
{
    Platform::SpinLock lock;
    // Blocks are published by a release store of the count; readers load it with acquire, so
    // a block they can see is fully made.
    Block* blocks[TransientPool::kMaxBlocks] = {};
    std::atomic<uint32_t> count{0};
    uint32_t cursor = 0;
};

Pool& GetPool()
{
    static Pool pool;
    return pool;
}

// Caller holds the lock. Makes and publishes a block; null when no storage could be had.
Block* AddBlock(Pool& pool)
{
    const uint32_t count = pool.count.load(std::memory_order_relaxed);
    if (count >= TransientPool::kMaxBlocks)
        return nullptr;
    auto* block = new (std::nothrow) Block;
    if (!block)
        return nullptr;
    uint8_t* memory = ResourceManager::AllocatePoolBuffer(block->address, block->view, TransientPool::kBlockSize);
    if (!memory)
    {
        delete block;
        return nullptr;
    }
    block->start.store(reinterpret_cast<uintptr_t>(memory), std::memory_order_relaxed);
    block->current.store(reinterpret_cast<uintptr_t>(memory), std::memory_order_relaxed);
    pool.blocks[count] = block;
    pool.count.store(count + 1, std::memory_order_release);
    return block;
}

// Caller holds the lock; the block has room.
uint8_t* Take(Block& block, uint32_t size)
{
    const uintptr_t result = block.current.load(std::memory_order_relaxed);
    block.current.store(result + size, std::memory_order_relaxed);
    return reinterpret_cast<uint8_t*>(result);
}

bool Fits(const Block& block, uint32_t size)
{
    return block.current.load(std::memory_order_relaxed) - block.start.load(std::memory_order_relaxed) + size <=
           TransientPool::kBlockSize;
}
} // namespace

bool TransientPool::Init()
{
    Pool& pool = GetPool();
    std::lock_guard<Platform::SpinLock> guard(pool.lock);
    if (pool.count.load(std::memory_order_relaxed) != 0)
        return true;
    pool.cursor = 0;
    return AddBlock(pool) != nullptr;
}

bool TransientPool::IsInitialized()
{
    return GetPool().count.load(std::memory_order_acquire) != 0;
}

uint8_t* TransientPool::Allocate(uint32_t size)
{
    static RendererLog::Site tooLarge;
    static RendererLog::Site exhausted;
    if (size > kBlockSize)
    {
        RendererLog::Counted(tooLarge, "TransientPool::Allocate: %u bytes refused (at most %u)", size, kBlockSize);
        return nullptr;
    }
    Pool& pool = GetPool();
    std::lock_guard<Platform::SpinLock> guard(pool.lock);
    const uint32_t count = pool.count.load(std::memory_order_relaxed);
    if (count == 0)
        return nullptr;
    while (pool.cursor < count)
    {
        Block& block = *pool.blocks[pool.cursor];
        if (Fits(block, size))
            return Take(block, size);
        if (pool.cursor + 1 == count)
            break;
        ++pool.cursor;
    }
    RendererLog::Info("Growing transient pool.  Pool size needs tuning");
    Block* block = AddBlock(pool);
    if (!block)
    {
        RendererLog::Counted(exhausted, "TransientPool::Allocate: no block for %u bytes", size);
        return nullptr;
    }
    pool.cursor = count;
    return Take(*block, size);
}

uint64_t TransientPool::ResolveAddress(const void* pointer, uint32_t node)
{
    static RendererLog::Site failed;
    Pool& pool = GetPool();
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    const uint32_t count = pool.count.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < count && node < kMaxNodes; ++i)
    {
        const Block& block = *pool.blocks[i];
        const uintptr_t start = block.start.load(std::memory_order_relaxed);
        if (start <= p && p <= block.current.load(std::memory_order_relaxed))
            return block.address.gpuAddress[node] == 0 ? 0 : block.address.gpuAddress[node] + (p - start);
    }
    RendererLog::Counted(failed,
                         "TransientPool::ResolveAddress FAILED!  THIS IS A SERIOUS BUG THAT WILL PROBABLY CAUSE TDRs!");
    return 0;
}

bool TransientPool::Locate(const void* pointer, uint32_t node, ID3D12Resource*& resource, uint64_t& offset)
{
    Pool& pool = GetPool();
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    const uint32_t count = pool.count.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < count && node < kMaxNodes; ++i)
    {
        const Block& block = *pool.blocks[i];
        const uintptr_t start = block.start.load(std::memory_order_relaxed);
        if (start <= p && p <= block.current.load(std::memory_order_relaxed))
        {
            resource = block.address.block ? block.address.block->resource[node] : nullptr;
            if (!resource || block.address.gpuAddress[node] < resource->GetGPUVirtualAddress())
                return false;
            offset = block.address.gpuAddress[node] - resource->GetGPUVirtualAddress() + (p - start);
            return true;
        }
    }
    return false;
}

void TransientPool::BeginFrame()
{
    Pool& pool = GetPool();
    std::lock_guard<Platform::SpinLock> guard(pool.lock);
    const uint32_t count = pool.count.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i)
    {
        Block& block = *pool.blocks[i];
        uint8_t* memory = ResourceManager::MapBufferView(block.address, block.view);
        // A block that cannot be mapped is left empty for this frame.
        const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
        block.start.store(start, std::memory_order_relaxed);
        block.current.store(memory ? start : start + kBlockSize, std::memory_order_relaxed);
    }
    pool.cursor = 0;
}

void TransientPool::Shutdown()
{
    Pool& pool = GetPool();
    std::lock_guard<Platform::SpinLock> guard(pool.lock);
    const uint32_t count = pool.count.load(std::memory_order_relaxed);
    pool.count.store(0, std::memory_order_release);
    for (uint32_t i = 0; i < count; ++i)
    {
        delete pool.blocks[i];
        pool.blocks[i] = nullptr;
    }
    pool.cursor = 0;
}

uint32_t TransientPool::GetBlockCount()
{
    return GetPool().count.load(std::memory_order_acquire);
}

} // namespace Graphics

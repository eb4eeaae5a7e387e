/*
 * Hands out tracked command lists from one free stack per node and list type. Preallocate gives
 * each pool its device and allocator and fills the stack; Acquire pops a list and makes a new one
 * only when the stack is empty; Release resets a list and pushes it back. The list objects stay in
 * storage across Shutdown, so a later Preallocate starts the same objects again. The pools are
 * static state shared by these calls, without a lock.
 */
#include "Graphics/D3D12/CmdListPool.h"

#include "Graphics/D3D12/CmdList.h"
#include "Graphics/RendererLog.h"

#include <memory>
#include <vector>

namespace Graphics
{
namespace
{
struct Pool
{
    int32_t type = 0;
    ID3D12CommandAllocator* allocator = nullptr;
    ID3D12Device* device = nullptr;
    // Lists started so far: storage[0] up to storage[created - 1] are running. Shutdown sets this
    // to 0 while storage keeps its objects.
    uint32_t created = 0;
    // Lists are made on first need and never move.
    std::vector<std::unique_ptr<CmdList>> storage;
    std::vector<CmdList*> free;
};

struct Pools
{
    Pools()
    {
        for (auto& nodePools : pools)
        {
            nodePools[0].type = D3D12_COMMAND_LIST_TYPE_DIRECT;
            nodePools[1].type = D3D12_COMMAND_LIST_TYPE_COMPUTE;
        }
    }
    Pool pools[kMaxNodes][2];
};

Pools& GetPools()
{
    static Pools pools;
    return pools;
}

Pool* PoolOf(uint32_t node, uint32_t type)
{
    if (node >= kMaxNodes)
        return nullptr;
    if (type == D3D12_COMMAND_LIST_TYPE_DIRECT)
        return &GetPools().pools[node][0];
    if (type == D3D12_COMMAND_LIST_TYPE_COMPUTE)
        return &GetPools().pools[node][1];
    return nullptr;
}

CmdList* CreateList(Pool& pool, uint32_t node)
{
    if (pool.created >= CmdListPool::kMaxLists)
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, " ERROR: CmdList pool limit reached");
        return nullptr;
    }
    // Storage grows only when no stopped object waits at this index. With 5 objects left from
    // before a Shutdown and created back at 0, the next five successful calls start those five
    // again.
    if (pool.storage.size() <= pool.created)
        pool.storage.push_back(std::make_unique<CmdList>());
    CmdList* list = pool.storage[pool.created].get();
    if (!list->Startup(pool.device, node, uint32_t(pool.type), pool.allocator))
    {
        list->Shutdown();
        static RendererLog::Site site;
        RendererLog::Counted(site, " ERROR: Call to CmdList::Startup failed");
        return nullptr;
    }
    // Counted only after a successful Startup: an object that failed keeps its index, and the next
    // call tries it again.
    ++pool.created;
    return list;
}
} // namespace

bool CmdListPool::Preallocate(ID3D12Device* device, uint32_t nodeCount, uint32_t directPerNode, uint32_t computePerNode)
{
    if (!device)
        return false;
    bool complete = true;
    for (uint32_t node = 0; node < nodeCount && node < kMaxNodes; ++node)
    {
        for (Pool& pool : GetPools().pools[node])
        {
            pool.device = device;
            if (!pool.allocator &&
                FAILED(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE(pool.type), &pool.allocator)))
            {
                pool.allocator = nullptr;
                complete = false;
                continue;
            }
            // Room for the largest count a pool can reach, so a later Release does not reallocate
            // the stack.
            pool.free.reserve(kMaxLists);
            uint32_t wanted = pool.type == D3D12_COMMAND_LIST_TYPE_DIRECT ? directPerNode : computePerNode;
            for (uint32_t i = 0; i < wanted; ++i)
            {
                CmdList* list = CreateList(pool, node);
                if (!list)
                {
                    complete = false;
                    break;
                }
                pool.free.push_back(list);
            }
        }
    }
    return complete;
}

CmdList* CmdListPool::Acquire(uint32_t node, uint32_t type)
{
    Pool* pool = PoolOf(node, type);
    if (!pool)
        return nullptr;
    if (!pool->free.empty())
    {
        CmdList* list = pool->free.back();
        pool->free.pop_back();
        return list;
    }
    RendererLog::Info(" Allocating new pooled CmdList.");
    if (!pool->allocator)
        return nullptr;
    return CreateList(*pool, node);
}

void CmdListPool::Release(CmdList* list)
{
    if (!list)
        return;
    // The list's own node and type choose the pool. They must still name the pool it came from, or
    // it would later be handed out as another type.
    Pool* pool = PoolOf(list->node, list->queueType);
    if (!pool)
        return;
    list->Reset();
    pool->free.push_back(list);
}

bool CmdListPool::Shutdown()
{
    for (auto& nodePools : GetPools().pools)
    {
        for (Pool& pool : nodePools)
        {
            if (pool.allocator)
                pool.allocator->Release();
            pool.allocator = nullptr;
            pool.free.clear();
            // Walks storage and not the free stack, so lists that are still acquired are shut down
            // too.
            for (uint32_t i = 0; i < pool.created; ++i)
                pool.storage[i]->Shutdown();
            // The renderer can start again in the same run: the storage is started anew.
            pool.created = 0;
        }
    }
    return true;
}

uint32_t CmdListPool::GetCreatedCount(uint32_t node, uint32_t type)
{
    Pool* pool = PoolOf(node, type);
    return pool ? pool->created : 0;
}

uint32_t CmdListPool::GetFreeCount(uint32_t node, uint32_t type)
{
    Pool* pool = PoolOf(node, type);
    return pool ? uint32_t(pool->free.size()) : 0;
}
} // namespace Graphics

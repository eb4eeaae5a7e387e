/*
 * Hands out pages, choosing the source on each call by whether the transient pool is initialized.
 * CPU pages are cut by advancing a block index and offset in the current frame slot, which
 * BeginFrame rewinds on entry. One spin lock guards the slots and the shared count.
 */
#include "Graphics/NodePageSource.h"
#include "Graphics/D3D12/TransientPool.h"

#include <vector>

#include "Platform/Memory.h"
#include "Platform/SpinLock.h"

namespace Graphics
{
namespace
{

struct FrameBlocks
{
    std::vector<uint8_t*> blocks;
    uint32_t block = 0;  // the block pages are cut from
    uint32_t offset = 0; // within it
};

struct PageState
{
    Platform::SpinLock lock;
    FrameBlocks frames[NodePageSource::kFrameSlots];
    uint32_t slot = 0;
    uint64_t pagesTaken = 0;
};

PageState& GetState()
{
    static PageState* s_state = new PageState; // lives until the program ends
    return *s_state;
}

} // namespace

uint8_t* NodePageSource::TakePage()
{
    // While the renderer runs, pages are upload memory the GPU reads constants from.
    PageState& state = GetState();
    if (TransientPool::IsInitialized())
    {
        uint8_t* page = TransientPool::Allocate(kPageSize);
        if (page)
        {
            // The lock covers just the count; the pool allocates outside it.
            Platform::SpinLockGuard guard(state.lock);
            ++state.pagesTaken;
        }
        return page;
    }
    Platform::SpinLockGuard guard(state.lock);
    FrameBlocks& frame = state.frames[state.slot];
    // A block holds 128 pages (2,097,152 / 16,384), so the 129th request moves to the next index.
    if (frame.block < frame.blocks.size() && frame.offset + kPageSize > kBlockSize)
    {
        ++frame.block;
        frame.offset = 0;
    }
    // One past the list means no kept block is left; a failed allocation leaves it so, and the
    // next call retries.
    if (frame.block == frame.blocks.size())
    {
        auto* block = static_cast<uint8_t*>(Platform::AllocateAligned(kBlockSize, 256));
        if (block == nullptr)
            return nullptr;
        frame.blocks.push_back(block);
        frame.offset = 0;
    }
    uint8_t* page = frame.blocks[frame.block] + frame.offset;
    frame.offset += kPageSize;
    ++state.pagesTaken;
    return page;
}

void NodePageSource::BeginFrame()
{
    PageState& state = GetState();
    Platform::SpinLockGuard guard(state.lock);
    // Slots run 0, 1, 2, 0: a CPU page is reused no sooner than the third BeginFrame after it was
    // taken.
    state.slot = (state.slot + 1) % kFrameSlots;
    state.frames[state.slot].block = 0;
    state.frames[state.slot].offset = 0;
}

uint64_t NodePageSource::GetPagesTaken()
{
    PageState& state = GetState();
    Platform::SpinLockGuard guard(state.lock);
    return state.pagesTaken;
}

} // namespace Graphics

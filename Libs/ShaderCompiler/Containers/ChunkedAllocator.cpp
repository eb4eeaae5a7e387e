/*
 * Serves requests by moving an offset forward through the newest block of a singly linked chain.
 * Init makes the first block and has to come before Allocate, which links a fresh block when the
 * current one lacks room; the space left in the older block is not revisited. Release walks the
 * chain from its first block and returns the arena to its state before Init.
 */
#include "ShaderCompiler/Containers/ChunkedAllocator.h"

#include "Platform/Memory.h"

#include <cstdlib>

namespace VYK
{
namespace
{

chunked_allocator::Block* NewBlock()
{
    auto* block = static_cast<chunked_allocator::Block*>(Platform::Allocate(sizeof(chunked_allocator::Block)));
    if (!block)
        std::abort(); // the compile has no way on without its arena
    block->used = 0;
    block->next = nullptr;
    return block;
}

} // namespace

void chunked_allocator::Init()
{
    if (!m_first)
        m_first = m_current = NewBlock();
}

void* chunked_allocator::Allocate(size_t size, size_t alignment)
{
    // Larger requests would run past the block: refuse them rather than corrupt the next.
    if (!m_current || size > kBlockSize || alignment == 0 || alignment > 16 || (alignment & (alignment - 1)))
        return nullptr;
    // Rounds used up to the alignment: used 13 with alignment 8 gives (13 + 7) & ~7 = 16.
    uint64_t offset = (m_current->used + alignment - 1) & ~uint64_t{alignment - 1};
    if (offset + size > kBlockSize)
    {
        Block* block = NewBlock();
        m_current->next = block;
        m_current = block;
        offset = 0;
    }
    m_current->used = offset + size;
    return m_current->data + offset;
}

void chunked_allocator::Release()
{
    Block* block = m_first;
    while (block)
    {
        // The link lives inside the block, so it is read before the block is freed.
        Block* next = block->next;
        Platform::Free(block);
        block = next;
    }
    m_first = m_current = nullptr;
}

size_t chunked_allocator::BlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_first; block; block = block->next)
        ++count;
    return count;
}

} // namespace VYK

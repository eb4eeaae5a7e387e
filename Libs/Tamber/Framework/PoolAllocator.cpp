#include "Tamber/Framework/PoolAllocator.h"

#include "Tamber/Framework/Memory.h"

namespace tamber {
namespace {

// A free block's first word is the next free block.
void*& LinkOf(void* block)
{
    return *static_cast<void**>(block);
}

PoolAllocatorBase::Page* PageOf(const void* block)
{
    return *reinterpret_cast<PoolAllocatorBase::Page* const*>(static_cast<const char*>(block) - 8);
}

bool Below(const void* a, const void* b)
{
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// Bottom-up merge sort by address: runs of width 1, 2, 4 ... merged pairwise, so neither
// the stack nor the heap grows with the length of the list.
void* SortByAddress(void* list)
{
    if (list == nullptr)
        return nullptr;
    for (size_t width = 1;; width *= 2) {
        void* p = list;
        void* head = nullptr;
        void* tail = nullptr;
        size_t merges = 0;
        while (p != nullptr) {
            ++merges;
            void* q = p;
            size_t pSize = 0;
            while (pSize < width && q != nullptr) {
                ++pSize;
                q = LinkOf(q);
            }
            size_t qSize = width;
            while (pSize > 0 || (qSize > 0 && q != nullptr)) {
                void* taken;
                if (pSize == 0) {
                    taken = q;
                    q = LinkOf(q);
                    --qSize;
                } else if (qSize == 0 || q == nullptr || Below(p, q)) {
                    taken = p;
                    p = LinkOf(p);
                    --pSize;
                } else {
                    taken = q;
                    q = LinkOf(q);
                    --qSize;
                }
                if (tail != nullptr)
                    LinkOf(tail) = taken;
                else
                    head = taken;
                tail = taken;
            }
            p = q;
        }
        LinkOf(tail) = nullptr;
        list = head;
        if (merges <= 1)
            return list;
    }
}

} // namespace

LinkedPoolAllocator* PoolAllocatorBase::ownerOf(const void* block)
{
    return PageOf(block)->owner;
}

bool PoolAllocatorBase::addPage()
{
    // With the lock held: a failing allocation may compact every pool, this one included
    // (the lock is recursive, and this pool has no free block to give back now).
    auto* page = static_cast<Page*>(allocateWithRetry(pageBytes()));
    if (page == nullptr)
        return false;
    page->owner = this;
    page->previous = nullptr;
    page->next = pages;
    if (pages != nullptr)
        pages->previous = page;
    pages = page;
    char* slot = reinterpret_cast<char*>(page) + kPageHeader;
    const size_t slotBytes = m_blockSize + 8;
    for (size_t i = 0; i < m_blocksPerPage; ++i, slot += slotBytes) {
        *reinterpret_cast<Page**>(slot) = page;
        LinkOf(slot + 8) = i + 1 < m_blocksPerPage ? slot + slotBytes + 8 : nullptr;
    }
    freeList = reinterpret_cast<char*>(page) + kPageHeader + 8;
    ++pageCount;
    return true;
}

void* PoolAllocatorBase::allocate()
{
    ScopedLock hold(lock);
    if (freeList == nullptr && !addPage())
        return nullptr;
    void* block = freeList;
    freeList = LinkOf(block);
    ++usedCount;
    return block;
}

void PoolAllocatorBase::deallocate(void* block)
{
    if (block == nullptr)
        return;
    ScopedLock hold(lock);
    LinkOf(block) = freeList;
    freeList = block;
    --usedCount;
}

void PoolAllocatorBase::compact()
{
    ScopedLock hold(lock);
    compactLocked();
}

bool PoolAllocatorBase::tryCompact()
{
    if (!lock.tryLock())
        return false;
    compactLocked();
    lock.unlock();
    return true;
}

void PoolAllocatorBase::compactLocked()
{
    freeList = SortByAddress(freeList);
    // Blocks of one page are contiguous, so after the sort a page with every block free is
    // one run of M blocks with the same back pointer.
    void** before = &freeList;
    while (*before != nullptr) {
        void* first = *before;
        Page* page = PageOf(first);
        size_t run = 0;
        void* after = first;
        while (after != nullptr && PageOf(after) == page) {
            ++run;
            after = LinkOf(after);
        }
        if (run < m_blocksPerPage) {
            // Keep the run; continue after its last block.
            void* last = first;
            for (size_t i = 1; i < run; ++i)
                last = LinkOf(last);
            before = &LinkOf(last);
            continue;
        }
        *before = after;
        if (page->previous != nullptr)
            page->previous->next = page->next;
        else
            pages = page->next;
        if (page->next != nullptr)
            page->next->previous = page->previous;
        GetMemoryFunctions().free(page);
        --pageCount;
    }
}

void PoolAllocatorBase::releaseAll()
{
    // Shutdown only, when no other SDK thread runs: no lock.
    Page* page = pages;
    while (page != nullptr) {
        Page* next = page->next;
        GetMemoryFunctions().free(page);
        page = next;
    }
    pages = nullptr;
    freeList = nullptr;
    // Counted afresh: a pool used again after the release starts from no page.
    pageCount = 0;
    usedCount = 0;
}

} // namespace tamber

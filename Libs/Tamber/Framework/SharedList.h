#pragma once
// A locked doubly linked list whose nodes come from blocks allocated in one piece, so steady
// queueing allocates nothing. The list never frees what a pointer element points to: owners
// free their items before they clear. Every operation takes the list's own lock; a caller that
// walks the nodes holds it (lock/unlock) for the walk.
#include <atomic>
#include <cstdint>
#include <new>

#include "Tamber/Framework/CriticalSection.h"
#include "Tamber/Framework/Memory.h"

namespace tamber {

template <typename T> class tamberlist_shared {
public:
    struct node_t {
        T value;
        node_t* prev = nullptr;
        node_t* next = nullptr;
    };

    // One array of nodes with its count in front, chained both ways to its neighbours.
    struct block_t {
        virtual ~block_t() = default;
        block_t* prev = nullptr;
        block_t* next = nullptr;
        uint64_t count = 0;
        node_t* nodes() { return reinterpret_cast<node_t*>(this + 1); }
    };

    tamberlist_shared() = default;
    explicit tamberlist_shared(uint64_t nodesPerBlock) : blockSize(nodesPerBlock > 0 ? nodesPerBlock : 1) {}
    ~tamberlist_shared() { clear(); }
    tamberlist_shared(const tamberlist_shared&) = delete;
    tamberlist_shared& operator=(const tamberlist_shared&) = delete;

    // Links a node holding the value before position, or at the end when position is null.
    // Null when no node could be had or position is not a used node of this list.
    node_t* insert(node_t* position, const T& value)
    {
        ScopedLock hold(m_lock);
        if (position != nullptr && !owns(position))
            return nullptr;
        if (freeNodes == nullptr && !grow())
            return nullptr;
        node_t* node = freeNodes;
        freeNodes = node->next;
        new (&node->value) T(value);
        node->next = position;
        node->prev = position != nullptr ? position->prev : last;
        if (node->prev != nullptr)
            node->prev->next = node;
        else
            first = node;
        if (position != nullptr)
            position->prev = node;
        else
            last = node;
        ++count;
        return node;
    }
    node_t* push_back(const T& value) { return insert(nullptr, value); }
    node_t* push_front(const T& value)
    {
        ScopedLock hold(m_lock);
        return insert(first, value);
    }

    // Unlinks a used node and puts it at the head of the free chain.
    void erase(node_t* node)
    {
        ScopedLock hold(m_lock);
        if (node == nullptr || !owns(node))
            return;
        (node->prev != nullptr ? node->prev->next : first) = node->next;
        (node->next != nullptr ? node->next->prev : last) = node->prev;
        node->value.~T();
        node->prev = nullptr;
        node->next = freeNodes;
        freeNodes = node;
        --count;
    }

    // Takes the first element out; false when the list is empty.
    bool pop_front(T& value)
    {
        ScopedLock hold(m_lock);
        if (first == nullptr)
            return false;
        value = first->value;
        erase(first);
        return true;
    }

    // Frees every block; the elements themselves are left alone.
    void clear()
    {
        ScopedLock hold(m_lock);
        for (node_t* node = first; node != nullptr; node = node->next)
            node->value.~T();
        for (block_t* block = firstBlock; block != nullptr;) {
            block_t* next = block->next;
            block->~block_t();
            freeMemory(block);
            block = next;
        }
        firstBlock = lastBlock = nullptr;
        first = last = freeNodes = nullptr;
        count = 0;
    }

    node_t* begin() { return first; }
    uint64_t size() const { return count.load(std::memory_order_relaxed); }
    bool empty() const { return size() == 0; }
    uint64_t getBlockSize() const { return blockSize; }
    uint64_t blockCount()
    {
        ScopedLock hold(m_lock);
        uint64_t blocks = 0;
        for (block_t* block = firstBlock; block != nullptr; block = block->next)
            ++blocks;
        return blocks;
    }
    bool lock() { return m_lock.lock(); }
    bool unlock() { return m_lock.unlock(); }

private:
    bool grow()
    {
        void* memory = allocateWithRetry(sizeof(block_t) + blockSize * sizeof(node_t));
        if (memory == nullptr)
            return false;
        auto* block = new (memory) block_t();
        block->count = blockSize;
        block->prev = lastBlock;
        (lastBlock != nullptr ? lastBlock->next : firstBlock) = block;
        lastBlock = block;
        node_t* nodes = block->nodes();
        for (uint64_t i = blockSize; i-- > 0;) {
            nodes[i].prev = nullptr;
            nodes[i].next = freeNodes;
            freeNodes = &nodes[i];
        }
        return true;
    }

    bool owns(node_t* node)
    {
        if (node == first || node == last)
            return node != nullptr;
        for (node_t* used = first; used != nullptr; used = used->next)
            if (used == node)
                return true;
        return false;
    }

    block_t* firstBlock = nullptr;
    block_t* lastBlock = nullptr;
    node_t* first = nullptr;
    node_t* last = nullptr;
    node_t* freeNodes = nullptr;
    std::atomic<uint64_t> count{0}; // read without the lock by size()
    uint64_t blockSize = 8;
    CriticalSection m_lock;
};

} // namespace tamber

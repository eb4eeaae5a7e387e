/*
 * Bucket heads and nodes share one allocation, heads first, and unused nodes wait on a free list
 * linked through their own next fields. Init must succeed before anything can be inserted. Insert
 * takes a node from the free list, calling Grow when it is empty, and Remove puts the node back.
 * Growing moves the nodes to new storage, so a Node pointer from FindNode or NextNode must not be
 * kept across an Insert.
 */
#include "FileSystem/Catalog/CatalogHashTable.h"

#include "Platform/Memory.h"

namespace FileSystem
{

bool CatalogHashTable::Init(uint32_t capacity, uint32_t buckets, uint32_t growBy)
{
    Free();
    m_uiBucketCount = buckets < 32 ? 32 : buckets;
    m_uiGrowBy = growBy < 4 ? 4 : growBy;
    if (!Grow(capacity < 64 ? 64 : capacity))
    {
        // With no buckets, a later Grow refuses to run and Insert returns 0.
        m_uiBucketCount = 0;
        return false;
    }
    return true;
}

void CatalogHashTable::Free()
{
    Platform::Free(m_pStorage);
    m_pStorage = nullptr;
    m_ppBuckets = nullptr;
    m_pFreeNodes = nullptr;
    m_uiNodeCapacity = 0;
    m_uiCount = 0;
}

bool CatalogHashTable::Grow(uint32_t newCapacity)
{
    if (m_uiBucketCount == 0 || newCapacity < m_uiCount)
        return false;
    // Counted in pointer-sized words, three to a node: 16383 buckets and 4096 nodes take 16383 +
    // 12288 = 28671 words. The 64-bit sum keeps a large capacity from wrapping.
    const uint64_t words = uint64_t(m_uiBucketCount) + 3ull * newCapacity;
    void** storage = static_cast<void**>(Platform::AllocateAligned(words * sizeof(void*), alignof(Node)));
    if (storage == nullptr)
        return false;
    Platform::MemZero(storage, words * sizeof(void*));
    Node** buckets = reinterpret_cast<Node**>(storage);
    Node* nodes = reinterpret_cast<Node*>(storage + m_uiBucketCount);

    Node* freeNodes = nullptr;
    // Counting down leaves node 0 at the head, so a fresh pool hands out nodes in ascending order.
    for (uint32_t i = newCapacity; i-- > 0;)
    {
        nodes[i].next = freeNodes;
        freeNodes = &nodes[i];
    }
    if (m_ppBuckets != nullptr)
    {
        for (uint32_t b = 0; b < m_uiBucketCount; ++b)
        {
            // Appending at the tail keeps chain order, which decides which of several equal keys
            // Find returns. The free list cannot run dry here, since newCapacity is at least
            // m_uiCount.
            Node** tail = &buckets[b];
            for (Node* old = m_ppBuckets[b]; old != nullptr; old = old->next)
            {
                Node* fresh = freeNodes;
                freeNodes = fresh->next;
                fresh->key = old->key;
                fresh->value = old->value;
                fresh->next = nullptr;
                *tail = fresh;
                tail = &fresh->next;
            }
        }
    }
    // The old storage goes only after the copy; a failed allocation above leaves the table
    // unchanged.
    Platform::Free(m_pStorage);
    m_pStorage = storage;
    m_ppBuckets = buckets;
    m_pFreeNodes = freeNodes;
    m_uiNodeCapacity = newCapacity;
    return true;
}

int CatalogHashTable::Insert(uint32_t key, void* value)
{
    if (m_ppBuckets == nullptr)
        return 0;
    if (m_pFreeNodes == nullptr)
    {
        const uint64_t grown = uint64_t(m_uiNodeCapacity) + m_uiGrowBy;
        if (grown > 0xFFFFFFFFu || !Grow(static_cast<uint32_t>(grown)) || m_pFreeNodes == nullptr)
            return 0;
    }
    Node* node = m_pFreeNodes;
    m_pFreeNodes = node->next;
    node->key = key;
    node->value = value;
    node->next = nullptr;

    int result = 1;
    // The walk goes on past a match, because the new node belongs behind the older ones with its
    // key.
    Node** link = &m_ppBuckets[BucketOf(key)];
    while (*link != nullptr)
    {
        if ((*link)->key == key)
            result = 2;
        link = &(*link)->next;
    }
    *link = node;
    ++m_uiCount;
    return result;
}

void* CatalogHashTable::Find(uint32_t key) const
{
    const Node* node = FindNode(key);
    return node != nullptr ? node->value : nullptr;
}

CatalogHashTable::Node* CatalogHashTable::FindNode(uint32_t key) const
{
    if (m_ppBuckets == nullptr)
        return nullptr;
    for (Node* node = m_ppBuckets[BucketOf(key)]; node != nullptr; node = node->next)
        if (node->key == key)
            return node;
    return nullptr;
}

CatalogHashTable::Node* CatalogHashTable::NextNode(Node* node)
{
    const uint32_t key = node->key;
    for (node = node->next; node != nullptr; node = node->next)
        if (node->key == key)
            return node;
    return nullptr;
}

void* CatalogHashTable::Remove(uint32_t key, void* value)
{
    if (m_ppBuckets == nullptr)
        return nullptr;
    // link addresses the pointer that leads to the node, so a chain head is unlinked like any
    // other node.
    for (Node** link = &m_ppBuckets[BucketOf(key)]; *link != nullptr; link = &(*link)->next)
    {
        Node* node = *link;
        if (node->key != key || (value != nullptr && node->value != value))
            continue;
        *link = node->next;
        void* found = node->value;
        node->value = nullptr;
        node->next = m_pFreeNodes;
        m_pFreeNodes = node;
        --m_uiCount;
        return found;
    }
    return nullptr;
}

} // namespace FileSystem

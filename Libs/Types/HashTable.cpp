/*
 * Implements the untyped core of a chained hash table whose bucket is the key modulo the bucket
 * count. Nodes are linked through their own next pointer, so growing relinks them without copying.
 * The inline buckets serve until a Rehash succeeds, then a heap array replaces them.
 */
#include "Types/HashTable.h"

#include "Platform/Memory.h"

namespace Types
{
HashTableCore::~HashTableCore()
{
    // The typed table has unlinked its nodes already.
    Platform::Free(m_buckets);
}

bool HashTableCore::Rehash(uint32_t bucketCount)
{
    if (bucketCount == 0)
        bucketCount = 1;
    Node** buckets = static_cast<Node**>(Platform::Allocate((size_t{bucketCount} + 1) * sizeof(Node*)));
    // Nothing has been touched yet, so a failure leaves the table as it was.
    if (!buckets)
        return false;
    for (uint32_t i = 0; i < bucketCount; ++i)
        buckets[i] = nullptr;
    buckets[bucketCount] = EndMarker();
    Node** old = m_buckets ? m_buckets : m_inline;
    // Each node is popped from its old chain and pushed onto its new one: going from 4 to 8
    // buckets, key 6 moves from bucket 2 to 6 while key 10 stays in 2.
    for (uint32_t i = 0; i < m_bucketCount; ++i)
        while (Node* node = old[i])
        {
            old[i] = node->next;
            Node*& head = buckets[node->key % bucketCount];
            node->next = head;
            head = node;
        }
    Platform::Free(m_buckets);
    m_buckets = buckets;
    m_bucketCount = bucketCount;
    return true;
}

HashTableCore::Node* HashTableCore::FindNode(uint32_t key) const
{
    for (Node* node = Buckets()[key % m_bucketCount]; node; node = node->next)
        if (node->key == key)
            return node;
    return nullptr;
}

// Does not look for an equal key, so duplicates are linked side by side.
void HashTableCore::LinkNode(Node* node)
{
    Node** buckets = m_buckets ? m_buckets : m_inline;
    Node*& head = buckets[node->key % m_bucketCount];
    node->next = head;
    head = node;
    ++m_size;
    // A failed growth keeps the longer chains; lookups stay right.
    if (static_cast<float>(m_size) > kMaxLoadFactor * static_cast<float>(m_bucketCount) && m_bucketCount < (1u << 30))
        Rehash(static_cast<uint32_t>(static_cast<float>(m_bucketCount) * kGrowthFactor));
}

void HashTableCore::UnlinkAll(void (*destroy)(Node*))
{
    Node** buckets = m_buckets ? m_buckets : m_inline;
    for (uint32_t i = 0; i < m_bucketCount; ++i)
        while (Node* node = buckets[i])
        {
            // The successor is saved first because destroy may free the node.
            buckets[i] = node->next;
            destroy(node);
        }
    m_size = 0;
}

void* HashTableAllocateNode(uint32_t bytes)
{
    return Platform::Allocate(bytes);
}

void HashTableFreeNode(void* node)
{
    Platform::Free(node);
}
} // namespace Types

#pragma once
// A uint32-keyed chained hash table with its own node pool, used for the catalogs' name
// hashes. Buckets never change in number; nodes grow in steps of growBy. A key may occur
// more than once (names with equal hashes); chains keep insertion order.
#include <cstdint>

namespace FileSystem
{

class CatalogHashTable
{
public:
    struct Node
    {
        uint32_t key;
        void* value;
        Node* next;
    };
    static_assert(sizeof(Node) == 3 * sizeof(void*), "a node is three pointer-sized words");

    CatalogHashTable() = default;
    ~CatalogHashTable() { Free(); }
    CatalogHashTable(const CatalogHashTable&) = delete;
    CatalogHashTable& operator=(const CatalogHashTable&) = delete;

    // Frees any previous storage. Requests below 64 nodes, 32 buckets or a step of 4 are
    // raised to those. False when the storage cannot be allocated.
    bool Init(uint32_t capacity, uint32_t buckets, uint32_t growBy);
    void Free();
    bool IsCreated() const { return m_pStorage != nullptr; }

    // Moves every node into fresh storage of newCapacity nodes (at least the nodes in use).
    bool Grow(uint32_t newCapacity);
    // 0 when no node can be had, 2 when the chain already held the key, else 1.
    int Insert(uint32_t key, void* value);
    // The value of the first node with the key, or null.
    void* Find(uint32_t key) const;
    // Unlinks the first node with the key (and that value, when value is not null);
    // returns its value, or null when nothing matched.
    void* Remove(uint32_t key, void* value);

    // Walking the nodes of one key: FindNode, then NextNode until null.
    Node* FindNode(uint32_t key) const;
    static Node* NextNode(Node* node);
    // Walking everything in bucket order, each chain head to tail.
    template <typename F> void ForEach(F&& visit) const
    {
        for (uint32_t b = 0; b < m_uiBucketCount; ++b)
            for (Node* node = m_ppBuckets[b]; node != nullptr; node = node->next)
                visit(node->key, node->value);
    }

    uint32_t BucketOf(uint32_t key) const { return (key * 127u) % m_uiBucketCount; }
    uint32_t Count() const { return m_uiCount; }
    uint32_t NodeCapacity() const { return m_uiNodeCapacity; }
    uint32_t BucketCount() const { return m_uiBucketCount; }

private:
    uint32_t m_uiNodeCapacity = 0;
    uint32_t m_uiBucketCount = 0;
    uint32_t m_uiGrowBy = 0;
    uint32_t m_uiCount = 0;
    void** m_pStorage = nullptr; // bucket array, then the nodes
    Node** m_ppBuckets = nullptr;
    Node* m_pFreeNodes = nullptr;
};

} // namespace FileSystem

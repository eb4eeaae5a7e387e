// Chained hash map from 32-bit keys (name hashes) to values. It starts with one bucket and
// doubles its buckets when the load factor passes 1.0; the bucket array ends in a marker
// (-1) so a walk over every node needs no count. Not thread-safe.
#pragma once

#include <cstdint>
#include <new>

namespace Types
{
// The untyped core: nodes are a link and a key, the value follows in the typed node.
class HashTableCore
{
public:
    struct Node
    {
        Node* next;
        uint32_t key;
    };

    static constexpr float kMaxLoadFactor = 1.0f;
    static constexpr float kGrowthFactor = 2.0f;

    HashTableCore() : m_inline{nullptr, EndMarker()} {}
    HashTableCore(const HashTableCore&) = delete;
    HashTableCore& operator=(const HashTableCore&) = delete;

    uint32_t Size() const { return m_size; }
    uint32_t BucketCount() const { return m_bucketCount; }
    // The bucket array, bucket count + 1 entries, the last the end marker.
    Node* const* Buckets() const { return m_buckets ? m_buckets : m_inline; }

    // New buckets (count at least 1) plus the end marker; every node moves to bucket key
    // modulo the count; the old array is freed. False (nothing moved) without memory.
    bool Rehash(uint32_t bucketCount);

    static Node* EndMarker() { return reinterpret_cast<Node*>(~uintptr_t{0}); }

protected:
    ~HashTableCore();
    Node* FindNode(uint32_t key) const;
    // Links a node allocated by the caller; grows when the load factor passes the maximum.
    void LinkNode(Node* node);
    // Unlinks every node, handing each to `destroy`; keeps the buckets.
    void UnlinkAll(void (*destroy)(Node*));

private:
    Node** m_buckets = nullptr; // null: the one inline bucket
    Node* m_inline[2];
    uint32_t m_bucketCount = 1;
    uint32_t m_size = 0;
};

template <class Value> class HashTable : public HashTableCore
{
public:
    struct Entry : Node
    {
        Value value;
    };

    HashTable() = default;
    ~HashTable() { Clear(); }

    Value* Find(uint32_t key) const
    {
        Node* node = FindNode(key);
        return node ? &static_cast<Entry*>(node)->value : nullptr;
    }
    // The value under the key, a new value-initialised one when the key is new; null only
    // without memory.
    Value* FindOrInsert(uint32_t key)
    {
        if (Value* found = Find(key))
            return found;
        void* memory = AllocateNode(sizeof(Entry));
        if (!memory)
            return nullptr;
        Entry* entry = new (memory) Entry{{nullptr, key}, Value{}};
        LinkNode(entry);
        return &entry->value;
    }
    // Inserts or overwrites; false only without memory.
    bool Set(uint32_t key, const Value& value)
    {
        Value* slot = FindOrInsert(key);
        if (slot)
            *slot = value;
        return slot != nullptr;
    }
    void Clear() { UnlinkAll(&DestroyEntry); }

    // Every (key, value) in bucket order.
    template <class F> void ForEach(F&& function) const
    {
        for (Node* const* bucket = Buckets(); *bucket != EndMarker(); ++bucket)
            for (Node* node = *bucket; node; node = node->next)
                function(node->key, static_cast<const Entry*>(node)->value);
    }

private:
    static void* AllocateNode(uint32_t bytes);
    static void DestroyEntry(Node* node)
    {
        Entry* entry = static_cast<Entry*>(node);
        entry->~Entry();
        FreeNode(entry);
    }
    static void FreeNode(void* node);
};

void* HashTableAllocateNode(uint32_t bytes);
void HashTableFreeNode(void* node);

template <class Value> void* HashTable<Value>::AllocateNode(uint32_t bytes)
{
    return HashTableAllocateNode(bytes);
}
template <class Value> void HashTable<Value>::FreeNode(void* node)
{
    HashTableFreeNode(node);
}
} // namespace Types

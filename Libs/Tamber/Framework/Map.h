#pragma once
// The SDK's ordered map: a splay tree with parent links, so the keys touched last sit near
// the root. Nodes come from one pool per map type. The bodies are in MapImpl.h, included
// only by the files that instantiate a map.
#include <cstddef>
#include <cstdint>

namespace tamber {

template <typename T, size_t M> class ObjectPoolAllocator;

template <typename K, typename V> class map {
public:
    struct node_t {
        node_t(const K& k, const V& v) : key(k), value(v) {}
        K key;
        V value;
        node_t* parent = nullptr;
        node_t* left = nullptr;
        node_t* right = nullptr;
    };
    using NodePool = ObjectPoolAllocator<node_t, 16>;

    map() = default;
    map(const map&) = delete;
    map& operator=(const map&) = delete;
    virtual ~map();

    // Null on a miss, which splays the last node compared.
    node_t* find(const K& key, bool splayOnHit);
    // The key's node afterwards (splayed to the root); null when no node could be had.
    node_t* insertOrAssign(const K& key, const V& value);
    // The key's value, inserted empty when absent. When no node can be had, a shared empty
    // value stands in (emptied again on every such call), so the caller never gets null.
    V& operator[](const K& key);
    // The in-order successor of the removed node (splayed to the root), or end().
    node_t* erase(const K& key);
    // The leftmost node, splayed to the root.
    node_t* begin();
    static node_t* next(node_t* node);
    static node_t*& end();
    void Clear();

    uint64_t size() const { return count; }
    bool empty() const { return count == 0; }
    node_t* getRoot() const { return root; }

    static NodePool& nodePool();

private:
    void rotate(node_t* child);
    void Splay(node_t* node);
    void replace(node_t* old, node_t* with);

    node_t* root = nullptr;
    uint64_t count = 0;
};

} // namespace tamber

#pragma once
// The bodies of tamber::map (see Map.h).
#include <cstring>

#include "Tamber/Framework/Map.h"
#include "Tamber/Framework/ObjectPoolAllocator.h"
#include "Tamber/Framework/PoolAllocatorManager.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/String.h"

namespace tamber {

namespace MapDetail {
// Whether a copy made for a node is whole: a text copy that found no memory comes out empty.
template <typename T> bool CopiedWhole(const T&, const T&)
{
    return true;
}
inline bool CopiedWhole(const staticstring&, const staticstring& copy)
{
    return copy.isComplete();
}
inline bool CopiedWhole(const string& source, const string& copy)
{
    return source.size() == copy.size();
}

// Three-way order, so a step down the tree compares once: texts by their bytes (strcmp's
// order), other keys by their less-than.
template <typename T> int Compare(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
inline int Compare(const staticstring& a, const staticstring& b)
{
    return std::strcmp(a.c_str(), b.c_str());
}
inline int Compare(const string& a, const string& b)
{
    return std::strcmp(a.c_str(), b.c_str());
}
} // namespace MapDetail

template <typename K, typename V> map<K, V>::~map()
{
    Clear();
}

template <typename K, typename V> typename map<K, V>::NodePool& map<K, V>::nodePool()
{
    return registeredPool<NodePool>();
}

template <typename K, typename V> typename map<K, V>::node_t*& map<K, V>::end()
{
    static node_t* endPosition = nullptr;
    return endPosition;
}

template <typename K, typename V> void map<K, V>::rotate(node_t* child)
{
    node_t* parent = child->parent;
    node_t* grand = parent->parent;
    if (child == parent->left) {
        parent->left = child->right;
        if (child->right != nullptr)
            child->right->parent = parent;
        child->right = parent;
    } else {
        parent->right = child->left;
        if (child->left != nullptr)
            child->left->parent = parent;
        child->left = parent;
    }
    parent->parent = child;
    child->parent = grand;
    if (grand == nullptr)
        root = child;
    else if (grand->left == parent)
        grand->left = child;
    else
        grand->right = child;
}

template <typename K, typename V> void map<K, V>::Splay(node_t* node)
{
    while (node->parent != nullptr) {
        node_t* parent = node->parent;
        node_t* grand = parent->parent;
        if (grand == nullptr) {
            rotate(node);
        } else if ((node == parent->left) == (parent == grand->left)) {
            rotate(parent);
            rotate(node);
        } else {
            rotate(node);
            rotate(node);
        }
    }
}

template <typename K, typename V> typename map<K, V>::node_t* map<K, V>::find(const K& key, bool splayOnHit)
{
    node_t* node = root;
    node_t* last = nullptr;
    while (node != nullptr) {
        last = node;
        const int order = MapDetail::Compare(key, node->key);
        if (order < 0) {
            node = node->left;
        } else if (order > 0) {
            node = node->right;
        } else {
            if (splayOnHit)
                Splay(node);
            return node;
        }
    }
    if (last != nullptr)
        Splay(last);
    return nullptr;
}

template <typename K, typename V> typename map<K, V>::node_t* map<K, V>::insertOrAssign(const K& key, const V& value)
{
    node_t* node = root;
    node_t* parent = nullptr;
    int order = 0;
    while (node != nullptr) {
        parent = node;
        order = MapDetail::Compare(key, node->key);
        if (order < 0) {
            node = node->left;
        } else if (order > 0) {
            node = node->right;
        } else {
            node->value = value;
            Splay(node);
            return node;
        }
    }
    node_t* made = nodePool().create(key, value);
    if (made == nullptr)
        return nullptr;
    if (!MapDetail::CopiedWhole(key, made->key) || !MapDetail::CopiedWhole(value, made->value)) {
        nodePool().deallocate(made);
        return nullptr;
    }
    made->parent = parent;
    if (parent == nullptr)
        root = made;
    else if (order > 0)
        parent->right = made;
    else
        parent->left = made;
    Splay(made);
    ++count;
    return made;
}

template <typename K, typename V> V& map<K, V>::operator[](const K& key)
{
    if (node_t* node = find(key, true))
        return node->value;
    if (node_t* node = insertOrAssign(key, V()))
        return node->value;
    static V fallback;
    fallback = V();
    return fallback;
}

template <typename K, typename V> typename map<K, V>::node_t* map<K, V>::next(node_t* node)
{
    if (node == nullptr)
        return nullptr;
    if (node->right != nullptr) {
        node = node->right;
        while (node->left != nullptr)
            node = node->left;
        return node;
    }
    while (node->parent != nullptr && node == node->parent->right)
        node = node->parent;
    return node->parent;
}

template <typename K, typename V> typename map<K, V>::node_t* map<K, V>::begin()
{
    node_t* node = root;
    if (node == nullptr)
        return end();
    while (node->left != nullptr)
        node = node->left;
    Splay(node);
    return node;
}

template <typename K, typename V> void map<K, V>::replace(node_t* old, node_t* with)
{
    if (old->parent == nullptr)
        root = with;
    else if (old == old->parent->left)
        old->parent->left = with;
    else
        old->parent->right = with;
    if (with != nullptr)
        with->parent = old->parent;
}

template <typename K, typename V> typename map<K, V>::node_t* map<K, V>::erase(const K& key)
{
    node_t* removed = find(key, false);
    if (removed == nullptr)
        return end();
    node_t* successor = next(removed);
    if (removed->left == nullptr) {
        replace(removed, removed->right);
    } else if (removed->right == nullptr) {
        replace(removed, removed->left);
    } else {
        node_t* lowest = removed->right;
        while (lowest->left != nullptr)
            lowest = lowest->left;
        if (lowest->parent != removed) {
            replace(lowest, lowest->right);
            lowest->right = removed->right;
            lowest->right->parent = lowest;
        }
        replace(removed, lowest);
        lowest->left = removed->left;
        lowest->left->parent = lowest;
    }
    nodePool().deallocate(removed);
    --count;
    if (successor == nullptr)
        return end();
    Splay(successor);
    return successor;
}

template <typename K, typename V> void map<K, V>::Clear()
{
    // Right rotations turn the tree into a right spine that is released from the top, so
    // neither the stack nor the heap grows with the tree's depth.
    node_t* node = root;
    while (node != nullptr) {
        if (node_t* left = node->left) {
            node->left = left->right;
            left->right = node;
            node = left;
        } else {
            node_t* right = node->right;
            nodePool().deallocate(node);
            node = right;
        }
    }
    root = nullptr;
    count = 0;
}

} // namespace tamber

#pragma once
// The fixed objects the APIs rely on from their first call: one pool per ordered-map node
// type, the locks of the heap-made API singletons and the container placeholder node. Each
// is constant-initialised or made on first use, so no start-up or exit order matters; the
// pools are never destroyed, so nothing reaches a pool that exit has already torn down.
#include <cstdint>

namespace tamber {

class ContainerNode;
class CriticalSection;
class LinkedPoolAllocator;

class StaticObjects {
public:
    struct MapNodePool {
        const char* map;     // key and value types
        uint64_t blockBytes; // the node size
        LinkedPoolAllocator& (*pool)();
    };
    struct SingletonLock {
        const char* api;
        CriticalSection& (*lock)();
    };

    static const MapNodePool* mapNodePools(uint64_t& count);
    // Makes every map-node pool, each registering itself with the pool manager once.
    static void registerMapNodePools();
    static const SingletonLock* singletonLocks(uint64_t& count);
    // Belongs to no container; lookups hand it out where no entry may be made. A value it
    // holds at exit is released with it.
    static ContainerNode& placeholderNode();
};

} // namespace tamber

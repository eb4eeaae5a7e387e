// Allocator interface: buffers and containers take one of these so their memory can come
// from the heap, the temp heap or the caller.
#pragma once

#include "Platform/Memory.h"

namespace Platform
{

// Slot order (Allocate, Free) is shared with the gameplay library; do not add virtuals
// in front of them. Objects are never deleted through this interface.
class Allocator
{
public:
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Free(void* pointer) = 0;

protected:
    ~Allocator() = default;
};

// The ordinary heap allocator; pool type and tag only name the allocation site.
template <int PoolType, int Tag> class HeapAllocator final : public Allocator
{
public:
    static constexpr int kPoolType = PoolType;
    static constexpr int kTag = Tag;

    void* Allocate(size_t size, size_t alignment) override { return Platform::AllocateAligned(size, alignment); }
    void Free(void* pointer) override { Platform::Free(pointer); }
};

// Stateless form that containers name as a template argument.
template <int PoolType, int Tag> struct StaticHeapAllocator
{
    static constexpr int kPoolType = PoolType;
    static constexpr int kTag = Tag;
    static constexpr const char* kTypeNameFormat = "Platform::StaticHeapAllocator<%i, %i>";

    static void* Allocate(size_t size, size_t alignment = 16) { return Platform::AllocateAligned(size, alignment); }
    static void Free(void* pointer) { Platform::Free(pointer); }
};

// Process-wide heap allocator for containers that are given none.
Allocator* GetDefaultAllocator();

} // namespace Platform

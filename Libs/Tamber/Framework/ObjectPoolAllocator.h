#pragma once
// A pool of objects of one type: releasing a block destroys the object in it first, so any
// pooled object is released with releaseToPool without knowing its pool.
#include <new>
#include <utility>

#include "Tamber/Framework/PoolAllocator.h"

namespace tamber {

template <typename T, size_t M> class ObjectPoolAllocator : public PoolAllocator<(sizeof(T) + 7) / 8 * 8, M> {
    static_assert(alignof(T) <= 8, "blocks are 8-byte aligned");

public:
    // Null when no block could be had.
    template <typename... Args> T* create(Args&&... args)
    {
        void* block = this->allocate();
        return block != nullptr ? new (block) T(std::forward<Args>(args)...) : nullptr;
    }

    void deallocate(void* block) override
    {
        if (block == nullptr)
            return;
        static_cast<T*>(block)->~T();
        PoolAllocatorBase::deallocate(block);
    }
};

} // namespace tamber

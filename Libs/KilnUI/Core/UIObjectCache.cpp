#include "KilnUI/Core/UIObjectCache.h"

#include "KilnUI/Core/MemBlocks.h"
#include "KilnUI/Core/UILock.h"
#include "Platform/Memory.h"

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KILN_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KILN_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KILN_POISON(p, n) ((void)(p), (void)(n))
#define KILN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace KilnUI
{

void UIObjectCache::Destroy()
{
    Platform::Free(m_ppRecycled);
    m_ppRecycled = nullptr;
    m_uCapacity = 0;
    m_uHeld = 0;
}

void* UIObjectCache::Take(uint32_t size)
{
    ScopedUILock lock;
    if (m_uObjectSize == 0)
        m_uObjectSize = size;
    if (m_uHeld)
    {
        void* object = m_ppRecycled[--m_uHeld];
        ++m_uInUse;
        KILN_UNPOISON(object, size);
        std::memset(object, 0, size);
        return object;
    }
    void* object = FindBlock(size, 0);
    if (!object)
        return nullptr;
    ++NumCarvedObjects();
    ++m_uCreated;
    ++m_uInUse;
    return object;
}

void UIObjectCache::Return(void* object)
{
    if (!object)
        return;
    // Under the UI lock, as Take: a control destroyed on one thread while another takes a
    // block of the same class would otherwise corrupt the stack and hand a block out twice.
    ScopedUILock lock;
    if (m_uHeld == m_uCapacity)
    {
        const uint32_t capacity = m_uCapacity ? m_uCapacity * 2 : 16;
        auto* stack = static_cast<void**>(Platform::Allocate(capacity * sizeof(void*)));
        if (!stack)
        {
            // The object stays out of circulation rather than being handed out twice.
            --m_uInUse;
            return;
        }
        if (m_ppRecycled)
            std::memcpy(stack, m_ppRecycled, m_uHeld * sizeof(void*));
        Platform::Free(m_ppRecycled);
        m_ppRecycled = stack;
        m_uCapacity = capacity;
    }
    m_ppRecycled[m_uHeld++] = object;
    if (m_uInUse)
        --m_uInUse;
    KILN_POISON(object, m_uObjectSize);
}

void UIObjectCache::DropRecycled()
{
    for (uint32_t i = 0; i < m_uHeld; ++i)
        KILN_UNPOISON(m_ppRecycled[i], m_uObjectSize);
    m_uHeld = 0;
}

void UIObjectCache::ResetForTests()
{
    DropRecycled();
    Destroy();
    m_uCreated = 0;
    m_uInUse = 0;
    m_uObjectSize = 0;
}

} // namespace KilnUI

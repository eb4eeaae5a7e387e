/*
 * Hands out fixed-capacity strings whose characters sit inside the object itself. AllocateString
 * finds the first size class that fits, takes a raw block from that class's object cache and
 * constructs the string there. Release runs the destructor and gives the block back to the same
 * cache, so the string must not be used afterwards.
 */
#include "KilnUI/Core/UIString.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UILock.h"

#include <cstring>
#include <new>

namespace KilnUI
{
namespace
{
// One size class: its capacity, the bytes of its inline buffer and its cache.
template <uint32_t Capacity, uint32_t BufferBytes, CacheId Cache> class UIString : public UIStringBase
{
public:
    // The base keeps a pointer into this same object, so a copied string would still point at the
    // source's buffer.
    UIString() : UIStringBase(m_aBuffer) {}
    uint32_t GetCapacity() const override { return Capacity; }
    void Release() override
    {
        // Read before the destructor runs, because the member is gone afterwards and the cache
        // expects an already destroyed object.
        const bool pooled = m_iKind == kPooledKind;
        this->~UIString();
        if (pooled)
            GetClassCache(Cache).Return(this);
    }

    char m_aBuffer[BufferBytes];
};

// The largest class keeps 8,096 bytes for a capacity of 8,092.
#define UI_STRING_CLASSES(X)                                                                                           \
    X(32, 32, UIString32)                                                                                              \
    X(64, 64, UIString64)                                                                                              \
    X(128, 128, UIString128)                                                                                           \
    X(256, 256, UIString256)                                                                                           \
    X(512, 512, UIString512)                                                                                           \
    X(1024, 1024, UIString1024)                                                                                        \
    X(2048, 2048, UIString2048)                                                                                        \
    X(4096, 4096, UIString4096)                                                                                        \
    X(8092, 8096, UIString8092)

template <typename S> UIStringBase* TakeString()
{
    // The UI lock is recursive, so Take can lock it again inside this scope.
    ScopedUILock lock;
    void* memory = GetClassCache(S::kCache).Take(sizeof(S));
    if (!memory)
        return nullptr;
    S* string = ::new (memory) S();
    std::memset(string->m_aBuffer, 0, S::kCapacity);
    return string;
}

#define UI_STRING_TYPE(capacity, bytes, cache)                                                                         \
    struct String##capacity : UIString<capacity, bytes, CacheId::cache>                                                \
    {                                                                                                                  \
        static constexpr CacheId kCache = CacheId::cache;                                                              \
        static constexpr uint32_t kCapacity = capacity;                                                                \
    };
// Each class needs a cache of its own: Take hands back a recycled block without comparing sizes,
// so a shared cache could return one that is too small.
UI_STRING_CLASSES(UI_STRING_TYPE)
#undef UI_STRING_TYPE
} // namespace

uint32_t UIStringBase::Assign(const char* text, size_t length)
{
    const uint32_t capacity = GetCapacity();
    // One byte is left for the terminator: with capacity 32, a length of 40 keeps 31 characters.
    const uint32_t kept = length < capacity ? static_cast<uint32_t>(length) : capacity - 1;
    if (kept && text)
        std::memcpy(m_pChars, text, kept);
    m_pChars[text ? kept : 0] = 0;
    m_uLength = text ? kept : 0;
    return m_uLength;
}

UIStringBase* AllocateString(size_t length)
{
#define UI_STRING_PICK(capacity, bytes, cache)                                                                         \
    if (length <= capacity)                                                                                            \
        return TakeString<String##capacity>();
    // Rows must ascend, since the first fit returns: length 100 fails 32 and 64 and gets the 128
    // class. If that class has no memory the result is null; no larger one is tried.
    UI_STRING_CLASSES(UI_STRING_PICK)
#undef UI_STRING_PICK
    return nullptr;
}

} // namespace KilnUI

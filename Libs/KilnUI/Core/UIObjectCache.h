#pragma once
// Per-class object caches: destroyed UI objects wait on their class's stack of recycled
// objects and are handed out again, most recently returned first. Objects are carved from
// the UI memory blocks when the stack is empty. In sanitizer builds a recycled object's
// memory is poisoned, so a use after destroy is caught.
#include <cstdint>

namespace KilnUI
{

class IUIObjectCache
{
public:
    virtual void Destroy() = 0; // releases the recycled stack's storage
    virtual uint32_t GetNumInUse() const = 0;
    virtual uint32_t GetNumRecycled() const = 0;
    virtual uint32_t GetNumCreated() const = 0;
    virtual const char* GetName() const = 0;
    virtual uint32_t GetObjectSize() const = 0;

protected:
    ~IUIObjectCache() = default;
};

class UIObjectCache final : public IUIObjectCache
{
public:
    constexpr explicit UIObjectCache(const char* name) : m_pszName(name) {}

    void Destroy() override;
    uint32_t GetNumInUse() const override { return m_uInUse; }
    uint32_t GetNumRecycled() const override { return m_uHeld; }
    uint32_t GetNumCreated() const override { return m_uCreated; }
    const char* GetName() const override { return m_pszName; }
    uint32_t GetObjectSize() const override { return m_uObjectSize; }

    // Raw memory for one object of `size` bytes, under the UI lock: the last returned object
    // or a new one carved from the blocks; null when no memory is left. The caller
    // constructs the object in place.
    void* Take(uint32_t size);
    // Takes back an object whose destructor has run.
    void Return(void* object);
    // Forgets the recycled objects (their blocks are being freed); counters stay.
    void DropRecycled();
    // Tests start from a cache that has never handed anything out.
    void ResetForTests();

private:
    void** m_ppRecycled = nullptr;
    uint32_t m_uCapacity = 0;
    uint32_t m_uHeld = 0;
    uint32_t m_uCreated = 0;
    uint32_t m_uInUse = 0;
    const char* m_pszName;
    uint32_t m_uObjectSize = 0;
};

} // namespace KilnUI

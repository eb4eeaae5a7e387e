#pragma once
// Fixed-capacity UI strings in nine size classes, each with its own object cache.
// AllocateString hands out a cleared string of the smallest class that holds the length.
#include <cstddef>
#include <cstdint>

namespace KilnUI
{

class UIStringBase
{
public:
    static constexpr int32_t kPooledKind = 2;

    virtual ~UIStringBase() = default;
    virtual uint32_t GetCapacity() const = 0;
    // Destroys the string and returns it to its size class's cache.
    virtual void Release() = 0;

    const char* GetText() const { return m_pChars; }
    // For owners that edit their text in place within its length.
    char* GetMutableText() { return m_pChars; }
    uint32_t GetLength() const { return m_uLength; }
    int32_t GetKind() const { return m_iKind; }
    // Copies up to the capacity and terminates; returns the length kept.
    uint32_t Assign(const char* text, size_t length);

protected:
    explicit UIStringBase(char* buffer) : m_pChars(buffer) {}

    char* m_pChars;
    uint32_t m_uLength = 0;
    int32_t m_iKind = kPooledKind;
};

constexpr uint32_t kLargestUIString = 8092;

// A cleared string of capacity >= length, null above the largest class (8,092 characters)
// or when no memory is left. Takes the UI lock.
UIStringBase* AllocateString(size_t length);

} // namespace KilnUI

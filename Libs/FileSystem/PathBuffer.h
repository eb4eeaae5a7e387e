#pragma once
// The fixed wide path buffer most of the engine keeps paths in: 259 characters and a
// terminator. A text that does not fit is refused rather than cut, so a shortened path can
// never name a different file.
#include <cstdint>

namespace FileSystem
{

class PathBuffer
{
public:
    static constexpr uint32_t kCapacity = 260; // characters of storage, terminator included
    static constexpr uint32_t kMaxLength = kCapacity - 1;

    PathBuffer() noexcept { m_Storage[0] = 0; }
    // An overlong or null text leaves the buffer empty.
    explicit PathBuffer(const char16_t* text) noexcept;
    PathBuffer(const PathBuffer& other) noexcept;
    PathBuffer& operator=(const PathBuffer& other) noexcept;

    // False (buffer unchanged) when the text has more than 259 characters. Null empties it.
    bool Assign(const char16_t* text) noexcept;
    bool Assign(const char16_t* text, uint32_t length) noexcept;
    // Joins with Path::Combine; false and unchanged when the result would not fit.
    bool Append(const char16_t* relative) noexcept;
    // Replaces the text by its absolute form without a trailing separator; false (unchanged)
    // when no full path can be formed.
    bool MakeFullPath() noexcept;
    void Clear() noexcept;

    const char16_t* c_str() const noexcept { return m_pText; }
    uint32_t Length() const noexcept { return m_uiLength; }
    bool IsEmpty() const noexcept { return m_uiLength == 0; }

private:
    char16_t* m_pText = m_Storage;
    uint32_t m_uiLength = 0;
    char16_t m_Storage[kCapacity];
};

} // namespace FileSystem

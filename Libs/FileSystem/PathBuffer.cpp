/*
 * Keeps a path in the object's own storage, with m_pText pointing at it and m_uiLength matching
 * its terminator. Changes to the text go through the length-taking Assign, which checks the size
 * before it writes, or through Clear.
 */
#include "FileSystem/PathBuffer.h"

#include "FileSystem/Path.h"
#include "Platform/FileOps.h"
#include "Platform/Memory.h"
#include "Platform/WideString.h"

namespace FileSystem
{

PathBuffer::PathBuffer(const char16_t* text) noexcept
{
    // Assign writes nothing when it refuses an overlong text, so the buffer must be empty
    // beforehand.
    m_Storage[0] = 0;
    Assign(text);
}

PathBuffer::PathBuffer(const PathBuffer& other) noexcept
{
    // Copies the characters, not the pointer, which would otherwise refer to the other object's
    // storage.
    Assign(other.m_pText, other.m_uiLength);
}

PathBuffer& PathBuffer::operator=(const PathBuffer& other) noexcept
{
    if (this != &other)
        Assign(other.m_pText, other.m_uiLength);
    return *this;
}

bool PathBuffer::Assign(const char16_t* text) noexcept
{
    if (text == nullptr)
    {
        Clear();
        return true;
    }
    // Count no further than one past the limit: the text may be very long.
    uint32_t length = 0;
    // Stops at 260 at the latest, a length the other overload refuses.
    while (text[length] != 0 && length <= kMaxLength)
        ++length;
    return Assign(text, length);
}

bool PathBuffer::Assign(const char16_t* text, uint32_t length) noexcept
{
    if (length > kMaxLength)
        return false;
    if (text == nullptr || length == 0)
    {
        Clear();
        return true;
    }
    // memmove allows text to be part of this buffer's own contents.
    Platform::memmove(m_Storage, text, length * sizeof(char16_t));
    m_Storage[length] = 0;
    m_uiLength = length;
    return true;
}

bool PathBuffer::Append(const char16_t* relative) noexcept
{
    char16_t joined[kCapacity];
    const int32_t length = Path::Combine(m_pText, relative, joined, kCapacity);
    // Combine reports the needed length even when it wrote nothing, so joined may be read only
    // after this test.
    if (length < 0 || static_cast<uint32_t>(length) > kMaxLength)
        return false;
    return Assign(joined, static_cast<uint32_t>(length));
}

bool PathBuffer::MakeFullPath() noexcept
{
    char16_t full[kCapacity];
    if (!Platform::GetFullPath(m_pText, full, kCapacity))
        return false;
    // Comes before the length is taken, since collapsing separators can shorten the text.
    Path::Normalize(full, kCapacity, false);
    uint32_t length = static_cast<uint32_t>(Platform::wcslen(full));
    // Without a trailing separator, except for the root itself.
    if (length > 1 && full[length - 1] == u'/')
        full[--length] = 0;
    return Assign(full, length);
}

void PathBuffer::Clear() noexcept
{
    m_Storage[0] = 0;
    m_uiLength = 0;
}

} // namespace FileSystem

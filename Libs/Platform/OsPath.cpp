/*
 * Both setters clear the object first and mark it valid last, so a failed call leaves an empty,
 * invalid path.
 */
#include "Platform/OsPath.h"

#include <cstring>

#include "Platform/Utf.h"
#include "Platform/WideString.h"

namespace Platform
{

bool OsPath::Set(const char16_t* path)
{
    m_bValid = false;
    m_uiLength = 0;
    m_Buffer[0] = '\0';
    if (path == nullptr || path[0] == u'\0')
        return false;
    size_t written = 0;
    if (ConvertString(m_Buffer, kCapacity, path, Platform::wcslen(path), &written) != kConvertOk)
    {
        m_Buffer[0] = '\0';
        return false;
    }
    // Safe on UTF-8 bytes: every byte of a multi-byte character is 0x80 or above, so none equals a
    // backslash.
    for (size_t i = 0; i < written; ++i)
        if (m_Buffer[i] == '\\')
            m_Buffer[i] = '/';
    m_uiLength = written;
    m_bValid = true;
    return true;
}

bool OsPath::Set(const char* path)
{
    m_bValid = false;
    m_uiLength = 0;
    m_Buffer[0] = '\0';
    if (path == nullptr || path[0] == '\0')
        return false;
    const size_t length = std::strlen(path);
    if (length >= kCapacity)
        return false;
    // Runs to length inclusive to copy the terminator, which is why 4095 bytes is the longest path
    // accepted.
    for (size_t i = 0; i <= length; ++i)
        m_Buffer[i] = path[i] == '\\' ? '/' : path[i];
    m_uiLength = length;
    m_bValid = true;
    return true;
}

} // namespace Platform

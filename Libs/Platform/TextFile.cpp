/*
 * Loads a file into one zero-terminated buffer and hands it out line by line without copying.
 * ReadAll resets the object first, so a failed load leaves no old text behind, and m_bValid is set
 * only once the terminator is in place. NextLine then moves m_uCursor forward through the loaded
 * bytes.
 */
#include "Platform/TextFile.h"

#include "Platform/Allocator.h"
#include "Platform/File.h"
#include "Platform/Utf.h"

#include <string>

namespace Platform
{

TextFile::TextFile() : m_Buffer(GetDefaultAllocator(), 0)
{
}

const char* TextFile::Text() const
{
    return (m_bValid && m_Buffer.Data()) ? reinterpret_cast<const char*>(m_Buffer.Data()) : "";
}

bool TextFile::ReadAll(const char16_t* path)
{
    if (!path)
        return ReadAll(static_cast<const char*>(nullptr));
    return ReadAll(Utf16ToUtf8(path).c_str());
}

bool TextFile::ReadAll(const char* path)
{
    m_uLength = 0;
    m_uCursor = 0;
    m_bValid = false;
    m_Buffer.SetSize(0);
    if (!path || !*path)
        return false;

    File file;
    file.m_uiOpenMode = FILE_MODE_READ;
    file.m_uiShareMode = FILE_SHARE_READ;
    if (File::Open(path, file) != IO_OK)
        return false;

    const uint64_t size = file.m_uiSize;
    uint64_t total = 0;
    if (size > 0)
    {
        if (!m_Buffer.Reserve(size + 1))
        {
            file.Close();
            return false;
        }
        // Stop at the first read that delivers nothing: the file may shrink meanwhile.
        while (total < size)
        {
            uint64_t got = 0;
            if (file.Read(total, size - total, m_Buffer.Data() + total, &got) != IO_OK || got == 0)
                break;
            total += got;
        }
    }
    file.Close();
    // An empty file skipped the first Reserve, so this one makes room for its terminator.
    if (!m_Buffer.Reserve(total + 1))
        return false;
    m_Buffer.Data()[total] = 0;
    // The buffer size counts the terminator and m_uLength does not: 5 bytes read give 6 and 5.
    m_Buffer.SetSize(total + 1);
    m_uLength = total;
    m_bValid = true;
    return true;
}

bool TextFile::NextLine(const char*& line, uint64_t& length)
{
    if (!m_bValid || m_uCursor >= m_uLength)
        return false;
    const char* text = Text();
    const uint64_t start = m_uCursor;
    uint64_t end = start;
    while (end < m_uLength && text[end] != '\n')
        ++end;
    // For "ab\r\ncd" the first line ends at 3, the cursor moves to 4 and the CR is dropped,
    // leaving length 2. A CR that ends the text without an LF stays.
    m_uCursor = end < m_uLength ? end + 1 : end;
    uint64_t n = end - start;
    if (n > 0 && end < m_uLength && text[end - 1] == '\r')
        --n;
    // Points into m_Buffer, with no zero at the line's end; the next ReadAll ends its use.
    line = text + start;
    length = n;
    return true;
}

} // namespace Platform

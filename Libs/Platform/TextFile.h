#pragma once
// A whole text file in memory: the bytes, a terminating zero, the length and a read cursor.
#include <cstdint>

#include "Platform/MemoryBuffer.h"

namespace Platform
{

class TextFile
{
public:
    TextFile();
    ~TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Reads the whole file (UTF-8 path). A file that shrinks while it is read keeps what was
    // read. False when it cannot be opened or memory runs out; the object is then empty.
    bool ReadAll(const char* path);
    bool ReadAll(const char16_t* path);

    // Zero-terminated text ("" when nothing was read).
    const char* Text() const;
    uint64_t Length() const { return m_uLength; }
    uint64_t Cursor() const { return m_uCursor; }
    bool IsValid() const { return m_bValid; }

    // The next line without its LF and a CR right before it; false at the end of the text.
    bool NextLine(const char*& line, uint64_t& length);

private:
    MemoryBuffer m_Buffer;
    uint64_t m_uLength = 0;
    uint64_t m_uCursor = 0;
    bool m_bValid = false;
};

} // namespace Platform

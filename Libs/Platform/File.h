#pragma once
// The file object with explicit offsets: every read and write names its position, the object
// only remembers where the last one ended. Results are IO_OK (0) or IO_FAIL (1).
#include <cstdint>

namespace Platform
{

class MemoryBuffer;

constexpr int IO_OK = 0;
constexpr int IO_FAIL = 1;

// Open-mode bits.
enum FileMode : uint32_t
{
    FILE_MODE_READ = 1,
    FILE_MODE_WRITE = 2,
    FILE_MODE_CREATE_ALWAYS = 4,     // create or truncate; otherwise the file must exist
    FILE_MODE_RANDOM_ACCESS = 8,     // access hint; otherwise sequential
    FILE_MODE_CLOSE_AFTER_READ = 16, // asynchronous file: close once the read completed
};

// Share-mode bits: kept for the callers' sake, no meaning on POSIX.
enum FileShare : uint32_t
{
    FILE_SHARE_READ = 1,
    FILE_SHARE_WRITE = 2,
};

class File
{
public:
    // Opens the UTF-8 path with the open-mode and share mode already stored in the object.
    // Fails when already open, when the mode has neither read nor write, or on a folder.
    static int Open(const char* path, File& file);

    // Reads until count bytes arrived or the file ended; the end is not an error.
    // Position becomes offset + bytes read.
    int Read(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead);
    // Position becomes offset + bytes written; the size grows to at least the position.
    int Write(uint64_t offset, uint64_t count, const void* bytes, uint64_t* bytesWritten);
    int Write(uint64_t offset, const MemoryBuffer& buffer);
    // Resets the object. A failing close() still releases the descriptor on Linux, so the
    // object is reset then too (with result IO_FAIL); closing a closed file fails.
    int Close();

    bool IsOpen() const { return m_hHandle != -1; }

    int64_t m_hHandle = -1;
    uint32_t m_uiOpenMode = 0;
    uint32_t m_uiShareMode = 0;
    uint64_t m_uiPosition = 0;
    uint64_t m_uiSize = 0;
    uint64_t m_uiReserved[2] = {0, 0};
};
static_assert(sizeof(File) == 48, "file record: handle, modes, position, size, two words");

int OpenFile(const char16_t* path, File& file);
int OpenFileA(const char* path, File& file);

// Appends count bytes read at offset to the buffer (after the bytes it already holds).
int ReadIntoBuffer(File& file, uint64_t offset, uint64_t count, MemoryBuffer& buffer);

// Grows the buffer to its used size plus size and appends the bytes read at offset. IO_FAIL
// when the buffer cannot grow or the read fails; reaching the end of the file is not a
// failure, so callers that need every byte compare *bytesRead (when given) with size.
int ReadFileAt(File& file, uint64_t offset, uint64_t size, MemoryBuffer& buffer, uint64_t* bytesRead = nullptr);

} // namespace Platform

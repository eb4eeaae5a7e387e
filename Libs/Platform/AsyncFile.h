#pragma once
// A file read "asynchronously": ReadAsync does the positioned read at once and queues its
// completion on the calling thread; the completion handler runs when that thread next
// calls Platform::Sleep (the alertable wait), never on another thread.
#include <cstdint>

#include "Platform/File.h"

namespace Platform
{

class AsyncFile : public File
{
public:
    // failed: the read failed or started at or past the end. After a completion the size
    // field holds the bytes transferred.
    using CompletionHandler = void (*)(AsyncFile* file, bool failed);

    // Opens for reading; mode 1, or 17 with closeAfterRead (the file is closed once the
    // handler has returned). Without querySize the size field stays 0.
    static int Open(const char16_t* path, AsyncFile& file, bool querySize, bool closeAfterRead);

    // 0 when queued; 1 when the file is not open or a read of it is still pending.
    int ReadAsync(void* buffer, uint64_t offset, uint64_t count);
    // Closes and clears every field, handler and request block included; a pending
    // completion of this file is dropped.
    int Close();

    CompletionHandler m_pfnHandler = nullptr;
    alignas(8) unsigned char m_Overlapped[192] = {};
};
static_assert(sizeof(AsyncFile) == sizeof(File) + 8 + 192, "file fields, handler, request block");

// Runs the completions queued by the calling thread; returns how many ran.
// Platform::Sleep calls it first.
uint32_t RunAsyncCompletions();

} // namespace Platform

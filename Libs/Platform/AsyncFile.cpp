/*
 * Gives file reads a completion handler that runs later, on the thread that issued the read.
 * ReadAsync does the read at once, stores the outcome in the file's request block and appends the
 * file to a thread-local queue. RunAsyncCompletions then empties that queue and calls the
 * handlers, so a thread that never calls it gets none. The queue links the AsyncFile objects
 * themselves, so a file must stay in place until its completion has run or Close has unlinked it.
 */
#include "Platform/AsyncFile.h"

#include <cstring>

#include "Platform/OsPath.h"

namespace Platform
{
namespace
{

// What the request block holds while a completion waits in its thread's queue.
struct Request
{
    AsyncFile* m_pNext;
    void* m_pQueueOwner;
    uint64_t m_uiBytes;
    uint32_t m_bFailed;
    uint32_t m_bPending;
};
static_assert(sizeof(Request) <= sizeof(AsyncFile::m_Overlapped), "request fits the block");

struct CompletionQueue
{
    AsyncFile* m_pHead = nullptr;
    AsyncFile* m_pTail = nullptr;
};

// One queue per thread, so no lock is needed. Its address also identifies the thread that owns a
// request.
thread_local CompletionQueue t_Queue;

Request& RequestOf(AsyncFile& file)
{
    return *reinterpret_cast<Request*>(file.m_Overlapped);
}

void Unlink(AsyncFile* file)
{
    AsyncFile* previous = nullptr;
    for (AsyncFile* f = t_Queue.m_pHead; f != nullptr; previous = f, f = RequestOf(*f).m_pNext)
    {
        if (f != file)
            continue;
        AsyncFile* next = RequestOf(*f).m_pNext;
        (previous != nullptr ? RequestOf(*previous).m_pNext : t_Queue.m_pHead) = next;
        // Removing the last file moves the tail back to its predecessor, or to null when the queue
        // is now empty.
        if (t_Queue.m_pTail == f)
            t_Queue.m_pTail = previous;
        return;
    }
}

} // namespace

int AsyncFile::Open(const char16_t* path, AsyncFile& file, bool querySize, bool closeAfterRead)
{
    const OsPath osPath(path);
    if (!osPath.IsValid() || file.IsOpen())
        return IO_FAIL;
    file.m_uiOpenMode = FILE_MODE_READ;
    file.m_uiShareMode = FILE_SHARE_READ;
    if (File::Open(osPath.Get(), file) != IO_OK)
    {
        file.m_uiOpenMode = 0;
        file.m_uiShareMode = 0;
        return IO_FAIL;
    }
    if (!querySize)
        file.m_uiSize = 0;
    // Added only after the open has succeeded, so File::Open sees plain read mode.
    if (closeAfterRead)
        file.m_uiOpenMode |= FILE_MODE_CLOSE_AFTER_READ;
    return IO_OK;
}

int AsyncFile::ReadAsync(void* buffer, uint64_t offset, uint64_t count)
{
    Request& request = RequestOf(*this);
    // A file has room for one request. Clearing the block while it is queued would cut the links
    // to the files behind it.
    if (!IsOpen() || request.m_bPending)
        return IO_FAIL;
    std::memset(m_Overlapped, 0, sizeof(m_Overlapped));

    uint64_t bytes = 0;
    const int result = Read(offset, count, buffer, &bytes);
    request.m_uiBytes = bytes;
    // A read that starts at or past the end transfers nothing and reports failure.
    request.m_bFailed = (result != IO_OK || (count != 0 && bytes == 0)) ? 1 : 0;
    request.m_bPending = 1;
    request.m_pQueueOwner = &t_Queue;
    request.m_pNext = nullptr;
    if (t_Queue.m_pTail != nullptr)
        RequestOf(*t_Queue.m_pTail).m_pNext = this;
    else
        t_Queue.m_pHead = this;
    t_Queue.m_pTail = this;
    return IO_OK;
}

int AsyncFile::Close()
{
    Request& request = RequestOf(*this);
    // Unlinking must come before the block is cleared, since the queue's next pointer is stored
    // there.
    if (request.m_bPending && request.m_pQueueOwner == &t_Queue)
        Unlink(this);
    int result = IO_OK;
    if (IsOpen())
        result = File::Close();
    static_cast<File&>(*this) = File();
    m_pfnHandler = nullptr;
    std::memset(m_Overlapped, 0, sizeof(m_Overlapped));
    return result;
}

uint32_t RunAsyncCompletions()
{
    // Pop one at a time, so a handler may close (and so unlink) any other queued file.
    // Reads issued by handlers complete in the same call, as queued APCs do on Windows.
    uint32_t ran = 0;
    while (AsyncFile* file = t_Queue.m_pHead)
    {
        Request& request = RequestOf(*file);
        t_Queue.m_pHead = request.m_pNext;
        if (t_Queue.m_pHead == nullptr)
            t_Queue.m_pTail = nullptr;
        request.m_pNext = nullptr;
        // Cleared before the handler runs, so the handler can start the next read on the same
        // file.
        request.m_bPending = 0;
        ++ran;
        if (file->m_pfnHandler == nullptr)
            continue;
        // From here the size field holds the bytes this read transferred, not the size found by
        // Open.
        file->m_uiSize = request.m_uiBytes;
        // Read before the call, because a handler that closes the file resets its mode.
        const bool closeAfter = (file->m_uiOpenMode & FILE_MODE_CLOSE_AFTER_READ) != 0;
        file->m_pfnHandler(file, request.m_bFailed != 0);
        if (closeAfter && file->IsOpen())
            file->File::Close();
    }
    return ran;
}

} // namespace Platform

#pragma once
// Change notification on one folder (not its subfolders): the handler runs on the
// process-wide watcher thread, once per batch of changes (a file written and closed,
// moved in or out, deleted, or its attributes changed). Set the handler and its data
// before Open. Results are 0 or 1.
#include <cstdint>

namespace Platform
{

class DirectoryWatcher
{
public:
    using Handler = void (*)(DirectoryWatcher* watcher);

    // 1 when already open or the folder cannot be watched.
    int Open(const char16_t* folder);
    int Open(const char* folder);
    // Watching continues by itself; kept for callers written for one-shot notifications.
    int Rearm() { return 0; }
    // Stops the notifications and waits until a running handler of this watcher has
    // returned (unless called from that handler). Resets every field; 1 when not open.
    int Close();

    bool IsOpen() const { return m_hWait != -1; }

    int64_t m_hWait = -1;   // registration id
    int64_t m_hChange = -1; // watch descriptor
    Handler m_pfnHandler = nullptr;
    alignas(8) unsigned char m_HandlerData[16] = {};
};
static_assert(sizeof(DirectoryWatcher) == 40, "two handles, handler, 16 bytes of handler data");

} // namespace Platform

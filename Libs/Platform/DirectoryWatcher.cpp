#include "Platform/DirectoryWatcher.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/OsPath.h"

namespace Platform
{
namespace
{

// IN_MODIFY is left out: it fires in the middle of a write.
constexpr uint32_t kWatchMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM;

struct Registration
{
    int64_t m_iId;
    int m_iWatch;
    DirectoryWatcher* m_pWatcher;
};

// One inotify descriptor and one reader thread for the whole process. Never destroyed, so
// the thread never meets a dead manager during exit.
class WatchManager
{
public:
    static WatchManager& Get()
    {
        static WatchManager* manager = new WatchManager();
        return *manager;
    }

    int Open(DirectoryWatcher& watcher, const OsPath& folder)
    {
        if (!folder.IsValid())
            return 1;
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!StartLocked())
            return 1;
        const int wd = ::inotify_add_watch(m_iFd, folder.Get(), kWatchMask | IN_ONLYDIR);
        if (wd < 0)
            return 1;
        const int64_t id = m_iNextId++;
        m_Registrations.push_back(Registration{id, wd, &watcher});
        watcher.m_hWait = id;
        watcher.m_hChange = wd;
        return 0;
    }

    void Close(DirectoryWatcher& watcher)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        const int64_t id = watcher.m_hWait;
        auto it = std::find_if(m_Registrations.begin(), m_Registrations.end(),
                               [id](const Registration& r) { return r.m_iId == id; });
        if (it != m_Registrations.end())
        {
            const int wd = it->m_iWatch;
            m_Registrations.erase(it);
            // The kernel hands every watcher of a folder the same descriptor: remove the
            // watch only with the last of them.
            const bool shared = std::any_of(m_Registrations.begin(), m_Registrations.end(),
                                            [wd](const Registration& r) { return r.m_iWatch == wd; });
            if (wd >= 0 && !shared)
                ::inotify_rm_watch(m_iFd, wd);
        }
        if (std::this_thread::get_id() != m_ReaderId)
            m_Idle.wait(lock, [&] { return m_iRunningId != id; });
    }

private:
    bool StartLocked()
    {
        if (m_iFd >= 0)
            return true;
        const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (fd < 0)
            return false;
        m_iFd = fd;
        std::thread reader([this] { Run(); });
        m_ReaderId = reader.get_id();
        reader.detach();
        return true;
    }

    void Run()
    {
        alignas(inotify_event) char buffer[16 * 1024];
        std::vector<int> changed;
        std::vector<int64_t> due;
        for (;;)
        {
            pollfd pfd{m_iFd, POLLIN, 0};
            if (::poll(&pfd, 1, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return;
            }
            changed.clear();
            bool overflowed = false;
            for (;;)
            {
                const ssize_t n = ::read(m_iFd, buffer, sizeof(buffer));
                if (n <= 0)
                    break; // EAGAIN: this batch is complete
                for (ssize_t offset = 0; offset < n;)
                {
                    const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                    offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    if (event->mask & IN_Q_OVERFLOW)
                        overflowed = true; // the dropped events may have been anyone's
                    else if (event->mask & IN_IGNORED)
                        Forget(event->wd);
                    else if ((event->mask & kWatchMask) != 0 &&
                             std::find(changed.begin(), changed.end(), event->wd) == changed.end())
                        changed.push_back(event->wd);
                }
            }
            due.clear();
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                for (const Registration& r : m_Registrations)
                    if ((overflowed && r.m_iWatch >= 0) ||
                        std::find(changed.begin(), changed.end(), r.m_iWatch) != changed.end())
                        due.push_back(r.m_iId);
            }
            for (const int64_t id : due)
                Call(id);
        }
    }

    // The folder went away (or its last watcher closed): its watchers hear no more of it.
    void Forget(int wd)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (Registration& r : m_Registrations)
            if (r.m_iWatch == wd)
                r.m_iWatch = -1;
    }

    void Call(int64_t id)
    {
        DirectoryWatcher* watcher = nullptr;
        DirectoryWatcher::Handler handler = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            auto it = std::find_if(m_Registrations.begin(), m_Registrations.end(),
                                   [id](const Registration& r) { return r.m_iId == id; });
            if (it == m_Registrations.end() || it->m_pWatcher->m_pfnHandler == nullptr)
                return;
            watcher = it->m_pWatcher;
            handler = watcher->m_pfnHandler;
            m_iRunningId = id;
        }
        handler(watcher);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_iRunningId = 0;
        }
        m_Idle.notify_all();
    }

    std::mutex m_Mutex;
    std::condition_variable m_Idle;
    int m_iFd = -1;
    std::thread::id m_ReaderId;
    std::vector<Registration> m_Registrations;
    int64_t m_iNextId = 1;
    int64_t m_iRunningId = 0;
};

} // namespace

int DirectoryWatcher::Open(const char16_t* folder)
{
    if (IsOpen())
        return 1;
    return WatchManager::Get().Open(*this, OsPath(folder));
}

int DirectoryWatcher::Open(const char* folder)
{
    if (IsOpen())
        return 1;
    return WatchManager::Get().Open(*this, OsPath(folder));
}

int DirectoryWatcher::Close()
{
    if (!IsOpen())
        return 1;
    WatchManager::Get().Close(*this);
    m_hWait = -1;
    m_hChange = -1;
    m_pfnHandler = nullptr;
    std::memset(m_HandlerData, 0, sizeof(m_HandlerData));
    return 0;
}

} // namespace Platform

/*
 * Keeps one list of shared sockets and at most one thread that advances them. CreateSocket adds to
 * the list; a tick of the thread runs UpdateSockets, which steps the sockets and drops those that
 * the list alone still holds. The list and the thread have a lock each: a tick takes the list lock
 * but not the thread lock, so Shutdown can wait for the thread with the thread lock held.
 */
#include "Network/SocketRegistry.h"

#include <vector>

#include "Network/Socket.h"
#include "Platform/CriticalSection.h"
#include "Platform/Thread.h"

namespace Network
{
namespace
{

struct Registry
{
    Platform::CriticalSection lock; // the socket list
    std::vector<std::shared_ptr<Socket>> sockets;
    Platform::CriticalSection threadLock;
    Platform::Thread* thread = nullptr;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

int32_t Tick(void*, void*)
{
    UpdateSockets();
    return 0;
}

} // namespace

bool Startup(int32_t intervalMs)
{
    Registry& registry = GetRegistry();
    Platform::ScopedCriticalSection hold(registry.threadLock);
    if (registry.thread != nullptr)
        return false;
    registry.thread =
        Platform::CreateThread(Platform::ThreadDelegate{nullptr, &Tick}, nullptr, "Network Thread", intervalMs, 0);
    return registry.thread != nullptr;
}

bool WakeThread()
{
    Registry& registry = GetRegistry();
    // Held during Wake so that Shutdown cannot delete the thread meanwhile.
    Platform::ScopedCriticalSection hold(registry.threadLock);
    if (registry.thread == nullptr)
        return false;
    registry.thread->Wake();
    return true;
}

void Shutdown()
{
    Registry& registry = GetRegistry();
    {
        Platform::ScopedCriticalSection hold(registry.threadLock);
        if (registry.thread != nullptr)
        {
            registry.thread->Stop(250);
            delete registry.thread;
            registry.thread = nullptr;
        }
    }
    // One last chance for queued bytes to go out, as Close throws the rest away.
    UpdateSockets();
    Platform::ScopedCriticalSection hold(registry.lock);
    for (const std::shared_ptr<Socket>& socket : registry.sockets)
        socket->Close();
}

std::shared_ptr<Socket> CreateSocket()
{
    // The constructor is private and this function is a friend, so new works here where
    // make_shared could not reach it.
    std::shared_ptr<Socket> socket(new Socket);
    Registry& registry = GetRegistry();
    Platform::ScopedCriticalSection hold(registry.lock);
    registry.sockets.push_back(socket);
    return socket;
}

bool UpdateSockets()
{
    Registry& registry = GetRegistry();
    Platform::ScopedCriticalSection hold(registry.lock);
    bool stillSending = false;
    auto& sockets = registry.sockets;
    for (size_t i = 0; i < sockets.size();)
    {
        sockets[i]->Update();
        // A count of 1 is the list's own reference, and under the list lock no one can gain
        // another from it.
        if (sockets[i].use_count() == 1)
        {
            if (sockets[i]->IsSendPending())
                stillSending = true;
            else
            {
                sockets.erase(sockets.begin() + static_cast<std::ptrdiff_t>(i));
                // The next socket has moved to index i, so i stays.
                continue;
            }
        }
        ++i;
    }
    return stillSending;
}

uint32_t GetSocketCount()
{
    Registry& registry = GetRegistry();
    Platform::ScopedCriticalSection hold(registry.lock);
    return static_cast<uint32_t>(registry.sockets.size());
}

} // namespace Network

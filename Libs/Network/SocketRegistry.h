#pragma once
// The process-wide list of sockets and the "Network Thread" that advances them. A socket
// whose users have all let go stays listed until its queued bytes are sent.
#include <cstdint>
#include <memory>

namespace Network
{

class Socket;

// Creates the network thread, ticking UpdateSockets at least every intervalMs. False
// when it is already running or cannot be created.
bool Startup(int32_t intervalMs);
// Runs the thread's next tick now; false when there is no thread.
bool WakeThread();
// Stops the thread (waiting up to 250 ms), runs UpdateSockets once more here and closes
// every listed socket.
void Shutdown();

// A new socket, also kept in the registry.
std::shared_ptr<Socket> CreateSocket();
// Updates every socket and drops released ones that have nothing left to send. True when
// a released socket is still sending.
bool UpdateSockets();
uint32_t GetSocketCount();

} // namespace Network

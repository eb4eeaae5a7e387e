#pragma once
// A listening connection of the remote tools that serves one peer at a time. All of it runs
// on the main thread; the socket's I/O runs on the network thread.
//
// Unlike a plain listener it always comes back: a lost peer, an announced length above the
// cap, a refused peer and a CLOSE request all leave it listening again on the same address.
// Peers outside loopback must authenticate first (see TunerPeerPolicy).
#include <cstdint>
#include <memory>
#include <string>

#include "App/Tuner/TunerPeerPolicy.h"

namespace Network
{
class Socket;
}
class TunerMessage;

class TunerConnection
{
public:
    // `name` prefixes the log lines ("Tuner", "Kitvault").
    TunerConnection(const char* name, TunerPeerPolicy policy);
    ~TunerConnection();
    TunerConnection(const TunerConnection&) = delete;
    TunerConnection& operator=(const TunerConnection&) = delete;

    // Creates the socket, binds it to "host:port" and listens. A failed bind is not an
    // error: the connection never accepts a peer.
    void Listen(const char* address);
    // True when input was taken into `request`; IsRequestComplete says whether it is whole.
    bool Update(float elapsedSeconds, TunerMessage& request);
    bool IsRequestComplete() const { return m_uRemaining == 0; }
    // Header and payload to the peer; nothing without a socket.
    void Send(const TunerMessage& message);
    // Closes the socket without a notice; the next update listens again.
    void Close();

    // Whether a complete request may run. An unauthenticated remote peer's "AUTH:<token>" is
    // answered "AUTH:OK" through `reply`; anything else from it drops the peer unanswered.
    bool Admit(const TunerMessage& request, TunerMessage& reply);

    bool HasSocket() const { return m_Socket != nullptr; }
    bool IsPeerConnected() const { return m_bPeer; }
    const std::string& GetAddress() const { return m_Address; }
    // Tests: treat loopback peers as remote so the authentication gate can be driven.
    void SetTreatPeersAsRemoteForTests(bool remote) { m_bPeersRemoteForTests = remote; }

    static constexpr float kAcceptInterval = 0.25f;

private:
    bool Receive(TunerMessage& request);
    void Relisten();
    void OnPeerAccepted();

    const char* m_pName;
    TunerPeerPolicy m_Policy;
    std::shared_ptr<Network::Socket> m_Socket;
    std::string m_Address;
    float m_fAcceptTimer = 99.9f;
    bool m_bPeer = false;
    bool m_bPartial = false;
    bool m_bAuthenticated = false;
    bool m_bRelistenPending = false;
    bool m_bPeersRemoteForTests = false;
    uint32_t m_uRemaining = 0;
    uint32_t m_uPeerAddress = 0;
};

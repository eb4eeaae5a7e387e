#pragma once
// What the two remote-tool listeners share: one connection, the request, reply and push
// messages, the per-frame loop that answers every fully buffered request in arrival order,
// and the two subscriptions (start-up complete, frame update).
//
// Listeners are created once and never destroyed by static teardown: the application shuts
// them down explicitly while the network layer and the log files still exist, and the
// destructor touches no socket.
#include <cstdint>
#include <memory>

#include "App/Tuner/TunerMessage.h"
#include "App/Tuner/TunerPeerPolicy.h"

class TunerConnection;

class TunerListenerBase
{
public:
    virtual ~TunerListenerBase();

    // Listens on "host:port" and subscribes; nothing when already listening.
    void Start(const char* address);
    // "Closing" to a connected peer, then the connection and the subscriptions go (also
    // while no connection is open).
    void Shutdown();
    // One frame: answers every complete request that is buffered.
    void Update(float elapsedSeconds);

    bool IsListening() const { return m_Connection != nullptr; }
    bool IsPeerConnected() const;
    bool IsInitialised() const { return m_bInitialised; }
    void SetInitialised(bool initialised) { m_bInitialised = initialised; }

    // Tests: the policy used from the next Start, and loopback peers treated as remote.
    void SetPolicyForTests(TunerPeerPolicy policy, bool peersAsRemote);

    static constexpr uint32_t kRequestCapacity = 0x4000;
    static constexpr uint32_t kReplyCapacity = 0x20000;

protected:
    explicit TunerListenerBase(const char* name);
    // Answers one complete request into `reply` (already reset to the request's tag).
    // Returns false when nothing is to be sent (the connection was closed by the request).
    virtual bool HandleRequest(TunerMessage& request, TunerMessage& reply) = 0;
    virtual void AfterRequests() {}
    virtual void Subscribe(bool subscribe);

    void OpenConnection(const char* address);
    void CloseConnection();
    // A CLOSE request: the socket goes without a notice; the next frame listens again.
    void CloseByRequest();
    TunerMessage& Push() { return m_Push; }
    void SendPush();

private:
    void OnAppInitComplete(const void* payload);
    void OnAppUpdate(const void* payload);

    const char* m_pName;
    std::unique_ptr<TunerConnection> m_Connection;
    TunerMessage m_Request;
    TunerMessage m_Reply;
    TunerMessage m_Push;
    bool m_bInitialised = false;
    // Kept apart from the connection: a suspended listener is still subscribed.
    bool m_bSubscribed = false;
    bool m_bPolicyForTests = false;
    bool m_bPeersRemoteForTests = false;
    TunerPeerPolicy m_PolicyForTests;
};

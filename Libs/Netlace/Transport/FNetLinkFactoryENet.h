#pragma once
// The UDP transport over ENet: one ENet host per session with two channels (0: message
// chunks, 1: the join record), links by connection id from 1, serviced with no wait from
// the session's per-frame update on the main thread.
#include "Netlace/Transport/FNetTransport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class FNetSession;
struct _ENetHost;
struct _ENetPeer;

// The link events the transport reports to its session.
class FNetLinkListener
{
public:
    virtual ~FNetLinkListener() = default;
    // A link this machine opened is up (its join record is on its way).
    virtual void OnLinkUp(int32_t connectionID) = 0;
    // A link that came in has sent its join record.
    virtual void OnLinkHello(int32_t connectionID, const uint8_t* record, size_t size) = 0;
    virtual void OnLinkPacket(int32_t connectionID, const uint8_t* data, uint32_t size, bool reliable) = 0;
    // The link is gone; 'wasUp' is false when it never came up.
    virtual void OnLinkClosed(int32_t connectionID, bool wasUp) = 0;
};

class FNetLinkFactoryENet final : public FNetTransport
{
public:
    // Links wait for their join record (TransportSettings, 5 s), at most this many at once.
    static constexpr size_t kMaxWaitingLinks = 8;
    static constexpr size_t kMaxLinks = 64 + 8;

    explicit FNetLinkFactoryENet(FNetLinkListener& listener);
    ~FNetLinkFactoryENet() override;

    // Once per process; false when ENet cannot start.
    static bool InitializeOnce();
    // Binds "address" (IPv4 text) at the port (0: any free port). False when it cannot.
    bool Start(const std::string& address, uint16_t port);
    uint16_t GetPort() const { return m_usPort; }

    int32_t Connect(const std::string& address, const std::string& joinRecord) override;
    void Send(int32_t connectionID, const uint8_t* data, uint32_t size, bool reliable) override;
    // Sends raw bytes on the join-record channel (tests of hostile peers use it too).
    void SendOnRecordChannel(int32_t connectionID, const uint8_t* data, uint32_t size);
    void Disconnect(int32_t connectionID) override;
    std::string GetPrivateAddress() const override;
    std::string GetRemoteAddress(int32_t connectionID) const override;
    void Service() override;
    size_t GetLinkCount() const { return m_links.size(); }
    // True when a link's round-trip time changed since the last question.
    bool PingTimesChanged() override;
    int32_t GetPingTime(int32_t connectionID) const override;
    // The datagram size the link agreed on; 0 for an unknown link.
    uint32_t GetLinkMtu(int32_t connectionID) const;

private:
    struct Link
    {
        _ENetPeer* m_pPeer = nullptr;
        std::string m_strJoinRecord; // sent when an outgoing link comes up
        bool m_bOutgoing = false;
        bool m_bUp = false;
        bool m_bHello = false; // the join record has arrived (incoming) or was sent (outgoing)
        double m_fSince = 0.0;
        uint32_t m_uiLastRoundTrip = 0;
    };

    int32_t AddLink(_ENetPeer* peer, bool outgoing);
    Link* FindLink(int32_t connectionID);
    void CloseLink(int32_t connectionID, bool notify);
    void DropSilentLinks(double now);

    FNetLinkListener& m_listener;
    _ENetHost* m_pHost = nullptr;
    std::string m_strBindAddress;
    uint16_t m_usPort = 0;
    int32_t m_iNextConnectionID = 1;
    std::unordered_map<int32_t, Link> m_links;
};

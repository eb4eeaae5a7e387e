#pragma once
// What a session needs of its transport: links by connection id (ids from 1; 0 is this
// machine's own loop-back), packets on them, and the link's two address texts.
#include <cstdint>
#include <string>

class FNetTransport
{
public:
    virtual ~FNetTransport() = default;
    // Opens a link to "address:port" and sends the join record on it once it is up; the
    // connection id, or -1 when the address is not a usable IPv4 text.
    virtual int32_t Connect(const std::string& address, const std::string& joinRecord) = 0;
    virtual void Send(int32_t connectionID, const uint8_t* data, uint32_t size, bool reliable) = 0;
    virtual void Disconnect(int32_t connectionID) = 0;
    // This machine's own "address:port" as the peers should reach it.
    virtual std::string GetPrivateAddress() const = 0;
    // The far end of a link as this machine sees it; empty for an unknown link.
    virtual std::string GetRemoteAddress(int32_t connectionID) const = 0;
    // Sends, receives and times out; calls back into the session.
    virtual void Service() = 0;
    virtual bool PingTimesChanged() { return false; }
    // The link's round-trip time in milliseconds; -1 for a link that is not up.
    virtual int32_t GetPingTime(int32_t /*connectionID*/) const { return -1; }
};

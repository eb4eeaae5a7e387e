#pragma once
// Who may drive the program through the remote tools. Without a token, loopback peers are
// served as they are (so is any other local user of the machine). Another host is listened
// on only when a token of at least 16 characters is in the environment (never on the
// command line or in an options file, which other users can read); with the token set,
// every peer, loopback included, must send "AUTH:<token>" before anything else.
#include <cstdint>
#include <string>

class TunerPeerPolicy
{
public:
    static constexpr const char* kTokenVariable = "VLQ6_TUNER_TOKEN";
    static constexpr size_t kMinTokenLength = 16;

    // From the environment variable.
    static TunerPeerPolicy FromEnvironment();
    explicit TunerPeerPolicy(std::string token = {});

    bool IsRemoteAllowed() const { return m_Token.size() >= kMinTokenLength; }
    // The host to listen on: the requested one when it is loopback or remote access is
    // allowed, else "127.0.0.1" with `reason` saying why.
    std::string BindHost(const std::string& requested, std::string& reason) const;
    // IPv4 address in host byte order.
    static bool IsLoopback(uint32_t address);
    // With a token every peer must authenticate first; without one, a non-loopback peer.
    bool NeedsAuthentication(uint32_t peerAddress) const { return IsRemoteAllowed() || !IsLoopback(peerAddress); }
    // The request payload is exactly "AUTH:" and the token (compared in constant time).
    bool Authenticates(const char* payload, size_t length) const;

private:
    std::string m_Token;
};

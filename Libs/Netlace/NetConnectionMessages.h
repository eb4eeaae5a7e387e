/*
 * Declares the messages of the connection phase as plain public fields plus four overrides:
 * ToString for logs, Write and Read for the wire, and Handle to act on a session. Every
 * constructor argument has a default, so a message can be built filled for sending or empty for
 * Read to fill. The game-sync and launch message headers include this one and reuse its override
 * macro.
 */
#pragma once
// Messages 1200-1212 (1208 is NetRegister): the host's welcome or refusal, the peer list,
// introductions over new connections, the relay fallback, the application registration and
// the store authentication ticket.
#include "Netlace/FNetMessage.h"
#include "Netlace/FNetPlayer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr uint32_t kNetIdentityBytes = 68;
// The bound is inclusive: a ticket of 1023 bytes is kept, while one of 1024 is over the limit.
inline constexpr uint32_t kNetMaxTicketBytes = 1023;

// Declares the four overrides every message class has.
#define NETLACE_MESSAGE_OVERRIDES                                                                                      \
    int32_t ToString(char* buffer, uint32_t capacity) const override;                                                  \
    bool Write(Serialization::OutputStream& stream) const override;                                                    \
    bool Read(Serialization::InputStream& stream) override;                                                            \
    void Handle(FNetSession* session) override

// The identity a message carries; unset (id -1, empty name) when the message ends early.
struct FNetCarriedIdentity
{
    // Held by value, so the message has its own identity object and not a pointer to the caller's.
    FNetIdentity m_identity;
    void CopyFrom(const FNetIdentity* identity);
    bool Write(Serialization::OutputStream& stream) const;
    // Returns nothing, unlike Write: an identity cut short shows up as the unset state, not as a
    // failed read.
    void Read(Serialization::InputStream& stream);
};

class NetWelcome final : public FNetMessage
{
public:
    NetWelcome(uint32_t key = 0, uint32_t numPlayers = 0, int32_t hostID = -1, int32_t playerID = -1);
    NETLACE_MESSAGE_OVERRIDES;
    uint32_t m_uiKey;
    uint32_t m_uiNumPlayers;
    int32_t m_iHostID;
    int32_t m_iPlayerID;
};

class NetPeerInfo final : public FNetMessage
{
public:
    // The address strings are taken by value, so a caller can move its own into the message.
    NetPeerInfo(int32_t playerID = -1, std::string publicAddress = {}, std::string privateAddress = {},
                const FNetIdentity* identity = nullptr);
    NETLACE_MESSAGE_OVERRIDES;
    int32_t m_iPlayerID;
    std::string m_szPublicAddress;
    std::string m_szPrivateAddress;
    FNetCarriedIdentity m_identity;
};

// Counterpart of NetPeerInfo in which one 64-bit id takes the place of the two address strings.
class NetPeerInfoSteam final : public FNetMessage
{
public:
    NetPeerInfoSteam(int32_t playerID = -1, uint64_t steamID = 0, const FNetIdentity* identity = nullptr);
    NETLACE_MESSAGE_OVERRIDES;
    int32_t m_iPlayerID;
    uint64_t m_steamID;
    FNetCarriedIdentity m_identity;
};

class NetPeerFailure final : public FNetMessage
{
public:
    explicit NetPeerFailure(int32_t playerID = -1);
    NETLACE_MESSAGE_OVERRIDES;
    int32_t m_iPlayerID;
};

class NetPeerFailureResonse final : public FNetMessage
{
public:
    // Explicit, so that a bare bool does not turn into a message by accident.
    explicit NetPeerFailureResonse(bool ok = false);
    NETLACE_MESSAGE_OVERRIDES;
    uint8_t m_bOK;
};

class NetRelay final : public FNetMessage
{
public:
    // Both arguments are plain int32_t, so swapping them still compiles; the new peer comes first.
    NetRelay(int32_t newPeer = -1, int32_t existingPeer = -1);
    NETLACE_MESSAGE_OVERRIDES;
    int32_t m_iNewPeer;
    int32_t m_iExistingPeer;
};

class NetIntroduction final : public FNetMessage
{
public:
    // Takes a private address only, where NetPeerInfo takes a public one before it.
    NetIntroduction(int32_t playerID = -1, std::string privateAddress = {}, const FNetIdentity* identity = nullptr);
    NETLACE_MESSAGE_OVERRIDES;
    int32_t m_iPlayerID;
    std::string m_szPrivateAddress;
    FNetCarriedIdentity m_identity;
};

class NetIntroductionSteam final : public FNetMessage
{
public:
    NetIntroductionSteam(int32_t playerID = -1, uint64_t steamID = 0, const FNetIdentity* identity = nullptr);
    NETLACE_MESSAGE_OVERRIDES;
    int32_t m_iPlayerID;
    uint64_t m_steamID;
    FNetCarriedIdentity m_identity;
};

class NetAppRegister final : public FNetMessage
{
public:
    NetAppRegister(int32_t playerID = -1, bool infoOnly = false);
    NETLACE_MESSAGE_OVERRIDES;
    int32_t m_iPlayerID;
    // A flag kept as one byte, not as a bool.
    uint8_t m_bInfoOnly;
};

class NetJoinRefused final : public FNetMessage
{
public:
    explicit NetJoinRefused(int32_t reason = 0);
    NETLACE_MESSAGE_OVERRIDES;
    int32_t m_eReason;
};

class NetAuthorizationRequestSteam final : public FNetMessage
{
public:
    // The defaults, a null ticket with length 0, describe a request without a ticket.
    NetAuthorizationRequestSteam(uint64_t steamID = 0, const void* ticket = nullptr, uint32_t length = 0);
    NETLACE_MESSAGE_OVERRIDES;
    uint64_t m_steamID;
    // At most kNetMaxTicketBytes; a longer one on the wire reads as empty.
    std::vector<uint8_t> m_ticket;
};

class NetAuthorizationResponseSteam final : public FNetMessage
{
public:
    explicit NetAuthorizationResponseSteam(int32_t response = 0);
    NETLACE_MESSAGE_OVERRIDES;
    // Signed in spite of its prefix, so negative values can be held.
    int32_t m_uiResponse;
};

/*
 * Declares a family of messages that share one contract from FNetMessage: Write serialises the
 * fields, Read fills them from a stream and answers whether that worked, and Handle acts on a
 * session. The fields are public and owned by the message. Constructor defaults matter on receipt,
 * because the fixed-field readers of NetWire leave a field as it was when the bytes run out, so
 * what the constructor set is what remains. The bundle differs from the rest: it carries other
 * messages already serialised.
 */
#pragma once
// Messages 1001-1011: turn bookkeeping, kicks and closes, host migration, voice, chat,
// muting and the bundle of several messages.
#include "Netlace/FNetMessage.h"
#include "Netlace/NetBytes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Kick and abandon reasons.
enum : int32_t
{
    // The underlying type is int32_t, the type of NetKicked::m_eReason, so a reason is stored
    // there without narrowing.
    kNetKickNone = 0,
    kNetKickNoHost = 1,
    kNetKickHost = 2,
    kNetKickTimeout = 3,
    kNetKickUnrecognized = 4,
    kNetKickUnauthorized = 5,
    kNetKickNoRoom = 6,
    kNetKickVersionMismatch = 7,
    kNetKickModError = 8,
};

// Chat target types.
enum : int32_t
{
    // A chat names its target by a pair: one of these values in m_iTargetType and an id in
    // m_iTargetID. Both are plain int32_t, so the compiler will not notice the two being swapped.
    kNoChatTarget = -1,
    kChatTargetAll = -2,
    kChatTargetTeam = -3,
    kChatTargetPlayer = -4,
};

inline constexpr uint32_t kNetMaxChatLength = 255;
// Size of the four parallel arrays in NetVoice. Indexes run from 0 to 63, so a source count taken
// from the wire has to be held to 64 before it is used as a loop bound.
inline constexpr uint32_t kNetMaxVoiceSources = 64;

class NetEndTurn final : public FNetMessage
{
public:
    // -1 is the sync check of a message built without one; explicit keeps a bare integer from
    // turning into an end-of-turn message.
    explicit NetEndTurn(int32_t syncCheck = -1);
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;
    int32_t m_iSyncCheck;
};

class NetForceCommTurn final : public FNetMessage
{
public:
    explicit NetForceCommTurn(int32_t forcedTurn = 0);
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;
    // Signed despite its prefix: compared with an unsigned turn number, a negative value converts
    // to a very large one.
    int32_t m_uiForcedTurn;
};

class NetForcePlayerCommTurn final : public FNetMessage
{
public:
    // Not explicit, so a lone int32_t converts to this message: it becomes the player id, and the
    // forced turn is 0.
    NetForcePlayerCommTurn(int32_t playerID = -1, int32_t forcedTurn = 0);
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;
    int32_t m_iPlayerID;
    int32_t m_uiForcedTurn;
};

class NetKicked final : public FNetMessage
{
public:
    // Built without arguments this is kNetKickNone for player -1. A single argument is taken as
    // the reason, not as the player.
    NetKicked(int32_t reason = kNetKickNone, int32_t kickedPlayerID = -1);
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;
    int32_t m_eReason;
    int32_t m_iKickedPlayerID;
};

class NetCloseConnection final : public FNetMessage
{
public:
    explicit NetCloseConnection(int32_t playerID = -1);
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;
    // Lets code that holds only an FNetMessage learn which player the message concerns. The other
    // messages declared here keep the base's answer.
    int32_t GetSubjectPlayerID() const override { return m_iPlayerID; }
    int32_t m_iPlayerID;
};

class NetMigrationInfo final : public FNetMessage
{
public:
    NetMigrationInfo();
    // The length is 16 bits wide, so one message is built from at most 65535 bytes.
    NetMigrationInfo(const void* data, uint16_t length);
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;
    // Owned bytes: the vector never points into the buffer handed to the constructor.
    std::vector<uint8_t> m_data;
};

class NetRequestHostMigration final : public FNetMessage
{
public:
    explicit NetRequestHostMigration(int32_t requestID = -1);
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;
    int32_t m_iRequestID;
};

class NetVoice final : public FNetMessage
{
public:
    NetVoice();
    // Copies each source's bytes; counts above the fixed arrays are cut to them.
    NetVoice(uint16_t numSources, const uint16_t* sourceIDs, const uint8_t* sourceFlags, const uint16_t* lengths,
             const uint8_t* const* data, uint16_t frame, double volume);
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;

    // The first m_usNumSources entries of the four arrays belong together by index; entry i
    // describes one source in all of them.
    uint16_t m_usNumSources = 0;
    std::array<uint16_t, kNetMaxVoiceSources> m_sourceIDs{};
    std::array<uint8_t, kNetMaxVoiceSources> m_sourceFlags{};
    // The only record of how many bytes m_data[i] holds, since a unique_ptr array does not know
    // its size. Change the two together.
    std::array<uint16_t, kNetMaxVoiceSources> m_dataLengths{};
    // Owning pointers make the message non-copyable; a second holder needs its own copy of each
    // block.
    std::array<std::unique_ptr<uint8_t[]>, kNetMaxVoiceSources> m_data;
    uint16_t m_usFrame = 0;
    double m_fVolume = 0.0;
};

class NetChat final : public FNetMessage
{
public:
    NetChat();
    // The text is cut to its first 255 characters.
    NetChat(int32_t speakingPlayerID, const std::string& text, int32_t targetType, int32_t targetID);
    // Leaves the text's buffer to the thread's next received chat.
    ~NetChat() override;
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;

    int32_t m_iSpeakingPlayerID = -1;
    std::string m_strText;
    int32_t m_iTargetType = kChatTargetAll;
    int32_t m_iTargetID = -1;
};

class NetMuted final : public FNetMessage
{
public:
    explicit NetMuted(bool muted = false);
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    void Handle(FNetSession* session) override;
    // A byte, not a bool: ReadU8 fills a uint8_t, and a byte from the wire may hold anything from
    // 0 to 255, which a bool object may not.
    uint8_t m_bMuted;
};

class NetMessageBundle final : public FNetMessage
{
public:
    NetMessageBundle();
    // Appends the message serialised whole (chunk count 0); false when it cannot be written.
    bool Add(FNetMessage& message);
    int32_t ToString(char* buffer, uint32_t capacity) const override;
    bool Write(Serialization::OutputStream& stream) const override;
    bool Read(Serialization::InputStream& stream) override;
    // Bundles are unpacked by the receive path, never handled.
    void Handle(FNetSession*) override {}

    // How many serialised messages m_bytes holds; the two have to grow together in Add.
    uint32_t m_uiMessageCount = 0;
    // NetBytes is the type that NetWire::ReadBytes can fill without a copy, by adopting the owner
    // of the received buffer, which suits a payload made of whole messages.
    NetBytes m_bytes;
};

// "( 1, 2, 3 )"; the text of the host-migration log lines.
std::string FormatPlayerIdList(const std::vector<int32_t>& ids);

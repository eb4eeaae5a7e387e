#pragma once
// Base of every message between players: the 28-byte little-endian header, the virtual
// contract of a message class, cutting into chunks and per-connection reassembly.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Serialization
{
class InputStream;
class OutputStream;
class MemoryOutputStream;
} // namespace Serialization

class FNetSession;

// Header words in wire order; only the offsets are used (RewriteHeader), never a copy.
struct FNetMessageHeaderLayout
{
    uint32_t m_uiMessageID;
    uint32_t m_uiVersion;
    uint32_t m_uiNumChunks;
    int32_t m_iToPlayerID;
    int32_t m_iFromPlayerID;
    int32_t m_iCommTurn;
    int32_t m_iSequence;
};
static_assert(sizeof(FNetMessageHeaderLayout) == 28, "the wire header is seven words");
static_assert(offsetof(FNetMessageHeaderLayout, m_uiNumChunks) == 8, "chunk count at offset 8");
static_assert(offsetof(FNetMessageHeaderLayout, m_iSequence) == 24, "sequence at offset 24");

inline constexpr uint32_t kNetMessageHeaderBytes = 28;
inline constexpr uint32_t kDefaultNetChunkSize = 1450;
inline constexpr uint32_t kMinNetChunkSize = 16;
// Largest message a peer may make us reassemble; above any snapshot we write.
inline constexpr uint32_t kMaxNetMessageBytes = 32u * 1024u * 1024u;

inline constexpr uint32_t kNetFlagRouteThroughHost = 1;
inline constexpr uint32_t kNetFlagNoLog = 2;

class FNetMessage
{
public:
    FNetMessage(uint32_t id, uint32_t flags);
    virtual ~FNetMessage();
    FNetMessage(const FNetMessage&) = delete;
    FNetMessage& operator=(const FNetMessage&) = delete;
    // Every received message is one short-lived object: its block comes from a small
    // per-thread cache of freed message blocks rather than from malloc.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    // One-line description; the character count, -1 when it does not fit.
    virtual int32_t ToString(char* buffer, uint32_t capacity) const = 0;
    // The header; classes write it through the base, then their payload.
    virtual bool Write(Serialization::OutputStream& stream) const;
    // The six header words after the id. False when the payload is malformed (a length
    // that passes the bytes left): the message is then dropped as bad.
    virtual bool Read(Serialization::InputStream& stream);
    // Acts on a received message; does nothing without a session.
    virtual void Handle(FNetSession* session) = 0;
    // The player a host-only message is about, who may send it too; -1 when none.
    virtual int32_t GetSubjectPlayerID() const { return -1; }

    bool WriteIntPayload(Serialization::OutputStream& stream, int32_t value) const;
    bool ReadIntPayload(Serialization::InputStream& stream, int32_t& value);

    // Writes the message at the start of its own stream, patches the chunk count and
    // returns the size; -1 when the stream cannot take the bytes.
    static int32_t Serialize(FNetMessage& message, Serialization::MemoryOutputStream& stream);
    int32_t GetSize();
    // Overwrites the given header words of a message serialised at the start of the
    // stream (id, version, chunk count, destination, source, turn, sequence); the stream
    // position stays. False when the stream holds no whole header.
    static bool RewriteHeader(Serialization::MemoryOutputStream& stream, const int32_t* id, const int32_t* version,
                              const int32_t* numChunks, const int32_t* toPlayer, const int32_t* fromPlayer,
                              const int32_t* commTurn, const int32_t* sequence);

    void HandleOnce(FNetSession* session);

    static uint32_t GetChunkSize();
    static void SetChunkSize(uint32_t size);
    static void ResetChunkSize();
    static void SetLogging(bool enabled);

    // Feeds one packet of a connection; a whole message (owned by the caller) or null.
    // badConnection, when given, is set when the connection sent more than a message may
    // hold, so that the session can close it.
    static std::unique_ptr<FNetMessage> ReceiveChunk(Serialization::InputStream& packet, int32_t connectionID,
                                                     int32_t playerID, bool* badConnection = nullptr);
    static std::unique_ptr<FNetMessage> ReceiveChunk(const void* data, uint64_t size, int32_t connectionID,
                                                     int32_t playerID, bool* badConnection = nullptr);
    static void DropReassembly(int32_t connectionID);
    static void ClearReassembly();
    static size_t GetReassemblyCount();

    bool m_bSystem = false;
    bool m_bNoRecord = false;
    uint32_t m_uiFlags;
    int32_t m_iConnectionID = 0;
    int32_t m_iSize = 0;
    uint32_t m_uiMessageID;
    int32_t m_iFromPlayerID = -1;
    int32_t m_iToPlayerID = -1;
    int32_t m_iSenderID = -1;
    int32_t m_iCommTurn = 0;
    int32_t m_iSequence = 0;
    uint32_t m_uiNumChunks = 1;
    bool m_bHandled = false;
};

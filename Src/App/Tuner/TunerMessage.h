#pragma once
// One message of the remote tools' framing, held in its wire form: an 8-byte header
// (payload length, tag; little-endian) followed by the payload. The storage always has room
// for the payload plus the header and one terminator, so a received payload can be ended
// with a NUL in place.
#include <cstddef>
#include <cstdint>
#include <vector>

class TunerMessage
{
public:
    static constexpr uint32_t kHeaderSize = 8;
    // Announced payloads above this drop the peer (the socket's own output limit).
    static constexpr uint64_t kMaxPayload = 1024 * 1024;

    // Payload length 0 and the tag; the storage grows to hold `capacity` payload bytes.
    void Reset(int32_t tag, uint32_t capacity);
    // The text and its NUL.
    void AppendString(const char* text);
    void AppendBytes(const void* data, size_t count);
    // Formats into a 4,096-byte buffer and appends the text without its NUL; nothing when
    // the text is empty or does not fit.
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Room for an incoming payload of n bytes; false (nothing allocated) when n is above
    // kMaxPayload.
    bool ReserveIncoming(uint64_t n);

    uint32_t GetPayloadLength() const;
    int32_t GetTag() const;
    void SetHeader(uint32_t length, int32_t tag);
    uint8_t* GetPayload() { return Storage() + kHeaderSize; }
    const uint8_t* GetPayload() const { return m_Bytes.data() + kHeaderSize; }
    // The wire bytes: header and payload.
    const uint8_t* GetWire() const { return m_Bytes.data(); }
    size_t GetWireSize() const { return kHeaderSize + GetPayloadLength(); }
    size_t GetCapacity() const { return m_Bytes.size(); }

    static void ReadHeader(const uint8_t* bytes, uint32_t& length, int32_t& tag);
    static bool IsAcceptableLength(uint64_t length) { return length <= kMaxPayload; }

private:
    uint8_t* Storage();
    void EnsurePayloadRoom(uint64_t payload);

    std::vector<uint8_t> m_Bytes;
};

#pragma once
// Shared helpers of the message-layer tests: a blob message of any size, serialising and
// cutting into packets, and capture of the two network logs.
#include "Netlace/FNetMessage.h"
#include "Netlace/FNetMessageFactory.h"
#include "Netlace/NetLog.h"
#include "Netlace/NetLogRepeated.h"
#include "Netlace/NetWire.h"
#include "Platform/Allocator.h"
#include "Platform/Log.h"
#include "Serialization/Streams/MemoryOutputStream.h"

#include <cstdio>
#include <string>
#include <vector>

namespace NetTest
{
inline constexpr uint32_t kBlobID = 777;
// The largest chunk count whose slices of the default size stay under the reassembly cap.
inline constexpr uint32_t kMaxChunksUnderCap = kMaxNetMessageBytes / kDefaultNetChunkSize;

class BlobMessage final : public FNetMessage
{
public:
    BlobMessage() : FNetMessage(kBlobID, 0) {}
    explicit BlobMessage(std::string bytes) : FNetMessage(kBlobID, 0), m_bytes(std::move(bytes)) {}
    static FNetMessage* Create() { return new BlobMessage(); }

    int32_t ToString(char* buffer, uint32_t capacity) const override
    {
        const int n = std::snprintf(buffer, capacity, "BlobMessage : size=%zu", m_bytes.size());
        return n < 0 || static_cast<uint32_t>(n) >= capacity ? -1 : n;
    }
    bool Write(Serialization::OutputStream& stream) const override
    {
        return FNetMessage::Write(stream) && NetWire::WriteString(stream, m_bytes);
    }
    bool Read(Serialization::InputStream& stream) override
    {
        return FNetMessage::Read(stream) && NetWire::ReadString(stream, m_bytes);
    }
    void Handle(FNetSession* session) override
    {
        if (session)
            ++m_iHandled;
    }

    std::string m_bytes;
    int m_iHandled = 0;
};

// A blob whose serialised size is exactly total bytes (header 28 + count 4 + payload).
inline std::string BlobOfTotalSize(uint32_t total)
{
    std::string bytes(total - kNetMessageHeaderBytes - 4, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31 + 7);
    return bytes;
}

inline std::vector<uint8_t> SerializeToBytes(FNetMessage& message)
{
    Serialization::MemoryOutputStream stream(Platform::GetDefaultAllocator(), 0, 4096);
    FNetMessage::Serialize(message, stream);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

// Consecutive slices of the chunk size, the last one holding the rest.
// Overwrites the chunk count word of serialised bytes.
inline void PatchChunkCount(std::vector<uint8_t>& bytes, uint32_t count)
{
    for (uint32_t i = 0; i < 4 && 8 + i < bytes.size(); ++i)
        bytes[8 + i] = static_cast<uint8_t>(count >> (8 * i));
}

inline std::vector<std::vector<uint8_t>> CutIntoPackets(const std::vector<uint8_t>& bytes)
{
    std::vector<std::vector<uint8_t>> packets;
    const size_t chunk = FNetMessage::GetChunkSize();
    for (size_t at = 0; at < bytes.size(); at += chunk)
        packets.emplace_back(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + chunk));
    return packets;
}

inline void RegisterBlob()
{
    FNetMessageFactory::RegisterMessage(FNetMessageFactory::CreateInstance(), &BlobMessage::Create, kBlobID);
}

// Captures every log text while alive, with logging of messages switched on.
class LogCapture
{
public:
    LogCapture()
    {
        Lines().clear();
        NetLog::ResetRepeated(); // every kind of repeated line starts with its allowance
        m_previous = EXP_SetLogEventCallback(&Capture);
        NetLog::SetMessageLogging(true);
    }
    ~LogCapture()
    {
        NetLog::SetMessageLogging(false);
        EXP_SetLogEventCallback(m_previous);
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    size_t CountContaining(const std::string& part) const
    {
        size_t n = 0;
        for (const auto& line : Lines())
            n += line.find(part) != std::string::npos;
        return n;
    }

private:
    static void Capture(const char16_t*, const void* text, uint32_t length, uint32_t)
    {
        Lines().emplace_back(static_cast<const char*>(text), length);
    }
    Platform::LogEventCallback m_previous = nullptr;
};
} // namespace NetTest

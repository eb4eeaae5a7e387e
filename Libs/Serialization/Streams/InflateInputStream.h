#pragma once
// Reads the chunked zlib stream written by DeflateOutputStream (sync-flushed) and the older,
// finished form sequentially from another stream. A damaged stream delivers 0 bytes and
// stays failed; the end of the inner stream between chunks gives a short read.
#include "Serialization/Streams/InputStream.h"

namespace Serialization
{
class InflateInputStream final : public InputStream
{
public:
    static constexpr uint32_t kChunkSize = 65536;

    explicit InflateInputStream(InputStream& inner);
    ~InflateInputStream() override;

    bool IsValid() const override { return m_Inner.IsValid(); }
    uint64_t GetSize() const override { return kUnknownSize; }
    uint64_t GetPosition() const override { return m_Inner.GetPosition(); }
    void SetPosition(uint64_t) override {}
    // Ignores the request position; calls no completion callback.
    uint64_t Read(const ReadRequest& request, Platform::MemoryBuffer& buffer, bool forceCopy) override;
    bool IsMemoryBacked() const override { return m_Inner.IsMemoryBacked(); }

    // True once a finished zlib stream ended with a valid checksum (the older form; the
    // sync-flushed streams written today never finish).
    bool IsFinished() const { return m_eState == State::Finished; }
    bool HasFailed() const { return m_eState == State::Failed; }

private:
    enum class State : uint8_t
    {
        NotStarted,
        Active,
        Finished,
        Failed,
    };
    struct ZState;
    // 1: a chunk was loaded; 0: the inner stream ended cleanly; -1: damaged.
    int LoadChunk();
    void Fail();

    InputStream& m_Inner;
    ZState* m_pZ = nullptr;
    State m_eState = State::NotStarted;
};
} // namespace Serialization

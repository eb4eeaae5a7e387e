#pragma once
// zlib-compressed output layered over another stream (saved games). The zlib stream
// (RFC 1950: header, deflate data, Adler-32 once finished) is cut into chunks of
// {uint32 little-endian length <= 65,536, that many bytes}; no chunk is empty.
#include "Serialization/Streams/OutputStream.h"

namespace Serialization
{
class DeflateOutputStream final : public OutputStream
{
public:
    static constexpr uint32_t kChunkSize = 65536;

    explicit DeflateOutputStream(OutputStream& inner);
    // Finishes the stream when the saver did not (a fallback: savers call Finish and check it).
    ~DeflateOutputStream() override;

    bool IsValid() const override { return m_Inner.IsValid(); }
    uint64_t GetPosition() const override { return m_Inner.GetPosition(); }
    void SetPosition(uint64_t) override {}
    // Compresses the buffer's used bytes.
    int Write(const Platform::MemoryBuffer& buffer) override;
    int Write(const void* data, uint64_t size) override;
    bool IsMemoryBacked() const override { return m_Inner.IsMemoryBacked(); }

    // Ends the zlib stream (final block and checksum) and writes the last chunk. Returns 0,
    // or the first failure of the inner stream or of zlib. Writes after it fail.
    int Finish();

private:
    struct State;
    int Start();
    int FlushChunk(uint32_t length);

    OutputStream& m_Inner;
    State* m_pState = nullptr;
    int m_iResult = 0;
    bool m_bActive = false;
    bool m_bFinished = false;
};
} // namespace Serialization

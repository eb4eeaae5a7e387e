#pragma once
// zlib-compressed output layered over another stream (saved games). The zlib stream
// (RFC 1950 header, deflate data) is ended with a sync flush, never finished: no final block,
// no Adler-32, its last bytes the marker 00 00 FF FF. It is cut into chunks of
// {uint32 little-endian length <= 65,536, that many bytes}: every chunk but the last is full,
// the last is shorter (empty only when the flush ended on a chunk boundary).
#include "Serialization/Streams/OutputStream.h"

namespace Serialization
{
class DeflateOutputStream final : public OutputStream
{
public:
    static constexpr uint32_t kChunkSize = 65536;
    static constexpr uint8_t kSyncFlushMarker[4] = {0x00, 0x00, 0xFF, 0xFF};

    explicit DeflateOutputStream(OutputStream& inner);
    // Closes the stream when the saver did not (a fallback: savers call Close and check it).
    ~DeflateOutputStream() override;

    bool IsValid() const override { return m_Inner.IsValid(); }
    uint64_t GetPosition() const override { return m_Inner.GetPosition(); }
    void SetPosition(uint64_t) override {}
    // Compresses the buffer's used bytes.
    int Write(const Platform::MemoryBuffer& buffer) override;
    int Write(const void* data, uint64_t size) override;
    bool IsMemoryBacked() const override { return m_Inner.IsMemoryBacked(); }

    // Sync-flushes the zlib stream, writes the last chunk and ends the deflate state. Returns
    // 0, or the first failure of the inner stream or of zlib. Writes after it fail.
    int Close();

private:
    struct State;
    int Start();
    int FlushChunk(uint32_t length);
    int WriteLastChunk(uint32_t length);

    OutputStream& m_Inner;
    State* m_pState = nullptr;
    int m_iResult = 0;
    bool m_bActive = false;
    bool m_bFinished = false;
};
} // namespace Serialization

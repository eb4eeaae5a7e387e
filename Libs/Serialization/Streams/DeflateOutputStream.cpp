/*
 * Compresses written bytes with zlib into a chunk buffer and passes each chunk, behind its length,
 * to the inner stream. The first non-empty write sets up the deflate state; full chunks leave when
 * deflate needs room, and Close flushes the rest as the last one. The inner stream must outlive
 * this object, because the destructor may still write to it.
 */
#include "Serialization/Streams/DeflateOutputStream.h"

#include <zlib.h>

#include "Platform/MemoryBuffer.h"

namespace Serialization
{
// zlib keeps a pointer back to its z_stream, so this must stay at one address while deflate is
// active.
struct DeflateOutputStream::State
{
    z_stream m_Stream{};
    uint8_t m_Chunk[kChunkSize];
};

DeflateOutputStream::DeflateOutputStream(OutputStream& inner) : m_Inner(inner)
{
}

DeflateOutputStream::~DeflateOutputStream()
{
    Close();
    if (m_pState)
    {
        if (m_bActive)
            deflateEnd(&m_pState->m_Stream);
        delete m_pState;
    }
}

// Runs on demand from Write, so a stream that never gets a byte puts nothing into the inner
// stream, not even an empty chunk.
int DeflateOutputStream::Start()
{
    if (m_bActive)
        return 0;
    if (m_bFinished || m_iResult != 0)
        return 1;
    if (!m_pState)
        m_pState = new State();
    m_pState->m_Stream = z_stream{};
    if (deflateInit(&m_pState->m_Stream, Z_DEFAULT_COMPRESSION) != Z_OK)
        return m_iResult = 1;
    m_pState->m_Stream.next_out = m_pState->m_Chunk;
    m_pState->m_Stream.avail_out = kChunkSize;
    m_bActive = true;
    return 0;
}

int DeflateOutputStream::FlushChunk(uint32_t length)
{
    if (length == 0)
        return 0;
    // Least significant byte first: a full chunk of 65,536 bytes gets the header 00 00 01 00.
    const uint8_t header[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    int result = m_Inner.Write(header, 4);
    if (result == 0)
        result = m_Inner.Write(m_pState->m_Chunk, length);
    m_pState->m_Stream.next_out = m_pState->m_Chunk;
    m_pState->m_Stream.avail_out = kChunkSize;
    if (result != 0)
        m_iResult = result;
    return result;
}

int DeflateOutputStream::Write(const void* data, uint64_t size)
{
    if (!data || size == 0)
        return 0;
    if (int result = Start())
        return result;
    z_stream& stream = m_pState->m_Stream;
    const uint8_t* input = static_cast<const uint8_t*>(data);
    while (size > 0)
    {
        // avail_in is narrower than size, so input goes in by slices of at most 1 GiB: 2.5 GiB
        // takes three turns.
        const uInt take = size > 0x40000000u ? 0x40000000u : uInt(size);
        stream.next_in = const_cast<Bytef*>(input);
        stream.avail_in = take;
        while (stream.avail_in > 0)
        {
            // A full chunk goes out only when deflate needs room again, so one may still be
            // waiting when Close runs.
            if (stream.avail_out == 0)
            {
                if (int result = FlushChunk(kChunkSize))
                    return result;
            }
            if (deflate(&stream, Z_NO_FLUSH) == Z_STREAM_ERROR)
                return m_iResult = 1;
        }
        input += take;
        size -= take;
    }
    return 0;
}

int DeflateOutputStream::Write(const Platform::MemoryBuffer& buffer)
{
    return Write(buffer.Data(), buffer.Size());
}

int DeflateOutputStream::Close()
{
    if (!m_bActive)
        return m_iResult;
    z_stream& stream = m_pState->m_Stream;
    stream.next_in = nullptr;
    stream.avail_in = 0;
    int result = 0;
    // The sync flush is complete once zlib leaves room in the chunk; the last chunk is then
    // always shorter than a full one (empty when the flush ended exactly on a chunk), which
    // is how a reader knows the section ends there.
    for (;;)
    {
        if (stream.avail_out == 0 && (result = FlushChunk(kChunkSize)) != 0)
            break;
        const int status = deflate(&stream, Z_SYNC_FLUSH);
        // Z_BUF_ERROR means the flush had already ended exactly as the previous chunk filled;
        // avail_out then stays at 65,536 and the last chunk is empty.
        if (status != Z_OK && status != Z_BUF_ERROR)
        {
            result = 1;
            break;
        }
        if (stream.avail_out != 0)
        {
            result = WriteLastChunk(kChunkSize - stream.avail_out);
            break;
        }
    }
    deflateEnd(&stream);
    m_bActive = false;
    m_bFinished = true;
    if (result != 0 && m_iResult == 0)
        m_iResult = result;
    return m_iResult;
}

int DeflateOutputStream::WriteLastChunk(uint32_t length)
{
    if (length != 0)
        return FlushChunk(length);
    // FlushChunk writes nothing for length 0, so the empty chunk's header goes out here.
    const uint8_t header[4] = {};
    return m_Inner.Write(header, 4);
}
} // namespace Serialization

/*
 * Undoes the chunking and the zlib compression of an inner stream, reading strictly forward. Read
 * starts zlib on its first call, then alternates between LoadChunk, which refills the input, and
 * inflate, which writes straight into the caller's buffer. Input left over when a request is
 * filled stays in the chunk for the next Read, so the inner stream can stand ahead of what was
 * delivered. Once the state is Finished or Failed, Read returns 0 bytes.
 */
#include "Serialization/Streams/InflateInputStream.h"

#include <zlib.h>

#include "Platform/MemoryBuffer.h"

namespace Serialization
{
struct InflateInputStream::ZState
{
    z_stream m_Stream{};
    uint8_t m_Chunk[kChunkSize];
};

InflateInputStream::InflateInputStream(InputStream& inner) : m_Inner(inner)
{
}

InflateInputStream::~InflateInputStream()
{
    if (m_pZ)
    {
        if (m_eState == State::Active)
            inflateEnd(&m_pZ->m_Stream);
        delete m_pZ;
    }
}

// Ends zlib only while Active; leaving that state keeps the destructor from ending it twice.
void InflateInputStream::Fail()
{
    if (m_eState == State::Active)
        inflateEnd(&m_pZ->m_Stream);
    m_eState = State::Failed;
}

// Call it only with avail_in at 0: it overwrites the chunk that next_in points into.
int InflateInputStream::LoadChunk()
{
    for (;;)
    {
        uint8_t header[4];
        const uint64_t got = m_Inner.ReadInto(ReadRequest(4), header, 4);
        m_Inner.Sync();
        if (got == 0)
            return 0;
        // Zero bytes is a clean end, but 1 to 3 are a header cut short.
        if (got != 4)
            return -1;
        const uint32_t length =
            uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 | uint32_t(header[3]) << 24;
        // Checked before the body is read, since m_Chunk holds no more than this.
        if (length > kChunkSize)
            return -1;
        if (length == 0)
            continue; // never written by us; tolerated
        const uint64_t body = m_Inner.ReadInto(ReadRequest(length), m_pZ->m_Chunk, length);
        m_Inner.Sync();
        if (body != length)
            return -1;
        m_pZ->m_Stream.next_in = m_pZ->m_Chunk;
        m_pZ->m_Stream.avail_in = length;
        return 1;
    }
}

uint64_t InflateInputStream::Read(const ReadRequest& request, Platform::MemoryBuffer& buffer, bool /*forceCopy*/)
{
    if (m_eState == State::NotStarted)
    {
        m_pZ = new ZState();
        if (inflateInit(&m_pZ->m_Stream) != Z_OK)
        {
            m_eState = State::Failed;
            buffer.SetSize(0);
            return 0;
        }
        m_eState = State::Active;
    }
    if (m_eState != State::Active || !buffer.Reserve(request.m_uiSize, request.m_uiAlignment))
    {
        buffer.SetSize(0);
        return 0;
    }

    z_stream& stream = m_pZ->m_Stream;
    uint8_t* out = buffer.Data();
    uint64_t produced = 0;
    while (produced < request.m_uiSize)
    {
        if (stream.avail_in == 0)
        {
            const int loaded = LoadChunk();
            if (loaded == 0)
                break; // the inner stream ended: a short read
            if (loaded < 0)
            {
                // Damage discards even what this request had already produced.
                Fail();
                buffer.SetSize(0);
                return 0;
            }
        }
        const uint64_t room = request.m_uiSize - produced;
        stream.next_out = out + produced;
        stream.avail_out = room > 0x40000000u ? 0x40000000u : uInt(room);
        const uInt before = stream.avail_out;
        const int status = inflate(&stream, Z_SYNC_FLUSH);
        // inflate lowers avail_out by what it wrote: 1,000 before and 400 after add 600.
        produced += before - stream.avail_out;
        if (status == Z_STREAM_END)
        {
            inflateEnd(&stream);
            m_eState = State::Finished;
            break;
        }
        if (status == Z_BUF_ERROR && (stream.avail_in == 0 || stream.avail_out == 0))
            continue; // needs the next chunk, or the output is full
        if (status != Z_OK)
        {
            Fail();
            buffer.SetSize(0);
            return 0;
        }
    }
    buffer.SetSize(produced);
    return produced;
}
} // namespace Serialization

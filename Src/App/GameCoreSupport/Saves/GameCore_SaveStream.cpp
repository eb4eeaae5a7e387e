/*
 * Writes, checks and reads a game-state stream, a fixed run of sections: magic and header,
 * configuration, deflated gameplay state, audio state and application data. WriteGameState
 * produces them from the live game, and CheckStream walks them in the same order, parsing into
 * scratch objects and putting the position back. The Read functions then apply one section each
 * and must be called in stream order, since each starts where the one before it stopped.
 * ReadGameplayState also needs the end of its section, which the check records. A change to a
 * section's layout has to be made in its writer, its check and its reader together.
 */
#include "App/GameCoreSupport/Saves/GameCore_SaveStream.h"

#include "App/Audio/AudioApp.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreUIRecord.h"
#include "App/GameCoreSupport/Saves/GameCore_SaveHeader.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_VariantParameters.h"
#include "GameCore/GameContext.h"
#include "Platform/Allocator.h"
#include "Platform/Log.h"
#include "Platform/MemoryBuffer.h"
#include "Serialization/Streams/DeflateOutputStream.h"
#include "Serialization/Streams/InflateInputStream.h"
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"

#include <zlib.h>

#include <cstring>
#include <memory>

namespace GameCoreSerializer
{
namespace
{
constexpr const char16_t* kLogName = u"net_connection_debug.log";
constexpr uint32_t kChunkSize = Serialization::DeflateOutputStream::kChunkSize;
// Each per-player entry of the user block takes at least its id and an empty map's count.
constexpr uint64_t kMinUserEntryBytes = 8;

// Builds the value from bytes, low byte first, so the result does not depend on the machine's byte
// order: 02 01 00 00 gives 258. On a short read value keeps what it had.
bool ReadU32(Serialization::InputStream& stream, uint32_t& value)
{
    uint8_t bytes[4];
    if (!stream.ReadExact(bytes, 4))
        return false;
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

// The library writes its state through this; the first refused write sticks.
class StateOutput final : public GameCore::IStateOutput
{
public:
    explicit StateOutput(Serialization::OutputStream& stream) : m_rStream(stream) {}
    bool Write(const void* data, uint64_t size) override
    {
        // A write of size 0 succeeds even with null data, while null data with a size fails. After
        // one failure nothing more is passed on, so the output never has a gap in the middle.
        if (m_bWritten)
            m_bWritten = size == 0 || (data && m_rStream.Write(data, size) == 0);
        return m_bWritten;
    }
    bool IsWritten() const { return m_bWritten; }

private:
    Serialization::OutputStream& m_rStream;
    bool m_bWritten = true;
};

class StateInput final : public GameCore::IStateInput
{
public:
    explicit StateInput(Serialization::InputStream& stream) : m_rStream(stream) {}
    // ReadInto may deliver less than asked, so the loop goes on until the request is filled: for
    // 100 bytes, 60 and then 40. A return below size means the stream gave no more; null data
    // reads nothing.
    uint64_t Read(void* data, uint64_t size) override
    {
        uint64_t done = 0;
        auto* bytes = static_cast<uint8_t*>(data);
        while (bytes && done < size)
        {
            const uint64_t got = m_rStream.ReadInto(Serialization::ReadRequest(size - done), bytes + done, size - done);
            if (got == 0)
                break;
            done += got;
        }
        return done;
    }

private:
    Serialization::InputStream& m_rStream;
};

// Holds one reference to the game context and releases it on every way out of a function. The
// context may be null, so users test it. Do not copy a handle, as both copies would release the
// same reference.
struct ContextHandle
{
    GameCore::GameContext* m_pContext = GameCore::GetGameContext();
    ~ContextHandle()
    {
        if (m_pContext)
            m_pContext->Release();
    }
};

bool WriteGameplayState(Serialization::OutputStream& stream, GameCore::GameContext& context)
{
    Serialization::DeflateOutputStream deflate(stream);
    StateOutput output(deflate);
    // The library's own result says nothing about the stream; only what it could write counts.
    context.WriteState(&output);
    // Closing can still write data held back by the deflater, so it has to come before the result
    // is formed and its own failure counts too.
    const int closed = deflate.Close();
    return output.IsWritten() && closed == 0;
}

bool WriteAudioState(Serialization::OutputStream& stream)
{
    // A block that cannot be written fails the save: skipping it would leave a stream that
    // the reader parses wrongly.
    return stream.WriteU32(kAudioVersion) && AudioApp::SaveState(stream);
}

// ---- the check ------------------------------------------------------------------------------

class Checker
{
public:
    // Walks a whole stream section by section. Each step returns true with the position at the
    // start of the next part, or records the failure and returns false.
    explicit Checker(Serialization::InputStream& stream) : m_rStream(stream) {}

    // The chain stops at the first failing section, so the result names the first damage found. No
    // step records a success; a good result is the state m_Check starts in.
    StreamCheck Run()
    {
        const uint64_t start = m_rStream.GetPosition();
        if (CheckMagic() && CheckHeader() && CheckConfiguration() && CheckGameplay() && CheckAudio())
            CheckAppData();
        // Restored after success and failure alike, so the same stream can be read for real from
        // where the check began.
        m_rStream.SetPosition(start);
        if (m_Check.m_iResult != kResultOk)
            Platform::LogLinePrintf(kLogName, " Serialization, damaged stream: %s at offset %llu, result %d\r\n",
                                    m_Check.m_pszSection, static_cast<unsigned long long>(m_Check.m_uiOffset),
                                    m_Check.m_iResult);
        return m_Check;
    }

private:
    // Returns false so that a step can end in "condition || Fail(...)".
    bool Fail(int result, const char* section, uint64_t offset)
    {
        m_Check.m_iResult = result;
        m_Check.m_pszSection = section;
        m_Check.m_uiOffset = offset;
        return false;
    }

    // The offset is taken before the read, so the log points at the version field itself. Passing
    // UINT32_MAX as newest accepts every version.
    bool Version(const char* section, uint32_t newest, uint32_t& version)
    {
        const uint64_t offset = m_rStream.GetPosition();
        if (!ReadU32(m_rStream, version))
            return Fail(kResultDamaged, section, offset);
        if (version > newest)
            return Fail(kResultNewerVersion, section, offset);
        return true;
    }

    // The contents are dropped; reading them moves the stream past the map and shows that it
    // parses.
    bool Map(const char* section)
    {
        const uint64_t offset = m_rStream.GetPosition();
        Data::TypedVariantMap scratch;
        return scratch.Read(m_rStream) || Fail(kResultDamaged, section, offset);
    }

    bool CheckMagic()
    {
        char magic[4] = {};
        return (m_rStream.ReadExact(magic, 4) && std::memcmp(magic, kMagic, 4) == 0) ||
               Fail(kResultBadMagic, "magic", 0);
    }

    bool CheckHeader()
    {
        uint32_t version = 0;
        // Any header version is read the same way.
        return Version("header", UINT32_MAX, version) && Map("header map");
    }

    // An outer version, then the game configuration's own version and map. From outer version 2
    // on, the user configuration follows: a version, a map, a count, and that many pairs of id and
    // map.
    bool CheckConfiguration()
    {
        uint32_t version = 0;
        uint32_t inner = 0;
        if (!Version("configuration", kConfigurationVersion, version) ||
            !Version("game configuration", UINT32_MAX, inner) || !Map("game configuration"))
            return false;
        // Streams below version 2 go straight on to the gameplay state, so reading further here
        // would eat its first bytes.
        if (version < 2)
            return true;
        uint32_t count = 0;
        if (!Version("user configuration", UserConfiguration::kStreamVersion, inner) || !Map("user configuration"))
            return false;
        const uint64_t offset = m_rStream.GetPosition();
        uint64_t left = 0;
        // The count is held against a fixed limit and against the bytes that follow it, before the
        // loop trusts it. With 80 bytes left, at 8 bytes for the smallest entry, a count of 10
        // passes and 11 fails.
        if (!ReadU32(m_rStream, count) || !m_rStream.GetBytesLeft(left) ||
            count > UserConfiguration::kMaxStreamEntries || count > left / kMinUserEntryBytes)
            return Fail(kResultDamaged, "user configuration", offset);
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t id = 0;
            if (!ReadU32(m_rStream, id))
                return Fail(kResultDamaged, "user configuration", offset);
            if (!Map("user configuration"))
                return false;
        }
        return true;
    }

    // Every chunk inflated, the output bounded. Two endings are read: a sync-flushed stream
    // (what this program writes) ends with its first short chunk, which must leave the
    // inflater between blocks right after the marker 00 00 FF FF; a finished one (older
    // saves) ends at the zlib end, whose Adler-32 zlib checks.
    bool CheckGameplay()
    {
        // Zeroed because inflateInit reads the allocator and input fields; null allocators select
        // zlib's own.
        z_stream z{};
        if (inflateInit(&z) != Z_OK)
            return Fail(kResultDamaged, "gameplay state", m_rStream.GetPosition());
        std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunkSize]);
        std::unique_ptr<uint8_t[]> output(new uint8_t[kChunkSize]);
        uint8_t tail[4] = {};
        uint64_t consumed = 0;
        uint64_t produced = 0;
        bool ended = false;
        bool ok = true;
        while (ok && !ended)
        {
            // The position of the chunk's length field. Damage found anywhere inside the chunk is
            // reported here.
            const uint64_t offset = m_rStream.GetPosition();
            uint32_t length = 0;
            uint64_t left = 0;
            // An empty chunk can only be the last one after full ones.
            if (!ReadU32(m_rStream, length) || (length == 0 && consumed == 0) || length > kChunkSize ||
                !m_rStream.GetBytesLeft(left) || length > left || !m_rStream.ReadExact(chunk.get(), length))
            {
                ok = Fail(kResultDamaged, "gameplay chunk", offset);
                break;
            }
            z.next_in = chunk.get();
            z.avail_in = length;
            // An empty last chunk skips this loop, as there is nothing to inflate.
            while (length > 0)
            {
                // The same buffer is overwritten on each pass: only the amount of output matters,
                // not its contents.
                z.next_out = output.get();
                z.avail_out = kChunkSize;
                const int result = inflate(&z, Z_NO_FLUSH);
                produced += kChunkSize - z.avail_out;
                if (result == Z_STREAM_END)
                {
                    ended = true;
                    break;
                }
                // Z_BUF_ERROR only says that no progress was possible, for example when the
                // previous pass used the last input and exactly filled the output. The limit on
                // produced stops a small stream that would inflate to an enormous size.
                if ((result != Z_OK && result != Z_BUF_ERROR) || produced > kMaxGameplayStateBytes)
                {
                    ok = Fail(kResultDamaged, "gameplay state", offset);
                    break;
                }
                // Both tests are needed. With the input used up but the output full, the inflater
                // may still hold data for another pass; only spare room in the output shows that
                // it has given everything.
                if (z.avail_in == 0 && z.avail_out != 0)
                    break; // the next chunk
            }
            // Done for every chunk, not just the last, because the marker may be split over two of
            // them.
            KeepTail(tail, chunk.get(), length);
            consumed += length;
            // Bytes after the zlib end inside the last chunk are not ours.
            if (ok && ended && z.avail_in != 0)
                ok = Fail(kResultDamaged, "gameplay state", offset);
            // A chunk below full size is the last one: after two full chunks, one of 100 bytes
            // ends the section. If the last chunk is empty, tail still holds the final four bytes
            // of the full chunk before it.
            if (ok && !ended && length < kChunkSize)
            {
                // 128 in data_type: inflate stopped right after a block, not inside one.
                const bool atMarker = std::memcmp(tail, Serialization::DeflateOutputStream::kSyncFlushMarker, 4) == 0 &&
                                      (z.data_type & 128) != 0;
                ended = true;
                if (!atMarker)
                    ok = Fail(kResultDamaged, "gameplay state", offset);
            }
        }
        // Failures inside the loop use break instead of return so that this call is always reached
        // and zlib's memory is freed.
        inflateEnd(&z);
        // After a good check this is where the audio section starts, the position
        // ReadGameplayState takes as its sectionEnd.
        m_Check.m_uiGameplayEnd = m_rStream.GetPosition();
        return ok;
    }

    // The last four compressed bytes seen, across chunk boundaries.
    static void KeepTail(uint8_t (&tail)[4], const uint8_t* bytes, uint32_t length)
    {
        // Only the last four bytes can matter, so longer input starts there. Shorter input shifts
        // the old bytes along: a tail of 1 2 3 4 followed by the bytes 5 6 becomes 3 4 5 6.
        for (uint32_t i = length > 4 ? length - 4 : 0; i < length; ++i)
        {
            std::memmove(tail, tail + 1, 3);
            tail[3] = bytes[i];
        }
    }

    bool CheckAudio()
    {
        uint32_t version = 0;
        if (!Version("audio", kAudioVersion, version))
            return false;
        // Taken after the version, so a failure in the blocks is told apart from one in the
        // version field.
        const uint64_t offset = m_rStream.GetPosition();
        // The reader's own walk of the section, changing no audio state.
        return AudioApp::CheckState(m_rStream, version) || Fail(kResultDamaged, "audio blocks", offset);
    }

    bool CheckAppData()
    {
        uint64_t left = 0;
        if (m_rStream.GetBytesLeft(left) && left == 0)
            return true; // older streams end after the audio state
        const uint64_t offset = m_rStream.GetPosition();
        uint32_t version = 0;
        if (!ReadU32(m_rStream, version))
            return Fail(kResultDamaged, "application data", offset);
        // Requires an exact match, unlike the sections before it, which also take lower versions.
        if (version != kAppDataVersion)
            return Fail(kResultNewerVersion, "application data", offset);
        // Reading into a scratch object leaves the running game's parameters alone.
        Data::VariantParameters scratch;
        if (!scratch.Read(m_rStream))
            return Fail(kResultDamaged, "application data", offset);
        // Nothing follows the last section of a stream this program wrote.
        if (!m_rStream.GetBytesLeft(left) || left != 0)
            return Fail(kResultDamaged, "end of stream", m_rStream.GetPosition());
        return true;
    }

    Serialization::InputStream& m_rStream;
    StreamCheck m_Check;
};
// The game parameters the saved game carries: the game-core UI manager's, null without one.
Data::VariantParameters* GameParameters()
{
    return GameCore::GameCoreUIRecord::GetGameParameters();
}

} // namespace

SaveBuffer::SaveBuffer() : m_Stream(Platform::GetDefaultAllocator(), kSaveBufferCapacity, kSaveBufferGrowth)
{
}

int SaveBuffer::Write(const Platform::MemoryBuffer& buffer)
{
    return Write(buffer.Data(), buffer.Size());
}

// Before a write that will not fit, the growth step is raised to the current capacity, with
// kSaveBufferGrowth as the minimum. A buffer of four growth units thus grows by four, not one,
// which keeps the number of reallocations and copies low for large saves.
int SaveBuffer::Write(const void* data, uint64_t size)
{
    const Platform::MemoryBuffer& buffer = m_Stream.GetBuffer();
    if (buffer.Size() + size > buffer.Capacity())
        m_Stream.SetGrowthIncrement(buffer.Capacity() > kSaveBufferGrowth ? buffer.Capacity() : kSaveBufferGrowth);
    return m_Stream.Write(data, size);
}

// written gathers the result of every section, and its place at the front of each && keeps later
// sections from being written after a failure. A failed call can leave part of a stream behind,
// which the caller has to discard.
int WriteGameState(Serialization::OutputStream& stream, const char16_t* name, uint64_t* headerSize)
{
    ContextHandle context;
    // Tested before the first byte goes out, so without a game the stream stays untouched.
    if (!context.m_pContext)
        return kResultWriteFailed;

    bool written = stream.WriteBytes(kMagic, sizeof kMagic) && stream.WriteU32(kHeaderVersion);
    Data::TypedVariantMap header;
    WriteSaveHeader(header, name);
    written = written && header.Write(stream);
    // Comes after WriteSaveHeader, which still reads the old current header. Storing the new one
    // lets the tuner flag and map script name reach the next save.
    SetCurrentHeader(header);
    // A stream position, and so equal to the header's size when the stream began at 0.
    if (headerSize)
        *headerSize = stream.GetPosition();

    const GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    const UserConfiguration* user = UserConfiguration::Get();
    // Both configurations must exist, since the reader expects both blocks at this version.
    written = written && configuration && user && stream.WriteU32(kConfigurationVersion) &&
              configuration->WriteGameConfiguration(stream) && user->Write(stream) == 0;
    written = written && WriteGameplayState(stream, *context.m_pContext);
    written = written && WriteAudioState(stream);
    Data::VariantParameters none;
    Data::VariantParameters* parameters = GameParameters();
    // Without game parameters an empty set is written, so the section is present in either case.
    written = written && stream.WriteU32(kAppDataVersion) && (parameters ? parameters : &none)->Write(stream);
    return written ? kResultOk : kResultWriteFailed;
}

StreamCheck CheckStream(Serialization::InputStream& stream)
{
    return Checker(stream).Run();
}

// Consumes the four magic bytes, so it must be the first read on a stream and be called once.
int ReadHeader(Serialization::InputStream& stream)
{
    char magic[4] = {};
    return stream.ReadExact(magic, 4) && std::memcmp(magic, kMagic, 4) == 0 ? kResultOk : kResultBadMagic;
}

// With a null map the header is still parsed, into a scratch map, to move the stream on to the
// configuration. After a failure the target may be partly filled, so the caller should clear it or
// drop it.
int ReadHeaderMap(Serialization::InputStream& stream, Data::TypedVariantMap* map)
{
    uint32_t version = 0;
    Data::TypedVariantMap scratch;
    Data::TypedVariantMap& target = map ? *map : scratch;
    target.Clear();
    return ReadU32(stream, version) && target.Read(stream) ? kResultOk : kResultDamaged;
}

// configurationLoaded says that the live game configuration is already in place. The user
// configuration is read into the live object in both cases.
int ReadConfigurationSection(Serialization::InputStream& stream, bool configurationLoaded)
{
    uint32_t version = 0;
    if (!ReadU32(stream, version))
        return kResultDamaged;
    if (version > kConfigurationVersion)
        return kResultNewerVersion;
    GameCoreConfiguration* live = GameCoreConfiguration::Get();
    if (!live)
        return kResultDamaged;
    if (configurationLoaded)
    {
        // The block still has to be consumed for the next read to start in the right place, so it
        // goes into a temporary object that leaves the live one unchanged.
        GameCoreConfiguration aside;
        if (!aside.ReadGameConfiguration(stream))
            return kResultDamaged;
    }
    else
    {
        if (!live->ReadGameConfiguration(stream))
            return kResultDamaged;
        live->SetSavedGame(true);
    }
    // The block was checked with the rest of the stream; a read that still fails would leave
    // the position inside it, so it ends the load.
    UserConfiguration* user = UserConfiguration::Get();
    // Only kReadDamaged stops the load; other results of the user block are accepted. Streams
    // below version 2 have no such block, so a missing user configuration does not matter for
    // them.
    if (version >= 2 && (!user || user->Read(stream, true) == UserConfiguration::kReadDamaged))
        return kResultDamaged;
    if (GameCoreController* controller = GameCoreController::Get())
    {
        ContextHandle context;
        // The controller is given the context even when it is null. The configuration root is
        // handed over at this point so that the context has it before the gameplay section is
        // read.
        controller->SetGameContext(context.m_pContext);
        if (context.m_pContext)
            context.m_pContext->SetConfiguration(live->GetRoot());
    }
    return kResultOk;
}

int ReadGameplayState(Serialization::InputStream& stream, uint64_t sectionEnd)
{
    ContextHandle context;
    int result = kResultDamaged;
    if (context.m_pContext)
    {
        Serialization::InflateInputStream inflate(stream);
        StateInput input(inflate);
        // The library's own result is passed on as it is; without a context the result is
        // kResultDamaged.
        result = context.m_pContext->ReadState(&input);
    }
    // The library may stop before the end of its data, and the inflater takes its input in chunks,
    // so the position after the read is not dependable. Setting it explicitly puts the audio
    // section next, whatever the result.
    stream.SetPosition(sectionEnd);
    return result;
}

int ReadAudioState(Serialization::InputStream& stream)
{
    uint32_t version = 0;
    if (!ReadU32(stream, version))
        return kResultDamaged;
    if (version > kAudioVersion)
        return kResultNewerVersion;
    // The version is passed along so that the audio code can read older layouts.
    return AudioApp::LoadState(stream, version) ? kResultOk : kResultDamaged;
}

int ReadAppData(Serialization::InputStream& stream)
{
    uint64_t left = 0;
    // Success with nothing read: the live parameters keep their values, since they are cleared
    // only further down.
    if (stream.GetBytesLeft(left) && left == 0)
        return kResultOk;
    uint32_t version = 0;
    if (!ReadU32(stream, version))
        return kResultDamaged;
    if (version != kAppDataVersion)
        return kResultNewerVersion;
    // Without a game-core UI manager the block is read and dropped.
    Data::VariantParameters scratch;
    Data::VariantParameters* parameters = GameParameters();
    Data::VariantParameters& maps = parameters ? *parameters : scratch;
    // Cleared only once the version is accepted, so that values from an earlier game do not mix
    // with those of the save.
    maps.Clear();
    return maps.Read(stream) ? kResultOk : kResultDamaged;
}
} // namespace GameCoreSerializer

#pragma once
// The game-state stream ("VLQ6"): what a saved game, a cloud slot and a network snapshot
// carry. All integers are little-endian; the sections follow each other without gaps:
//   "VLQ6", u32 header version 1, header map,
//   u32 configuration version 2, u32 1 + the game configuration's root map,
//   the user configuration block (version 2 on),
//   the gameplay library's state as zlib chunks {u32 length <= 65536, bytes}, one zlib
//     stream ended with a sync flush (a finished stream in older saves),
//   u32 audio version 2, audio blocks A, B, C (C from version 2 on),
//   u32 application-data version 1, the game view's named maps (older streams end before).
//
// A load checks the whole stream first (CheckStream) and applies nothing when it is damaged,
// so a bad file never leaves half a game behind.
#include <cstdint>

namespace Data
{
class TypedVariantMap;
}

#include "Serialization/Streams/MemoryOutputStream.h"
#include "Serialization/Streams/OutputStream.h"

namespace Serialization
{
class InputStream;
} // namespace Serialization

namespace GameCoreSerializer
{
// Result codes of the saving layer.
enum Result : int
{
    kResultOk = 0,
    kResultPending = 1,
    kResultNewerVersion = 2,
    kResultCannotOpen = 3,
    kResultWriteFailed = 4,
    kResultDamaged = 5,
    kResultBadMagic = 7,
    kResultCannotDelete = 11,
    kResultUnsupportedDelete = 12,
};

inline constexpr char kMagic[4] = {'V', 'L', 'Q', '6'};
inline constexpr uint32_t kHeaderVersion = 1;
inline constexpr uint32_t kConfigurationVersion = 2;
inline constexpr uint32_t kAudioVersion = 2;
inline constexpr uint32_t kAppDataVersion = 1;
// The in-memory stream a save is built in.
inline constexpr uint64_t kSaveBufferCapacity = 0x400000;
inline constexpr uint64_t kSaveBufferGrowth = 0x10000;
// A gameplay state that inflates to more than this is treated as damaged.
inline constexpr uint64_t kMaxGameplayStateBytes = uint64_t(1) << 30;
// A save file larger than this is not opened.
inline constexpr uint64_t kMaxStreamBytes = uint64_t(1) << 30;

// The in-memory stream a save is built in: it starts at kSaveBufferCapacity and grows by at
// least kSaveBufferGrowth, but by its own size once it is larger, so a large game is not
// copied over and over while it is written.
class SaveBuffer final : public Serialization::OutputStream
{
public:
    SaveBuffer();
    bool IsValid() const override { return m_Stream.IsValid(); }
    uint64_t GetPosition() const override { return m_Stream.GetPosition(); }
    void SetPosition(uint64_t position) override { m_Stream.SetPosition(position); }
    int Write(const Platform::MemoryBuffer& buffer) override;
    int Write(const void* data, uint64_t size) override;
    bool IsMemoryBacked() const override { return true; }
    const Serialization::MemoryOutputStream& GetStream() const { return m_Stream; }

private:
    Serialization::MemoryOutputStream m_Stream;
};

// Writes the whole stream with name as the display name, and copies the header written into
// the current game's header. 0, or 4 when there is no game context or any part could not be
// written (the stream then holds no usable save). headerSize (optional) gets the offset right
// after the header map.
int WriteGameState(Serialization::OutputStream& stream, const char16_t* name, uint64_t* headerSize);

// Where the check found the damage.
struct StreamCheck
{
    int m_iResult = kResultOk;
    const char* m_pszSection = "";
    uint64_t m_uiOffset = 0;
    // Offset right after the last gameplay chunk.
    uint64_t m_uiGameplayEnd = 0;
};
// Parses every section of the stream from its start into scratch values and applies nothing.
// 7 bad magic, 2 a newer section version, 5 anything else damaged; a failure is logged once
// with its section and offset. The stream is moved back to its start.
StreamCheck CheckStream(Serialization::InputStream& stream);

// The readers of the sections, each at the stream's position.
// 0, or 7 when the first four bytes are not "VLQ6".
int ReadHeader(Serialization::InputStream& stream);
// The header version and map (into a scratch map when map is null); 0, or 5.
int ReadHeaderMap(Serialization::InputStream& stream, Data::TypedVariantMap* map);
// The game configuration into the live one (or aside when configurationLoaded) and the user
// configuration; then hands the library the configuration. 0, 2 or 5.
int ReadConfigurationSection(Serialization::InputStream& stream, bool configurationLoaded);
// Gives the library the inflated state (context position 42), then moves the stream to
// sectionEnd, wherever the library stopped reading. The library's result.
int ReadGameplayState(Serialization::InputStream& stream, uint64_t sectionEnd);
// 0, 2 or 5.
int ReadAudioState(Serialization::InputStream& stream);
// The game view's named maps; 0 at the end of an older stream, 2 or 5.
int ReadAppData(Serialization::InputStream& stream);
} // namespace GameCoreSerializer

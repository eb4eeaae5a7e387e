#pragma once
// Stand-in for the audio state a saved game carries, replaced by the audio system: the
// writers store an empty state (block A with no cells, block C with its version and zero
// values); the readers step over whatever layout they find. Block B, the known-aurevant
// table, is written and read by the music themes; SkipBlockB only steps over its layout, for
// the check of a whole stream. Every count is checked against the bytes the stream still
// holds, so a damaged save fails here instead of asking for gigabytes.
#include <cstdint>

namespace Serialization
{
class InputStream;
class OutputStream;
} // namespace Serialization

namespace Audio::SaveBlocks
{
constexpr uint32_t kBlockCVersion = 4;

// True on success; a failed write leaves the stream unusable for a save.
bool WriteBlockA(Serialization::OutputStream& stream);
bool WriteBlockC(Serialization::OutputStream& stream);
// False on a short read or a count the stream cannot hold.
bool ReadBlockA(Serialization::InputStream& stream);
bool SkipBlockB(Serialization::InputStream& stream);
bool ReadBlockC(Serialization::InputStream& stream);
} // namespace Audio::SaveBlocks

#pragma once
// The audio section of a saved game: the plot block of the map miner, the music block (the
// known-aurevant table) and the trigger block. One walk of the layout serves the reader and the
// whole-stream check: with apply false it only checks the layout and its bounds and changes no
// audio state. Every size read from the file is checked against the bytes the stream still
// holds before anything is allocated: a damaged section is refused, never read as a huge grid.
#include <cstdint>

namespace Serialization
{
class InputStream;
class OutputStream;
} // namespace Serialization

namespace AudioSaveSection
{
constexpr uint32_t kTriggerBlockVersion = 4;

bool Write(Serialization::OutputStream& stream);
// version: the section version written before the section; the trigger block is present from 2.
bool Read(Serialization::InputStream& stream, uint32_t version, bool apply);
} // namespace AudioSaveSection

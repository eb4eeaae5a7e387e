#pragma once
// The preview picture of a saved game: a header value holding a compressed blob, shown on an
// image control through one program-wide texture.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Data
{
struct TypedVariant;
}
namespace KilnUI
{
class ImageControl;
}

namespace App::SavePreview
{
// The header key of the preview and its two value kinds.
constexpr uint32_t kPreviewKey = 0x914207B3u;
constexpr uint16_t kImageObjectKind = 23;
constexpr uint16_t kBlobKind = 24;
constexpr uint32_t kCompressedFormat = 1;
// A blob comes from any save (cloud, a peer, a mod): what it may ask for is bounded.
constexpr uint32_t kMaxPreviewBytes = 16u << 20;
constexpr uint32_t kMaxChunkBytes = 65536;

// Inflates a blob (format, announced size, then chunks of one zlib stream) into out. False,
// out empty and one line in "Lua.log", for another format, an announced size of 0 or above
// the limit, a chunk longer than 65,536 or running past the blob, a damaged stream, or output
// that differs from the announced size.
bool Inflate(const uint8_t* blob, size_t size, std::vector<uint8_t>& out);

// Releases the control's texture and the previous preview texture, then shows the value's
// picture (a compressed blob holding a DDS image) on the control. False when none was shown.
bool Apply(const Data::TypedVariant* value, KilnUI::ImageControl& control);
// The live preview texture handle (0 when none), for tests.
uint32_t CurrentTexture();
// Releases the preview texture (shutdown, tests).
void Release();
} // namespace App::SavePreview

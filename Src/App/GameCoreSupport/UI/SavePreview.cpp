/*
 * Shows a save's preview picture by inflating its blob, reading the result as a DDS image and
 * making a thumbnail texture for the control. Apply runs the whole path and calls Inflate, which
 * rejects a malformed blob before allocating output. One static state holds the current texture,
 * so showing a new preview releases the one before, whichever control it was on.
 */
#include "App/GameCoreSupport/UI/SavePreview.h"
#include "Graphics/WorldView/Minimap/Minimap.h"

#include "DataVariant/Data_TypedVariant.h"
#include "Graphics/DDS.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Platform/Log.h"
#include "Serialization/Streams/InflateInputStream.h"
#include "Serialization/Streams/PackageMemoryStream.h"
#include "Texture/Texture.h"

#include <cstring>

namespace App::SavePreview
{
namespace
{
// The control is given the address of info, so this lives in static storage and outlasts each
// Apply call.
struct PreviewState
{
    uint32_t texture = 0;
    KilnUI::UITextureInfo info;
};

PreviewState& State()
{
    static PreviewState state;
    return state;
}

// Copies bytes because the address may be unaligned: after a first chunk of 3 bytes, the next
// length sits at offset 15. The value is read in the machine's byte order.
uint32_t ReadU32(const uint8_t* bytes)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes, 4);
    return value;
}

// Returns false so that each failed check can log, empty out and leave in one statement.
bool Refuse(std::vector<uint8_t>& out, const char* why, uint64_t value)
{
    out.clear();
    Platform::LogLinePrintf(u"Lua.log", "Save preview refused: %s (%llu)\n", why,
                            static_cast<unsigned long long>(value));
    return false;
}
} // namespace

bool Inflate(const uint8_t* blob, size_t size, std::vector<uint8_t>& out)
{
    out.clear();
    if (!blob || size < 8)
        return Refuse(out, "blob shorter than its header", size);
    if (ReadU32(blob) != kCompressedFormat)
        return Refuse(out, "format not shown", ReadU32(blob));
    const uint32_t announced = ReadU32(blob + 4);
    if (announced == 0 || announced > kMaxPreviewBytes)
        return Refuse(out, "announced size outside 1 to 16 MiB", announced);
    // Every chunk is checked before anything is inflated or allocated.
    for (size_t at = 8; at < size;)
    {
        if (size - at < 4)
            return Refuse(out, "chunk length cut off at", at);
        const uint32_t length = ReadU32(blob + at);
        if (length > kMaxChunkBytes)
            return Refuse(out, "chunk longer than 65536", length);
        // The check above leaves at least 4 bytes, so this subtraction cannot wrap. With size 20
        // and at 8, a length of 8 just fits and 9 is refused.
        if (length > size - at - 4)
            return Refuse(out, "chunk runs past the blob at", at);
        at += 4 + size_t(length);
    }
    // Skips the format and announced size; the chunk lengths stay in the data handed on.
    Serialization::PackageMemoryStream packed(blob + 8, size - 8);
    Serialization::InflateInputStream inflater(packed);
    // One byte more than announced shows output beyond the announced size.
    out.resize(size_t(announced) + 1);
    const uint64_t got = inflater.ReadInto(Serialization::ReadRequest(out.size()), out.data(), out.size());
    if (inflater.HasFailed())
        return Refuse(out, "damaged stream", got);
    if (got != announced)
        return Refuse(out, "inflated size differs from the announced size", got);
    // Drops the spare byte, so out holds exactly the announced size.
    out.resize(announced);
    return true;
}

bool Apply(const Data::TypedVariant* value, KilnUI::ImageControl& control)
{
    PreviewState& state = State();
    // The control lets go first, since it may still be showing the texture that Release frees.
    // Both happen before any check, so a refused value leaves the control without the old picture.
    control.ReleaseTexture();
    Release();
    // Image objects are not a value kind of this program's headers: only blobs show.
    if (!value || value->m_eType != kBlobKind || !value->m_Value.m_Payload.m_pData)
        return false;
    std::vector<uint8_t> bytes;
    if (!Inflate(static_cast<const uint8_t*>(value->m_Value.m_Payload.m_pData), size_t(value->m_Value.GetArrayBytes()),
                 bytes))
        return false;
    Texture::ImageDesc image{};
    if (!Graphics::ReadDDSHeader(image, bytes.data(), bytes.size()))
    {
        Platform::LogLinePrintf(u"Lua.log", "Save preview refused: not an image\n");
        return false;
    }
    state.texture = Minimap_CreateThumbnailTexture(image);
    Graphics::TextureRecord record;
    if (!state.texture || !Graphics::Renderer::GetTextureRecord(Graphics::TextureHandle(state.texture), record))
        return false;
    state.info = KilnUI::UITextureInfo();
    state.info.drawHandle = static_cast<uint16_t>(state.texture);
    state.info.width = record.width;
    state.info.height = record.height;
    control.SetTexture(&state.info, false);
    return true;
}

uint32_t CurrentTexture()
{
    return State().texture;
}

// Clearing the handle makes a second call do nothing.
void Release()
{
    PreviewState& state = State();
    if (state.texture)
        Minimap_ReleaseThumbnailTexture(state.texture);
    state.texture = 0;
}
} // namespace App::SavePreview

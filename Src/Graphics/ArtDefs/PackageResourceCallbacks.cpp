// The creation and release callbacks of single resource records. Sizes come from package
// files: every callback checks that the record's bytes hold what its description claims before
// the renderer reads them.
#include <cstring>
#include <vector>

#include "BLP/Package/ResourceEntries.h"
#include "Graphics/ArtDefs/PackageResourceItems.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/VertexFormatStrides.h"
#include "Platform/Log.h"
#include "Texture/ImageDesc.h"
#include "Texture/Texture.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

namespace
{
constexpr const char16_t* kArtDefLog = u"ArtDef.log";
constexpr uint32_t kMaxTextureSize = 16384;
// Built-in textures standing in for one that cannot be made.
constexpr Graphics::TextureHandle kBlack2D = 1;
constexpr Graphics::TextureHandle kBlackArray = 2;
constexpr Graphics::TextureHandle kBlackCube = 3;
// Handles 1 to 9 are built-in textures. The release callback only forgets them, so 10 is the first
// handle that it gives back to the renderer.
constexpr Graphics::TextureHandle kLastBuiltInTexture = 9;

void ReportShortBuffer(const char* kind, const BLP::BigDataEntry& record, const BLP::PackageRecord* package,
                       uint64_t needed)
{
    Platform::LogPrintf(kArtDefLog, " %s '%s' of package '%s' needs %llu bytes but holds %u; not created.\r\n", kind,
                        record.m_Name.c_str(), PackageResourceItems::PackageLabel(package).c_str(),
                        static_cast<unsigned long long>(needed), record.m_nSize);
}

// True when count elements of size bytes (neither 0) lie in the record's bytes.
bool Holds(const BLP::BigDataEntry& record, uint64_t elementSize, uint64_t count)
{
    // The product is taken in 64 bits because the factors come from records: 134217728 elements of
    // 32 bytes make 4294967296, which would wrap to 0 in 32 bits and pass the test.
    return elementSize != 0 && count != 0 && record.GetStorage() != nullptr && elementSize * count <= record.m_nSize;
}

// Picks the black texture of the same shape as the one asked for. The cube test comes first, so a
// cube with several slices still gets kBlackCube.
Graphics::TextureHandle DefaultTexture(const BLP::TextureEntry& texture)
{
    if (texture.m_eType == Texture::kImageCube)
        return kBlackCube;
    return texture.m_nArraySize > 1 ? kBlackArray : kBlack2D;
}

// The record's image descriptions, one per slice; false unless every slice lies in its bytes.
bool DescribeTexture(const BLP::TextureEntry& texture, bool reduced, std::vector<Texture::ImageDesc>& images)
{
    // Each dimension must lie between 1 and 16384. A failure here returns before images is
    // touched.
    if (texture.m_nWidth == 0 || texture.m_nWidth > kMaxTextureSize || texture.m_nHeight == 0 ||
        texture.m_nHeight > kMaxTextureSize || texture.m_nDepth == 0 || texture.m_nDepth > kMaxTextureSize)
        return false;
    // Array sizes 0 and 1 both give one slice, so images[0] exists whenever this function returns
    // true.
    const uint32_t slices = texture.m_nArraySize > 1 ? texture.m_nArraySize : 1;
    images.resize(slices);
    for (uint32_t slice = 0; slice < slices; ++slice)
    {
        // Checks the mip count against the full chain and the slice against the bytes.
        if (!texture.GetImageDesc(slice, images[slice]))
            return false;
        // Runs after the checks above, so those cover the full record even when its largest mip is
        // not used.
        if (reduced)
            images[slice].DropTopMips(1);
    }
    // strncpy adds no terminator when the source fills its limit, so the last byte is set by hand
    // and longer names are cut. Only the first slice carries the name.
    std::strncpy(images[0].name, texture.m_TextureClass.c_str(), sizeof(images[0].name) - 1);
    images[0].name[sizeof(images[0].name) - 1] = 0;
    return true;
}

// Shared body of both texture callbacks. A description that does not fit yields a built-in
// texture, so the record still gets a nonzero handle and loaders that look for 0 do not try it
// again.
uint32_t MakeTexture(BLP::BigDataEntry& record, const BLP::PackageRecord* package, bool reduced)
{
    auto& texture = static_cast<BLP::TextureEntry&>(record);
    std::vector<Texture::ImageDesc> images;
    Graphics::TextureHandle handle = 0;
    if (DescribeTexture(texture, reduced, images))
    {
        handle = images.size() == 1 ? Graphics::Renderer::CreateTextureFromImage(images[0], texture.m_Name.c_str())
                                    : Graphics::Renderer::CreateTextureArrayFromImage(
                                          images[0], uint32_t(images.size()), texture.m_Name.c_str());
    }
    else
    {
        handle = DefaultTexture(texture);
        Platform::LogPrintf(kArtDefLog,
                            " Texture '%s' of package '%s' (%u x %u x %u, %u mips, %u slices) does not fit its %u "
                            "bytes; the built-in texture %u stands in.\r\n",
                            texture.m_Name.c_str(), PackageResourceItems::PackageLabel(package).c_str(),
                            texture.m_nWidth, texture.m_nHeight, texture.m_nDepth, texture.m_nMips,
                            texture.m_nArraySize, texture.m_nSize, handle);
    }
    texture.m_hGraphicsHandle = handle;
    return handle;
}
} // namespace

// The record's m_nFormat is a hash: the shader registry maps it to the renderer's format, whose
// stride gives the bytes needed. With a stride of 32 and 100 vertices the record must hold 3200
// bytes; with 3199 the callback logs, returns 0 and leaves the handle as it was.
uint32_t CreateVertexBufferResource(BLP::BigDataEntry& record, const BLP::PackageRecord* package)
{
    auto& buffer = static_cast<BLP::VertexBufferEntry&>(record);
    const uint32_t format = Graphics::ShaderRegistry::GetVertexFormatByHash(buffer.m_nFormat);
    const uint32_t stride = Graphics::GetVertexFormatStride(format);
    if (!Holds(buffer, stride, buffer.m_nVertexCount))
    {
        ReportShortBuffer("Vertex buffer", buffer, package, uint64_t(stride) * buffer.m_nVertexCount);
        return 0;
    }
    const uint32_t flags = (buffer.m_mFlags & kResourceVertexFlag) != 0 ? 2 : 0;
    buffer.m_hGraphicsHandle =
        Graphics::Renderer::CreateVertexBuffer(0, format, buffer.m_nVertexCount, buffer.GetStorage(), 0, flags);
    return buffer.m_hGraphicsHandle;
}

uint32_t CreateIndexBufferResource(BLP::BigDataEntry& record, const BLP::PackageRecord* package)
{
    auto& buffer = static_cast<BLP::IndexBufferEntry&>(record);
    // One flag picks both the size tested and the index format passed on: 300 indices need 600
    // bytes, or 1200 when wide.
    const bool wide = buffer.Uses32BitIndices();
    if (!Holds(buffer, wide ? 4 : 2, buffer.m_nIndexCount))
    {
        ReportShortBuffer("Index buffer", buffer, package, uint64_t(wide ? 4 : 2) * buffer.m_nIndexCount);
        return 0;
    }
    buffer.m_hGraphicsHandle =
        Graphics::Renderer::CreateIndexBuffer(0, wide ? 1 : 0, buffer.m_nIndexCount, buffer.GetStorage(), 0, 0);
    return buffer.m_hGraphicsHandle;
}

uint32_t CreateTextureResource(BLP::BigDataEntry& record, const BLP::PackageRecord* package)
{
    return MakeTexture(record, package, false);
}

uint32_t CreateTextureResourceReduced(BLP::BigDataEntry& record, const BLP::PackageRecord* package)
{
    return MakeTexture(record, package, true);
}

uint32_t CreateTextureBufferResource(BLP::BigDataEntry& record, const BLP::PackageRecord* package)
{
    auto& buffer = static_cast<BLP::TBufferEntry&>(record);
    // Counts whole bytes: 128 bits per pixel give 16, while a format under 8 bits gives 0, which
    // Holds refuses.
    const uint32_t elementBytes = Texture::GetBitsPerPixel(buffer.m_eFormat) / 8u;
    if (!Holds(buffer, elementBytes, buffer.m_nElementCount))
    {
        ReportShortBuffer("Typed buffer", buffer, package, uint64_t(elementBytes) * buffer.m_nElementCount);
        return 0;
    }
    buffer.m_hGraphicsHandle =
        Graphics::Renderer::CreateTypedBuffer(0, buffer.m_eFormat, buffer.m_nElementCount, buffer.GetStorage(), 0);
    return buffer.m_hGraphicsHandle;
}

uint32_t CreateStructuredBufferResource(BLP::BigDataEntry& record, const BLP::PackageRecord* package)
{
    auto& buffer = static_cast<BLP::StructuredBufferEntry&>(record);
    // The element size is read straight from the record instead of being derived from a format, so
    // Holds also has to refuse a size of 0 before the renderer is called.
    if (!Holds(buffer, buffer.m_nElementSize, buffer.m_nElementCount))
    {
        ReportShortBuffer("Structured buffer", buffer, package,
                          uint64_t(buffer.m_nElementSize) * buffer.m_nElementCount);
        return 0;
    }
    buffer.m_hGraphicsHandle = Graphics::Renderer::CreateStructuredBuffer(
        0, buffer.m_nElementSize, buffer.m_nElementCount, buffer.GetStorage(), 0);
    return buffer.m_hGraphicsHandle;
}

// Returns 1 or 0 instead of a handle, as the result is the file pointer in the record. An earlier
// pointer is overwritten without being freed, so a caller that reloads has to free it first, as
// ReloadAnimationResource does.
uint32_t ReadAnimationResource(BLP::BigDataEntry& record, const BLP::PackageRecord*)
{
    auto& animation = static_cast<BLP::AnimationEntry&>(record);
    // Bytes that are no kit file leave the file null: entries binding it get no animation.
    animation.m_pAnimationFile = Granny::ReadFileFromMemory(animation.GetStorage(), animation.m_nSize);
    return animation.m_pAnimationFile != nullptr ? 1 : 0;
}

// Rebuilds the texture under the handle it already has, so whoever keeps that number need not be
// told. If the new description does not fit, the function returns before the renderer is called.
void RefreshTextureResource(void*, BLP::BigDataEntry* record, uint32_t cancel)
{
    if (cancel != 0 || record == nullptr)
        return;
    auto& texture = static_cast<BLP::TextureEntry&>(*record);
    std::vector<Texture::ImageDesc> images;
    if (texture.m_hGraphicsHandle == 0 || !DescribeTexture(texture, false, images))
        return;
    Graphics::Renderer::RecreateTextureFromImage(Graphics::TextureHandle(texture.m_hGraphicsHandle), images[0],
                                                 uint32_t(images.size()), texture.m_Name.c_str());
}

void ReleaseTextureResource(void*, BLP::BigDataEntry* record)
{
    if (record == nullptr)
        return;
    auto& texture = static_cast<BLP::TextureEntry&>(*record);
    if (texture.m_hGraphicsHandle > kLastBuiltInTexture)
        Graphics::Renderer::ReleaseTexture(Graphics::TextureHandle(texture.m_hGraphicsHandle));
    // Cleared in either case, so a second call finds 0 and releases nothing.
    texture.m_hGraphicsHandle = 0;
}

void FreeAnimationResource(void*, BLP::BigDataEntry* record)
{
    if (record == nullptr)
        return;
    auto& animation = static_cast<BLP::AnimationEntry&>(*record);
    // Under the kit lock.
    Granny::FreeFile(static_cast<granny_file*>(animation.m_pAnimationFile));
    // Cleared so that the record does not keep pointing at a freed file.
    animation.m_pAnimationFile = nullptr;
}

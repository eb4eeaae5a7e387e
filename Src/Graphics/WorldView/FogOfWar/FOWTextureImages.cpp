/*
 * Copies the pixel data of package texture entries into buffers the caller owns. The default
 * reader resolves each entry, allocates temporary storage for textures that have none, reads those
 * in one batch, then copies each image out and releases what it allocated. The reader is reached
 * through a replaceable function pointer, which starts at that default.
 */
#include "Graphics/WorldView/FogOfWar/FOWTextureImages.h"

#include "BLP/BigData/BigData.h"
#include "BLP/Entries/FOWTextureEntry.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/ResourceEntries.h"
#include "Platform/TempHeap.h"

#include <cstring>

namespace
{
FOWImageReader g_ImageReader = &FOWReadPackageImages;

struct Pending
{
    BLP::TextureEntry* texture = nullptr;
    // Set only for storage allocated here, so cleanup leaves textures that were already resident
    // alone.
    bool allocated = false;
    bool failed = false;
};

void NoteRead(void* context, BLP::BigDataEntry*, uint32_t result)
{
    static_cast<Pending*>(context)->failed = result != 0;
}
} // namespace

bool FOWReadPackageImages(const void* const* entries, uint32_t count, std::vector<FOWImage>& out)
{
    out.clear();
    // Sized once, because the requests keep pointers to these slots and growth would move them.
    std::vector<Pending> pending(count);
    std::vector<BLP::BigDataRequest> requests;
    // Pixel data comes from the temp heap, else the heap, and goes at the end.
    Platform::TempHeapAllocator allocator;
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; ++i)
    {
        const auto* reference = static_cast<const BLP::PackageEntryRef*>(entries[i]);
        const auto* asset = reference ? dynamic_cast<const FOWTexturePackageEntry*>(reference->Resolve()) : nullptr;
        BLP::TextureEntry* texture = asset ? const_cast<BLP::TextureEntry*>(asset->m_pTexture.Get()) : nullptr;
        if (!texture)
        {
            ok = false;
            break;
        }
        pending[i].texture = texture;
        if (texture->GetStorage() != nullptr)
            continue; // resident already
        if (BLP::BigDataStorage::Allocate(*texture, &allocator, 16) == nullptr)
        {
            ok = false;
            break;
        }
        pending[i].allocated = true;
        requests.push_back(BLP::BigDataRequest{&pending[i], &NoteRead, texture, reference->m_pRecord});
    }
    if (ok && !requests.empty())
    {
        BLP::BigDataReader reader;
        BLP::LoadBigDataDirect(reader, requests.data(), static_cast<uint32_t>(requests.size()));
    }
    // Visits every slot even after a failure: if the second of three entries doesn't resolve, slot
    // 0 may still hold storage to release, while slots 1 and 2 have none.
    for (Pending& p : pending)
    {
        Texture::ImageDesc image;
        if (ok && (p.failed || !p.texture || !p.texture->GetImageDesc(0, image)))
            ok = false;
        if (ok)
        {
            FOWImage& copy = out.emplace_back();
            copy.bytes.resize(image.GetTotalSize());
            std::memcpy(copy.bytes.data(), image.GetData(0, 0), copy.bytes.size());
            // Describes the copied bytes, since the texture's own storage may be released just
            // below.
            copy.image.Init(copy.bytes.data(), image.type, image.format, image.mips[0].width, image.mips[0].height,
                            image.mips[0].depth, image.mipCount);
        }
        if (p.allocated)
            BLP::BigDataStorage::Release(*p.texture);
    }
    // All or nothing: images copied before a later one failed are dropped.
    if (!ok)
        out.clear();
    return ok;
}

void FOWSetImageReader(FOWImageReader reader)
{
    // Null restores the package reader, so the pointer stays callable.
    g_ImageReader = reader ? reader : &FOWReadPackageImages;
}

FOWImageReader FOWGetImageReader()
{
    return g_ImageReader;
}

/*
 * Assembles a package in memory, one small texture plus one named entry pointing at it, and
 * returns its file bytes; everything must be attached before the last line serialises it.
 */
#include "SkyArtPackage.h"

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/FOWTextureEntry.h"
#include "BLP/Package/Hash.h"
#include "Graphics/ArtDefs/Tests/ResourceTestSupport.h"

namespace SkyArt
{
std::vector<uint8_t> PackageFile()
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    std::vector<uint8_t> pixels;
    // Four bytes a texel with alpha 255: 16 texels, 64 bytes.
    for (int i = 0; i < 16; ++i)
        pixels.insert(pixels.end(), {kColour[0], kColour[1], kColour[2], 255});
    build.TextureWithPixels("sky", 28, 4, 4, 1, pixels);
    // A single-texture entry; the sky makes its texture when it takes it.
    auto* entry = new FOWTexturePackageEntry();
    entry->m_Name.Assign(kEntryName);
    entry->m_nNameHash = BLP::HashName(kEntryName);
    entry->m_pTexture = &package.m_Textures[0];
    BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
    // Element and entry carry the same name hash.
    element.nNameHash = entry->m_nNameHash;
    element.pEntry = entry;
    return build.File(ResourceTest::WritePlainPackage(package));
}
} // namespace SkyArt

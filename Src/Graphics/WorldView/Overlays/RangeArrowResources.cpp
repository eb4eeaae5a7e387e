/*
 * Turns the elements of an art set into a list of arrow arts, and holds the map matrix, map size
 * and program handles the arrow code reads. Configure refills the list and gets each texture
 * handle through one resolver shared by all instances, so a replacement resolver has to be set
 * before Configure runs. Loading and creation are tracked by separate flag bits.
 */
#include "Graphics/WorldView/Overlays/RangeArrows.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/Renderer.h"
#include "Platform/TextHash.h"

namespace
{
uint16_t DefaultTexture(const BLP::PackageEntryRef& entry)
{
    return entry.Resolve() != nullptr ? 4 : 0;
}

RangeArrowResources::TextureResolver g_Resolver = DefaultTexture;
} // namespace

void RangeArrowResources::SetTextureResolver(TextureResolver resolver)
{
    // Null puts the default back, so Configure can call g_Resolver without a check.
    g_Resolver = resolver ? resolver : DefaultTexture;
}

void RangeArrowResources::Configure(AssetObjects::ArtDefSet& set)
{
    const AssetObjects::ArtDefCollection* collection = set.FindCollection("Overlay", "RangeArrows");
    // A set with no elements to offer leaves the earlier arts in place; the list is cleared only
    // when there is something to read.
    if (collection == nullptr || collection->Count() == 0)
        return;
    arts.clear();
    collection->ForEachElement([this](const AssetObjects::ArtDefElement& element) {
        const AssetObjects::ValueSet& fields = element.m_Fields;
        const auto* texture = static_cast<const BLP::PackageEntryRef*>(fields.GetBLPEntry("ArrowArcTexture"));
        const uint16_t handle = texture ? g_Resolver(*texture) : 0;
        // An element whose texture is missing or gets handle 0 is left out altogether, so no art
        // is stored without a texture.
        if (handle == 0)
            return;
        RangeArrowArt art;
        art.nameHash = Platform::HashString(element.m_Name.c_str());
        art.headModel = fields.GetBLPEntry("ArrowHeadModel");
        art.texture = handle;
        art.thickness = fields.GetFloat("Thickness", 0.0f);
        art.height = fields.GetFloat("Height", 0.0f);
        art.width = fields.GetFloat("Width", 0.0f);
        art.animSpeed = fields.GetFloat("AnimSpeed", 0.0f);
        arts.push_back(art);
    });
}

void RangeArrowResources::Init()
{
    // Only the loaded bit goes; the created bit, the matrix and the map size survive.
    flags = static_cast<uint8_t>(flags & ~kLoaded);
    arts.clear();
    arc.Release();
    head.Release();
}

void RangeArrowResources::Load()
{
    flags |= kLoaded;
    arc.Create(kArcHandleSetTag, kArcHandleSetTag);
    head.Create(kHeadHandleSetTag, kHeadHandleSetTag);
}

bool RangeArrowResources::Create(const ZhqMatrixRow& matrix, int32_t width, int32_t height)
{
    flags |= kCreated;
    hexToWorld = matrix;
    mapSize[0] = width;
    mapSize[1] = height;
    return true;
}

void RangeArrowResources::Shutdown()
{
    flags = static_cast<uint8_t>(flags & ~kCreated);
}

const RangeArrowArt* RangeArrowResources::FindArt(uint32_t nameHash) const
{
    // The pointer returned points into the vector, so it holds only until Configure or Init
    // changes the list.
    for (const RangeArrowArt& art : arts)
        if (art.nameHash == nameHash)
            return &art;
    return nullptr;
}

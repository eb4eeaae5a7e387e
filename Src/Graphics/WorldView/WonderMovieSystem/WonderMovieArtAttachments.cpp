// The attachments of a wonder-movie asset, read from its cooked attachment points.
#include "BLP/Entries/LandmarkEntry.h"
#include "BLP/Values/ValueReflection.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieArtData.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Platform/TextHash.h"

namespace WonderMovies
{
namespace
{
// A null package string comes back as a null pointer, so callers handle "no string" and "no text"
// with one test.
const char* Text(const BLP::PackageStringPtr& string)
{
    return string ? string->c_str() : nullptr;
}

bool IsEmpty(const char* text)
{
    return !text || !*text;
}

// Missing text gives 0 without calling the hash, so an absent value can go straight into the
// keyword comparisons below.
uint32_t HashOf(const char* text)
{
    return text ? Platform::HashString(text) : 0u;
}

// The entry an "Asset" value names: the library by its name, else by its class name.
const void* ResolveAsset(const BLP::ValueSet& values, AssetObjects::BLPEntryResolver* resolver)
{
    const BLP::Value* value = values.FindValue("Asset");
    // Both the value's tag and its reflected type must match before the static_cast below may
    // treat it as a BLPEntryValue; a value of another kind resolves to null.
    if (!resolver || !value || value->m_eType != BLP::ValueType::BLP_ENTRY ||
        value->GetTypeInfo() != Serialization::GetTypeInfo<BLP::BLPEntryValue>())
        return nullptr;
    const auto* entry = static_cast<const BLP::BLPEntryValue*>(value);
    const char* library = Text(entry->m_pLibraryName);
    if (IsEmpty(library))
        library = Text(entry->m_pXLPClass);
    const char* name = Text(entry->m_pEntryName);
    if (IsEmpty(library) || IsEmpty(name))
        return nullptr;
    // Library and entry name are required, but the package is passed on as it is and may be null.
    return resolver->Resolve(library, Text(entry->m_pBLPPackage), name);
}
} // namespace

std::vector<WonderMovieAttachment> ReadWonderMovieAttachments(const AttachmentPointCookData* points, uint32_t count,
                                                              AssetObjects::BLPEntryResolver* resolver)
{
    constexpr uint32_t kImportant = Platform::HashStringConstexpr("IMPORTANT");
    constexpr uint32_t kOptional = Platform::HashStringConstexpr("OPTIONAL");
    constexpr uint32_t kNone = Platform::HashStringConstexpr("None");
    constexpr uint32_t kRoad = Platform::HashStringConstexpr("ROAD");
    std::vector<WonderMovieAttachment> out;
    // Null points give an empty result whatever the count says.
    for (uint32_t i = 0; points && i < count; ++i)
    {
        const BLP::ValueSet& values = points[i].m_ValueSet;
        WonderMovieAttachment attachment;
        attachment.asset = ResolveAsset(values, resolver);
        // A road connection is kept even when its asset is null, so readers of the result must
        // test asset. Every other point without an asset is dropped, which means an index in the
        // result is not the index of the attachment point.
        attachment.road = HashOf(values.GetString("ConnectionType", nullptr)) == kRoad;
        if (!attachment.asset && !attachment.road)
            continue;
        const char* name = Text(points[i].m_pName);
        attachment.name = name ? name : "";
        // A missing or unrecognised mode falls through both comparisons to None.
        const uint32_t cull = HashOf(values.GetString("Cull Mode", nullptr));
        attachment.cullMode = cull == kImportant  ? WonderMovieCullMode::Important
                              : cull == kOptional ? WonderMovieCullMode::Optional
                                                  : WonderMovieCullMode::None;
        attachment.noTerrainFollow = HashOf(values.GetString("TerrainFollowMode", nullptr)) == kNone;
        out.push_back(std::move(attachment));
    }
    return out;
}
} // namespace WonderMovies

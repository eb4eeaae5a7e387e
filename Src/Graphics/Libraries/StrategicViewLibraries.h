#pragma once
// The strategic view's texture libraries. Routes and directed assets keep plain renderer
// handles; sprites,
// terrain-blend corners and terrain blends do not make one texture per package texture: each
// load pass gathers every texture their packages use, groups them by size, mip count and
// format and packs each group into texture arrays ("PackedArray"), so that the strategic view
// draws many sprites with few bindings. Their entries hold packed references: the array's
// handle in the low 16 bits, the slice in the high 16 bits, 2 ("Black Array", slice 0) where a
// reference is missing.
#include <cstdint>
#include <vector>

#include "Graphics/ArtDefs/AssetLibrary.h"

namespace BLP
{
class TextureEntry;
}
class StrategicView_RoutePackageEntry;
class StrategicView_DirectedAssetPackageEntry;

namespace StrategicView
{
inline constexpr uint32_t kDefaultPackedTexture = 2;
// The kind the one directed-asset library is registered under, which art values name.
inline constexpr const char kDirectedAssetKind[] = "StrategicView_DirectedAsset";
// The most slices one array takes (the device's limit); a larger group fills several arrays.
inline constexpr uint32_t kMaxPackedSlices = 2048;

inline uint32_t MakePackedTexture(uint16_t array, uint16_t slice)
{
    return uint32_t(array) | uint32_t(slice) << 16;
}

// The arrays one library made and the mapping from packed index to packed reference. After
// PackTextures a packed texture's runtime handle is its index in the mapping.
class PackedTextureArrays
{
public:
    PackedTextureArrays() = default;
    ~PackedTextureArrays() { ReleasePacks(); }
    PackedTextureArrays(const PackedTextureArrays&) = delete;
    PackedTextureArrays& operator=(const PackedTextureArrays&) = delete;

    // Releases the old arrays, then packs every texture marked in the library's packages.
    void PackTextures(BLP::PackageLibrary& library);
    void ReleasePacks();
    // mapping[index]; 2 past the table.
    uint32_t GetPackedTexture(uint32_t index) const;
    // The reference of a texture the last PackTextures took; 2 for null or one it did not take.
    uint32_t Lookup(const BLP::TextureEntry* texture) const;

    const std::vector<uint16_t>& GetArrays() const { return m_Arrays; }
    uint32_t GetMappingCount() const { return uint32_t(m_Mapping.size()); }

private:
    std::vector<uint16_t> m_Arrays;
    std::vector<uint32_t> m_Mapping;
    // The texture each mapping row was made from, so a stale or foreign handle maps to nothing.
    std::vector<const BLP::TextureEntry*> m_Sources;
};

struct RouteEntry
{
    BLP::PackageEntryRef m_Header;
    uint16_t m_hVisible = 0;
    uint16_t m_hRevealed = 0;
    uint16_t m_nWidth = 0;
    uint16_t m_nHeight = 0;
};

// A directed asset (a piece drawn by the direction it faces, one array slice a direction)
// carries what a route does: its visible and revealed arrays and the visible one's size.
struct DirectedAssetEntry : RouteEntry
{
};

struct SpriteEntry
{
    BLP::PackageEntryRef m_Header;
    uint32_t m_nPackedTexture = kDefaultPackedTexture;
    uint16_t m_nWidth = 0;
    uint16_t m_nHeight = 0;
};

struct BlendCornersEntry
{
    BLP::PackageEntryRef m_Header;
    uint32_t m_aTextures[4] = {0, 0, 0, 0};
};

struct BlendEntry
{
    BLP::PackageEntryRef m_Header;
    uint32_t* m_pTextures = nullptr;
    uint32_t m_nCapacity = 0;
    uint32_t m_nCount = 0;
    uint32_t m_eBlendType = 0;
};

// Libraries of entries with a visible and a revealed texture array: plain handles through the
// generic resource load, whose package resources go with the package. `PackageEntry` is the
// kind of package entry taken, `Entry` the library's entry.
template <class PackageEntry, class Entry> class TextureArrayPairLibrary : public AssetLibrary
{
public:
    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void LoadResources() override;
    // Releases every renderer resource of the package.
    void BeforePackageUnload(BLP::PackageRecord* record) override;
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
    void ReleaseEntry(BLP::PackageEntryRef* reference) override;

    static Entry* FromHeader(BLP::PackageEntryRef* header) { return reinterpret_cast<Entry*>(header); }

protected:
    explicit TextureArrayPairLibrary(const char* name) : AssetLibrary(name, sizeof(Entry)) {}
};

// The "Routes" consumer's library.
class RouteLibrary final : public TextureArrayPairLibrary<StrategicView_RoutePackageEntry, RouteEntry>
{
public:
    RouteLibrary();
};

// The one directed-asset library of the view: route and sprite art both name its entries.
class DirectedAssetLibrary final
    : public TextureArrayPairLibrary<StrategicView_DirectedAssetPackageEntry, DirectedAssetEntry>
{
public:
    DirectedAssetLibrary();
};

// What the three packing libraries share: the packs, made at LoadResources, released at Clear.
class PackingLibrary : public AssetLibrary
{
public:
    void LoadResources() override;
    void Clear() override;
    const PackedTextureArrays& GetPacks() const { return m_Packs; }

protected:
    PackingLibrary(const char* name, uint32_t entrySize) : AssetLibrary(name, entrySize) {}
    PackedTextureArrays m_Packs;
};

// The "PositionSets" and "TerrainTypes" consumers' library: sprite and terrain-type entries.
class SpriteLibrary final : public PackingLibrary
{
public:
    SpriteLibrary();
    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
    void ReleaseEntry(BLP::PackageEntryRef* reference) override;

    static SpriteEntry* FromHeader(BLP::PackageEntryRef* header) { return reinterpret_cast<SpriteEntry*>(header); }
};

class BlendCornersLibrary final : public PackingLibrary
{
public:
    BlendCornersLibrary();
    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
    void ReleaseEntry(BLP::PackageEntryRef* reference) override;

    static BlendCornersEntry* FromHeader(BLP::PackageEntryRef* header)
    {
        return reinterpret_cast<BlendCornersEntry*>(header);
    }
};

class BlendLibrary final : public PackingLibrary
{
public:
    BlendLibrary();
    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void FreeEntry(BLP::PackageEntryRef* entry) override;
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
    void ReleaseEntry(BLP::PackageEntryRef* reference) override;

    static BlendEntry* FromHeader(BLP::PackageEntryRef* header) { return reinterpret_cast<BlendEntry*>(header); }
};

// ---- Getters of the strategic-view renderer; a null entry gives the neutral value.
inline uint32_t GetDefaultPackedTexture()
{
    return kDefaultPackedTexture;
}
uint16_t GetVisibleHandle(const RouteEntry* entry);
uint16_t GetRevealedHandle(const RouteEntry* entry);
// The handle, or 2 when it is 0.
uint16_t GetVisibleHandleOrDefault(const RouteEntry* entry);
uint16_t GetRevealedHandleOrDefault(const RouteEntry* entry);
uint16_t GetWidth(const RouteEntry* entry);
uint16_t GetHeight(const RouteEntry* entry);
uint16_t GetWidth(const SpriteEntry* entry);
uint16_t GetHeight(const SpriteEntry* entry);
uint32_t GetPackedTexture(const SpriteEntry* entry);
// Reference i for i up to 3, else 2.
uint32_t GetCornerTexture(const BlendCornersEntry* entry, uint32_t index);
// Reference i when i is below the count, else 2.
uint32_t GetBlendTexture(const BlendEntry* entry, uint32_t index);
uint32_t GetBlendType(const BlendEntry* entry);
} // namespace StrategicView

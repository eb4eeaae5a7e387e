#pragma once
// Art for the world view's terrain, water and clutter tests, built in memory: art-definition
// documents from small XML builders merged into one set, a package of texture and blob blocks
// with terrain entries behind counted references, a reader that hands those blocks over as the
// package reader would, and procedural images (flat colours, a Gaussian bump, a ramp).
#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Entries/TerrainEntries.h"
#include "BLP/Entries/WaterEntries.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Package.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialTable.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace ArtFixtures
{
// ---- Values and elements as art-definition XML.
std::string Float(const std::string& name, float value);
std::string Int(const std::string& name, int32_t value);
std::string Bool(const std::string& name, bool value);
std::string Text(const std::string& name, const std::string& value);
// A package entry of the fixture package, by entry name.
std::string Entry(const std::string& name, const std::string& entry);
// A reference to `element` of the collection `collection` (a root collection, or a child
// collection of the referencing element's ancestors).
std::string Ref(const std::string& name, const std::string& collection, const std::string& element);
std::string Element(const std::string& name, const std::string& values, const std::string& children = "");
std::string Collection(const std::string& name, const std::string& elements);
std::string Document(const std::string& templateName, const std::string& collections);

// ---- Images.
// RGBA8 texels of a width x height image with `mips` levels (full chain order), level k
// filled with the colour `rgba` + k (so levels tell apart).
std::vector<uint8_t> FlatColorImage(uint32_t width, uint32_t height, uint32_t mips, uint32_t rgba);
// One byte a texel: 255 x exp(-d^2 / (2 sigma^2)) around the centre, sigma = width / 6.
std::vector<uint8_t> GaussianBump(uint32_t width, uint32_t height);
// One byte a texel: (x + y) mod 256.
std::vector<uint8_t> RampImage(uint32_t width, uint32_t height);

// Format 28 (R8G8B8A8).
constexpr uint16_t kRGBA8 = 28;

// One package in memory: blocks keep their bytes in the fixture, entries live in its entry map
// and references to them are handed out as an asset library would.
class Package
{
public:
    Package();
    ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    BLP::TextureEntry* AddTexture(const std::string& name, uint32_t width, uint32_t height, uint32_t mips,
                                  std::vector<uint8_t> bytes, uint16_t format = kRGBA8);
    // A block that is no texture; its index in the blob vector (0 is never used).
    uint32_t AddBlob(const std::string& name, std::vector<uint8_t> bytes);
    BLP::BigDataEntry* Blob(uint32_t index) { return &m_Package.m_Blobs[index]; }
    TerrainMaterialPackageEntry& AddMaterial(const std::string& name);
    TerrainElementPackageEntry& AddElement(const std::string& name);
    WaterPackageEntry& AddWaterMaterial(const std::string& name);
    RiverWaterPackageEntry& AddRiverWaterMaterial(const std::string& name);
    // A counted reference to the entry (made once per name); null for an unknown name.
    BLP::PackageEntryRef* Reference(const std::string& name);

    // The bytes a block reads as; null for a block not of this package.
    const std::vector<uint8_t>* BytesOf(const BLP::BigDataEntry* block) const;
    BLP::PackageRecord& Record() { return m_Record; }

private:
    BLP::Package m_Package;
    BLP::PackageRecord m_Record;
    std::map<const BLP::BigDataEntry*, std::vector<uint8_t>> m_Bytes;
    std::deque<BLP::PackageEntryRef> m_References;
    std::map<std::string, BLP::PackageEntryRef*> m_ByName;
};

// The merged art and its package; it resolves package entries and reads blocks for the set.
class Fixture final : public AssetObjects::BLPEntryResolver, public TerrainBlockReader
{
public:
    // Documents merged, references and package entries resolved; false when one does not read.
    bool Load(const std::vector<std::string>& documents);
    AssetObjects::ArtDefSet& Set() { return m_Set; }
    Package& Blocks() { return m_Package; }

    const void* Resolve(const char* library, const char* package, const char* entry) override;
    void ReadWithScratch(BLP::BigDataRequest* requests, uint32_t count) override;
    void ReadIntoStorage(BLP::BigDataRequest* requests, uint32_t count) override;

    // Blocks whose reads fail.
    std::vector<const BLP::BigDataEntry*> failing;
    uint32_t scratchReads = 0;

private:
    Package m_Package;
    AssetObjects::ArtDefSet m_Set;
};

// Every log line written while it lives, to any file ("file: text").
class AnyLogCapture
{
public:
    AnyLogCapture();
    ~AnyLogCapture();
    std::vector<std::string> Lines() const;
};

// The default fixture: every layer with materials (one texture set each), the flat and hill
// elements with 32 x 32 Gaussian height data at level 0, two natural wonders, a river source,
// a mountain piece and a three-entry "MaterialSet".
std::vector<std::string> DefaultTerrainArt();
// Fills the package behind DefaultTerrainArt.
void AddDefaultTerrainEntries(Package& package);
// Gives every material of AddDefaultTerrainEntries a new flat base colour texture of the colour
// (as an edited and reloaded package would).
void SetDefaultTerrainBaseColours(Package& package, uint32_t rgba);

// "WaterSettings" with the element "Standard": five materials (Deep and Coast share their LEAN
// maps; Lake has its own; Ice reuses Lake's dark map) and a few floats set, the others default.
std::vector<std::string> DefaultWaterArt();
// The water materials behind DefaultWaterArt ("WaterDeep", "WaterCoast", "WaterLake",
// "WaterIce", "WaterRiver"), with 8 x 8 textures of four mips; "Lagoon" also becomes a water
// material.
void AddDefaultWaterEntries(Package& package);

// The "FoliageSets" of the "Forest" art: "Forest" (oak, pine and shrub over three priorities,
// a stump centre model, a plant without an asset; blends with "Jungle", a disabled blend with
// "Marsh" and one with an unknown set; blocks "Marsh"; "ForestLow" as its low-end
// substitute), "Jungle" (blends back), "Marsh" (an unknown substitute) and "ForestLow".
std::string ForestArt();
// The plant model entries behind ForestArt (stand-in entries: no model bounds).
void AddForestEntries(Package& package);
} // namespace ArtFixtures

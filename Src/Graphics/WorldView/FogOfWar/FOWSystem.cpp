/*
 * Reads the fog look from an art definition into the fields of FOWSystem, settles the textures it
 * names, and copies the scene part of the look into a constant block. Configure finds the element
 * and ConfigureFrom does the rest in a fixed sequence: numbers, texture references, sprite lists,
 * one batch load for textures not yet resident, then the hatch arrays. Textures are looked up
 * through a replaceable reader kept in a file-wide variable. ConfigureFrom clears and refills the
 * sprite lists, so sprite instances placed from them earlier no longer point at valid entries and
 * have to be placed again.
 */
#include "Graphics/WorldView/FogOfWar/FOWSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWTextureImages.h"
#include "Graphics/WorldView/FogOfWar/FOWTextureInfo.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/ValueSet.h"
#include "BLP/AssetObjects/Values.h"
#include "BLP/Entries/FOWTextureEntry.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/Renderer.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Texture/ImageDesc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Never null: FOWSetTextureReader puts the package reader back when given null, so the calls below
// go unchecked.
FOWTextureReader g_TextureReader = &FOWReadPackageTexture;

constexpr float kDegreesToRadians = 0.017453292f;
// Tied to FOWSpriteField.cpp, where Scatter's table holds 256 entries and the lists' orders start
// 256 apart; a longer list would run into the next one's orders.
constexpr size_t kRarityTableSize = 256;

using AssetObjects::ValueSet;

// Rarities, scales and the sizes they give past this (or not numbers) are refused: the
// placement's sums and the sprites' quads stay finite.
constexpr float kLargestSpriteNumber = 1.0e6f;

// NaN fails both comparisons and so is refused; zero is accepted.
bool UsableNumber(float value)
{
    return value >= 0.0f && value <= kLargestSpriteNumber;
}

// The type is checked before the cast, so a value of another type under the same name reads as
// absent.
const AssetObjects::BLPEntryValue* EntryValue(const ValueSet& values, const char* name)
{
    const AssetObjects::Value* value = values.FindValue(name);
    if (!value || value->m_eType != AssetObjects::ValueType::BLP_ENTRY)
        return nullptr;
    return static_cast<const AssetObjects::BLPEntryValue*>(value);
}

// The entry's texture, false when the value is absent or names nothing resident.
bool ReadTexture(const ValueSet& values, const char* name, FOWTextureInfo& out)
{
    // Reset first, so a failed lookup leaves no size or handle of an earlier texture behind.
    out = {};
    const AssetObjects::BLPEntryValue* value = EntryValue(values, name);
    return value && value->m_pEntry && g_TextureReader(value->m_pEntry, out);
}

// Channels are stored as 0 to 255. A plain read of 128 gives 0.502, a linear one about 0.220; a
// missing value is black.
void ReadRGB(const ValueSet& values, const char* name, float out[3], bool linear)
{
    ZhqVector3 rgb;
    values.GetRGB(rgb, name, ZhqVector3{0.0f, 0.0f, 0.0f});
    const float channels[3] = {rgb.x, rgb.y, rgb.z};
    for (int i = 0; i < 3; ++i)
        out[i] = linear ? FOWSystem_LinearChannel(channels[i]) : channels[i] * 0.003921569f;
}

// A texture reference of the look: its handle slot and the entry it names.
struct TextureSlot
{
    // Points at a field of the look, written once the batch load knows the handle.
    uint16_t* handle;
    const void* entry;
};

// The reference's handle; an entry that is not resident joins the pending loads.
uint16_t ReadTextureHandle(const ValueSet& values, const char* name, FOWTextureLoadList& pending,
                           std::vector<TextureSlot>& slots, uint16_t* slot, FOWTextureInfo* info = nullptr)
{
    // The caller's info, when given, also takes the texture's size; otherwise a local one receives
    // it.
    FOWTextureInfo read;
    FOWTextureInfo& out = info ? *info : read;
    if (!ReadTexture(values, name, out))
        return 0;
    const void* entry = EntryValue(values, name)->m_pEntry;
    pending.Add(entry, out.handle);
    // A known entry without a handle returns 0 for now; its slot is remembered and filled after
    // LoadAll.
    if (out.handle == 0)
        slots.push_back({slot, entry});
    return out.handle;
}

void ReadSpriteSets(std::vector<FOWSpriteEntry>& list, const char* name, const AssetObjects::ArtDefElement& element,
                    FOWSpriteKind kind, FOWTextureLoadList& pending)
{
    // Cleared before the lookup: a missing collection leaves the list empty, unlike the hatch
    // arrays, which keep what they had.
    list.clear();
    const AssetObjects::ArtDefCollection* sets = element.FindChildCollection(name);
    if (!sets)
        return;
    uint32_t refused = 0;
    sets->ForEachElement([&](AssetObjects::ArtDefElement& set) {
        const float rarity = set.m_Fields.GetFloat("Rarity", 0.0f);
        const AssetObjects::ArtDefCollection* sprites = set.FindChildCollection("Sprites");
        const uint32_t n = sprites ? sprites->Count() : 0;
        if (n == 0)
            return;
        // A set's rarity is shared by its sprites, so a bad one refuses them all and counts them
        // all.
        if (!UsableNumber(rarity))
        {
            refused += n;
            return;
        }
        sprites->ForEachElement([&](AssetObjects::ArtDefElement& sprite) {
            // A sprite without a texture still counts in its set's share of the rarity.
            const AssetObjects::BLPEntryValue* texture = EntryValue(sprite.m_Fields, "SpriteTexture");
            if (!texture)
                return;
            // An entry the reader cannot resolve may stay in the list, but with textureEntry null,
            // so the batch load gives it nothing.
            FOWTextureInfo info;
            const bool resolved = texture->m_pEntry && g_TextureReader(texture->m_pEntry, info);
            if (resolved)
                pending.Add(texture->m_pEntry, info.handle);
            const float scale = sprite.m_Fields.GetFloat("ScaleFactor", 0.0f);
            // The sizes are tested as well as the factor: a scale of 1000 passes, but a texture
            // 2000 wide would become 2,000,000 and is refused.
            if (!UsableNumber(scale) || !UsableNumber(static_cast<float>(info.width) * scale) ||
                !UsableNumber(static_cast<float>(info.height) * scale))
            {
                ++refused;
                return;
            }
            FOWSpriteEntry entry;
            // A set with rarity 1 and four sprites gives 0.25 each; if one has no texture, the set
            // adds up to 0.75 and Scatter places fewer sprites for it.
            entry.weight = rarity / static_cast<float>(n);
            entry.width = static_cast<float>(info.width) * scale;
            entry.height = static_cast<float>(info.height) * scale;
            // Half the diagonal, enough to enclose the quad at its own size: 60 x 80 gives 50.
            entry.radius = std::sqrt((entry.width * entry.width + entry.height * entry.height) * 0.25f);
            // Two names for two uses: nameHash finds the border sprites, textureNameHash the
            // compass roses.
            entry.nameHash = Platform::HashString(sprite.m_Name.c_str());
            entry.textureNameHash = Platform::HashString(texture->m_EntryName.c_str());
            entry.texture = info.handle;
            entry.kind = kind;
            entry.textureEntry = resolved ? texture->m_pEntry : nullptr;
            list.push_back(entry);
        });
    });
    if (refused != 0)
        Platform::LogLinePrintf(u"Renderer.log",
                                "Fog of war: %u sprite(s) of \"%s\" have a \"Rarity\" or \"ScaleFactor\" that is "
                                "no number from 0 to %g; left out\r\n",
                                refused, name, double(kLargestSpriteNumber));
    // Runs last, so the log can give the full count; the textures of the sprites cut here may
    // still be among the pending loads.
    if (list.size() > kRarityTableSize)
    {
        Platform::LogLinePrintf(u"Renderer.log", "Fog of war: \"%s\" lists %zu sprites; the first %zu are used\r\n",
                                name, list.size(), kRarityTableSize);
        list.resize(kRarityTableSize);
    }
}

// One array of the collection's hatch patterns, in collection order, into the handle made at
// load (or a new one); an element without a pattern is skipped. A missing collection, or
// patterns that do not read or differ in shape, keep the array and its count.
// Returns the number of slices built (0 when the array was kept).
uint32_t BuildHatchArray(uint16_t& handle, int32_t& count, const AssetObjects::ArtDefElement& element, const char* name,
                         uint32_t& skipped)
{
    const AssetObjects::ArtDefCollection* hatches = element.FindChildCollection(name);
    if (!hatches)
        return 0;
    std::vector<const void*> entries;
    uint32_t without = 0;
    hatches->ForEachElement([&](AssetObjects::ArtDefElement& hatch) {
        const AssetObjects::BLPEntryValue* pattern = EntryValue(hatch.m_Fields, "HatchPattern");
        if (pattern && pattern->m_pEntry)
            entries.push_back(pattern->m_pEntry);
        else
            ++without;
    });
    if (without != 0)
        Platform::LogLinePrintf(u"Renderer.log",
                                "Fog of war: %u element(s) of \"%s\" have no \"HatchPattern\"; skipped\r\n", without,
                                name);
    // Added, not set, because the caller sums two collections. It counts even when the array is
    // then kept.
    skipped += without;
    if (entries.empty())
        return 0;
    std::vector<FOWImage> images;
    if (!FOWGetImageReader()(entries.data(), static_cast<uint32_t>(entries.size()), images))
    {
        Platform::LogLinePrintf(u"Renderer.log", "Fog of war: the patterns of \"%s\" did not read; kept\r\n", name);
        return 0;
    }
    std::vector<Texture::ImageDesc> slices;
    // The slices of an array must share size and format; comparing with the first image settles
    // that before the texture is touched.
    for (const FOWImage& image : images)
    {
        if (!image.image.HasSameShape(images[0].image) || image.image.format != images[0].image.format)
        {
            Platform::LogLinePrintf(u"Renderer.log",
                                    "Fog of war: the patterns of \"%s\" differ in size or format; kept\r\n", name);
            return 0;
        }
        slices.push_back(image.image);
    }
    const uint32_t n = static_cast<uint32_t>(slices.size());
    // Recreating in place keeps the handle, so whoever holds it needs no update; only a look
    // without an array gets a new handle.
    const bool made =
        handle != 0 ? Graphics::Renderer::RecreateTextureFromImage(handle, slices[0], n, "FOWHatchesArray")
                    : (handle = Graphics::Renderer::CreateTextureArrayFromImage(slices[0], n, "FOWHatchesArray")) != 0;
    if (!made)
        return 0;
    // Written only after success, so the count sent to the shaders stays that of the array in use.
    count = static_cast<int32_t>(n);
    return n;
}

// Refills an existing texture and makes none itself, so a zero handle means false. The first image
// is read only after the reader reports success.
bool ReadModelParchment(uint16_t handle, const ValueSet& values)
{
    const AssetObjects::BLPEntryValue* parchment = EntryValue(values, "Models_Parchment");
    if (!parchment || !parchment->m_pEntry || handle == 0)
        return false;
    std::vector<FOWImage> images;
    const void* entry = parchment->m_pEntry;
    return FOWGetImageReader()(&entry, 1, images) &&
           Graphics::Renderer::RecreateTextureFromImage(handle, images[0].image, 1, "Model Parchment");
}

// The distinct resident textures of the sprite lists.
uint32_t CountSpriteTextures(const std::vector<FOWSpriteEntry>* const* lists, size_t count)
{
    // A texture shared by several sprites counts once, and handle 0 is not counted.
    std::vector<uint16_t> seen;
    for (size_t i = 0; i < count; ++i)
        for (const FOWSpriteEntry& sprite : *lists[i])
            if (sprite.texture != 0 && std::find(seen.begin(), seen.end(), sprite.texture) == seen.end())
                seen.push_back(sprite.texture);
    return static_cast<uint32_t>(seen.size());
}

// Checks no bounds; FOWSystem_FillSceneConstants tests the block's size once before its first
// call.
void Write(uint8_t* block, size_t offset, const float* values, size_t count)
{
    std::memcpy(block + offset, values, count * sizeof(float));
}
} // namespace

// The entry must point at a PackageEntryRef and not be null, which the callers here test first. On
// false, out is untouched. A true result can still carry handle 0, which marks a texture that is
// known but not resident.
bool FOWReadPackageTexture(const void* entry, FOWTextureInfo& out)
{
    const auto* reference = static_cast<const BLP::PackageEntryRef*>(entry);
    const auto* texture = dynamic_cast<const FOWTexturePackageEntry*>(reference->Resolve());
    if (!texture)
        return false;
    out.handle = texture->GetTextureHandle();
    out.width = texture->GetTextureWidth();
    out.height = texture->GetTextureHeight();
    return true;
}

void FOWSetTextureReader(FOWTextureReader reader)
{
    g_TextureReader = reader ? reader : &FOWReadPackageTexture;
}

FOWTextureReader FOWGetTextureReader()
{
    return g_TextureReader;
}

// Fills a 2 x 2 matrix, row by row, that rotates and divides by the tiling: 90 degrees with tiling
// 4 gives about 0, -0.25, 0.25, 0.
void FOWSystem_MakeUVTransform(float out[4], float degrees, float tiling)
{
    const float a = degrees * kDegreesToRadians;
    const float s = 1.0f / tiling;
    out[0] = std::cos(a) * s;
    out[1] = -std::sin(a) * s;
    out[2] = std::sin(a) * s;
    out[3] = std::cos(a) * s;
}

// A plain power of 2.2, not the piecewise sRGB curve; 0 stays 0 and 255 becomes 1.
float FOWSystem_LinearChannel(float channel)
{
    return std::pow(channel / 255.0f, 2.2f);
}

void FOWSystem::Configure(AssetObjects::ArtDefSet& set)
{
    const AssetObjects::ArtDefCollection* root = FindRootCollection(set, "FOWConfig");
    const AssetObjects::ArtDefElement* element = root ? root->FindElement("Default") : nullptr;
    if (!element)
        return; // the look keeps its last values
    ConfigureFrom(*element);
}

// A number or colour missing from the element falls back to the default written here, not to the
// look's last value, while the hatch arrays and the model parchment keep their earlier contents
// when theirs cannot be read.
void FOWSystem::ConfigureFrom(const AssetObjects::ArtDefElement& element)
{
    const ValueSet& v = element.m_Fields;
    FOWSystem_MakeUVTransform(terrainHatchUV, v.GetFloat("TerrainHatchRotation", 0.0f),
                              v.GetFloat("TerrainHatchTileRate", 0.0f));
    FOWSystem_MakeUVTransform(waterParchmentUV, v.GetFloat("MidFog_WaterParchmentRotation", 0.0f),
                              v.GetFloat("MidFog_WaterParchmentTiling", 0.0f));
    FOWSystem_MakeUVTransform(modelHatchUV, v.GetFloat("Models_HatchRotation", 0.0f),
                              v.GetFloat("Models_HatchTileRate", 0.0f));
    FOWSystem_MakeUVTransform(fullFogParchmentUV, v.GetFloat("FullFog_ParchmentRotation", 0.0f),
                              v.GetFloat("FullFog_ParchmentTiling", 0.0f));

    const float intervalX = v.GetFloat("FullFog_LineIntervalX", 0.0f);
    const float intervalY = v.GetFloat("FullFog_LineIntervalY", 0.0f);
    // The struct is copied byte for byte into the constant buffer below, so its field layout has
    // to match what the shader reads.
    lines = {};
    ReadRGB(v, "FullFog_LineColor", lines.color, false);
    lines.opacity = v.GetFloat("FullFog_LineOpacity", 0.0f);
    lines.ratio[0] = intervalX / v.GetFloat("FullFog_LineThicknessX", 0.0f);
    lines.ratio[1] = intervalY / v.GetFloat("FullFog_LineThicknessY", 0.0f);
    lines.interval[0] = intervalX;
    lines.interval[1] = intervalY;
    lines.inverseOpacityTiling = 1.0f / v.GetFloat("FullFog_LineOpacityTiling", 0.0f);

    oceanWaveJitter = v.GetFloat("MidFog_OceanWaveJitter", 0.0f);
    shallowWaveJitter = v.GetFloat("MidFog_ShallowWaveJitter", 0.0f);
    fullFogDecoJitter = v.GetFloat("FullFog_DecoJitter", 0.0f);
    coastalWavesExtrude = v.GetFloat("MidFog_CoastalWavesExtrudeDistance", 0.0f);
    coastalWavesTiling = v.GetFloat("MidFog_CoastalWavesTiling", 0.0f);
    ReadRGB(v, "TerrainHatchColor", terrainHatchColor, true);
    ReadRGB(v, "Models_HatchColor", modelHatchColor, true);
    ReadRGB(v, "Models_StrokeColor", modelStrokeColor, true);
    ReadRGB(v, "MidFog_CoastStripeColor", coastStripeColor, true);
    ReadRGB(v, "MidFog_FlowLineColor", flowLineColor, true);
    flowLineOpacity = v.GetFloat("MidFog_FlowLineOpacity", 1.0f);
    flowLineThickness = v.GetFloat("MidFog_FlowLineThickness", 0.0f);
    modelParchmentWeight = v.GetFloat("Models_ParchmentWeight", 0.5f);
    modelStrokeThickness = v.GetFloat("Models_StrokeThickness", 0.0001f);
    modelStrokeOpacity = v.GetFloat("Models_StrokeOpacity", 0.5f);
    ZhqVector2 offset;
    v.GetCoord2D(offset, "MidFog_FlowLineOffset", ZhqVector2{0.0f, 0.0f});
    flowLineOffset[0] = offset.x;
    flowLineOffset[1] = offset.y;
    flowLineHeightBias = v.GetFloat("MidFog_FlowLineHeightBias", 0.05f);
    coastStripeThickness = v.GetFloat("MidFog_CoastStripeThickness", 0.0f);
    fogBorderNoiseIntensity = v.GetFloat("FogBorderNoiseIntensity", 0.0f);
    fogBorderUVScale = v.GetFloat("FogBorderUVScale", 0.0f);
    ReadRGB(v, "FogBorderColor", fogBorderColor, false);
    compassLineWidth = v.GetFloat("CompassLine_Width", 0.0f);
    compassLineSeparation = v.GetFloat("CompassLine_SeperationAngle", 0.0f);

    // Without a buffer, or when it does not map, the values just stay in lines.
    if (lineConstants != 0)
        if (uint8_t* block = Graphics::Renderer::MapBuffer(lineConstants))
            std::memcpy(block, &lines, sizeof lines);

    // What the last configure made goes; entries still not resident are made again below.
    for (uint16_t texture : ownTextures)
        Graphics::Renderer::ReleaseTexture(texture);
    // Emptied at once so that the next configure cannot release the same handles twice.
    ownTextures.clear();
    std::vector<TextureSlot> slots;
    shallowWaterParchment =
        ReadTextureHandle(v, "MidFog_ShallowWaterParchment", pendingLoads, slots, &shallowWaterParchment);
    deepWaterParchment = ReadTextureHandle(v, "MidFog_DeepWaterParchment", pendingLoads, slots, &deepWaterParchment);
    riverParchment = ReadTextureHandle(v, "MidFog_RiverParchment", pendingLoads, slots, &riverParchment);
    fullFogParchment = ReadTextureHandle(v, "FullFog_Parchment", pendingLoads, slots, &fullFogParchment);
    coastalWaves = ReadTextureHandle(v, "MidFog_CoastalWaves", pendingLoads, slots, &coastalWaves);
    FOWTextureInfo compass;
    compassLineTexture =
        ReadTextureHandle(v, "CompassLine_Texture", pendingLoads, slots, &compassLineTexture, &compass);
    // The height comes from the entry's info, so it is known even when the texture itself is still
    // to be loaded.
    compassLineTextureHeight = compass.height;

    ReadSpriteSets(oceanWaves, "OceanWaveSets", element, FOWSpriteKind::MidFogWave, pendingLoads);
    ReadSpriteSets(fullFogDecorations, "FullFogDecoSets", element, FOWSpriteKind::FullFogDeco, pendingLoads);
    ReadSpriteSets(shallowWaves, "ShallowWaveSets", element, FOWSpriteKind::MidFogWave, pendingLoads);
    ReadSpriteSets(mapBorders, "MapBorders", element, FOWSpriteKind::MapBorder, pendingLoads);

    // The pending loads in one batch; the references and sprites that named them take them.
    std::vector<FOWTextureLoadList::Made> made;
    // Has to follow the readers above, which fill the list, and precede the patching below. Until
    // then the handles of pending entries are 0.
    pendingLoads.LoadAll(made);
    // An entry that did not load gives 0, which FOWSpriteField::Draw replaces with the default
    // texture for sprites.
    const auto madeOf = [&made](const void* entry) -> uint16_t {
        for (const FOWTextureLoadList::Made& m : made)
            if (m.first == entry)
                return m.second;
        return 0;
    };
    // Remembered as the look's own, unlike handles found resident, which are never released here.
    for (const FOWTextureLoadList::Made& m : made)
        ownTextures.push_back(m.second);
    for (const TextureSlot& slot : slots)
        *slot.handle = madeOf(slot.entry);
    for (std::vector<FOWSpriteEntry>* list : {&oceanWaves, &fullFogDecorations, &shallowWaves, &mapBorders})
        for (FOWSpriteEntry& sprite : *list)
            if (sprite.texture == 0 && sprite.textureEntry != nullptr)
                sprite.texture = madeOf(sprite.textureEntry);

    skippedHatchElements = 0;
    const uint32_t terrainSlices =
        BuildHatchArray(terrainHatches, terrainHatchCount, element, "HatchTextures", skippedHatchElements);
    const uint32_t modelSlices =
        BuildHatchArray(modelHatches, modelHatchCount, element, "ModelHatchTextures", skippedHatchElements);
    const bool parchment = ReadModelParchment(modelParchment, v);

    // Taken after the slots are filled, so textures from the batch load count too.
    const uint16_t references[] = {shallowWaterParchment, deepWaterParchment, riverParchment,
                                   fullFogParchment,      coastalWaves,       compassLineTexture};
    const uint32_t referenced = static_cast<uint32_t>(
        std::count_if(std::begin(references), std::end(references), [](uint16_t h) { return h; }));
    const std::vector<FOWSpriteEntry>* lists[] = {&fullFogDecorations, &oceanWaves, &shallowWaves, &mapBorders};
    const uint32_t spriteTextures = CountSpriteTextures(lists, std::size(lists));
    // The slices are those built in this configure: an array that was kept adds 0.
    texturesLoaded = referenced + terrainSlices + modelSlices + (parchment ? 1u : 0u) + spriteTextures;
    Platform::LogLinePrintf(u"Renderer.log",
                            "Fog of war look: %u textures loaded (%u of 6 references, hatch slices %u + %u, models' "
                            "parchment %u, sprite textures %u); sprites: %zu decorations, %zu ocean waves, %zu shallow "
                            "waves, %zu map borders\r\n",
                            texturesLoaded, referenced, terrainSlices, modelSlices, parchment ? 1u : 0u, spriteTextures,
                            fullFogDecorations.size(), oceanWaves.size(), shallowWaves.size(), mapBorders.size());
}

// Offsets are in bytes, mostly in rows of 16: a colour's three floats with a scalar in the fourth
// place, as coastStripeColor at 0x3D0 and its thickness at 0x3DC. A null or too small block is
// left untouched, never half filled. Bytes 0x3E0 to 0x3EB, inside the range, are not written.
void FOWSystem_FillSceneConstants(const FOWSystem& s, uint8_t* block, size_t size)
{
    if (!block || size < kFOWSceneConstantsEnd + sizeof(float))
        return;
    Write(block, 0x3C0, s.fullFogParchmentUV, 4);
    Write(block, 0x3D0, s.coastStripeColor, 3);
    Write(block, 0x3DC, &s.coastStripeThickness, 1);
    Write(block, 0x3EC, &s.fogBorderUVScale, 1);
    Write(block, 0x3F0, s.fogBorderColor, 3);
    Write(block, 0x3FC, &s.fogBorderNoiseIntensity, 1);
    Write(block, 0x400, s.terrainHatchColor, 3);
    // The count goes in as the bits of an integer, not converted to float, so the shader has to
    // read it as an int.
    std::memcpy(block + 0x40C, &s.terrainHatchCount, sizeof(int32_t));
    Write(block, 0x410, s.terrainHatchUV, 4);
    Write(block, 0x420, s.modelHatchColor, 3);
    std::memcpy(block + 0x42C, &s.modelHatchCount, sizeof(int32_t));
    Write(block, 0x430, s.modelHatchUV, 4);
    Write(block, 0x440, s.modelStrokeColor, 3);
    Write(block, 0x44C, &s.modelStrokeOpacity, 1);
    Write(block, 0x450, s.flowLineColor, 3);
    Write(block, 0x45C, &s.flowLineOpacity, 1);
    // Gathered into three floats so that offset and height bias share one row with the thickness
    // at 0x46C.
    const float bias[3] = {s.flowLineOffset[0], s.flowLineOffset[1], s.flowLineHeightBias};
    Write(block, 0x460, bias, 3);
    Write(block, 0x46C, &s.flowLineThickness, 1);
    Write(block, 0x470, &s.modelParchmentWeight, 1);
    Write(block, 0x474, &s.modelStrokeThickness, 1);
    // A fixed 1 closes the block; it is not a value of the look.
    const float one = 1.0f;
    Write(block, 0x478, &one, 1);
}

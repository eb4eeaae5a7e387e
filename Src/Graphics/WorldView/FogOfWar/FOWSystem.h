#pragma once
// The fog-of-war look: the "FOWConfig" art read as the consumer "FOW" and turned into shader-ready
// constants (colours in linear light where the look asks, UV transforms, the line block), the
// textures every fog pass shares, and the four sprite lists the decorations are placed from.
// One for the process; Configure runs on an art worker, the readers on the main and render
// threads between reloads.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/ArtDefs/AssetLibrary.h"
#include "Graphics/WorldView/FogOfWar/FOWTextureLoadList.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace AssetObjects
{
class ArtDefElement;
}
namespace BLP
{
class TextureEntry;
}

enum class FOWSpriteKind : uint8_t
{
    FullFogDeco = 0,
    MidFogWave = 1,
    MapBorder = 2,
};

struct FOWSpriteEntry
{
    float weight = 0.0f; // the set's rarity over the number of its sprite elements
    float width = 0.0f;  // texels x "ScaleFactor"
    float height = 0.0f;
    float radius = 0.0f; // half the diagonal
    uint32_t nameHash = 0;
    uint32_t textureNameHash = 0;
    uint16_t texture = 0; // the texture's renderer handle, 0 while not resident
    FOWSpriteKind kind = FOWSpriteKind::FullFogDeco;
    const void* textureEntry = nullptr; // the "SpriteTexture" entry (null: none resolved)
};

// The 48-byte line block of the full-fog ruling.
struct FOWLineConstants
{
    float color[3];
    float opacity;
    float ratio[2]; // interval / thickness, x and y
    float interval[2];
    float inverseOpacityTiling;
    float unused[3];
};
static_assert(sizeof(FOWLineConstants) == 48);

// The scene-constant block's fog members, byte offsets into it.
constexpr size_t kFOWSceneConstantsBegin = 0x3C0;
constexpr size_t kFOWSceneConstantsEnd = 0x47C;

// The fog's texture entries: their packages' textures are made as the packages load (the
// entries name them by their graphics handles) and released before a package unloads.
class FOWTextureLibrary final : public AssetLibrary
{
public:
    FOWTextureLibrary() : AssetLibrary("FOWTexture") {}
    void LoadResources() override;
    void BeforePackageUnload(BLP::PackageRecord* record) override;
};

class FOWSystem final : public IArtDefConsumer
{
public:
    static constexpr uint16_t kDefaultTexture = 1;
    static constexpr uint32_t kNoiseSize = 256;
    static constexpr uint32_t kNoiseFormat = 61; // R8 unorm
    static constexpr uint32_t kLUTSize = 256;

    FOWSystem();
    ~FOWSystem() override;
    FOWSystem(const FOWSystem&) = delete;
    FOWSystem& operator=(const FOWSystem&) = delete;

    void Configure(AssetObjects::ArtDefSet& set) override;
    bool LoadsOnlyInGame() const override { return false; }
    // The values of one "Default" element (what Configure applies once it found one).
    void ConfigureFrom(const AssetObjects::ArtDefElement& element);

    // Shader-ready values.
    float terrainHatchUV[4] = {};
    float modelHatchUV[4] = {};
    float waterParchmentUV[4] = {};
    float fullFogParchmentUV[4] = {};
    float modelHatchColor[3] = {};
    float terrainHatchColor[3] = {};
    float coastStripeColor[3] = {};
    float coastStripeThickness = 0.0f;
    int32_t terrainHatchCount = 2;
    int32_t modelHatchCount = 2;
    std::vector<FOWSpriteEntry> oceanWaves;
    std::vector<FOWSpriteEntry> fullFogDecorations;
    std::vector<FOWSpriteEntry> shallowWaves;
    std::vector<FOWSpriteEntry> mapBorders;
    float oceanWaveJitter = 0.0f;
    float fullFogDecoJitter = 0.0f;
    float shallowWaveJitter = 0.0f;
    float coastalWavesExtrude = 0.0f;
    float coastalWavesTiling = 0.0f;
    float compassLineWidth = 0.0f;
    float compassLineSeparation = 0.0f; // degrees
    float flowLineColor[3] = {};
    float flowLineThickness = 0.0f;
    float flowLineOpacity = 1.0f;
    float flowLineOffset[2] = {};
    float flowLineHeightBias = 0.05f;
    float modelParchmentWeight = 0.5f;
    float fogBorderUVScale = 0.0f;
    float fogBorderNoiseIntensity = 0.0f;
    float fogBorderColor[3] = {};
    float modelStrokeColor[3] = {};
    float modelStrokeOpacity = 0.5f;
    float modelStrokeThickness = 0.0001f;
    FOWLineConstants lines = {};

    // Texture handles of the entry references (0: none; drawing then uses the default).
    uint16_t compassLineTexture = 0;
    uint16_t shallowWaterParchment = 0;
    uint16_t deepWaterParchment = 0;
    uint16_t riverParchment = 0;
    uint16_t fullFogParchment = 0;
    uint16_t coastalWaves = 0;
    uint16_t compassLineTextureHeight = 0; // texels; 0 without the texture
    // Elements of the hatch collections skipped for want of "HatchPattern", last configure.
    uint32_t skippedHatchElements = 0;
    // Textures the last configure found resident and took: the six references, the hatch
    // slices, the models' parchment and the sprites' distinct textures.
    uint32_t texturesLoaded = 0;
    // The entries the configuration names whose textures were not resident, and the textures
    // the look made of them (its own: released at the next configure and at shutdown).
    FOWTextureLoadList pendingLoads;
    std::vector<uint16_t> ownTextures;

    // Renderer resources made by FOWSystem_Load.
    uint16_t defaultTexture = 0;
    uint16_t lineConstants = 0;
    uint16_t lineResourceSet = 0;
    uint16_t strategicLineResourceSet = 0;
    uint16_t hexSplineLUT = 0;
    uint16_t terrainHatches = 0;
    uint16_t modelHatches = 0;
    uint16_t modelParchment = 0;
    uint16_t noise = 0;
    bool loaded = false;
    // The library the art loads "FOWTexture" and "FOWSprite" entries through.
    FOWTextureLibrary library;

    uint16_t TextureOr(uint16_t texture) const { return texture != 0 ? texture : kDefaultTexture; }
};

// Creates the shared textures and the line block; true.
bool FOWSystem_Load(FOWSystem& system);
void FOWSystem_Shutdown(FOWSystem& system);
// Writes the fog members of the scene-constant block (size bytes; nothing when too small).
void FOWSystem_FillSceneConstants(const FOWSystem& system, uint8_t* sceneConstants, size_t size);

// (cos a · s, −sin a · s, sin a · s, cos a · s), a = degrees in radians, s = 1 / tiling.
void FOWSystem_MakeUVTransform(float out[4], float degrees, float tiling);
// A 0..255 channel in linear light: (c / 255)^2.2.
float FOWSystem_LinearChannel(float channel);
// The noise texture's texels (256 x 256 bytes, the same on every run).
std::vector<uint8_t> FOWSystem_BuildNoise();
// The hex spline table: 256 x 256 RGBA8 texels, the four weights of each texel's point.
std::vector<uint8_t> FOWSystem_BuildHexSplineLUT();

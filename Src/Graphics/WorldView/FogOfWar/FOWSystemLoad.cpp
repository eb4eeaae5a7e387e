// The look's renderer resources: the placeholder hatch arrays and parchment, the line block in
// its two resource sets and the noise texture.
#include "Graphics/WorldView/FogOfWar/FOWSystem.h"

#include "BLP/Loader/PackageRecord.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Common/RenderResourceRegistry.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Graphics/Renderer.h"
#include "Texture/ImageDesc.h"

#include <cstring>

namespace
{
constexpr uint32_t kPlaceholderSide = 4;
constexpr uint32_t kR8 = FOWSystem::kNoiseFormat;
constexpr uint16_t kLineSetTag = 35;
constexpr uint16_t kStrategicLineSetTag = 27;
constexpr uint8_t kPerInstanceConstants = 2;

void ReleaseTexture(uint16_t& handle)
{
    if (handle != 0)
        Graphics::Renderer::ReleaseTexture(handle);
    handle = 0;
}

void ReleaseSet(uint16_t& handle)
{
    if (handle != 0)
        Graphics::Renderer::ReleaseHandleSet(handle);
    handle = 0;
}
} // namespace

std::vector<uint8_t> FOWSystem_BuildNoise()
{
    std::vector<uint8_t> texels(FOWSystem::kNoiseSize * FOWSystem::kNoiseSize);
    Texture::ImageDesc image;
    image.Init(texels.data(), Texture::kImage2D, kR8, FOWSystem::kNoiseSize, FOWSystem::kNoiseSize, 1, 1);
    image.FillNoise(4, 10.0f);
    return texels;
}

bool FOWSystem_Load(FOWSystem& s)
{
    if (s.loaded)
        FOWSystem_Shutdown(s);
    AssetLibraryRegistry::Get().RegisterLibrary("FOWTexture", &s.library);
    AssetLibraryRegistry::Get().RegisterLibrary("FOWSprite", &s.library);
    // The art loader finds the element types' library above; the texture sources are named
    // in the render-resource registry with the UI's and the overlays'.
    if (RenderResourceRegistry* registry = RenderResourceRegistry::Get())
        for (const char* name : {"FOWTexture", "FOWSprite"})
            registry->Register(name, &s.library);
    s.defaultTexture = FOWSystem::kDefaultTexture;

    // Blank slices, so the shaders always have something bound until the art names patterns.
    uint8_t blank[2][kPlaceholderSide * kPlaceholderSide] = {};
    Texture::ImageDesc slices[2];
    for (int i = 0; i < 2; ++i)
        slices[i].Init(blank[i], Texture::kImage2D, kR8, kPlaceholderSide, kPlaceholderSide, 1, 1);
    s.terrainHatches = Graphics::Renderer::CreateTextureArrayFromImage(slices[0], 2, "TerrainHatchesArray");
    s.modelHatches = Graphics::Renderer::CreateTextureArrayFromImage(slices[0], 2, "ModelHatchesArray");
    s.modelParchment = Graphics::Renderer::CreateTextureFromImage(slices[0], "Model Parchment");
    s.compassLineTexture = s.shallowWaterParchment = s.deepWaterParchment = 0;
    s.riverParchment = s.fullFogParchment = s.coastalWaves = 0;

    s.lineConstants = Graphics::Renderer::CreateConstantSet(kPerInstanceConstants, sizeof(FOWLineConstants));
    if (s.lineConstants != 0)
    {
        Graphics::Renderer::AddRefConstantSet(s.lineConstants);
        s.lineResourceSet = Graphics::Renderer::CreateHandleSet(kLineSetTag, 1, &s.lineConstants, 1);
        s.strategicLineResourceSet = Graphics::Renderer::CreateHandleSet(kStrategicLineSetTag, 1, &s.lineConstants, 1);
        if (uint8_t* block = Graphics::Renderer::MapBuffer(s.lineConstants))
            std::memcpy(block, &s.lines, sizeof s.lines);
    }

    std::vector<uint8_t> lut = FOWSystem_BuildHexSplineLUT();
    Texture::ImageDesc lutImage;
    lutImage.Init(lut.data(), Texture::kImage2D, 28, FOWSystem::kLUTSize, FOWSystem::kLUTSize, 1, 1);
    s.hexSplineLUT = Graphics::Renderer::CreateTextureFromImage(lutImage, "HexSplineLUT");

    FOWSystem_MakeUVTransform(s.terrainHatchUV, 0.0f, 1.0f);
    FOWSystem_MakeUVTransform(s.waterParchmentUV, 0.0f, 1.0f);

    std::vector<uint8_t> noise = FOWSystem_BuildNoise();
    Texture::ImageDesc image;
    image.Init(noise.data(), Texture::kImage2D, kR8, FOWSystem::kNoiseSize, FOWSystem::kNoiseSize, 1, 1);
    s.noise = Graphics::Renderer::CreateTextureFromImage(image, "NoiseTexture");
    s.loaded = true;
    return true;
}

FOWSystem::FOWSystem()
{
    // The registry is made first, so it outlives a look that leaves it.
    (void)AssetLibraryRegistry::Get();
}

void FOWTextureLibrary::LoadResources()
{
    LoadPackageResources(*this);
}

void FOWTextureLibrary::BeforePackageUnload(BLP::PackageRecord* record)
{
    if (record != nullptr && record->m_pHeaderObject != nullptr)
        ReleaseAllPackageResources(*record->m_pHeaderObject);
}

FOWSystem::~FOWSystem()
{
    // The art's packages of the library go first: the manager's release would call into it.
    if (ArtDefManager* art = ArtDefManager::Get())
        art->UnloadLibrary(&library);
    AssetLibraryRegistry::Get().UnregisterLibrary(&library);
    if (RenderResourceRegistry* registry = RenderResourceRegistry::Get())
        registry->Unregister(&library);
}

void FOWSystem_Shutdown(FOWSystem& s)
{
    ReleaseSet(s.lineResourceSet);
    ReleaseSet(s.strategicLineResourceSet);
    if (s.lineConstants != 0)
    {
        // Load took two references: one for each owner of the block.
        Graphics::Renderer::ReleaseConstantSet(s.lineConstants);
        Graphics::Renderer::ReleaseConstantSet(s.lineConstants);
    }
    s.lineConstants = 0;
    ReleaseTexture(s.terrainHatches);
    ReleaseTexture(s.modelHatches);
    ReleaseTexture(s.modelParchment);
    ReleaseTexture(s.hexSplineLUT);
    ReleaseTexture(s.noise);
    for (uint16_t& texture : s.ownTextures)
        ReleaseTexture(texture);
    s.ownTextures.clear();
    s.loaded = false;
}

/*
 * Manages the lighting resources and time-of-day keyframes over their lifetimes. Configure
 * rebuilds the keyframes from the art, Setup creates the cubes, lookup textures and shadow maps,
 * ResizeShadowMaps re-creates the maps behind their handles, and Shutdown releases what Setup made
 * without touching the keyframes. The keyframes live in m_Store, and m_Keyframes pairs a name hash
 * with a pointer into it, so the two are emptied together. Configure and ListKeyframes lock for
 * themselves, while FindKeyframe does not: its caller holds LockKeyframes for as long as it uses
 * the pointer.
 */
#include "Graphics/Scene/Lighting/GameLighting.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/NamedObjectRegistry.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/Lighting/SpecularLUT.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Texture/ImageDesc.h"
#include "Texture/Texture.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace Lighting
{
namespace
{
constexpr const char16_t* kRendererLog = u"Renderer.log";

// The buffer is sized from the format, so the format has to match what the fill writes: one byte a
// texel for Beckman, four for GGX.
uint16_t MakeLUT(uint32_t format, const char* name, void (*fill)(const Texture::ImageDesc&, const double*, uint32_t))
{
    std::vector<uint8_t> memory(Texture::GetSurfaceSize(format, 256, 1, 1, 1));
    Texture::ImageDesc image;
    image.Init(memory.data(), Texture::kImage2D, format, 256, 1, 1, 1);
    fill(image, kSpecularPowers, 16);
    return Graphics::Renderer::CreateTextureFromImage(image, name);
}
} // namespace

GameLighting& GameLighting::Get()
{
    static GameLighting s_Lighting;
    // The comma expression runs SetLighting once, on the first Get, after s_Lighting has been
    // constructed.
    static const bool s_Installed = (RenderGlobals::SetLighting(&s_Lighting), true);
    (void)s_Installed;
    return s_Lighting;
}

// Uninstalls itself only while it is still the installed lighting, so destroying another instance
// leaves the program's in place.
GameLighting::~GameLighting()
{
    if (RenderGlobals::GetLighting() == this)
        RenderGlobals::SetLighting(nullptr);
    AssetLibraryRegistry::Get().UnregisterLibrary(&m_Probes);
}

void GameLighting::Configure(AssetObjects::ArtDefSet& set)
{
    // Held exclusively for the whole rebuild, because the reset of the store invalidates each
    // keyframe pointer handed out before.
    std::unique_lock<std::shared_mutex> guard(m_KeyframeLock);
    // Raised under the lock, before the rebuild: whoever sees the new number and calls
    // ListKeyframes waits there until the new list is complete. It also changes when no keyframes
    // are found.
    m_uKeyframeGeneration.fetch_add(1, std::memory_order_acq_rel);
    m_Keyframes.clear();
    m_Store.Reset();
    m_uSkippedPoints = 0;
    // The art's own template, or a document whose template names the element type.
    const AssetObjects::ArtDefCollection* collection = set.FindCollection("GameLighting", "TimeOfDay");
    if (collection == nullptr)
        collection = set.FindCollection("TimeOfDay", "TimeOfDay");
    if (collection == nullptr)
    {
        Platform::LogLinePrintf(kRendererLog, " Game lighting: no \"TimeOfDay\" keyframes\r\n");
        return;
    }
    std::string names;
    collection->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        // When the store gives no memory, that element is left out and the walk goes on with the
        // next.
        void* memory = m_Store.Allocate(sizeof(TimeOfDayKeyframe));
        if (memory == nullptr)
            return;
        auto* keyframe = new (memory) TimeOfDayKeyframe;
        LoadTimeOfDayKeyframe(element, m_Store, *keyframe, m_uSkippedPoints);
        // Duplicate names are both kept; FindKeyframe returns the first.
        m_Keyframes.emplace_back(Platform::HashString(element.m_Name.c_str()), keyframe);
        names += names.empty() ? "" : ", ";
        names += GetKeyframeName(keyframe);
    });
    Platform::LogLinePrintf(kRendererLog, " Game lighting: %zu time-of-day keyframes (%s)\r\n", m_Keyframes.size(),
                            names.c_str());
    if (m_uSkippedPoints != 0)
        Platform::LogLinePrintf(kRendererLog, " Game lighting: %u values that are not finite left out\r\n",
                                m_uSkippedPoints);
}

uint32_t GameLighting::GetKeyframeGeneration() const
{
    return m_uKeyframeGeneration.load(std::memory_order_acquire);
}

std::vector<RenderDebugSettings::TimeOfDayConfig> GameLighting::ListKeyframes() const
{
    std::shared_lock<std::shared_mutex> guard(m_KeyframeLock);
    std::vector<RenderDebugSettings::TimeOfDayConfig> configs;
    configs.reserve(m_Keyframes.size());
    for (const auto& [hash, keyframe] : m_Keyframes)
        configs.push_back({hash, GetKeyframeName(keyframe)});
    return configs;
}

const TimeOfDayKeyframe* GameLighting::FindKeyframe(uint32_t nameHash) const
{
    for (const auto& [hash, keyframe] : m_Keyframes)
        if (hash == nameHash)
            return keyframe;
    return nullptr;
}

// A keyframe can lack a name when the store had no memory for the copy, so both nulls are covered
// here.
const char* GameLighting::GetKeyframeName(const TimeOfDayKeyframe* keyframe)
{
    return keyframe != nullptr && keyframe->name != nullptr ? keyframe->name : "<null>";
}

// Overwrites the handles without releasing them, so Shutdown comes before another Setup.
bool GameLighting::Setup(const char* assetRoot, bool shadowsEnabled, uint32_t shadowMapSize, uint32_t shadowMapFormat)
{
    (void)assetRoot; // the probes come through the art provider's package folders
    NamedObjectRegistry::Get().Register("GameLighting", &m_Probes);
    AssetLibraryRegistry::Get().RegisterLibrary("GameLighting", &m_Probes);
    m_Cubes.Create(kCubeEdge, 0, kCubeCount);
    m_hBeckmanLUT = MakeLUT(61, "BeckmanPowerLUT", &FillBeckmanPowerLUT);
    m_hGGXLUT = MakeLUT(28, "GGXPowerLUT", &FillGGXPowerLUT);
    m_hShadowMap = m_hOpacityShadowMap = m_hShadowDepthTarget = 0;
    m_bShadowsEnabled = shadowsEnabled;
    m_uShadowMapSize = std::max(shadowMapSize, 1u);
    m_uShadowMapFormat = shadowMapFormat;
    m_uOpacityShadowMapFormat = kOpacityShadowMapFormat;

    Graphics::DepthTargetDesc depth;
    // With shadows off ShadowEdge is 1, so the maps still exist at one texel; with shadows on and
    // a size of 2048 they are 2048 by 2048.
    depth.width = depth.height = ShadowEdge();
    depth.format = m_uShadowMapFormat;
    m_hShadowDepthTarget = Graphics::Renderer::CreateDepthTarget(depth, 0);
    m_hShadowMap =
        m_hShadowDepthTarget ? Graphics::Renderer::CreateTextureFromDepthTarget(m_hShadowDepthTarget, "ShadowMap") : 0;
    Graphics::RenderTextureDesc opacity;
    opacity.width = opacity.height = ShadowEdge();
    opacity.format = m_uOpacityShadowMapFormat;
    m_hOpacityShadowMap = Graphics::Renderer::CreateRenderTexture(opacity, "OpacityShadowMap", 0);
    return true;
}

// Keeps the handle values, so holders of a handle need no update. The size is clamped again
// because SetShadowMapSize stores what it is given, 0 included. Resources with handle 0 are passed
// over, not created.
void GameLighting::ResizeShadowMaps()
{
    m_uShadowMapSize = std::max(m_uShadowMapSize, 1u);
    if (m_hShadowDepthTarget != 0)
    {
        Graphics::DepthTargetDesc depth;
        depth.width = depth.height = ShadowEdge();
        depth.format = m_uShadowMapFormat;
        Graphics::Renderer::RecreateDepthTarget(m_hShadowDepthTarget, depth, 0);
        // The texture refers to the depth target, so it is pointed at the re-created one
        // afterwards.
        if (m_hShadowMap != 0)
            Graphics::Renderer::RetargetTextureToDepthTarget(m_hShadowMap, m_hShadowDepthTarget, "ShadowMap");
    }
    if (m_hOpacityShadowMap != 0)
    {
        Graphics::RenderTextureDesc opacity;
        opacity.width = opacity.height = ShadowEdge();
        opacity.format = kOpacityShadowMapFormat;
        Graphics::Renderer::RecreateRenderTexture(m_hOpacityShadowMap, opacity, "OpacityShadowMap", 0);
    }
}

void GameLighting::Shutdown()
{
    // The textures go before the depth target that the shadow map was made from. The loop takes
    // addresses so that the members themselves become 0, and a second call then finds no handle to
    // release.
    for (uint16_t* texture : {&m_hShadowMap, &m_hOpacityShadowMap, &m_hBeckmanLUT, &m_hGGXLUT})
    {
        if (*texture != 0)
            Graphics::Renderer::ReleaseTexture(*texture);
        *texture = 0;
    }
    if (m_hShadowDepthTarget != 0)
        Graphics::Renderer::ReleaseDepthTarget(m_hShadowDepthTarget);
    m_hShadowDepthTarget = 0;
    m_Cubes.Release();
    m_uShadowMapSize = m_uShadowMapFormat = m_uOpacityShadowMapFormat = 0;
}
} // namespace Lighting

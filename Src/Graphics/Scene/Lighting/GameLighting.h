#pragma once
// The world view's lighting resources and time-of-day keyframes: the consumer of the
// "GameLighting" art, the registry of its light-probe entries, the blended environment cubes,
// the two specular lookup textures and the sun's shadow maps. One object for the program: the
// render globals' lighting (it installs itself there), whose shadow maps are the ones the
// world view draws; the game view sets it up for each game and shuts it down with the world
// view, the keyframes staying until the art is loaded again.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Libraries/LeaderScreenLibraries.h"
#include "Graphics/Scene/Lighting/EnvironmentCubes.h"
#include "Graphics/Scene/Lighting/TimeOfDay.h"
#include "Types/ChunkAllocator.h"

#include <atomic>
#include <cstdint>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace Lighting
{
class GameLighting final : public IArtDefConsumer, public RenderGlobalsLighting
{
public:
    static constexpr uint32_t kCubeEdge = 32;
    static constexpr uint32_t kCubeCount = 16;
    static constexpr uint32_t kOpacityShadowMapFormat = 61;

    // The program's object, the render globals' lighting.
    static GameLighting& Get();

    GameLighting() = default;
    ~GameLighting() override;
    GameLighting(const GameLighting&) = delete;
    GameLighting& operator=(const GameLighting&) = delete;

    // Rebuilds the keyframes from the "TimeOfDay" collection.
    void Configure(AssetObjects::ArtDefSet& set) override;
    // Creates every resource; a shadow-map size of 0 is stored as 1. Always true: a resource
    // the renderer refuses has handle 0.
    bool Setup(const char* assetRoot, bool shadowsEnabled, uint32_t shadowMapSize, uint32_t shadowMapFormat);
    // Re-creates both shadow maps in place after the flag or size changed.
    void ResizeShadowMaps();
    // Releases the resources; the keyframes stay.
    void Shutdown();

    // Held while keyframes found here are read: a reload of the art (a worker's configure) waits
    // for the frame's evaluation, and the evaluation never reads keyframes being rebuilt.
    std::shared_lock<std::shared_mutex> LockKeyframes() const { return std::shared_lock(m_KeyframeLock); }
    const TimeOfDayKeyframe* FindKeyframe(uint32_t nameHash) const;
    static const char* GetKeyframeName(const TimeOfDayKeyframe* keyframe);
    uint32_t GetKeyframeCount() const { return static_cast<uint32_t>(m_Keyframes.size()); }
    const TimeOfDayKeyframe* GetKeyframe(uint32_t index) const
    {
        return index < m_Keyframes.size() ? m_Keyframes[index].second : nullptr;
    }
    // Curve points and colour keys that were not finite in the last load.
    uint32_t GetSkippedPoints() const { return m_uSkippedPoints; }

    void SetShadowsEnabled(bool enabled) { m_bShadowsEnabled = enabled; }
    void SetShadowMapSize(uint32_t size) { m_uShadowMapSize = size; }
    bool AreShadowsEnabled() const override { return m_bShadowsEnabled; }
    uint32_t GetShadowMapSize() const { return m_uShadowMapSize; }
    uint32_t GetShadowMapFormat() const { return m_uShadowMapFormat; }
    uint32_t GetOpacityShadowMapFormat() const { return m_uOpacityShadowMapFormat; }
    uint16_t GetShadowMapTexture() const { return m_hShadowMap; }
    uint16_t GetOpacityShadowMap() const { return m_hOpacityShadowMap; }
    uint16_t GetBeckmanLUT() const { return m_hBeckmanLUT; }
    uint16_t GetGGXLUT() const { return m_hGGXLUT; }
    uint16_t GetShadowDepthTarget() const { return m_hShadowDepthTarget; }
    RenderGlobalsLightingHandles GetLightingHandles() const override
    {
        return {m_hShadowMap, m_hOpacityShadowMap, m_hBeckmanLUT, m_hGGXLUT, m_hShadowDepthTarget};
    }
    uint32_t GetKeyframeGeneration() const override;
    std::vector<RenderDebugSettings::TimeOfDayConfig> ListKeyframes() const override;
    const EnvironmentCubeArray& GetCubes() const { return m_Cubes; }
    GameEnvironmentLibrary& GetProbeLibrary() { return m_Probes; }

private:
    uint32_t ShadowEdge() const { return m_bShadowsEnabled ? m_uShadowMapSize : 1u; }

    uint16_t m_hShadowMap = 0;
    uint16_t m_hOpacityShadowMap = 0;
    uint16_t m_hBeckmanLUT = 0;
    uint16_t m_hGGXLUT = 0;
    uint16_t m_hShadowDepthTarget = 0;
    GameEnvironmentLibrary m_Probes{"GameLighting"};
    EnvironmentCubeArray m_Cubes;
    bool m_bShadowsEnabled = false;
    uint32_t m_uShadowMapSize = 0;
    uint32_t m_uShadowMapFormat = 0;
    uint32_t m_uOpacityShadowMapFormat = 0;
    mutable std::shared_mutex m_KeyframeLock;
    Types::ChunkAllocator m_Store;
    std::vector<std::pair<uint32_t, TimeOfDayKeyframe*>> m_Keyframes;
    uint32_t m_uSkippedPoints = 0;
    std::atomic<uint32_t> m_uKeyframeGeneration{0};
};
} // namespace Lighting

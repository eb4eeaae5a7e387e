#include "Graphics/Scene/VisualEffectSystem/VFXRequests.h"

#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"

#include <cmath>

namespace Graphics
{
namespace
{
// Axes whose squared length is this close to 1 are taken as they are.
constexpr float kUnitTolerance = 0.005f;

bool AllFinite(const float* values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}
} // namespace

VFXRequest VFXRequest::Build(const VFXKey& key, const void* asset, float scale, const float transform[16],
                             bool keepAlive, bool anonymous, bool fog)
{
    VFXRequest request;
    request.key = anonymous ? VFXKey{} : key;
    request.asset = asset;
    const float q = transform[0] * transform[0] + transform[1] * transform[1] + transform[2] * transform[2] +
                    transform[3] * transform[3];
    float divisor = 1.0f;
    request.scale = scale;
    if (std::fabs(1.0f - q) > kUnitTolerance)
    {
        divisor = std::sqrt(q);
        request.scale = divisor * scale;
    }
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            request.rotation[row][column] = transform[row * 4 + column] / divisor;
    for (int i = 0; i < 3; ++i)
        request.position[i] = transform[12 + i];
    request.flags = uint8_t((keepAlive ? VFXRequestFlags::kKeepAlive : 0) | (anonymous ? VFXRequestFlags::kAnonymous : 0) |
                            (fog ? VFXRequestFlags::kFogTested : 0));
    return request;
}

bool VFXRequest::IsFinite() const
{
    return AllFinite(position, 3) && AllFinite(&rotation[0][0], 9) && AllFinite(tint, 3) && std::isfinite(scale) &&
           std::isfinite(startTime) && std::isfinite(duration);
}

// ---- Posting.

void VisualEffectSystem::Post(const VFXRequest& request)
{
    Platform::SpinLockGuard guard(m_RequestLock);
    m_Requests.Append(request);
}

void VisualEffectSystem::StopVFX(const VFXKey& key)
{
    Platform::SpinLockGuard guard(m_StopLock);
    m_Stops.Append(key);
}

void VisualEffectSystem::RekeyVFX(const VFXKey& from, const VFXKey& to)
{
    Platform::SpinLockGuard guard(m_RekeyLock);
    m_Rekeys.Append(VFXRekey{from, to});
}

const VFXEffectRecord* VisualEffectSystem::FindEffectAsset(uint32_t nameHash) const
{
    const VFXEffectRegistry* registry = m_pOwner ? m_pOwner->GetEffectRegistry() : nullptr;
    if (!registry)
        return nullptr;
    const VFXEffectRecord* asset = registry->FindEffect(nameHash);
    return asset ? asset : registry->DefaultEffect();
}

const LightEntry* VisualEffectSystem::FindLightAsset(uint32_t nameHash) const
{
    const VFXLightRegistry* registry = m_pOwner ? m_pOwner->GetLightRegistry() : nullptr;
    if (!registry)
        return nullptr;
    const LightEntry* asset = registry->FindLight(nameHash);
    return asset ? asset : registry->DefaultLight();
}

void VisualEffectSystem::PostImpact(const VFXKey& key, uint32_t impactHash, const float transform[16],
                                    uint32_t categoryHash, uint32_t typeHash, float scale, bool fog, bool keepAlive,
                                    bool anonymous)
{
    if (!m_pOwner)
        return;
    const ImpactResult impact = m_pOwner->FindImpact(impactHash, categoryHash, typeHash);
    const VFXEffectRecord* asset = impact.asset;
    if (!asset)
    {
        const VFXEffectRegistry* registry = m_pOwner->GetEffectRegistry();
        asset = registry ? registry->DefaultEffect() : nullptr;
    }
    if (!asset)
        return;
    VFXRequest request = VFXRequest::Build(key, asset, scale, transform, keepAlive, anonymous, fog);
    request.soundValue = impact.soundId;
    request.flags |= VFXRequestFlags::kEffect;
    Post(request);
}

void VisualEffectSystem::PlayImpactVFX(const VFXKey& key, uint32_t impactHash, const float transform[16],
                                       uint32_t categoryHash, uint32_t typeHash, float scale, bool fog)
{
    PostImpact(key, impactHash, transform, categoryHash, typeHash, scale, fog, true, false);
}

void VisualEffectSystem::PlayImpactVFXOnce(const VFXKey& key, uint32_t impactHash, const float transform[16],
                                           uint32_t categoryHash, uint32_t typeHash, float scale, bool fog)
{
    PostImpact(key, impactHash, transform, categoryHash, typeHash, scale, fog, false, false);
}

void VisualEffectSystem::PlayImpactVFXAnonymous(uint32_t impactHash, const float transform[16], uint32_t categoryHash,
                                                uint32_t typeHash, float scale, bool fog)
{
    PostImpact(VFXKey{}, impactHash, transform, categoryHash, typeHash, scale, fog, false, true);
}

void VisualEffectSystem::PlayVFX(const VFXKey& key, uint32_t assetHash, const float transform[16], float scale, bool fog)
{
    if (const VFXEffectRecord* asset = FindEffectAsset(assetHash))
    {
        VFXRequest request = VFXRequest::Build(key, asset, scale, transform, true, false, fog);
        request.flags |= VFXRequestFlags::kEffect;
        Post(request);
    }
}

void VisualEffectSystem::PlayVFXOnce(const VFXKey& key, uint32_t assetHash, const float transform[16], float scale,
                                     bool fog)
{
    if (const VFXEffectRecord* asset = FindEffectAsset(assetHash))
    {
        VFXRequest request = VFXRequest::Build(key, asset, scale, transform, false, false, fog);
        request.flags |= VFXRequestFlags::kEffect;
        Post(request);
    }
}

void VisualEffectSystem::PlayLightVFX(const VFXKey& key, uint32_t lightHash, const float transform[16], float scale,
                                      bool fog)
{
    if (!Has(kLightsOn) || !m_pLights)
        return;
    if (const LightEntry* asset = FindLightAsset(lightHash))
    {
        VFXRequest request = VFXRequest::Build(key, asset, scale, transform, true, false, fog);
        request.flags |= VFXRequestFlags::kLight;
        Post(request);
    }
}

void VisualEffectSystem::PlayLightVFXOnce(const VFXKey& key, uint32_t lightHash, const float transform[16],
                                          float scale, bool fog)
{
    if (!Has(kLightsOn) || !m_pLights)
        return;
    if (const LightEntry* asset = FindLightAsset(lightHash))
    {
        VFXRequest request = VFXRequest::Build(key, asset, scale, transform, false, false, fog);
        request.flags |= VFXRequestFlags::kLight;
        Post(request);
    }
}

void VisualEffectSystem::PlaySoundVFX(const float transform[16], uint32_t soundSwitchId, bool fog)
{
    VFXRequest request = VFXRequest::Build(VFXKey{}, nullptr, 1.0f, transform, false, true, fog);
    const int64_t flags = m_pfnSwitchFlags ? m_pfnSwitchFlags(soundSwitchId) : -1;
    request.soundValue = uint32_t(flags);
    request.flags |= VFXRequestFlags::kSound;
    Post(request);
}

void VisualEffectSystem::AddJointMarker(const float transform[16], bool fog)
{
    if (!Has(kDrawJoints))
        return;
    VFXRequest request = VFXRequest::Build(VFXKey{}, nullptr, 1.0f, transform, false, true, fog);
    request.flags |= VFXRequestFlags::kJointMarker;
    Post(request);
}
} // namespace Graphics

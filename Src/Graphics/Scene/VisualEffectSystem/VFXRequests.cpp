/*
 * Turns calls to play, stop or re-key an effect into entries of three locked queues, creating and
 * ending no effect itself. A play call first resolves its hash to an asset, falling back to the
 * registry's default, and posts nothing when neither exists. It then packs its options and the
 * request's kind into one flag byte and has the request written straight into a queue slot under
 * the lock. Sounds and joint markers take the same path without an asset. Lookups are done before
 * the lock is taken, so it is held only for the write.
 */
#include "Graphics/Scene/VisualEffectSystem/VFXRequests.h"

#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"

#include <cmath>
#include <cstring>

namespace Graphics
{
namespace
{
// The same value as the request's default soundValue, all bits set, so effects and lights posted
// with it carry no sound.
constexpr uint32_t kNoSound = 0xFFFFFFFFu;
// Axes whose squared length is this close to 1 are taken as they are.
constexpr float kUnitTolerance = 0.005f;

// Packs the options without a kind bit; the play calls add kEffect, kLight, kSound or kJointMarker
// themselves. For example keepAlive and fog give 0x10 | 0x40 = 0x50, and a persistent effect is
// then posted as 0x51.
uint8_t RequestFlags(bool keepAlive, bool anonymous, bool fog)
{
    return uint8_t((keepAlive ? VFXRequestFlags::kKeepAlive : 0) | (anonymous ? VFXRequestFlags::kAnonymous : 0) |
                   (fog ? VFXRequestFlags::kFogTested : 0));
}

bool AllFinite(const float* values, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// Build's request written into `out` (a local, or a queue's unwritten slot), each field once:
// `flags` as the request keeps them (kAnonymous drops the key).
inline void WriteRequest(VFXRequest& out, const VFXKey& key, const void* asset, float scale, const float transform[16],
                         uint8_t flags, uint32_t soundValue)
{
    // Only the first row is measured and its length divides all three rows, so the axes are
    // expected to share one scale. With a first row of (2, 0, 0, 0), q is 4, the divisor 2, and a
    // scale of 1.5 becomes 3. A NaN here fails the comparison below and is copied through, where
    // IsFinite can still find it.
    const float q = transform[0] * transform[0] + transform[1] * transform[1] + transform[2] * transform[2] +
                    transform[3] * transform[3];
    // Axes of length 1 are copied: no division (x / 1 is x) on the common path. Written
    // straight into place: a staged copy read back whole stalls on its own narrower stores.
    float divisor = 1.0f;
    if (std::fabs(1.0f - q) > kUnitTolerance)
    {
        // A first row of length 0 gives a divisor of 0, so the divisions below leave non-finite
        // axes, which IsFinite rejects.
        divisor = std::sqrt(q);
        scale *= divisor;
    }
    if (divisor != 1.0f)
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                out.rotation[row][column] = transform[row * 4 + column] / divisor;
    else
        for (int row = 0; row < 3; ++row)
            std::memcpy(out.rotation[row], transform + row * 4, sizeof out.rotation[row]);
    // The slot may hold anything beforehand, so from here on each remaining field is assigned,
    // defaults included. A field added to VFXRequest must be assigned here too, or queued requests
    // would carry whatever the slot held.
    out.asset = asset;
    // Anonymous requests get the all-zero key whatever the poster passed, so no later stop or
    // re-key can name them by it.
    out.key = (flags & VFXRequestFlags::kAnonymous) ? VFXKey{} : key;
    out.startTime = 0.0f;
    out.duration = 0.0f;
    out.scale = scale;
    out.parameterA = 0;
    out.parameterB = 0xFFFFFFFFu;
    out.soundValue = soundValue;
    for (float& channel : out.tint)
        channel = 1.0f;
    // The position is the fourth row of the matrix, elements 12 to 14, and is not divided by the
    // axis length.
    for (int i = 0; i < 3; ++i)
        out.position[i] = transform[12 + i];
    out.flags = flags;
}
} // namespace

VFXRequest VFXRequest::Build(const VFXKey& key, const void* asset, float scale, const float transform[16],
                             bool keepAlive, bool anonymous, bool fog)
{
    VFXRequest request;
    // The result has no kind bit and no sound; a caller that posts it has to set the kind in
    // flags, since asset is an untyped pointer.
    WriteRequest(request, key, asset, scale, transform, RequestFlags(keepAlive, anonymous, fog), kNoSound);
    return request;
}

bool VFXRequest::IsFinite() const
{
    // The rotation is read as nine consecutive floats starting at its first element. One infinite
    // or NaN value in any group is enough to fail the request.
    return AllFinite(position, 3) && AllFinite(&rotation[0][0], 9) && AllFinite(tint, 3) && std::isfinite(scale) &&
           std::isfinite(startTime) && std::isfinite(duration);
}

// ---- Posting.

void VisualEffectSystem::Post(const VFXRequest& request)
{
    // Posters on several threads may append at once; the guard releases the lock when the function
    // returns.
    Platform::SpinLockGuard guard(m_RequestLock);
    m_Requests.Append(request);
}

void VisualEffectSystem::PostBuilt(const VFXKey& key, const void* asset, float scale, const float transform[16],
                                   uint8_t flags, uint32_t soundValue)
{
    Platform::SpinLockGuard guard(m_RequestLock);
    // A null slot means the queue gave no room, and the request is dropped without notice to the
    // caller. The slot must be filled before the lock is released, since whoever takes the queue
    // next would otherwise read an unwritten request.
    if (VFXRequest* slot = m_Requests.AppendUnwritten())
        WriteRequest(*slot, key, asset, scale, transform, flags, soundValue);
}

void VisualEffectSystem::StopVFX(const VFXKey& key)
{
    // Stops have a lock of their own, so posting one never waits for a thread that is writing a
    // request.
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
    // An unknown hash still yields the default effect, so null means there is no owner, no
    // registry or no default.
    const VFXEffectRecord* asset = registry->FindEffect(nameHash);
    return asset ? asset : registry->DefaultEffect();
}

const VFXEffectRecord* VisualEffectSystem::FindNamedEffect(uint32_t nameHash) const
{
    const VFXEffectRegistry* registry = m_pOwner ? m_pOwner->GetEffectRegistry() : nullptr;
    // Unlike FindEffectAsset there is no default here: hash 0 or an unknown name gives null, which
    // lets a caller tell a missing effect from a found one.
    return registry && nameHash != 0 ? registry->FindEffect(nameHash) : nullptr;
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
    // The impact supplies both the effect and a sound. If it names no effect the default one is
    // used below, but its soundId is still posted with it.
    const ImpactResult impact = m_pOwner->FindImpact(impactHash, categoryHash, typeHash);
    const VFXEffectRecord* asset = impact.asset;
    if (!asset)
    {
        const VFXEffectRegistry* registry = m_pOwner->GetEffectRegistry();
        asset = registry ? registry->DefaultEffect() : nullptr;
    }
    if (!asset)
        return;
    PostBuilt(key, asset, scale, transform, uint8_t(RequestFlags(keepAlive, anonymous, fog) | VFXRequestFlags::kEffect),
              impact.soundId);
}

void VisualEffectSystem::PlayImpactVFX(const VFXKey& key, uint32_t impactHash, const float transform[16],
                                       uint32_t categoryHash, uint32_t typeHash, float scale, bool fog)
{
    // The last two arguments are keepAlive and anonymous: true, false here, false, false for the
    // Once form, and false, true for the anonymous form, whose key is dropped.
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

void VisualEffectSystem::PlayVFX(const VFXKey& key, uint32_t assetHash, const float transform[16], float scale,
                                 bool fog)
{
    if (const VFXEffectRecord* asset = FindEffectAsset(assetHash))
    {
        PostBuilt(key, asset, scale, transform, uint8_t(RequestFlags(true, false, fog) | VFXRequestFlags::kEffect),
                  kNoSound);
    }
}

void VisualEffectSystem::PlayVFXOnce(const VFXKey& key, uint32_t assetHash, const float transform[16], float scale,
                                     bool fog)
{
    if (const VFXEffectRecord* asset = FindEffectAsset(assetHash))
    {
        PostBuilt(key, asset, scale, transform, uint8_t(RequestFlags(false, false, fog) | VFXRequestFlags::kEffect),
                  kNoSound);
    }
}

void VisualEffectSystem::PlayLightVFX(const VFXKey& key, uint32_t lightHash, const float transform[16], float scale,
                                      bool fog)
{
    // With lights switched off or no light system present, the request is refused before any
    // lookup and nothing is queued.
    if (!Has(kLightsOn) || !m_pLights)
        return;
    if (const LightEntry* asset = FindLightAsset(lightHash))
    {
        // kLight marks the untyped asset pointer as a LightEntry; kEffect in its place would have
        // it read as a VFXEffectRecord.
        PostBuilt(key, asset, scale, transform, uint8_t(RequestFlags(true, false, fog) | VFXRequestFlags::kLight),
                  kNoSound);
    }
}

void VisualEffectSystem::PlayLightVFXOnce(const VFXKey& key, uint32_t lightHash, const float transform[16], float scale,
                                          bool fog)
{
    if (!Has(kLightsOn) || !m_pLights)
        return;
    if (const LightEntry* asset = FindLightAsset(lightHash))
    {
        PostBuilt(key, asset, scale, transform, uint8_t(RequestFlags(false, false, fog) | VFXRequestFlags::kLight),
                  kNoSound);
    }
}

void VisualEffectSystem::PlaySoundVFX(const float transform[16], uint32_t soundSwitchId, bool fog)
{
    // Without a switch function the -1 becomes 0xFFFFFFFF in the cast below, which equals
    // kNoSound. The request is queued even then.
    const int64_t flags = m_pfnSwitchFlags ? m_pfnSwitchFlags(soundSwitchId) : -1;
    PostBuilt(VFXKey{}, nullptr, 1.0f, transform, uint8_t(RequestFlags(false, true, fog) | VFXRequestFlags::kSound),
              uint32_t(flags));
}

void VisualEffectSystem::AddJointMarker(const float transform[16], bool fog)
{
    // Markers cost nothing while joint drawing is off, as the test comes before any request is
    // built.
    if (!Has(kDrawJoints))
        return;
    PostBuilt(VFXKey{}, nullptr, 1.0f, transform,
              uint8_t(RequestFlags(false, true, fog) | VFXRequestFlags::kJointMarker), kNoSound);
}
} // namespace Graphics

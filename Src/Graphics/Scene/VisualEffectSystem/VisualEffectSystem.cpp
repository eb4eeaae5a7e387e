/*
 * Keeps the list of live effects, lights and joint markers and brings it forward once a frame.
 * Requests, re-keys and stops wait in queues behind their own locks; VFX_Update takes them over
 * and applies them in that order, then handles time of day and fog, ageing, visibility and lights.
 * An instance owns what it started: a chain of links into the particle system, a model handle or a
 * light, which DestroyInstance gives back before its slot in m_Live goes. Chains are cut from one
 * shared free list in m_Links.
 */
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"

#include "Graphics/Libraries/LightLibrary.h"
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Scene/PlotVisibilityQuery.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"
#include "Platform/Memory.h"
#include "Platform/TextHash.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Graphics
{
namespace
{
constexpr float kMaxFrameTime = 0.05f;
constexpr float kSeamTolerance = 0.005f;
// The smallest squared colour that still lights anything (the float nearest 1e-10).
constexpr float kMinLightColour = 9.9999994e-11f;
constexpr float kFixedRadius = 32.0f;
// World-to-grid results beyond this are off any map; clamping keeps the integer conversion
// defined for far-off positions.
constexpr float kMaxGridCoordinate = 1.0e7f;

// NaN comes through unchanged, since both comparisons fail, so GetHex and UpdateLive test for
// finite values first.
float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// The result lies in 0 to modulus - 1 for negative values too: -1 with 8 columns gives 7, where %
// alone gives -1. The modulus must be positive.
int32_t PositiveModulo(int64_t value, int32_t modulus)
{
    const int64_t r = value % modulus;
    return int32_t(r < 0 ? r + modulus : r);
}

const VFXEffectRecord& EffectOf(const VFXInstance& instance)
{
    return *static_cast<const VFXEffectRecord*>(instance.asset);
}

bool IsEffect(const VFXInstance& instance)
{
    return instance.light == nullptr && (instance.flags & VFXInstanceFlags::kJointMarker) == 0 && instance.asset;
}
} // namespace

uint32_t VisualEffectSystem::DayTag()
{
    return Platform::HashStringConstexpr("Day");
}
uint32_t VisualEffectSystem::NightTag()
{
    return Platform::HashStringConstexpr("Night");
}
uint32_t VisualEffectSystem::AllTag()
{
    return Platform::HashStringConstexpr("All");
}

VisualEffectSystem::VisualEffectSystem()
    : m_Random(0x5EEDu), m_uCurrentTag(DayTag()), m_nFlags(kClampFrameTime | kTimeOfDayAware | kLightsOn)
{
}

VisualEffectSystem::~VisualEffectSystem()
{
    Teardown();
}

void VisualEffectSystem::SetMap(const ZhqMatrixRow& worldToGrid, int32_t columns, int32_t rows, bool wraps,
                                uint32_t hexSize)
{
    m_WorldToGrid = worldToGrid;
    m_iColumns = columns;
    m_iRows = rows;
    m_bWraps = wraps;
    m_uHexSize = hexSize;
}

// The code here reaches m_pParticles behind the kParticlesReady test instead of a null test, so
// pointer and flag have to change together.
void VisualEffectSystem::SetParticles(VFXParticles* particles)
{
    m_pParticles = particles;
    SetFlag(kParticlesReady, particles != nullptr && particles->IsStarted());
}

uint32_t VisualEffectSystem::GetPendingRequests() const
{
    Platform::SpinLockGuard guard(m_RequestLock);
    return m_Requests.Count();
}

std::vector<VFXRequest> VisualEffectSystem::PeekRequests() const
{
    std::vector<VFXRequest> out;
    Platform::SpinLockGuard guard(m_RequestLock);
    out.reserve(m_Requests.Count());
    m_Requests.ForEach([&](const VFXRequest& request) { out.push_back(request); });
    return out;
}

std::vector<VFXKey> VisualEffectSystem::PeekStops() const
{
    std::vector<VFXKey> out;
    Platform::SpinLockGuard guard(m_StopLock);
    out.reserve(m_Stops.Count());
    m_Stops.ForEach([&](const VFXKey& key) { out.push_back(key); });
    return out;
}

// Anonymous instances are skipped, so updates, stops and re-keys by key cannot reach them. The
// index holds until m_Live next changes.
int32_t VisualEffectSystem::FindInstance(const VFXKey& key) const
{
    return m_Live.FindIndex([&](const VFXInstance& instance) {
        return (instance.flags & VFXInstanceFlags::kAnonymous) == 0 && instance.key == key;
    });
}

uint32_t VisualEffectSystem::GetChainEffects(int32_t chain, int32_t* out, uint32_t capacity) const
{
    uint32_t n = 0;
    for (int32_t link = chain; link >= 0 && uint32_t(link) < m_uLinkCount; link = m_Links[link].next)
    {
        if (n < capacity)
            out[n] = m_Links[link].effect;
        ++n;
    }
    return n;
}

// 0 without time of day, 1 for day, 2 for night. The same numbers index variantsPresent.
uint32_t VisualEffectSystem::CurrentVariant() const
{
    if (!Has(kTimeOfDayAware))
        return 0;
    return m_uCurrentTag == NightTag() ? 2 : 1;
}

// Column in the low half, row in the high half. Going through uint32_t keeps a negative column
// from spreading its sign over the row: column -1, row 2 gives 0x00000002FFFFFFFF.
uint64_t VisualEffectSystem::PackHex(const int32_t hex[2]) const
{
    return uint64_t(uint32_t(hex[0])) | uint64_t(uint32_t(hex[1])) << 32;
}

// Turns a position into an offset column and row; without a map, or with a non-finite result, both
// stay 0. Grid (7, 3) gives column 7 + (3 >> 1) = 8 and row 3, and on a wrapping map of 8 columns
// the column becomes 0. Rows are not wrapped or limited.
void VisualEffectSystem::GetHex(const float position[3], int32_t& column, int32_t& row) const
{
    column = 0;
    row = 0;
    if (m_iColumns <= 0 || m_iRows <= 0)
        return;
    const ZhqMatrixRow& m = m_WorldToGrid;
    float gx = position[0] * m.mRow0.x + position[1] * m.mRow1.x + m.mRow3.x;
    float gy = position[0] * m.mRow0.y + position[1] * m.mRow1.y + m.mRow3.y;
    if (!std::isfinite(gx) || !std::isfinite(gy))
        return;
    gx = Clamp(gx, -kMaxGridCoordinate, kMaxGridCoordinate);
    gy = Clamp(gy, -kMaxGridCoordinate, kMaxGridCoordinate);
    ZhqVector4 cube(gx, gy, -gx - gy, 0.0f);
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    const int32_t cx = int32_t(cube.x);
    const int32_t cy = int32_t(cube.y);
    int64_t c = int64_t(cx) + (cy >> 1);
    if (m_bWraps)
        c = PositiveModulo(c, m_iColumns);
    column = int32_t(c);
    row = cy;
}

// Without a visibility source, or for a hex outside its grid, the answer is visible, so fog does
// not hold back effects off the map. Inside the grid only plot state 2 counts.
bool VisualEffectSystem::IsHexVisible(int32_t column, int32_t row) const
{
    if (!m_pVisibility)
        return true;
    if (m_bWraps && m_iColumns > 0)
        column = PositiveModulo(column, m_iColumns);
    if (column < 0 || row < 0 || column >= m_pVisibility->GetWidth() || row >= m_pVisibility->GetHeight())
        return true;
    return m_pVisibility->GetPlotState(column, row) == 2;
}

// ---- The frame step.

void VisualEffectSystem::VFX_Update(uint32_t worker, const RenderView& view)
{
    m_uWorker = worker;
    m_fNightFactor = view.lighting.lightMapWeight;
    m_uLightsEvaluated = 0;
    m_uLightsSubmitted = 0;

    // Each queue is taken whole under its lock; posters may go on meanwhile.
    {
        Platform::SpinLockGuard guard(m_RequestLock);
        m_Requests.Swap(m_TakenRequests);
    }
    m_TakenRequests.ForEach([&](const VFXRequest& request) {
        if (ApplyRequest(request))
            ++m_Stats.requestsApplied;
        else
            ++m_Stats.requestsRefused;
    });
    // The next Swap hands this list to the posters, so it must be empty by then or old requests
    // would be applied again.
    m_TakenRequests.Clear();

    {
        Platform::SpinLockGuard guard(m_RekeyLock);
        m_Rekeys.Swap(m_TakenRekeys);
    }
    m_TakenRekeys.ForEach([&](const VFXRekey& pair) {
        // Without this return, RemoveKey would destroy the very instance that is to keep its key.
        if (pair.from == pair.to)
            return;
        // The target key is freed first, even if nothing is found under the old one, so that two
        // keyed instances do not end up sharing it. The search follows the removal because that
        // can shift indices.
        RemoveKey(pair.to);
        const int32_t index = FindInstance(pair.from);
        if (index >= 0)
        {
            VFXInstance& instance = m_Live[uint32_t(index)];
            instance.key = pair.to;
            // Marked alive so that UpdateLive, later in this step, does not drop it.
            instance.flags |= VFXInstanceFlags::kAlive;
        }
    });
    m_TakenRekeys.Clear();

    {
        Platform::SpinLockGuard guard(m_StopLock);
        m_Stops.Swap(m_TakenStops);
    }
    // Stops come after requests and re-keys, so a key both played and stopped since the last step
    // ends up without an instance, whichever was posted first.
    m_TakenStops.ForEach([&](const VFXKey& key) { RemoveKey(key); });
    m_TakenStops.Clear();
    ApplyModelCommands();

    ApplyTimeOfDayAndFog(view);
    if (Has(kDestroyAllPending))
    {
        // Instances created earlier in this step go too, and so does whatever was posted since the
        // swaps, as DestroyAll clears the queues.
        DestroyAll(worker);
        SetFlag(kDestroyAllPending, false);
    }
    UpdateLive(view);

    RefreshStats();
}

bool VisualEffectSystem::DestroyKeyed(const VFXKey& key)
{
    const int32_t index = FindInstance(key);
    if (index < 0)
        return false;
    RemoveAt(uint32_t(index));
    return true;
}

void VisualEffectSystem::RemoveKey(const VFXKey& key)
{
    const int32_t index = FindInstance(key);
    if (index >= 0)
        RemoveAt(uint32_t(index));
}

void VisualEffectSystem::RemoveAt(uint32_t index)
{
    DestroyInstance(m_Live[index]);
    m_Live.RemoveAt(index);
}

// A keyed request for a live instance with the same asset updates it in place; with another asset
// the old instance goes and a new one is built. The kinds are tried in the order sound, effect,
// light, joint marker, and the first matching flag decides.
bool VisualEffectSystem::ApplyRequest(const VFXRequest& request)
{
    using namespace VFXRequestFlags;
    if (!request.IsFinite())
    {
        ++m_Stats.requestsNonFinite;
        return false;
    }
    if ((request.flags & kAnonymous) == 0)
    {
        const int32_t index = FindInstance(request.key);
        if (index >= 0)
        {
            VFXInstance& found = m_Live[uint32_t(index)];
            if (found.asset == request.asset)
            {
                if (UpdateInPlace(found, request))
                    return true;
                // UpdateInPlace fails when the instance would move into an unseen hex, so the old
                // one goes as well.
                RemoveAt(uint32_t(index));
                return false;
            }
            RemoveAt(uint32_t(index));
        }
    }

    int32_t hex[2];
    GetHex(request.position, hex[0], hex[1]);
    if ((request.flags & kFogTested) != 0 && !IsHexVisible(hex[0], hex[1]))
        return false;

    if ((request.flags & kSound) != 0)
    {
        PlayEffectSound(PackHex(hex), request.soundValue);
        return true;
    }

    VFXInstance instance;
    instance.asset = request.asset;
    instance.key = request.key;
    std::memcpy(instance.rotation, request.rotation, sizeof instance.rotation);
    std::memcpy(instance.position, request.position, sizeof instance.position);
    instance.parameterA = request.parameterA;
    instance.parameterB = request.parameterB;
    instance.age = request.startTime;
    instance.duration = request.duration;
    instance.flags = VFXInstanceFlags::kAlive;
    if (request.flags & kKeepAlive)
        instance.flags |= VFXInstanceFlags::kKeepAlive;
    if (request.flags & kJointMarker)
        instance.flags |= VFXInstanceFlags::kJointMarker;
    if (request.flags & kAnonymous)
        instance.flags |= VFXInstanceFlags::kAnonymous;
    if (request.flags & kFogTested)
        instance.flags |= VFXInstanceFlags::kFogTested;
    if (request.flags & kSpawned)
        instance.flags |= VFXInstanceFlags::kSpawned;
    instance.hex[0] = hex[0];
    instance.hex[1] = hex[1];

    if ((request.flags & kEffect) != 0)
    {
        const auto* asset = static_cast<const VFXEffectRecord*>(request.asset);
        if (!asset || !PassesEffectTest(*asset) || !CreateEffect(instance, *asset, request))
            return false;
    }
    else if ((request.flags & kLight) != 0)
    {
        const auto* asset = static_cast<const LightEntry*>(request.asset);
        if (!asset || !Has(kLightsOn) || !m_pLights)
            return false;
        if (Has(kTimeOfDayAware) && asset->m_nTimeOfDayHash != m_uCurrentTag && asset->m_nTimeOfDayHash != AllTag())
            return false;
        if (!CreateLight(instance, *asset))
            return false;
    }
    else if ((request.flags & kJointMarker) != 0)
    {
        instance.asset = nullptr;
        instance.radius = kFixedRadius;
        instance.timeOfDayTag = AllTag();
    }
    else
    {
        return false;
    }
    if (!m_Live.Append(instance))
    {
        // The instance already owns its chain, model or light, which would be lost without this.
        DestroyInstance(instance);
        return false;
    }
    if (request.flags & kSpawned)
        ++m_uSpawned;
    return true;
}

bool VisualEffectSystem::HasLiveKey(const VFXKey& key) const
{
    return FindInstance(key) >= 0;
}

// Checks the room before CreateEffect changes anything: links, effects, registered definitions,
// then the current variant's emitters summed over the blobs. Two blobs with 3 and 0 emitters pass
// with 3; with a sum of 0 the record needs a model to pass. While the particle system is not ready
// the sum stays 0.
bool VisualEffectSystem::PassesEffectTest(const VFXEffectRecord& asset) const
{
    if (Has(kTimeOfDayAware) && asset.nTimeOfDayHash != m_uCurrentTag && asset.nTimeOfDayHash != AllTag())
        return false;
    uint64_t emitters = 0;
    const uint32_t n = asset.pBlobNames ? asset.nBlobNames : 0;
    if (Has(kParticlesReady) && n > 0)
    {
        if (n > m_uFreeLinks || !m_pParticles->CanCreateEffects(n))
            return false;
        const uint32_t variant = CurrentVariant();
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint64_t key = asset.pBlobNames[i].nKey;
            if (!m_pParticles->IsDefinitionRegistered(key))
                return false;
            emitters += m_pParticles->GetEmitterCount(key, variant);
        }
        if (emitters > UINT32_MAX || !m_pParticles->CanCreateEmitters(uint32_t(emitters)))
            return false;
    }
    if (asset.nModelCount == 0)
        return emitters != 0;
    return m_uEffectModels != m_Settings.maxEffectModels;
}

// With the local orientation flag the record's transform is applied first, then the request's
// rotation and position; without it the position is added and the rotation ignored. A local offset
// (1, 0, 0) at position (10, 0, 0), under a quarter turn whose first row is (0, 1, 0), lands at
// (10, 1, 0), or at (11, 0, 0) without the flag. assetKey is left for CreateEffect to fill in per
// blob.
void VisualEffectSystem::EffectParams(Particle::ParticleEffectParams& out, const VFXEffectRecord& asset,
                                      const VFXRequest& request) const
{
    ZhqMatrixRow transform = asset.mLocalTransform;
    if (asset.bApplyLocalOrientation)
    {
        const ZhqMatrixRow rigid(
            ZhqVector4(request.rotation[0][0], request.rotation[0][1], request.rotation[0][2], 0.0f),
            ZhqVector4(request.rotation[1][0], request.rotation[1][1], request.rotation[1][2], 0.0f),
            ZhqVector4(request.rotation[2][0], request.rotation[2][1], request.rotation[2][2], 0.0f),
            ZhqVector4(request.position[0], request.position[1], request.position[2], 1.0f));
        transform = ZhqMatrixRow::Multiply(asset.mLocalTransform, rigid);
    }
    else
    {
        transform.mRow3.x += request.position[0];
        transform.mRow3.y += request.position[1];
        transform.mRow3.z += request.position[2];
    }
    std::memcpy(out.matrix, &transform, sizeof out.matrix);
    out.scale = asset.fScale * (asset.bApplyLocalScale ? request.scale : 1.0f);
    out.ownerData = const_cast<VFXEffectRecord*>(&asset);
    out.variant = CurrentVariant();
    out.renderSlot = 0;
    // Copies the float's bits, not its value: a radius of 8.0 becomes 0x41000000.
    std::memcpy(&out.visibilityKey, &asset.fVisibilityRadius, sizeof out.visibilityKey);
    out.passThrough = (request.flags & VFXRequestFlags::kFogTested) ? 1 : 0;
    out.timedStart = 0;
}

// Starts one particle effect per blob and records the handles in the links at the head of the free
// list, which stay there until the last one succeeds. Then the run is cut off: with free links 0,
// 1, 2, 3 and two blobs, the chain is 0, 1 and the list starts at 2. A model that cannot be made
// is tolerated if there is a chain.
bool VisualEffectSystem::CreateEffect(VFXInstance& instance, const VFXEffectRecord& asset, const VFXRequest& request)
{
    int32_t chain = -1;
    const uint32_t n = asset.pBlobNames ? asset.nBlobNames : 0;
    if (Has(kParticlesReady) && n > 0)
    {
        if (m_uFreeLinks < n)
            return false;
        Particle::ParticleEffectParams params;
        EffectParams(params, asset, request);
        int32_t link = m_iFirstFreeLink;
        int32_t lastGood = -1;
        for (uint32_t i = 0; i < n; ++i)
        {
            params.assetKey = asset.pBlobNames[i].nKey;
            int32_t handle = -1;
            m_pParticles->CreateEffect(params, handle);
            if (handle < 0)
            {
                // The links made so far are still on the free chain: end their effects.
                for (int32_t made = m_iFirstFreeLink; lastGood >= 0; made = m_Links[made].next)
                {
                    m_pParticles->UpdateEffect(m_Links[made].effect, 0.0f);
                    m_Links[made].effect = -1;
                    // Links past the last filled one hold no effect of this call. If the first
                    // blob failed, lastGood is -1 and the loop does not run.
                    if (made == lastGood)
                        break;
                }
                return false;
            }
            m_Links[link].effect = handle;
            lastGood = link;
            link = m_Links[link].next;
        }
        chain = m_iFirstFreeLink;
        m_iFirstFreeLink = link;
        m_Links[lastGood].next = -1;
        m_uFreeLinks -= n;
        // Notes per variant whether at least one blob has emitters, which ApplyTimeOfDayAndFog
        // reads to end effects with nothing to show after a switch.
        for (uint32_t v = 0; v < 3; ++v)
            for (uint32_t i = 0; i < n && !instance.variantsPresent[v]; ++i)
                instance.variantsPresent[v] = m_pParticles->GetEmitterCount(asset.pBlobNames[i].nKey, v) != 0 ? 1 : 0;
    }
    void* vis = nullptr;
    if (asset.nModelCount > 0 && m_pModels)
    {
        vis = m_pModels->Create(m_uWorker, asset, request);
        if (vis)
            ++m_uEffectModels;
    }
    if (chain < 0 && !vis)
        return false;
    if (request.soundValue != 0xFFFFFFFFu)
        PlayEffectSound(PackHex(instance.hex), request.soundValue);
    instance.modelVis = vis;
    instance.emitterChain = chain;
    instance.radius = asset.fVisibilityRadius;
    instance.timeOfDayTag = asset.nTimeOfDayHash;
    return true;
}

// Copies the light's values out of the record into aligned memory owned by the instance. Placement
// new here pairs with the explicit destructor call and Platform::Free in DestroyInstance.
bool VisualEffectSystem::CreateLight(VFXInstance& instance, const LightEntry& asset)
{
    if (!asset.m_pPointLight)
        return false;
    void* memory = Platform::AllocateAligned(sizeof(VFXLight), 16, __FILE__, __LINE__);
    if (!memory)
        return false;
    VFXLight* light = new (memory) VFXLight;
    light->colour[0] = asset.m_pPointLight->red;
    light->colour[1] = asset.m_pPointLight->green;
    light->colour[2] = asset.m_pPointLight->blue;
    light->radius = asset.m_pPointLight->radius;
    light->attenuation = asset.m_pPointLight->attenuation;
    instance.light = light;
    instance.radius = kFixedRadius;
    instance.timeOfDayTag = asset.m_nTimeOfDayHash;
    if (asset.m_bApplyLightMapWeight & 1)
        instance.flags |= VFXInstanceFlags::kNightScaledLight;
    return true;
}

// Returns false, before changing anything, when a fog-tested request moves into a different hex
// that is not visible. While the hex stays the same fog is not tested here; that is left to
// ApplyTimeOfDayAndFog.
bool VisualEffectSystem::UpdateInPlace(VFXInstance& instance, const VFXRequest& request)
{
    const bool fog = (request.flags & VFXRequestFlags::kFogTested) != 0;
    int32_t hex[2];
    GetHex(request.position, hex[0], hex[1]);
    if ((hex[0] != instance.hex[0] || hex[1] != instance.hex[1]) && fog && !IsHexVisible(hex[0], hex[1]))
        return false;

    const bool hasChain = Has(kParticlesReady) && instance.emitterChain >= 0;
    if (hasChain)
    {
        const float w = float(int64_t(m_uHexSize) * m_iColumns);
        const float newX = request.position[0];
        const float oldX = instance.position[0];
        // A jump of more than half the map's width is taken as a crossing of the seam, and the
        // running effects are shifted by whole widths to stay near. With width 128, going from -60
        // to 63: the distance 123 exceeds 64, the leftover shift is 0, the signs pick +128, and a
        // particle at -60 goes to 68.
        if (w > 0.0f && std::fabs(newX - oldX) > w * 0.5f)
        {
            float wrapped = std::remainder(newX, w);
            wrapped = Clamp(wrapped, -(w * 0.5f - kSeamTolerance), w * 0.5f - kSeamTolerance);
            float e = newX - wrapped;
            // The new position already lies in the base range, so the signs of old and new tell
            // the direction. With equal signs nothing is shifted.
            if (std::fabs(e) <= kSeamTolerance)
                e = (newX > 0.0f && oldX < 0.0f) ? w : (newX < 0.0f && oldX > 0.0f) ? -w : 0.0f;
            if (e != 0.0f)
            {
                const float delta[3] = {e, 0.0f, 0.0f};
                for (int32_t link = instance.emitterChain; link >= 0; link = m_Links[link].next)
                    m_pParticles->TranslateEffect(m_Links[link].effect, delta);
            }
        }
        const bool wasFog = (instance.flags & VFXInstanceFlags::kFogTested) != 0;
        if (wasFog != fog)
            for (int32_t link = instance.emitterChain; link >= 0; link = m_Links[link].next)
                m_pParticles->SetEffectPassThrough(m_Links[link].effect, fog ? 1 : 0);
    }
    // UpdateLive does not age spawned instances; their age comes from the request, with negative
    // start times taken as 0.
    if (instance.flags & VFXInstanceFlags::kSpawned)
        instance.age = std::max(request.startTime, 0.0f);
    instance.flags = uint8_t(instance.flags & ~(VFXInstanceFlags::kKeepAlive | VFXInstanceFlags::kFogTested));
    if (request.flags & VFXRequestFlags::kKeepAlive)
        instance.flags |= VFXInstanceFlags::kKeepAlive;
    if (fog)
        instance.flags |= VFXInstanceFlags::kFogTested;
    // Renews the mark UpdateLive clears, which is what keeps an effect going that is requested
    // again each step.
    instance.flags |= VFXInstanceFlags::kAlive;
    std::memcpy(instance.rotation, request.rotation, sizeof instance.rotation);
    std::memcpy(instance.position, request.position, sizeof instance.position);
    instance.parameterA = request.parameterA;
    instance.parameterB = request.parameterB;
    instance.duration = request.duration;
    instance.hex[0] = hex[0];
    instance.hex[1] = hex[1];

    if (IsEffect(instance))
    {
        const VFXEffectRecord& asset = EffectOf(instance);
        if (hasChain)
        {
            Particle::ParticleEffectParams params;
            EffectParams(params, asset, request);
            for (int32_t link = instance.emitterChain; link >= 0; link = m_Links[link].next)
                m_pParticles->SetEffectTransform(m_Links[link].effect, params);
        }
        if (instance.modelVis && m_pModels)
            m_pModels->PostPlacement(m_uWorker, instance.modelVis, request);
    }
    return true;
}

// Ends the effects and puts the whole chain at the front of the free list: chain 2, 3 before a
// list starting at 5 makes it 2, 3, 5. The caller must drop its index afterwards, as the links can
// be handed out again.
void VisualEffectSystem::ReleaseChain(int32_t chain)
{
    if (chain < 0 || uint32_t(chain) >= m_uLinkCount)
        return;
    // The links go back even when the particles are gone, so none is lost.
    int32_t last = chain;
    uint32_t count = 0;
    for (int32_t link = chain; link >= 0; link = m_Links[link].next)
    {
        if (Has(kParticlesReady) && m_Links[link].effect >= 0)
            m_pParticles->UpdateEffect(m_Links[link].effect, 0.0f);
        m_Links[link].effect = -1;
        last = link;
        ++count;
    }
    m_Links[last].next = m_iFirstFreeLink;
    m_iFirstFreeLink = chain;
    m_uFreeLinks += count;
}

// Gives back what the instance owns and clears each handle, so a second call does nothing. The
// slot in m_Live is the caller's to remove.
void VisualEffectSystem::DestroyInstance(VFXInstance& instance)
{
    ReleaseChain(instance.emitterChain);
    instance.emitterChain = -1;
    if (instance.modelVis)
    {
        if (m_uEffectModels > 0)
            --m_uEffectModels;
        if (m_pModels)
            m_pModels->Destroy(m_uWorker, instance.modelVis);
        instance.modelVis = nullptr;
    }
    if (instance.light)
    {
        instance.light->~VFXLight();
        Platform::Free(instance.light);
        instance.light = nullptr;
    }
}

// Instances are destroyed before m_Live is cleared, since their links, models and lights are
// reached through it. The queues are emptied one after the other, so no two of their locks are
// held together.
void VisualEffectSystem::DestroyAll(uint32_t worker)
{
    m_uWorker = worker;
    m_Live.ForEach([&](VFXInstance& instance) { DestroyInstance(instance); });
    if (Has(kParticlesReady))
        m_pParticles->ReleaseAllEffects();
    {
        Platform::SpinLockGuard guard(m_RequestLock);
        m_Requests.Clear();
    }
    {
        Platform::SpinLockGuard guard(m_StopLock);
        m_Stops.Clear();
    }
    {
        Platform::SpinLockGuard guard(m_RekeyLock);
        m_Rekeys.Clear();
    }
    m_Live.Clear();
    ClearProjectileModels();
}

// Walks the live list only when day and night have swapped or fog has changed. Requests of this
// step were tested against the old tag, so new instances are checked again here.
void VisualEffectSystem::ApplyTimeOfDayAndFog(const RenderView& view)
{
    const uint32_t state = view.lighting.lightMapWeight > m_fNightThreshold ? NightTag() : DayTag();
    const bool timeOfDayDue = state != m_uCurrentTag;
    const bool fogDue = m_pVisibility && Has(kFogChanged);
    if (timeOfDayDue || fogDue)
    {
        const uint32_t variant = state == NightTag() ? 2 : 1;
        m_Live.VisitAndRemove([&](VFXInstance& instance) {
            bool fails = false;
            if (timeOfDayDue && Has(kTimeOfDayAware))
            {
                if (instance.timeOfDayTag != state && instance.timeOfDayTag != AllTag())
                    fails = true;
                else if (instance.emitterChain >= 0)
                {
                    if (Has(kParticlesReady))
                        for (int32_t link = instance.emitterChain; link >= 0; link = m_Links[link].next)
                            m_pParticles->SetEffectVariant(m_Links[link].effect, variant);
                    fails = !instance.modelVis && instance.variantsPresent[variant] == 0;
                }
            }
            if (!fails && fogDue && (instance.flags & VFXInstanceFlags::kFogTested) != 0)
                fails = !IsHexVisible(instance.hex[0], instance.hex[1]);
            if (fails)
                DestroyInstance(instance);
            return fails;
        });
    }
    SetFlag(kFogChanged, false);
    m_uCurrentTag = state;
}

// The squared length is compared, which spares a root. A night factor of 0 makes the light black,
// so it counts as evaluated but is not submitted.
void VisualEffectSystem::EmitLight(const VFXInstance& instance, float scale)
{
    const VFXLight& light = *instance.light;
    const float colour[3] = {light.colour[0] * scale, light.colour[1] * scale, light.colour[2] * scale};
    ++m_uLightsEvaluated;
    if (colour[0] * colour[0] + colour[1] * colour[1] + colour[2] * colour[2] < kMinLightColour)
        return;
    m_pLights->AddLight(light.radius, light.attenuation, colour,
                        ZhqVector3{instance.position[0], instance.position[1], instance.position[2]});
    ++m_uLightsSubmitted;
}

static_assert(VisualEffectSystem::kCullingViews == VFXViewSetup::kViews);

// Removes instances not marked alive, ages the rest, finds whether a view sees them and submits
// their lights. The mark is cleared here, so an instance without keep-alive is gone in the next
// step unless a request or re-key renews it.
void VisualEffectSystem::UpdateLive(const RenderView& view)
{
    if (m_Live.IsEmpty())
        return;
    // The same twelve views the render set-up builds, so an instance is seen where its particles draw.
    VFXViewSetup setup;
    BuildViewSetup(view, setup);
    uint8_t kinds[VFXViewSetup::kViews];
    BuildCullingViews(setup, m_Volumes, kinds);

    float dt = view.frameTime;
    // A non-finite frame time counts as 0; added to an age, it would spoil that age for good.
    if (Has(kClampFrameTime))
        dt = std::isfinite(dt) ? Clamp(dt, 0.0f, kMaxFrameTime) : 0.0f;
    const bool lightsOn = Has(kLightsOn) && m_pLights;

    m_Live.VisitAndRemove([&](VFXInstance& instance) {
        if ((instance.flags & VFXInstanceFlags::kAlive) == 0)
        {
            DestroyInstance(instance);
            return true;
        }
        if (dt > 0.0f)
        {
            if ((instance.flags & VFXInstanceFlags::kSpawned) == 0)
                instance.age += dt;
            if (instance.modelVis && m_pModels)
                m_pModels->PostAge(m_uWorker, instance.modelVis, instance.age,
                                   instance.duration > 0.0f ? instance.age / instance.duration : 1.0f);
            // Cleared only when time passes, so a step with a frame time of 0 uses up no instance.
            if ((instance.flags & VFXInstanceFlags::kKeepAlive) == 0)
                instance.flags = uint8_t(instance.flags & ~VFXInstanceFlags::kAlive);
        }
        // A radius of 0 skips the test and counts as seen, as seenBy then stays at view 0.
        uint32_t seenBy = 0;
        if (instance.radius > 0.0f)
        {
            const ZhqVector3 centre{instance.position[0], instance.position[1], instance.position[2]};
            seenBy = kNoView;
            for (uint32_t v = 0; v < kCullingViews; ++v)
                if (kinds[v] != 0 && m_Volumes.TestSphereInVolume(v, centre, instance.radius))
                {
                    seenBy = v;
                    break;
                }
        }
        const bool wasSeen = instance.view != kNoView;
        const bool isSeen = seenBy != kNoView;
        instance.view = seenBy;
        if (wasSeen != isSeen)
        {
            if (Has(kParticlesReady))
                for (int32_t link = instance.emitterChain; link >= 0; link = m_Links[link].next)
                    m_pParticles->SetEffectVisible(m_Links[link].effect, isSeen ? 1 : 0);
            if (instance.modelVis && m_pModels)
                m_pModels->PostVisible(m_uWorker, instance.modelVis, isSeen);
        }
        if (lightsOn && instance.light && isSeen)
            EmitLight(instance, (instance.flags & VFXInstanceFlags::kNightScaledLight) ? m_fNightFactor : 1.0f);
        return false;
    });
}
} // namespace Graphics

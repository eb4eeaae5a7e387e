// A wonder sequence's frame: fades, pending changes outside the reveal, and during it the
// hour, the camera and the meshes' visibility, pushed as messages for what changed.
#include "Graphics/Scene/Camera/ValueCurve.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovie.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace WonderMovies
{
namespace
{
// Advances one movie by a frame: Update steps the fades first, then either applies pending changes
// (not playing) or samples curves, camera and tracks at the clamped time (playing). Mesh
// visibility is kept as two bits a track, one for each parity of the frame: EvaluateVisibility
// writes the current one and PushVisibility compares it with the other, so messages go out just
// for what differs. A forced push skips that comparison, which is needed whenever the other
// parity's bits don't hold the previous look. StartReveal and EndReveal switch between the two
// branches through kPlaying.
constexpr float kSnap = 0.005f;
constexpr float kDefaultFrameTime = 1.0f / 60.0f;
constexpr uint32_t kAny = Platform::HashStringConstexpr("ANY");
constexpr uint32_t kReveal = Platform::HashStringConstexpr("REVEAL");
constexpr uint32_t kWorkedName = Platform::HashStringConstexpr("WORKED");
constexpr uint32_t kConstructionName = Platform::HashStringConstexpr("CONSTRUCTION");
constexpr uint32_t kRuinedName = Platform::HashStringConstexpr("RUINED");
constexpr uint32_t kPillaged = Platform::HashStringConstexpr("PILLAGED");

uint32_t StateName(uint32_t state)
{
    switch (state)
    {
    case kWorked:
        return kWorkedName;
    case kConstruction:
        return kConstructionName;
    case kRuined:
        return kRuinedName;
    // A state outside the three named ones asks for ANY.
    default:
        return kAny;
    }
}

// Moves the fade a step towards the target; true when its value changed.
bool StepFade(WonderMovieFade& fade, float target, float dt)
{
    if (fade.value == target)
        return false;
    // The delay runs down first and the value holds meanwhile. The frame that uses it up still
    // takes a full step: with 0.1 s left and a dt of 0.25, the fade moves by 0.25 / duration.
    if (fade.delay > 0.0f)
    {
        fade.delay -= dt;
        if (fade.delay > 0.0f)
            return false;
        fade.delay = 0.0f;
    }
    // A duration this short counts as none: the value jumps to the target, and the division below
    // never sees zero.
    if (fade.duration <= kSnap)
        fade.value = target;
    else
    {
        const float step = dt / fade.duration;
        // Min and max stop the step at the target. From 0 to 1 over 0.5 s, a dt of 0.1 moves the
        // value by 0.2.
        fade.value = fade.value < target ? std::min(fade.value + step, target) : std::max(fade.value - step, target);
        // Lands on the target itself, which the equality tests here and in StepFades rely on.
        if (std::fabs(fade.value - target) < kSnap)
            fade.value = target;
    }
    return true;
}

// The share of the sequence a time is: 0.5 throughout a sequence without length.
float Share(float time, float duration)
{
    return duration > 0.0f ? time / duration : 0.5f;
}
} // namespace

bool WonderMovie::Bit(uint32_t track, uint32_t parity) const
{
    // Two bits a track, packed 32 to a word: track 20 with parity 1 is bit 41, which is bit 9 of
    // word 1.
    const uint32_t bit = track * 2 + parity;
    return (m_Bits[bit >> 5] >> (bit & 31)) & 1u;
}

void WonderMovie::SubmeshState(const MeshRange& range, const uint32_t* bindings, size_t count, bool& visible,
                               bool& changed) const
{
    // A mesh without tracks is shown and never counts as changed, so only a forced push sends it.
    visible = range.count == 0;
    changed = false;
    if (range.count == 0)
        return;
    const uint32_t now = Parity();
    auto look = [&](uint32_t binding) {
        // A binding past the range would read bits that don't belong to this mesh.
        if (binding >= range.count)
            return;
        const bool on = Bit(range.first + binding, now);
        // One track that is on shows the whole submesh. Changed means that some track flipped,
        // even when the combined result stays the same: two tracks going from on/off to off/on
        // send the submesh again as visible.
        visible = visible || on;
        changed = changed || on != Bit(range.first + binding, now ^ 1u);
    };
    // A null list stands for all the mesh's bindings.
    if (bindings)
        for (size_t i = 0; i < count; ++i)
            look(bindings[i]);
    else
        for (uint32_t binding = 0; binding < range.count; ++binding)
            look(binding);
}

void WonderMovie::EvaluateVisibility(float time)
{
    const granny_animation* reveal = m_pAsset ? m_pAsset->revealAnimation : nullptr;
    // The reveal holds its last frame when the camera runs longer.
    const float length = reveal && std::isfinite(reveal->Duration) ? std::max(reveal->Duration, 0.0f) : 0.0f;
    // Without a reveal animation the length is 0, so the tracks are read at time 0.
    const float clock = std::clamp(time, 0.0f, length);
    const uint32_t parity = Parity();
    const size_t count = m_Tracks.size();
    for (size_t i = 0; i < count; ++i)
    {
        const ModelKit::CurveTrack* track = m_Tracks[i];
        // A missing track counts as on; a curve shows its mesh while its value is above 0.
        const bool on = track == nullptr || ModelKit::EvaluateCurveTrack(*track, clock, 1.0f) > 0.0f;
        const uint32_t bit = uint32_t(i) * 2 + parity;
        uint32_t& word = m_Bits[bit >> 5];
        // The bit has to be cleared as well as set, since it still holds what this parity got the
        // last time it was evaluated.
        word = on ? (word | (1u << (bit & 31))) : (word & ~(1u << (bit & 31)));
    }
}

void WonderMovie::PushVisibility(uint32_t worker, bool force)
{
    // Without a model vis the loops still run, so the visible count is kept up and just the vis
    // messages are left out.
    WonderMovieVisPort* vis = m_ModelVis ? m_Systems.vis : nullptr;
    if (m_pAsset == nullptr)
        return;
    // No track differs between the parities: nothing changed since the last push, whose count
    // still holds. The common frame of a playing sequence ends here.
    if (!force)
    {
        uint32_t differs = 0;
        // Folds each word onto itself shifted by one, so an even bit tells whether a track's two
        // parities differ: 01 and 10 give 1, 00 and 11 give 0. The mask drops the odd bits, which
        // compare neighbouring tracks.
        for (const uint32_t word : m_Bits)
            differs |= (word ^ (word >> 1)) & 0x55555555u;
        if (differs == 0)
            return;
    }
    m_VisibleMeshCount = 0;
    // m_MeshRanges is flat over the models' meshes in order, so meshIndex must grow by the mesh
    // count of each model passed.
    uint32_t meshIndex = m_ModelMeshes.first;
    for (uint32_t m = 0; m < m_ModelCount; ++m)
    {
        const WonderMovieModel& model = m_pAsset->models[m];
        for (uint32_t k = 0; k < model.meshes.size(); ++k)
        {
            const MeshRange& range = m_MeshRanges[meshIndex + k];
            const auto& submeshes = model.meshes[k].submeshes;
            for (uint32_t g = 0; g < submeshes.size(); ++g)
            {
                bool visible, changed;
                SubmeshState(range, submeshes[g].bindings.data(), submeshes[g].bindings.size(), visible, changed);
                m_VisibleMeshCount += visible ? 1 : 0;
                // Mesh and submesh share one id, with the mesh in the upper 16 bits: mesh 2,
                // submesh 3 is 131075. A submesh index has to stay below 65536.
                if (vis && (changed || force))
                    vis->SetSubmeshVisible(worker, m_ModelVis, m, k << 16 | g, visible);
            }
        }
        meshIndex += uint32_t(model.meshes.size());
    }
    const uint32_t now = Parity();
    for (uint32_t a = 0; a < m_Attachments.size(); ++a)
    {
        const uint32_t track = m_Attachments[a].track;
        // An attachment without a track is always visible and is sent on a forced push alone.
        const bool visible = track == kNoTrack || Bit(track, now);
        const bool changed = track != kNoTrack && visible != Bit(track, now ^ 1u);
        if (vis && (changed || force))
            vis->SetAttachmentVisible(worker, m_ModelVis, a, visible);
    }
    meshIndex = m_ModelMeshes.first;
    for (uint32_t m = 0; m < m_ModelCount; ++m)
    {
        const WonderMovieModel& model = m_pAsset->models[m];
        for (const WonderMovieMeshBinding& binding : model.bindings)
        {
            // A mesh number outside its model would pick a range that belongs to something else.
            if (binding.mesh >= model.meshes.size())
                continue;
            bool visible, changed;
            SubmeshState(m_MeshRanges[meshIndex + binding.mesh], &binding.binding, 1, visible, changed);
            if (vis && (changed || force))
                vis->SetBindingVisible(worker, m_ModelVis, m, binding.instanceId, visible);
        }
        meshIndex += uint32_t(model.meshes.size());
    }
    PushDecals(worker, force);
}

void WonderMovie::PushDecals(uint32_t worker, bool force)
{
    WonderMovieDecalService* decals = m_Systems.decals;
    if (!decals || !m_DecalHandle || !m_pAsset)
        return;
    for (uint32_t d = 0; d < m_pAsset->decals.size(); ++d)
    {
        const WonderMovieDecalDesc& desc = m_pAsset->decals[d];
        if (desc.model >= m_pAsset->decalModels.size())
            continue;
        // Decal meshes have their own run in m_MeshRanges, and a model starts after the meshes of
        // those before it: with 3 and 2 meshes ahead, model 2 begins 5 past the first.
        uint32_t meshIndex = m_DecalMeshes.first;
        for (uint32_t m = 0; m < desc.model; ++m)
            meshIndex += uint32_t(m_pAsset->decalModels[m].meshes.size());
        const WonderMovieModel& model = m_pAsset->decalModels[desc.model];
        if (desc.mesh >= model.meshes.size() || desc.group >= model.meshes[desc.mesh].submeshes.size())
            continue;
        bool visible, changed;
        const std::vector<uint32_t>& bindings = model.meshes[desc.mesh].submeshes[desc.group].bindings;
        SubmeshState(m_MeshRanges[meshIndex + desc.mesh], bindings.data(), bindings.size(), visible, changed);
        // A hidden decal is sent state 0. In fog-of-war mode it gets the asset state whatever its
        // tracks say.
        if (changed || force)
            decals->SetDecalState(worker, m_DecalHandle, d,
                                  visible || m_DisplayMode == kShowFogOfWar ? m_AssetState : 0u);
    }
}

void WonderMovie::ApplyAnimationState(uint32_t worker, uint32_t stateHash)
{
    if (!m_ModelVis || !m_Systems.vis)
        return;
    // Two states go by another name for attachments: the reveal uses CONSTRUCTION and a ruin uses
    // PILLAGED.
    const uint32_t attachment = stateHash == kReveal       ? kConstructionName
                                : stateHash == kRuinedName ? kPillaged
                                                           : stateHash;
    m_Systems.vis->RequestState(worker, m_ModelVis, stateHash, attachment);
}

void WonderMovie::ApplyPending(uint32_t worker)
{
    if (!(m_Flags & (kStateChanged | kDisplayModeChanged | kProgressChanged)))
        return;
    // Progress above 100 shows what 100 does.
    const float share = float(std::clamp(m_Progress, 0, 100)) / 100.0f;
    // Progress stands in for time: at 50 on an 8 s sequence the tracks are read at 4 s.
    EvaluateVisibility(share * m_fDuration);
    // Forced, because frames outside a reveal advance the counter without evaluating, so the other
    // parity may be old. Leaving model mode doesn't push by itself: the meshes have to stay until
    // StepFades has faded them out.
    if ((m_Flags & kProgressChanged) || ((m_Flags & kDisplayModeChanged) && m_DisplayMode == kShowModel))
        PushVisibility(worker, true);
    if (m_Flags & kStateChanged)
    {
        if (m_ModelVis && m_Systems.vis)
            m_Systems.vis->SetStateValue(worker, m_ModelVis, m_AssetState);
        PushDecals(worker, true);
        ApplyAnimationState(worker, StateName(m_AssetState));
    }
    // StepFades has already run this frame, so new fog takes its first fade step in the next
    // update.
    if ((m_Flags & kDisplayModeChanged) && m_Systems.fog && !m_FogVis && m_DisplayMode == kShowFogOfWar)
        CreateFogRepresentation(worker);
    m_Flags &= uint8_t(~(kStateChanged | kDisplayModeChanged | kProgressChanged));
}

void WonderMovie::StepFades(uint32_t worker, float dt)
{
    const float modelTarget = m_DisplayMode == kShowModel && (m_Flags & kModelMayShow) ? 1.0f : 0.0f;
    if (StepFade(m_ModelFade, modelTarget, dt))
    {
        if (m_ModelVis && m_Systems.vis)
            m_Systems.vis->SetFade(worker, m_ModelVis, m_ModelFade.value);
        // The fill wipes both parities, so they agree afterwards and the push has to be forced.
        if (m_ModelFade.value == 0.0f && modelTarget == 0.0f)
        {
            // Faded out: everything hidden.
            std::fill(m_Bits.begin(), m_Bits.end(), 0u);
            PushVisibility(worker, true);
        }
    }
    if (!m_FogVis || !m_Systems.fog)
        return;
    const float fogTarget = m_DisplayMode == kShowFogOfWar ? 1.0f : 0.0f;
    if (StepFade(m_FogFade, fogTarget, dt))
    {
        m_Systems.fog->SetFogFade(worker, m_FogVis, m_FogFade.value);
        // The fog vis lives until its fade out is complete. Clearing the handle lets ApplyPending
        // create it anew when the mode returns.
        if (m_FogFade.value == 0.0f && fogTarget == 0.0f)
        {
            m_Systems.fog->DestroyFogVis(worker, m_FogVis);
            m_FogVis = 0;
        }
    }
}

bool WonderMovie::StartReveal(uint32_t worker)
{
    // Fails before a flag changes, so a movie without a vis stays as it was.
    if (!m_ModelVis || !m_Systems.vis)
        return false;
    m_Flags = uint8_t((m_Flags | kPlaying) & ~kFinished);
    m_fTime = 0.0f;
    ApplyAnimationState(worker, kReveal);
    // Shows the first frame at once. The push is forced because the other parity holds the look
    // from before the reveal.
    Update(worker, 0.0f, 0.0f, true);
    return true;
}

void WonderMovie::EndReveal()
{
    m_fTime = 0.0f;
    // The reveal showed its meshes by its own clock, for however long it played: the next
    // update shows the look of the progress again, as a wonder that never played one has.
    m_Flags = uint8_t((m_Flags & ~kPlaying) | kFinished | kProgressChanged);
}

void WonderMovie::Update(uint32_t worker, float frameSeconds, float time, bool force)
{
    ++m_FrameCounter;
    const float dt = std::isfinite(frameSeconds) && frameSeconds > 0.0f ? frameSeconds : 0.0f;
    StepFades(worker, dt);
    // While a movie plays, pending changes keep their flags and wait for the first update after
    // EndReveal.
    if (!(m_Flags & kPlaying))
    {
        ApplyPending(worker);
        return;
    }
    const bool wasFinished = (m_Flags & kFinished) != 0;
    const bool finished = time > m_fDuration;
    const float t = finished ? m_fDuration : (time > 0.0f ? time : 0.0f); // NaN counts as 0
    // The frame that passes the end still samples, at the clamped last time; wasFinished stops the
    // ones after it.
    if (!wasFinished || force)
    {
        const float share = Share(t, m_fDuration);
        if (m_pTimeOfDayCurve)
            m_fHour = m_pTimeOfDayCurve->Sample(share);
        if (m_pFovCurve)
        {
            // The curve holds degrees: 45 becomes about 0.785 radians.
            m_Camera.SetFieldOfView(m_pFovCurve->Sample(share) * float(M_PI) / 180.0f);
            m_Camera.SetSampleFieldOfView(false);
        }
        else
            m_Camera.SetSampleFieldOfView(true);
        if (const granny_animation* animation = m_Camera.GetAnimation())
        {
            // An animation without a positive time step is sampled with 1/60 s.
            const float step = animation->TimeStep > 0.0f ? animation->TimeStep : kDefaultFrameTime;
            granny_sample_context clock{};
            Granny::InitSampleContext(&clock, animation->Duration, step, t, 1);
            float offset[16];
            OffsetMatrix(offset);
            m_Camera.Sample(clock, offset);
        }
        EvaluateVisibility(t);
        PushVisibility(worker, force);
    }
    m_Flags = uint8_t(finished ? (m_Flags | kFinished) : (m_Flags & ~kFinished));
    // Stores the clamped time, so a caller that adds dt to it gets no further than one step past
    // the end.
    m_fTime = t;
}
} // namespace WonderMovies

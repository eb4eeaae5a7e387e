// A wonder sequence's set-up, reset, moves and the values the world view sets.
#include "Graphics/WorldView/WonderMovieSystem/WonderMovie.h"

#include "Graphics/WorldView/WonderMovieSystem/WonderMovieArtData.h"
#include "Platform/Jobs/JobManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace WonderMovies
{
namespace
{
// Row-vector layout, with the translation in elements 12 to 14. It stands in for a null placement
// in Init and is what Clear writes back.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Floor for the bounding radius that Init hands to the vis service, also used when the models'
// bounds give no finite size.
constexpr float kSmallestBoundingRadius = 32.0f;

// Gives the destructor and the move assignment a worker index, as neither can take one as a
// parameter. Zero and negative indices both come out as 0, so the result can be passed on as
// unsigned.
uint32_t CallingWorker()
{
    const int32_t worker = Platform::JobManager::GetWorkerIndex();
    return worker > 0 ? uint32_t(worker) : 0u;
}

// a x b, row vectors.
void Multiply(const float a[16], const float b[16], float out[16])
{
    // The product is built in a local array, so out may be the same array as a or b.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i * 4 + j] =
                a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
    std::memcpy(out, r, sizeof(r));
}

// Packs a matrix into the record's 4x3 form. The fourth column is dropped, which loses nothing as
// long as it is 0, 0, 0, 1; rows 0 to 2 are the axes and row 3 is the translation.
void ToRecord(const float m[16], float height, float above, bool visible, bool overridden,
              WonderMovieInstanceRecord& record)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            record.transform[r][c] = m[r * 4 + c];
    record.terrainHeight = height;
    record.heightAbove = above;
    record.visible = visible ? 1 : 0;
    record.overridden = overridden ? 1 : 0;
    // The record goes to the vis service as raw data, so the reserved bytes get a fixed value
    // instead of whatever the memory held.
    std::memset(record.reserved, 0, sizeof(record.reserved));
}

// Linear search by exact name; the first match wins when names repeat. A null animation, a null
// group table, null entries and unnamed groups are all passed over, so the caller gets nullptr
// instead of a crash.
const ModelKit::TrackGroup* FindTrackGroup(const granny_animation* animation, const std::string& name)
{
    for (int32_t g = 0; animation && animation->TrackGroups && g < animation->TrackGroupCount; ++g)
        if (const ModelKit::TrackGroup* group = animation->TrackGroups[g]; group && group->Name && name == group->Name)
            return group;
    return nullptr;
}
} // namespace

WonderMovie::~WonderMovie()
{
    // A moved-from sequence has its handles at zero, so this releases nothing for it.
    Reset(CallingWorker());
}

// The members start from their defaults, so the Reset inside the assignment finds no handle to
// release. The new object also starts without the owner bit, and the assignment does not take it
// from the source.
WonderMovie::WonderMovie(WonderMovie&& source) noexcept
{
    *this = std::move(source);
}

WonderMovie& WonderMovie::operator=(WonderMovie&& source) noexcept
{
    if (this == &source)
        return *this;
    // The destination's own resources must go first, while its own m_Systems and m_PlotKey are
    // still in place; the lines below overwrite both.
    Reset(CallingWorker());
    m_ModelVis = source.m_ModelVis;
    m_FogVis = source.m_FogVis;
    m_Camera = source.m_Camera; // shares the binding; the source keeps its camera
    m_MeshRanges = std::move(source.m_MeshRanges);
    m_Tracks = std::move(source.m_Tracks);
    m_Bits = std::move(source.m_Bits);
    m_Attachments = std::move(source.m_Attachments);
    m_Systems = source.m_Systems;
    m_pAsset = source.m_pAsset;
    m_pFovCurve = source.m_pFovCurve;
    m_pTimeOfDayCurve = source.m_pTimeOfDayCurve;
    m_DecalHandle = source.m_DecalHandle;
    m_BlockerHandle = source.m_BlockerHandle;
    m_bRoadPoints = source.m_bRoadPoints;
    std::memcpy(m_Placement, source.m_Placement, sizeof(m_Placement));
    std::memcpy(m_Position, source.m_Position, sizeof(m_Position));
    m_PlotKey = source.m_PlotKey;
    m_WonderKey = source.m_WonderKey;
    m_ModelMeshes = source.m_ModelMeshes;
    m_DecalMeshes = source.m_DecalMeshes;
    m_FrameCounter = source.m_FrameCounter;
    m_DefinitionId = source.m_DefinitionId;
    m_ModelCount = source.m_ModelCount;
    m_DecalModelCount = source.m_DecalModelCount;
    m_TimeOfDayLighting = source.m_TimeOfDayLighting;
    m_MinVisualProgress = source.m_MinVisualProgress;
    m_MaxVisualProgress = source.m_MaxVisualProgress;
    m_UnitHiddenThreshold = source.m_UnitHiddenThreshold;
    m_VisibleMeshCount = source.m_VisibleMeshCount;
    m_AssetState = source.m_AssetState;
    m_DisplayMode = source.m_DisplayMode;
    m_Progress = source.m_Progress;
    m_fTime = source.m_fTime;
    m_fDuration = source.m_fDuration;
    m_fHour = source.m_fHour;
    m_fRotation = source.m_fRotation;
    std::memcpy(m_TimeLapseScales, source.m_TimeLapseScales, sizeof(m_TimeLapseScales));
    m_fTimeLapseRampDown = source.m_fTimeLapseRampDown;
    m_bTimeLapseRandom = source.m_bTimeLapseRandom;
    m_ModelFade = source.m_ModelFade;
    m_FogFade = source.m_FogFade;
    // The owner bit stays with the slot and the other seven bits travel. If the destination has
    // 0x80 and the source 0x06, the result is 0x86; a source with 0x86 moved into a slot without
    // the bit gives 0x06.
    m_Flags = uint8_t((m_Flags & kOwnerBit) | (source.m_Flags & ~kOwnerBit));

    // The source owns nothing now: destroying or resetting it touches no vis, decal or blocker.
    source.m_ModelVis = 0;
    source.m_FogVis = 0;
    source.m_DecalHandle = 0;
    source.m_BlockerHandle = 0;
    source.m_bRoadPoints = false;
    // Clear does not touch the handles, which is why they are zeroed by hand above. It does drop
    // the copied service and asset pointers and makes sure the moved-from vectors are empty.
    source.Clear(uint8_t(source.m_Flags & (kOwnerBit | kModelMayShow)));
    source.m_ModelFade.value = source.m_ModelFade.delay = 0.0f;
    source.m_FogFade.value = source.m_FogFade.delay = 0.0f;
    return *this;
}

// Every field but the camera, the vis handles, the service handles and the fade durations back
// to an empty sequence; flags = kept | finished | model may show.
void WonderMovie::Clear(uint8_t keptFlags)
{
    m_MeshRanges.clear();
    m_Tracks.clear();
    m_Bits.clear();
    m_Attachments.clear();
    // After this the services are unreachable, so every handle must have been released or handed
    // over before Clear runs.
    m_Systems = WonderMovieSystems{};
    m_pAsset = nullptr;
    m_pFovCurve = m_pTimeOfDayCurve = nullptr;
    std::memcpy(m_Placement, kIdentity, sizeof(m_Placement));
    std::fill(std::begin(m_Position), std::end(m_Position), 0.0f);
    m_PlotKey = m_WonderKey = 0;
    m_ModelMeshes = m_DecalMeshes = MeshRange{};
    m_FrameCounter = 0;
    m_DefinitionId = m_ModelCount = m_DecalModelCount = m_TimeOfDayLighting = 0;
    m_MinVisualProgress = m_MaxVisualProgress = m_UnitHiddenThreshold = 0;
    m_VisibleMeshCount = 0;
    m_AssetState = kConstruction;
    m_DisplayMode = kShowNothing;
    m_Progress = 0;
    m_fTime = m_fDuration = 0.0f;
    m_fHour = kNoonHour;
    m_fRotation = 0.0f;
    std::fill(std::begin(m_TimeLapseScales), std::end(m_TimeLapseScales), 0.0f);
    m_fTimeLapseRampDown = 0.0f;
    m_bTimeLapseRandom = false;
    // Assigned, not merged: playing, the pending change bits and the instance parameter bit are
    // dropped unless the caller passes them in keptFlags.
    m_Flags = uint8_t(keptFlags | kFinished | kModelMayShow);
}

// Each release needs both a live handle and the service that issued it. Everything is zeroed
// afterwards, so a second call releases nothing.
void WonderMovie::Reset(uint32_t worker)
{
    if (m_ModelVis && m_Systems.vis)
        m_Systems.vis->DestroyModelVis(worker, m_ModelVis);
    if (m_FogVis && m_Systems.fog)
        m_Systems.fog->DestroyFogVis(worker, m_FogVis);
    if (m_DecalHandle && m_Systems.decals)
        m_Systems.decals->RemoveDecals(worker, m_DecalHandle);
    if (m_BlockerHandle && m_Systems.terrain)
        m_Systems.terrain->RemoveBlocker(m_BlockerHandle);
    // Road points have no handle of their own; they are found by plot key, so this must run before
    // Clear sets m_PlotKey to 0.
    if (m_bRoadPoints && m_Systems.terrain)
        m_Systems.terrain->RemoveRoadPoints(m_PlotKey);
    m_bRoadPoints = false;
    m_ModelVis = m_FogVis = 0;
    m_DecalHandle = 0;
    m_BlockerHandle = 0;
    m_Camera.Release();
    Clear(uint8_t(m_Flags & kOwnerBit));
    // Only value and delay go back to zero; the durations stay until SetDisplayMode sets them
    // again.
    m_ModelFade.value = m_ModelFade.delay = 0.0f;
    m_FogFade.value = m_FogFade.delay = 0.0f;
}

// One mesh range per mesh of the models, then of the decal models; a mesh whose name has a
// track group in the reveal animation gets one "visibility" track per bone binding.
void WonderMovie::BuildTracks()
{
    // Init must have set m_pAsset. A null reveal animation is fine: no group is found and every
    // mesh gets an empty range, which means always visible.
    const granny_animation* reveal = m_pAsset->revealAnimation;
    auto add = [&](const std::vector<WonderMovieModel>& models, MeshRange& span) {
        span.first = uint32_t(m_MeshRanges.size());
        for (const WonderMovieModel& model : models)
            for (const WonderMovieMesh& mesh : model.meshes)
            {
                MeshRange range;
                const ModelKit::TrackGroup* group = mesh.bones.empty() ? nullptr : FindTrackGroup(reveal, mesh.name);
                if (group)
                {
                    range.first = uint32_t(m_Tracks.size());
                    range.count = uint32_t(mesh.bones.size());
                    // One entry is pushed per bone whatever the lookup returns, so a bone's track
                    // is always range.first plus its index in mesh.bones. Skipping an entry would
                    // shift every later binding.
                    for (const std::string& bone : mesh.bones)
                        m_Tracks.push_back(ModelKit::FindCurveTrack(group, bone.c_str(), "visibility"));
                }
                // Meshes without tracks still get a range, because ranges are looked up by
                // counting meshes in this same order.
                m_MeshRanges.push_back(range);
            }
        span.count = uint32_t(m_MeshRanges.size()) - span.first;
    };
    add(m_pAsset->models, m_ModelMeshes);
    add(m_pAsset->decalModels, m_DecalMeshes);
    // Two bits per track, one for each frame parity, rounded up to whole words: 16 tracks need 32
    // bits and (32 + 31) / 32 = 1 word, 17 tracks need 34 bits and 2 words. All start as hidden.
    m_Bits.assign((m_Tracks.size() * 2 + 31) / 32, 0u);
}

void WonderMovie::Init(uint32_t worker, const WonderMovieAsset* asset, uint64_t plotKey, const float placement[16],
                       const WonderMovieSystems& systems, const std::vector<WonderMovieAttachment>& attachments)
{
    // Leaves before Reset, so a call with an unusable asset keeps the sequence that was there.
    if (asset == nullptr || asset->models.empty())
        return;
    // Releases the earlier sequence through its own services, so it must come before m_Systems is
    // replaced.
    Reset(worker);
    m_Systems = systems;
    m_pAsset = asset;
    m_PlotKey = plotKey;
    std::memcpy(m_Placement, placement ? placement : kIdentity, sizeof(m_Placement));
    std::memcpy(m_Position, m_Placement + 12, sizeof(m_Position));
    m_ModelCount = uint32_t(asset->models.size());
    m_DecalModelCount = uint32_t(asset->decalModels.size());
    BuildTracks();
    WonderMovieTerrainService* terrain = systems.terrain;

    // Model instances stand on the terrain under the wonder.
    const float ground = terrain ? terrain->GetHeight(m_Position[0], m_Position[1]) : m_Position[2];
    float modelPlacement[16];
    std::memcpy(modelPlacement, m_Placement, sizeof(modelPlacement));
    // Only this copy is moved to the ground. m_Placement and m_Position keep the height the caller
    // gave, and the decals and the blocker are placed with that. A terrain height that is not
    // finite falls back to it too.
    modelPlacement[14] = std::isfinite(ground) ? ground : m_Position[2];
    // Record m belongs to model m; attachment records are appended after these, and instances
    // refer to records by index.
    std::vector<WonderMovieInstanceRecord> records(m_ModelCount);
    for (uint32_t m = 0; m < m_ModelCount; ++m)
        ToRecord(modelPlacement, modelPlacement[14], 0.0f, true, false, records[m]);

    // Attachment instances at every matching attachment point of every mesh.
    struct Candidate
    {
        Attachment attachment;
        float height;
        float above;
        bool visible;
        bool ownTransform; // does not follow the terrain
        WonderMovieCullMode cull;
    };
    std::vector<Candidate> candidates;
    std::vector<WonderMovieRoadPoint> roads;
    for (const WonderMovieAttachment& wanted : attachments)
    {
        // Described once per wanted attachment, then copied to every point it matches.
        const WonderMovieAttachmentAsset own = asset->describeAttachment && wanted.asset
                                                   ? asset->describeAttachment(wanted.asset)
                                                   : WonderMovieAttachmentAsset{};
        uint32_t meshIndex = 0;
        for (uint32_t m = 0; m < m_ModelCount; ++m)
            for (const WonderMovieMesh& mesh : asset->models[m].meshes)
            {
                // The increment must happen for every mesh, including those without a matching
                // point, to stay in step with the order BuildTracks used.
                const MeshRange range = m_MeshRanges[m_ModelMeshes.first + meshIndex++];
                for (const WonderMovieAttachPoint& point : mesh.points)
                {
                    if (point.name != wanted.name)
                        continue;
                    Candidate c{};
                    // Takes the point from model space to the world, using the placement that
                    // already stands on the ground.
                    Multiply(point.transform, modelPlacement, c.attachment.transform);
                    c.attachment.model = m;
                    c.attachment.asset = wanted.asset;
                    c.attachment.own = own;
                    // Turns the mesh's own binding into an index into m_Tracks. With a range of
                    // first 5 and count 3, binding 2 gives track 7, while binding 3 is out of
                    // range and gives kNoTrack.
                    c.attachment.track =
                        range.count > 0 && point.binding < range.count ? range.first + point.binding : kNoTrack;
                    c.visible = own.drawable;
                    c.cull = wanted.cullMode;
                    c.ownTransform = wanted.noTerrainFollow;
                    float* at = c.attachment.transform + 12;
                    // The offset above the model's ground is kept while the ground itself is
                    // looked up again at the attachment's own spot. With the model at 10 and the
                    // point at 14, above is 4; if the terrain there is 12, the attachment ends up
                    // at 16.
                    c.above = at[2] - modelPlacement[14];
                    c.height = modelPlacement[14];
                    if (terrain && !wanted.noTerrainFollow)
                    {
                        const float h = terrain->GetHeight(at[0], at[1]);
                        if (std::isfinite(h))
                        {
                            c.height = h;
                            at[2] = h + c.above;
                        }
                    }
                    if (wanted.road)
                    {
                        // Row 1 of the transform is the point's local Y axis, and its horizontal
                        // part is the road's direction. A near-vertical or broken axis has no
                        // usable length, so the direction then stays 0, 0.
                        const float dx = c.attachment.transform[4], dy = c.attachment.transform[5];
                        const float length = std::sqrt(dx * dx + dy * dy);
                        WonderMovieRoadPoint road{{at[0] - m_Position[0], at[1] - m_Position[1]}, {0.0f, 0.0f}};
                        if (length > 1e-6f && std::isfinite(length))
                        {
                            road.direction[0] = dx / length;
                            road.direction[1] = dy / length;
                        }
                        // Collected before any culling, so a road point is registered even if its
                        // attachment turns out not to be drawn. Its position is relative to the
                        // wonder's, in the horizontal plane.
                        roads.push_back(road);
                    }
                    candidates.push_back(c);
                }
            }
    }
    if (terrain)
    {
        if (!roads.empty())
        {
            terrain->AddRoadPoints(m_PlotKey, roads.data(), uint32_t(roads.size()));
            // Remembered so that Reset takes the points back; without it they would outlive the
            // sequence.
            m_bRoadPoints = true;
        }
        if (!candidates.empty())
        {
            std::vector<WonderMovieCullPoint> cull(candidates.size());
            // Starts at 1, so a point the service leaves untouched is kept. The result is combined
            // with the asset's own drawable flag, so culling can hide an attachment but never
            // bring one back.
            std::vector<uint8_t> keep(candidates.size(), 1);
            for (size_t i = 0; i < candidates.size(); ++i)
            {
                std::memcpy(cull[i].position, candidates[i].attachment.transform + 12, sizeof(cull[i].position));
                cull[i].cullMode = uint8_t(candidates[i].cull);
            }
            // Called once with all candidates, after their heights are final, since the positions
            // passed are the terrain-adjusted ones.
            terrain->CullAttachments(cull.data(), uint32_t(cull.size()), keep.data());
            for (size_t i = 0; i < candidates.size(); ++i)
                candidates[i].visible = candidates[i].visible && keep[i];
        }
    }
    for (Candidate& c : candidates)
    {
        if (!c.visible)
            continue;
        // Taken before the record is appended, so it is that record's index. With 2 models the
        // first visible attachment gets 2 and the next 3; hidden ones use no number.
        c.attachment.instance = uint32_t(records.size());
        WonderMovieInstanceRecord& record = records.emplace_back();
        ToRecord(c.attachment.transform, c.height, c.above, true, c.ownTransform, record);
        m_Attachments.push_back(c.attachment);
    }

    if (systems.vis)
    {
        // The vis is culled by the box around every model, never by less than a small radius.
        float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
        for (uint32_t m = 0; m < m_ModelCount; ++m)
            for (int i = 0; i < 3; ++i)
            {
                low[i] = m == 0 ? asset->models[m].boundsMin[i] : std::min(low[i], asset->models[m].boundsMin[i]);
                high[i] = m == 0 ? asset->models[m].boundsMax[i] : std::max(high[i], asset->models[m].boundsMax[i]);
            }
        // The whole diagonal serves as radius. A box of 30 by 40 by 0 gives 50; a cube of side 10
        // gives about 17.3 and is raised to 32.
        const float diagonal =
            std::sqrt((high[0] - low[0]) * (high[0] - low[0]) + (high[1] - low[1]) * (high[1] - low[1]) +
                      (high[2] - low[2]) * (high[2] - low[2]));
        WonderMovieVisCreate create;
        create.terrainService = terrain;
        create.records = records.data();
        create.count = uint32_t(records.size());
        create.boundingRadius =
            std::isfinite(diagonal) ? std::max(diagonal, kSmallestBoundingRadius) : kSmallestBoundingRadius;
        // All records must be complete by now, because the vis is created from their array and
        // count. A result of 0 means there is no vis; the instances are then skipped, while
        // decals, camera and blocker are still set up.
        m_ModelVis = systems.vis->CreateModelVis(worker, create);
    }
    if (m_ModelVis)
    {
        // Model index and record index are the same number here. The state is kConstruction, as
        // Reset left it.
        for (uint32_t m = 0; m < m_ModelCount; ++m)
            m_Systems.vis->AddModelInstance(worker, m_ModelVis, *asset, m, m, m_AssetState);
        for (uint32_t a = 0; a < m_Attachments.size(); ++a)
            m_Systems.vis->AddAttachmentInstance(worker, m_ModelVis, m_Attachments[a].own, a, m_Attachments[a].instance,
                                                 m_Attachments[a].model, m_AssetState);
        // Invisible until faded in.
        m_Systems.vis->SetFade(worker, m_ModelVis, 0.0f);
    }
    // Matches the zero fade just sent to the vis, so the stored value and what is drawn start out
    // equal.
    m_ModelFade.value = m_FogFade.value = 0.0f;

    if (systems.decals)
        m_DecalHandle = systems.decals->AddDecals(worker, *asset, m_Placement);
    // Needs both parts; otherwise the camera stays released, as Reset left it.
    if (asset->cameraModel && asset->cameraAnimation)
        m_Camera = Graphics::CameraAnimation::CreateFromModel(asset->cameraAnimation, asset->cameraModel);
    if (terrain)
        m_BlockerHandle = terrain->AddBlocker(*asset, m_Placement);

    // A missing animation, or one whose duration is NaN, infinite or negative, counts as 0
    // seconds.
    auto length = [](const granny_animation* a) {
        return a && std::isfinite(a->Duration) ? std::max(a->Duration, 0.0f) : 0.0f;
    };
    // The longer of the two counts: a reveal of 8 seconds with a camera path of 10 gives 10.
    m_fDuration = std::max(length(asset->revealAnimation), length(asset->cameraAnimation));
    // Raised by hand because the setters only flag a difference: SetProgress(0) or
    // SetAssetState(kConstruction) right after Init would equal the stored values and mark
    // nothing.
    m_Flags |= kStateChanged | kProgressChanged;
    std::fill(std::begin(m_TimeLapseScales), std::end(m_TimeLapseScales), 0.0f);
    m_fTimeLapseRampDown = 0.0f;
    m_bTimeLapseRandom = false;
}

void WonderMovie::SetDisplayMode(uint32_t mode, float fadeSeconds, float delaySeconds)
{
    if (mode != m_DisplayMode)
        m_Flags |= kDisplayModeChanged;
    m_DisplayMode = mode;
    // The flag may still be pending from an earlier call. Until it is cleared, repeating the same
    // mode can still replace the times; after that, a repeat leaves the running fade alone.
    if (!(m_Flags & kDisplayModeChanged))
        return;
    // NaN and negative times count as 0.
    auto limit = [](float seconds) { return seconds > 0.0f ? std::min(seconds, kLongestFade) : 0.0f; };
    // Both fades share the same times, so one form fades out while the other fades in. A request
    // of 25 seconds is cut to kLongestFade, 10. The current fade values are not touched, so a
    // change halfway continues from there.
    m_ModelFade.duration = m_FogFade.duration = limit(fadeSeconds);
    m_ModelFade.delay = m_FogFade.delay = limit(delaySeconds);
}

// Stored as given, with no check that the minimum is below the maximum.
void WonderMovie::SetProgressLimits(int32_t minimum, int32_t maximum, int32_t unitHidden)
{
    m_MinVisualProgress = minimum;
    m_MaxVisualProgress = maximum;
    m_UnitHiddenThreshold = unitHidden;
}

void WonderMovie::GetProgressLimits(int32_t& minimum, int32_t& maximum, int32_t& unitHidden) const
{
    minimum = m_MinVisualProgress;
    maximum = m_MaxVisualProgress;
    unitHidden = m_UnitHiddenThreshold;
}

// The colour goes straight to the vis and is not stored here, so a call before Init has no effect
// and a new Init needs it again.
void WonderMovie::SetTint(uint32_t worker, float red, float green, float blue)
{
    const float rgb[3] = {red, green, blue};
    if (m_ModelVis && m_Systems.vis)
        m_Systems.vis->SetTint(worker, m_ModelVis, rgb);
}

void WonderMovie::SetGameTime(uint32_t worker, double time)
{
    if (m_ModelVis && m_Systems.vis)
        m_Systems.vis->SetGameTime(worker, m_ModelVis, time);
}

void WonderMovie::SetInstanceParam(uint32_t worker, bool flag)
{
    // The bit is recorded even without a vis, so the choice can be read later through GetFlags.
    m_Flags = uint8_t(flag ? (m_Flags | kInstanceParam) : (m_Flags & ~kInstanceParam));
    if (m_ModelVis && m_Systems.vis)
        m_Systems.vis->SetInstanceParam(worker, m_ModelVis, flag ? 0.0f : 3.0f, flag ? 0.0f : 3.0f);
}

void WonderMovie::SetAssetState(uint32_t state)
{
    // Compared before the store, and the flag is only ever raised here: going to another state and
    // back before the next update still leaves it set.
    if (state != m_AssetState)
        m_Flags |= kStateChanged;
    m_AssetState = state;
}

void WonderMovie::SetProgress(int32_t percent)
{
    if (percent != m_Progress)
        m_Flags |= kProgressChanged;
    // Not clamped; a value outside 0 to 100 is kept as it is.
    m_Progress = percent;
}

void WonderMovie::SetModelMayShow(bool show)
{
    // Only the step from off to on while the model mode is selected counts as a display change.
    // Switching off, or repeating the current value, marks nothing. The test must read the old
    // bit, so it comes before the update of m_Flags.
    if (show && !(m_Flags & kModelMayShow) && m_DisplayMode == kShowModel)
        m_Flags |= kDisplayModeChanged;
    m_Flags = uint8_t(show ? (m_Flags | kModelMayShow) : (m_Flags & ~kModelMayShow));
}

void WonderMovie::SetTimeLapse(const float scales[4], float rampDown, bool useRandom)
{
    // Reads four floats, so scales must not be null or shorter.
    std::memcpy(m_TimeLapseScales, scales, sizeof(m_TimeLapseScales));
    m_fTimeLapseRampDown = rampDown;
    m_bTimeLapseRandom = useRandom;
}

// Rotation about the vertical axis followed by the move to the wonder's position, for row vectors.
// With a rotation of 90 degrees, c is 0 and s is 1, so the point (1, 0, 0) lands at m_Position
// plus (0, 1, 0). The height is the placement's, not the terrain's.
void WonderMovie::OffsetMatrix(float out[16]) const
{
    const float c = std::cos(m_fRotation), s = std::sin(m_fRotation);
    const float m[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, m_Position[0], m_Position[1], m_Position[2], 1};
    std::memcpy(out, m, sizeof(m));
}
} // namespace WonderMovies

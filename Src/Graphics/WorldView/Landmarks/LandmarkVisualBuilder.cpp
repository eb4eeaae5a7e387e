/*
 * Turns a landmark or a district's blocks into what the world shows and collides with: a model
 * vis, a fog mesh vis, a footprint blocker and a decal set, with their handles kept in a
 * LandmarkVisualSet. Build and BuildBlocks both release the old handles first, then choose which
 * parts or blocks show, then post them to each system present in the context. The part list of
 * Build has the main model at index 0, and that index ties together entries, instance ids and
 * material parameters. StartRamps belongs before a rebuild, since the builders read the ramps;
 * Advance then runs the fades and drops a vis that has faded out. RefreshState changes the state
 * in place without a rebuild.
 */
#include "Graphics/WorldView/Landmarks/LandmarkVisualBuilder.h"

#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/LandmarkGroundHeight.h"
#include "Graphics/WorldView/Landmarks/LandmarkGrounding.h"
#include "Graphics/WorldView/Landmarks/LandmarkModelVisRecords.h"
#include "Graphics/WorldView/Landmarks/LandmarkVisType.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "ModelKit/ModelKit.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "App/Engine/TerrainHeightSampler.h"
#include "Platform/NumberConversion.h"
#include "Types/Math/TinyMT.h"
#include "Platform/TextHash.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace LandmarkVisuals
{
namespace
{
constexpr uint32_t kWorked = Platform::HashStringConstexpr("WORKED");
constexpr uint32_t kUnworked = Platform::HashStringConstexpr("UNWORKED");
constexpr uint32_t kPillaged = Platform::HashStringConstexpr("PILLAGED");
constexpr uint32_t kConstruction = Platform::HashStringConstexpr("CONSTRUCTION");
constexpr uint32_t kUnbuilt = Platform::HashStringConstexpr("UNBUILT");
// Used in two ways: as the fallback state hash in material parameters, and as the attachment
// resource that accepts every record resource but NONE.
constexpr uint32_t kAny = Platform::HashStringConstexpr("ANY");
constexpr uint32_t kNone = Platform::HashStringConstexpr("NONE");
constexpr uint32_t kDontCare = Platform::HashStringConstexpr("DON'T CARE");
// This kind is in none of the masks given to QueryPoints here, so attachments, blocks and decals
// are not tested against the model footprints that Build adds.
constexpr uint32_t kModelBlockerKind = 4;
constexpr float kGroundSamplesPerUnit = 0.5f;

Graphics::VisSourceLocation Source(uint32_t line)
{
    return {kSourceFile, line, 0};
}
// A macro because __LINE__ must expand at the call; inside a function it would give the same line
// for every post.
#define LANDMARK_SOURCE Source(static_cast<uint32_t>(__LINE__))

// PostToRecord returns the payload before Build has filled it, so this copy relies on running
// later than the post itself.
void ApplyPartEntries(uint32_t, void* vis, void* payload, uint32_t size, const Graphics::VisSourceLocation*)
{
    // The room behind the record was sized for exactly these entries when the vis was made.
    std::memcpy(static_cast<LandmarkTransformVisRecord*>(vis) + 1, payload, size);
}

} // namespace

// Widens bounds, laid out as min x, y, z then max x, y, z, to hold the box after transformation by
// m. All eight corners are needed because a rotation can make any of them the extreme one. The
// caller must start bounds inverted (large minimum, small maximum), or the old values stay part of
// the result.
void GrowBounds(float bounds[6], const ZhqBoundBox& box, const float m[16])
{
    // A box with its maximum below its minimum holds nothing; its corners would still stretch the
    // bounds if they were let through.
    if (box.m_v3Max.x < box.m_v3Min.x || box.m_v3Max.y < box.m_v3Min.y || box.m_v3Max.z < box.m_v3Min.z)
        return;
    for (int corner = 0; corner < 8; ++corner)
    {
        // Bits 0, 1 and 2 of the corner number choose maximum or minimum for x, y and z: corner 5
        // is max x, min y, max z.
        const float p[3] = {corner & 1 ? box.m_v3Max.x : box.m_v3Min.x, corner & 2 ? box.m_v3Max.y : box.m_v3Min.y,
                            corner & 4 ? box.m_v3Max.z : box.m_v3Min.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            const float v = p[0] * m[axis] + p[1] * m[4 + axis] + p[2] * m[8 + axis] + m[12 + axis];
            // The current bound is the first argument on purpose: std::min and std::max return the
            // first one when the second is NaN, so a NaN corner leaves the bounds as they were.
            bounds[axis] = std::min(bounds[axis], v);
            bounds[3 + axis] = std::max(bounds[3 + axis], v);
        }
    }
}

namespace
{
// Handed to the blocker database together with the arrays. The casts must name the types Build
// allocated with new[], as deleting through void* is undefined.
void ReleaseFootprint(void* points, void* indices)
{
    delete[] static_cast<ZhqVector2*>(points);
    delete[] static_cast<uint16_t*>(indices);
}

const LandmarkEntry* MainModel(const LandmarkVisualSet& set)
{
    // The result may be null, and Build still makes a part for it, so users of a part check its
    // model first.
    return set.variant ? set.variant->model : nullptr;
}

constexpr uint32_t kPlacedKinds = 8 | 32 | 64; // city blocks, routes, walls
constexpr uint32_t kFeatureLineKinds = 1 | 2;

// One model instance of a build: the main model, then each accepted attachment.
struct Part
{
    // World placement with heightOffset already added to z. Build takes the offset off again when
    // it writes the part's entry, since PlaceLandmarkInstance adds it back.
    ZhqMatrixRow transform;
    const LandmarkEntry* model;
    float heightOffset;
    uint32_t partWord;
    // The set's state unless a pillaged building nearby replaces it. Fog meshes use it as their
    // batch mask, while stateHash carries the same choice to the materials.
    uint32_t state;
    uint32_t stateHash;
    bool permanent = false;   // its decals stay whatever stands there
    uint32_t nameHash = 0;    // the attachment point it hangs from
    bool randomize = false;   // its animations start at random phases
    bool onMainModel = false; // its point is on the skeleton the main model is drawn over
};

// Marks each point that lies in a blocker of the kinds.
void QueryPoints(const BlockerDatabase& blockers, uint32_t kinds, std::vector<float>& xs, std::vector<float>& ys,
                 std::vector<uint8_t>& blocked)
{
    const uint32_t n = static_cast<uint32_t>(xs.size());
    if (n == 0)
        return;
    // The search box starts at the first point, which is why an empty list has to return before
    // this. It grows to the smallest rectangle around all the points.
    DecalRect box = {xs[0], ys[0], xs[0], ys[0]};
    for (uint32_t i = 0; i < n; ++i)
    {
        box.minX = std::min(box.minX, xs[i]);
        box.minY = std::min(box.minY, ys[i]);
        box.maxX = std::max(box.maxX, xs[i]);
        box.maxY = std::max(box.maxY, ys[i]);
    }
    // Hits go to an array of their own and are merged at the end, so marks that were already in
    // blocked survive the query. The caller must size blocked to at least the number of points.
    std::vector<uint8_t> hits(n, 0);
    BlockerQuery query = {};
    query.blocked = {n, hits.data()};
    query.xs = {n, xs.data()};
    query.ys = {n, ys.data()};
    query.box = box;
    query.kinds = kinds;
    query.pointCount = n;
    blockers.QueryBlockers(query);
    for (uint32_t i = 0; i < n; ++i)
        blocked[i] = blocked[i] || hits[i];
}

// The attachments that show, as parts after the main one.
void AddAttachmentParts(const LandmarkVisualSet& set, uint32_t resource, uint32_t state, uint32_t stateHash,
                        const std::vector<BuildingAppearance>* buildings, const LandmarkLayoutContext& context,
                        const ZhqMatrixRow& setTransform, std::vector<Part>& parts)
{
    // set.variant is read without a test: Build returns before this call when it is null.
    const std::vector<LandmarkAttachment>& attachments = set.variant->attachments;
    const size_t n = attachments.size();
    std::vector<ZhqMatrixRow> worlds(n);
    std::vector<float> xs(n), ys(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Vectors are rows here, so the attachment's local transform applies first and the set's
        // second, and row 3 of the product is the world position.
        ZhqMatrixRow::Multiply(worlds[i], attachments[i].transform, setTransform);
        xs[i] = worlds[i].mRow3.x;
        ys[i] = worlds[i].mRow3.y;
    }
    std::vector<uint8_t> blockedPlaced(n, 0), blockedLines(n, 0);
    if (context.blockers)
        QueryPoints(*context.blockers, kPlacedKinds, xs, ys, blockedPlaced);
    // The plot key holds x in its low 32 bits and y in its high 32 bits, both signed. A low half
    // of 5 and a high half of 0xFFFFFFFF give plot (5, -1).
    const int32_t plotX = static_cast<int32_t>(static_cast<uint32_t>(set.plot));
    const int32_t plotY = static_cast<int32_t>(static_cast<uint32_t>(set.plot >> 32));
    // At most one of the two tests fills blockedLines. With plotTest set but no feature grid
    // neither runs, and the points count as unblocked.
    if (set.plotTest && context.featureGrid)
    {
        // Inside the plot's own outline (bent by its rivers and coasts) or not at all.
        const FeatureCell& cell = context.featureGrid->GetCell(plotX, plotY);
        const ZhqVector2 centre = context.featureGrid->GetPlotCentre(plotX, plotY);
        for (size_t i = 0; i < n; ++i)
            blockedLines[i] = context.featureGrid->IsInsideOutline({xs[i], ys[i]}, centre, cell) ? 0 : 1;
    }
    else if (!set.plotTest && context.blockers)
        QueryPoints(*context.blockers, kFeatureLineKinds, xs, ys, blockedLines);
    for (size_t i = 0; i < n; ++i)
    {
        const LandmarkAttachment& attachment = attachments[i];
        const LandmarkArtDefinitions::LandmarkEntryReader read =
            context.attachmentModels ? context.attachmentModels : &LandmarkArtDefinitions::ReadLibraryLandmark;
        const LandmarkEntry* model = attachment.asset ? read(attachment.asset) : nullptr;
        if (!model)
            continue;
        // NaN (nothing to sample) and ground below 0 cannot hold the attachment.
        const float groundHeight = GroundHeightForModel(worlds[i], model, context.heights, attachment.follow,
                                                        kGroundSamplesPerUnit, context.map.wrapMode == 1);
        // NaN fails the comparison and so counts as not free, while a height of exactly 0 passes.
        // A point that is not free can still be taken by a Permanent attachment.
        const bool free = !blockedLines[i] && groundHeight >= 0.0f;
        if (!AcceptsAttachment(attachment.cull, ResourceMatches(attachment.resourceType, resource), free,
                               blockedPlaced[i] != 0))
            continue;
        // Permanent attachments can arrive here with NaN ground and then stand at height 0. A
        // negative height is finite and is kept as it is.
        const float standing = std::isfinite(groundHeight) ? groundHeight : 0.0f;
        // The word holds the low three bits of the follow mode in bits 28 to 30 and the part index
        // below them: mode 2 as the third part gives 0x20000002. The index is the list size before
        // the push, so attachments that were skipped use up no number and the word matches the
        // entry Build writes.
        Part part{worlds[i],
                  model,
                  standing - setTransform.mRow3.z,
                  (static_cast<uint32_t>(attachment.follow) & 7u) << 28 | static_cast<uint32_t>(parts.size()),
                  state,
                  stateHash};
        // The offset is ground height less the set's own z, so it swaps one for the other. With an
        // upright set at z 10, an attachment 2 above it and ground at 7, the offset is -3 and the
        // part moves from 12 to 9, which is 2 above the ground.
        part.transform.mRow3.z += part.heightOffset;
        part.permanent = attachment.cull == LandmarkAttachmentCullMode::Permanent;
        part.nameHash = attachment.nameHash;
        part.randomize = attachment.randomizeAnimations;
        // This makes the part only a candidate for hanging; PostPartInstances also needs the name
        // among the bones of the main model's binding.
        part.onMainModel = attachment.modelIndex == 0 && attachment.kitModel == 0 && attachment.nameHash != 0;
        if (buildings && !buildings->empty())
        {
            // A district's parts near a pillaged building look pillaged too.
            const ZhqVector4& local = attachment.transform.mRow3;
            // The local offset is turned by the set but not moved, which gives the distance from
            // the set's origin along the world axes. LayDecals gets the same frame by subtracting
            // the set's position.
            const ZhqVector2 turned = {
                local.x * setTransform.mRow0.x + local.y * setTransform.mRow1.x + local.z * setTransform.mRow2.x,
                local.x * setTransform.mRow0.y + local.y * setTransform.mRow1.y + local.z * setTransform.mRow2.y};
            const int32_t nearest =
                FindInfluencingBuilding(*buildings, turned, LandmarkArtData::buildingStateInfluenceRange);
            // Pillaged is the one building state that spreads to parts; near a building in another
            // state the part keeps the set's own state.
            if (nearest >= 0 && (*buildings)[static_cast<size_t>(nearest)].state == kStatePillaged)
            {
                part.state = kStatePillaged;
                part.stateHash = (*buildings)[static_cast<size_t>(nearest)].stateHash;
            }
        }
        parts.push_back(part);
    }
}

// The vis model of a part's first model; null (refused when applied) without draw data.
const Graphics::ModelVisDrawDataModel* VisModelOf(const LandmarkEntry* model, const LandmarkLayoutContext& context)
{
    if (!model || !model->m_pDrawData || model->m_nModelCount == 0 || !context.visModels)
        return nullptr;
    // The address of the model's first draw data is the lookup key, so it must be the same array
    // the vis models were registered with.
    return context.visModels->Find(&model->m_pDrawData[0]);
}

// The main model drawn over the skeleton of its first kit model: that kit model's attachment
// points name their bones, and the first animation bound to it is its loop.
Graphics::ModelVisPose MainModelPose(const LandmarkEntry& model)
{
    // Starts empty and is returned that way when the model has no usable binding, so the caller
    // gets a pose without skeleton, bones or loop.
    Graphics::ModelVisPose pose;
    const ModelLibrary::Model* binding = model.m_pBindings;
    if (!binding || binding->GetModelCount() == 0 || !binding->GetBoneLabelViews() || !binding->GetSpecialBoneViews())
        return pose;
    pose.skeleton = binding->GetSkeleton(0);
    const auto& labels = binding->GetBoneLabelViews()[0];
    const auto& points = binding->GetSpecialBoneViews()[0];
    for (uint32_t l = 0; l < labels.nCount && labels.pFirst && points.pBoneIDs; ++l)
    {
        // A label leads to a point, and the point leads to a bone. Both results are checked before
        // use: a negative bone id would become a huge unsigned index in the cast below.
        const uint32_t point = binding->GetAttachmentBone(0, l);
        if (point >= points.nCount || points.pBoneIDs[point] < 0)
            continue;
        const Graphics::ModelBindingEntry named{labels.pFirst[l].first, static_cast<uint32_t>(points.pBoneIDs[point])};
        // A later label of the same name wins, as it does when the points are placed.
        auto same = std::find_if(pose.bones.begin(), pose.bones.end(),
                                 [&](const Graphics::ModelBindingEntry& e) { return e.nameHash == named.nameHash; });
        if (same != pose.bones.end())
            *same = named;
        else
            pose.bones.push_back(named);
    }
    // The binding bound each animation to the kit models it has a track group for.
    for (uint32_t a = 0; a < binding->GetAnimationCount(); ++a)
    {
        const granny_animation_binding* bound = binding->GetAnimationBinding(a, 0);
        const granny_animation* animation = bound ? bound->Animation : nullptr;
        // -1 marks a missing binding, so the range test below rejects it like an animation without
        // a track group. The loop ends at the first animation that passes, and the pose has no
        // loop if none does.
        const int32_t group = bound ? bound->SourceTrackGroupIndex : -1;
        if (animation && group >= 0 && group < animation->TrackGroupCount && animation->TrackGroups)
        {
            pose.loop = animation->TrackGroups[group];
            pose.loopLength = animation->Duration;
            break;
        }
    }
    return pose;
}

const Graphics::ModelVisDrawDataModel* MainVisModelOf(const LandmarkEntry* model, const LandmarkLayoutContext& context)
{
    if (!model || !model->m_pDrawData || model->m_nModelCount == 0 || !context.visModels)
        return nullptr;
    // Unlike VisModelOf this looks the model up together with its pose. PostPartInstances searches
    // the binding of the result for the bones that attachments hang from.
    return context.visModels->FindPosed(&model->m_pDrawData[0], MainModelPose(*model));
}

// The seed of a set's random values: the product of its position's bit patterns, so they
// differ between places and stay across rebuilds.
uint32_t PositionSeed(const float transform[16])
{
    // The unsigned product wraps modulo 2^32. A coordinate of exactly +0.0 has no bits set, so it
    // gives seed 0 whatever the other coordinate is.
    return std::bit_cast<uint32_t>(transform[12]) * std::bit_cast<uint32_t>(transform[13]);
}

// A value in [0, 1).
float UnitRandom(Math::TinyMT& random)
{
    // The shift leaves 24 bits, which a float holds exactly, so the largest result is (2^24 - 1) /
    // 2^24. Converting all 32 bits could round up to 1.0.
    return static_cast<float>(random.NextUInt() >> 8) * 0x1p-24f;
}

// Each part's material state parameter, under its part word.
void SetPartParameters(Graphics::VisRef vis, const std::vector<Part>& parts, const float transform[16], uint32_t worker,
                       const LandmarkLayoutContext& context)
{
    // One sequence serves all parts in list order, so a part's value depends on its index as well
    // as on the place. Adding or dropping an attachment shifts the values of those after it.
    Math::TinyMT random(PositionSeed(transform));
    for (size_t i = 0; i < parts.size(); ++i)
    {
        // The main model gets 0; an attachment gets bit 3, and bit 6 too when its animations are
        // randomized, so the value is 8 or 72.
        const uint32_t flags = i == 0 ? 0u : (1u << 3) | (parts[i].randomize ? 1u << 6 : 0u);
        context.models->SetMaterialParameter(worker, vis, parts[i].partWord,
                                             {parts[i].stateHash, kAny, UnitRandom(random), flags}, LANDMARK_SOURCE);
    }
}

// Every part an instance, its id its part word (the vis type places it from its entry): the main
// model a root, each attachment whose point is a bone of the main model's skeleton hung from
// it at that bone, so it follows the main model's animation; the others roots of their own.
void PostPartInstances(Graphics::VisRef vis, const std::vector<Part>& parts, uint32_t worker,
                       const LandmarkLayoutContext& context)
{
    const Graphics::ModelVisDrawDataModel* main = parts.empty() ? nullptr : MainVisModelOf(parts[0].model, context);
    std::vector<uint8_t> hangs(parts.size(), 0);
    uint32_t hanging = 0;
    // Hanging parts are counted before anything is posted, because roots and attached instances
    // are requested as two arrays of known size. The loop starts at 1, so the main model stays a
    // root.
    for (size_t i = 1; i < parts.size(); ++i)
    {
        uint32_t bone = 0;
        hangs[i] = main && parts[i].onMainModel && main->binding.Find(parts[i].nameHash, bone) ? 1 : 0;
        hanging += hangs[i];
    }
    const auto fill = [&](Graphics::ModelVisInstanceInput& record, size_t i) {
        const Graphics::ModelVisDrawDataModel* drawn = i == 0 ? main : VisModelOf(parts[i].model, context);
        record = {};
        // A part without draw data still fills its record, with null pointers. Leaving it out
        // would put fewer records in the array than were requested.
        record.model = drawn ? &drawn->model : nullptr;
        record.binding = drawn ? &drawn->binding : nullptr;
        record.id = parts[i].partWord;
        record.meshMask = ~0u;
        record.registration = i == 0 ? 2u : 0u;
    };
    const uint32_t roots = static_cast<uint32_t>(parts.size()) - hanging;
    Graphics::ModelVisInstanceInput* records = context.models->AddInstances(worker, vis, roots, LANDMARK_SOURCE);
    Graphics::ModelVisAttachedInput* attached =
        hanging ? context.models->AddAttachedInstances(worker, vis, hanging, LANDMARK_SOURCE) : nullptr;
    // i walks the parts while r and a walk the two output arrays, so both keep part order. If one
    // array was not granted, its parts are passed over and the other is still filled.
    for (size_t i = 0, r = 0, a = 0; i < parts.size(); ++i)
        if (!hangs[i] && records)
            fill(records[r++], i);
        else if (hangs[i] && attached)
        {
            Graphics::ModelVisAttachedInput& record = attached[a++];
            fill(record, i);
            // The parent is named by the id that part 0 gets from its part word, so the two must
            // stay equal.
            record.parentId = kMainPartWord;
            record.boneHash = parts[i].nameHash;
        }
}

// Routes (32) are not in either mask, so a decal may lie on a route where an Optional attachment
// would be refused.
constexpr uint32_t kDecalKindsInPlot = 8 | 64;          // city blocks, walls
constexpr uint32_t kDecalKindsOffPlot = 1 | 2 | 8 | 64; // and feature lines

// One decal set for all parts' model decals; those over blockers, off the plot or under water
// are switched off unless their part is permanent, and with buildings each must suit the state
// of the building it lies at.
void LayDecals(LandmarkVisualSet& set, const std::vector<Part>& parts, uint32_t state,
               const std::vector<BuildingAppearance>* buildings, const LandmarkLayoutContext& context, uint32_t worker)
{
    if (set.noDecals || !context.decals || !context.decalTemplates)
        return;
    struct PartDecals
    {
        const DecalTemplate* const* templates;
        uint32_t count;
    };
    // Templates are looked up for all parts first, because the decal set is created with the total
    // count.
    std::vector<PartDecals> perPart(parts.size(), PartDecals{nullptr, 0});
    uint32_t total = 0;
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].model)
        {
            perPart[i].templates = context.decalTemplates->For(*parts[i].model, perPart[i].count);
            total += perPart[i].count;
        }
    if (total == 0)
        return;
    // With buildings a single state cannot stand for the whole set, so all layer bits are on and
    // each decal is tested below against the building it lies at. Without buildings the layer does
    // the choosing.
    const uint32_t layer = set.hasBuildings ? 0xFFFFFFFFu : state;
    DecalSet* decals = context.decals->CreateDecalSet(worker, total, layer);
    if (!decals)
        return;
    // Stored before the early returns that follow, so that Release can remove the set however far
    // this function gets.
    set.decalSet = decals;
    std::vector<uint8_t> permanent;
    permanent.reserve(total);
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (perPart[i].count == 0)
            continue;
        context.decals->SetDecals(worker, decals, DecalPlacementOf(parts[i].transform), perPart[i].templates,
                                  perPart[i].count);
        // One mark a decal, in the order the parts are handed to SetDecals. The tests below pair
        // mark d with decal d, so this line must stay in step with that call.
        permanent.insert(permanent.end(), perPart[i].count, parts[i].permanent ? 1 : 0);
    }
    Decal* written = nullptr;
    const uint32_t n = context.decals->EditDecalSet(worker, decals, &written);
    // The tests read no further than the decals written and the part marks made for them.
    if (!written || n == 0 || n > permanent.size())
        return;
    std::vector<float> xs(n), ys(n);
    for (uint32_t d = 0; d < n; ++d)
    {
        // The centre of the decal's rectangle stands for the whole decal in every test: a
        // rectangle from (10, 20) to (14, 30) is tested at (12, 25).
        xs[d] = 0.5f * (written[d].rect[0] + written[d].rect[2]);
        ys[d] = 0.5f * (written[d].rect[1] + written[d].rect[3]);
    }
    std::vector<uint8_t> blocked(n, 0);
    if (context.blockers)
        QueryPoints(*context.blockers, set.plotTest ? kDecalKindsInPlot : kDecalKindsOffPlot, xs, ys, blocked);
    if (set.plotTest && context.featureGrid)
    {
        const int32_t plotX = static_cast<int32_t>(static_cast<uint32_t>(set.plot));
        const int32_t plotY = static_cast<int32_t>(static_cast<uint32_t>(set.plot >> 32));
        const FeatureCell& cell = context.featureGrid->GetCell(plotX, plotY);
        const ZhqVector2 centre = context.featureGrid->GetPlotCentre(plotX, plotY);
        // Outline and blocker results are combined here, so a decal inside the plot is still off
        // when a block or wall covers its centre.
        for (uint32_t d = 0; d < n; ++d)
            blocked[d] = blocked[d] || !context.featureGrid->IsInsideOutline({xs[d], ys[d]}, centre, cell);
    }
    const bool heights = context.heights && context.heights->IsInitialized();
    for (uint32_t d = 0; d < n; ++d)
    {
        Decal& decal = written[d];
        // A permanent decal starts enabled and skips the blocker and ground tests, but the
        // building state test further down still applies to it.
        bool enabled = permanent[d] != 0;
        if (!enabled && !blocked[d])
        {
            // The comparison is strict, so with a terrain a height of exactly 0 or NaN switches
            // the decal off.
            ZhqVector2 at(xs[d], ys[d]);
            // Without a terrain every point is ground.
            enabled = !heights || context.heights->GetHeightAt(at) > 0.0f;
        }
        if (enabled && set.hasBuildings && buildings)
        {
            // Starts as the set's state and changes only for a pillaged building in range. The
            // decal then stays when its template's mask shares a bit with that state; a decal
            // without a template is switched off.
            uint32_t here = state;
            const int32_t nearest =
                FindInfluencingBuilding(*buildings, {xs[d] - set.transform[12], ys[d] - set.transform[13]},
                                        LandmarkArtData::buildingStateInfluenceRange);
            if (nearest >= 0 && (*buildings)[static_cast<size_t>(nearest)].state == kStatePillaged)
                here = kStatePillaged;
            enabled = decal.decalTemplate && (decal.decalTemplate->mask & here) != 0;
        }
        // The flag is only cleared here and not set, so a decal that arrives invisible stays so.
        if (!enabled)
            decal.visible = 0;
    }
}
} // namespace

uint32_t StateHash(uint8_t state)
{
    // States are compared as whole values and not as masks, so a combination of state bits gets
    // the ANY hash.
    switch (state)
    {
    case kStateWorked:
        return kWorked;
    case kStateUnworked:
        return kUnworked;
    case kStatePillaged:
        return kPillaged;
    case kStateConstruction:
        return kConstruction;
    case kStateUnbuilt:
        return kUnbuilt;
    default:
        return kAny;
    }
}

uint32_t LandmarkStateHash(const LandmarkRecord& landmark)
{
    // Activation takes precedence: while it is set, the landmark's state has no effect on the
    // hash.
    return landmark.applied.activated ? Platform::HashStringConstexpr("ACTIVATED") : StateHash(landmark.applied.state);
}

uint32_t BuildingStateHash(const BuildingRecord& building)
{
    // Only a worked riverside building gets a hash for its side of the flow; in other states it
    // uses the same names as any building.
    if (building.art && building.art->placement == BuildingPlacementRule::Riverside &&
        building.applied.state == kStateWorked)
        return building.flowSide ? Platform::HashStringConstexpr("WORKED_FLOW_LEFT")
                                 : Platform::HashStringConstexpr("WORKED_FLOW_RIGHT");
    return StateHash(building.applied.state);
}

uint32_t IntactBlockCount(float damage, uint32_t blockCount)
{
    if (damage >= 1.0f)
        return 0;
    // NaN damage converts to 0 intact blocks; negative damage cannot give more than there are.
    const float share = 1.0f - 0.95f * damage;
    const int64_t count = Platform::ClampToInt64(double(share * static_cast<float>(blockCount)));
    return static_cast<uint32_t>(std::clamp<int64_t>(count, 0, blockCount));
}

namespace
{
float SegmentDistanceSq(ZhqVector2 p, ZhqVector2 a, ZhqVector2 b)
{
    const ZhqVector2 d = b - a;
    const float lengthSq = d.x * d.x + d.y * d.y;
    // Projects p onto the line through a and b; t is the position along it, held to the segment by
    // the clamp. For p (5, 3), a (0, 0) and b (4, 0), t is 1.25 and becomes 1, so the squared
    // distance is 1 + 9 = 10. When a and b coincide t is 0, which avoids a division by zero and
    // measures to a.
    float t = lengthSq > 0.0f ? ((p.x - a.x) * d.x + (p.y - a.y) * d.y) / lengthSq : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const ZhqVector2 q = {a.x + t * d.x - p.x, a.y + t * d.y - p.y};
    return q.x * q.x + q.y * q.y;
}

// Squared distance to the footprint, or a negative value when the model gives no shape.
float FootprintDistanceSq(const LandmarkEntry& model, ZhqVector2 p)
{
    const ObstructionProfileGeometry::View& shape = model.m_Obstruction;
    if (shape.nPolygonIndices > 0 && shape.pPolygonIndices && shape.pPolygonVertices)
    {
        // A negative best means no edge was measured. The distance is taken to the outline itself,
        // so a point inside a polygon gets the distance to its nearest edge.
        float best = -1.0f;
        for (uint32_t k = 0; k < shape.nPolygonIndices; ++k)
        {
            // A range of the vertex list (first, count), kept within the list.
            const uint32_t first = shape.pPolygonIndices[k].i;
            if (first >= shape.nPolygonVertices)
                continue;
            // first is below the vertex count here, so the subtraction cannot wrap. With 10
            // vertices, a range of 5 starting at 8 is cut to 2.
            const uint32_t count = std::min(shape.pPolygonIndices[k].j, shape.nPolygonVertices - first);
            const ZhqVector2* v = shape.pPolygonVertices + first;
            for (uint32_t e = 0; e < count; ++e)
            {
                // The modulo joins the last vertex back to the first and closes the ring; count is
                // at least 1 inside the loop.
                const float d = SegmentDistanceSq(p, v[e], v[(e + 1) % count]);
                if (best < 0.0f || d < best)
                    best = d;
            }
        }
        // When every range started past the vertex list nothing was measured, and the bounding
        // boxes below are used instead.
        if (best >= 0.0f)
            return best;
    }
    if (!model.m_pBoundingBoxes || model.m_nModelCount == 0)
        return -1.0f;
    // Starts inverted, so the first usable box sets all four sides. If none is usable the sides
    // stay inverted and the function reports no shape.
    float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
    for (uint32_t i = 0; i < model.m_nModelCount; ++i)
    {
        const ZhqBoundBox& box = model.m_pBoundingBoxes[i];
        if (box.m_v3Max.x < box.m_v3Min.x || box.m_v3Max.y < box.m_v3Min.y)
            continue;
        minX = std::min(minX, box.m_v3Min.x);
        minY = std::min(minY, box.m_v3Min.y);
        maxX = std::max(maxX, box.m_v3Max.x);
        maxY = std::max(maxY, box.m_v3Max.y);
    }
    if (maxX < minX || maxY < minY)
        return -1.0f;
    const float dx = p.x - 0.5f * (minX + maxX), dy = p.y - 0.5f * (minY + maxY);
    // Inside the bounds counts as on the building, not as far from its edge.
    const float d = std::max(0.0f, std::sqrt(dx * dx + dy * dy) - 0.5f * std::min(maxX - minX, maxY - minY));
    return d * d;
}
} // namespace

int32_t FindInfluencingBuilding(const std::vector<BuildingAppearance>& buildings, ZhqVector2 position, float range)
{
    // -1 means no building is in range, and callers must test for it before using the result as an
    // index.
    int32_t best = -1;
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
        return best;
    float bestDistance = 0.0f;
    const float rangeSq = range * range;
    for (size_t i = 0; i < buildings.size(); ++i)
    {
        if (!buildings[i].model)
            continue;
        const float d = FootprintDistanceSq(*buildings[i].model, position);
        // Drops models without a shape and those out of range. The second test is written as a
        // negation so that a NaN distance is dropped as well.
        if (d < 0.0f || !(d <= rangeSq))
            continue;
        // Strictly less, so between buildings at equal distance the earlier one in the list wins.
        if (best < 0 || d < bestDistance)
        {
            best = static_cast<int32_t>(i);
            bestDistance = d;
        }
    }
    return best;
}

bool ResourceMatches(uint32_t attachmentResource, uint32_t recordResource)
{
    // DON'T CARE fits everything, even a record with NONE, while ANY needs a real resource. Equal
    // values match whatever they are, so an attachment marked NONE fits a record with NONE.
    return attachmentResource == kDontCare || attachmentResource == recordResource ||
           (attachmentResource == kAny && recordResource != kNone);
}

bool AcceptsAttachment(LandmarkAttachmentCullMode cull, bool resourceMatch, bool free, bool blocked)
{
    // The modes drop one demand after another: Optional needs the resource, free ground and no
    // placed blocker, Important puts up with the placed blocker, and Permanent needs only the
    // resource. An unknown mode refuses the attachment.
    switch (cull)
    {
    case LandmarkAttachmentCullMode::Optional:
        return resourceMatch && free && !blocked;
    case LandmarkAttachmentCullMode::Important:
        return resourceMatch && free;
    case LandmarkAttachmentCullMode::Permanent:
        return resourceMatch;
    default:
        return false;
    }
}

bool BuildFootprint(const FootprintPart* parts, uint32_t count, std::vector<ZhqVector2>& points,
                    std::vector<uint16_t>& indices)
{
    points.clear();
    indices.clear();
    // With at most 65535 points the highest index is 65534, which fits the 16-bit index type.
    constexpr size_t kMaxPoints = 65535;
    for (uint32_t p = 0; p < count; ++p)
    {
        const FootprintPart& part = parts[p];
        // A part without whole triangles is left out, and the other parts still make a footprint.
        if (part.pointCount == 0 || part.indexCount == 0 || part.indexCount % 3 != 0 || !part.points || !part.indices)
            continue;
        if (points.size() + part.pointCount > kMaxPoints)
            break; // the rest of the footprint does not fit 16-bit indices
        // An index past the part's own points would reach another part's or none.
        if (!std::all_of(part.indices, part.indices + part.indexCount,
                         [&](uint16_t index) { return index < part.pointCount; }))
            continue;
        // Taken before the part's points are appended, as its indices count from its own first
        // point. With 4 points already in the list, local indices 0, 1, 2 become 4, 5, 6.
        const uint16_t base = static_cast<uint16_t>(points.size());
        for (uint32_t i = 0; i < part.indexCount; ++i)
            indices.push_back(static_cast<uint16_t>(base + part.indices[i]));
        for (uint32_t i = 0; i < part.pointCount; ++i)
        {
            // Only x and y are computed, since footprints are flat. The point's z counts as 0, so
            // row 2 of the matrix plays no part.
            const ZhqVector2 v = part.points[i];
            const ZhqMatrixRow& m = part.transform;
            points.push_back(
                {v.x * m.mRow0.x + v.y * m.mRow1.x + m.mRow3.x, v.x * m.mRow0.y + v.y * m.mRow1.y + m.mRow3.y});
        }
    }
    return !points.empty() && !indices.empty();
}

// Gives up everything the set holds and clears the handles, so a second call does nothing. A
// handle is cleared even when the context has no system to release it with, so callers should pass
// the same systems the set was built with.
void Release(LandmarkVisualSet& set, uint32_t worker, const LandmarkLayoutContext& context)
{
    if (set.modelVis && context.models)
        context.models->DestroyVis(worker, set.modelVis, LANDMARK_SOURCE);
    if (set.fogVis && context.fogMeshes)
        context.fogMeshes->DestroyVis(set.fogVis, worker, LANDMARK_SOURCE);
    if (set.blocker && context.blockers)
        context.blockers->DisableBlocker(set.blocker);
    if (set.decalSet && context.decals)
        context.decals->RemoveDecalSet(worker, set.decalSet);
    set.modelVis = nullptr;
    set.fogVis = nullptr;
    set.decalSet = nullptr;
    set.blocker = nullptr;
}

// Visibility 0 leaves the set with nothing, 2 gives models, and other values give fog meshes.
// While a ramp is active its kind of vis is built as well, so both can exist during a crossfade.
// Footprints and decals are made for every visibility but 0.
void Build(LandmarkVisualSet& set, uint32_t worker, uint32_t resource, uint32_t visibility, uint32_t state,
           uint32_t stateHash, const std::vector<BuildingAppearance>* buildings, const LandmarkLayoutContext& context,
           bool plotFlag)
{
    constexpr float kBig = std::numeric_limits<float>::max();
    // Inverted bounds let GrowBounds take the first corner for both sides. They stay inverted when
    // nothing is built or no part has a usable box.
    for (int axis = 0; axis < 3; ++axis)
    {
        set.bounds[axis] = kBig;
        set.bounds[3 + axis] = -kBig;
    }
    set.hasBuildings = buildings && !buildings->empty() ? 1 : 0;
    // Done before the visibility test, so that going to visibility 0 also takes down what stood
    // before.
    Release(set, worker, context);
    if (visibility == 0 || !set.variant)
        return;
    ZhqMatrixRow setTransform;
    std::memcpy(&setTransform, set.transform, sizeof setTransform);
    std::vector<Part> parts;
    // The main part is added even when its model is null, so index 0 is the main model throughout
    // and attachment numbers start at 1.
    parts.push_back({setTransform, MainModel(set), 0.0f, kMainPartWord, state, stateHash});
    AddAttachmentParts(set, resource, state, stateHash, buildings, context, setTransform, parts);
    // Must come after the attachments have been added and before the bounds are copied into the
    // payload. The part transforms already contain the ground offset, so the bounds enclose the
    // parts where they stand.
    for (const Part& part : parts)
        if (part.model && part.model->m_pBoundingBoxes)
            for (uint32_t i = 0; i < part.model->m_nModelCount; ++i)
                GrowBounds(set.bounds, part.model->m_pBoundingBoxes[i], &part.transform.mRow0.x);

    // Models while visible, and while their ramp runs so a fade-out shows.
    if ((visibility == 2 || set.modelRamp.active) && context.models)
    {
        LandmarkTransformVisRecord::Payload payload{};
        std::memcpy(payload.transform, set.transform, sizeof payload.transform);
        // The height sampler travels as a plain integer, so the record does not keep it alive.
        payload.value = reinterpret_cast<uintptr_t>(context.heights);
        // The first six parameters are the bounds as raw float bits, which LandmarkBoundsViewMask
        // turns back into floats; the tint follows from index 6. Another order would make the view
        // test read the wrong values.
        std::memcpy(payload.params, set.bounds, sizeof set.bounds);
        std::memcpy(payload.params + 6, set.tint, sizeof set.tint);
        // The same byte count sizes the room behind the record and the posted payload.
        // ApplyPartEntries copies without a check of its own, so the two must not differ.
        const uint32_t entryBytes = static_cast<uint32_t>(parts.size() * sizeof(PartEntry));
        set.modelVis =
            LandmarkTransformVisRecord::Create(*context.models, worker, payload, &LandmarkVisDefinition(), entryBytes);
        if (set.modelVis)
        {
            if (auto* entries = static_cast<PartEntry*>(context.models->PostToRecord(
                    worker, set.modelVis, Graphics::MakeVisCallbacks(&ApplyPartEntries), entryBytes, LANDMARK_SOURCE)))
                for (size_t i = 0; i < parts.size(); ++i)
                {
                    // z goes in without the height offset because placement adds it again: a part
                    // standing at 9 with offset -3 is stored as 12 and comes out at 9. Leaving the
                    // offset in would apply it twice.
                    const ZhqMatrixRow& m = parts[i].transform;
                    const float heightOffset = i == 0 ? 0.0f : parts[i].heightOffset;
                    entries[i] = {m.mRow3.x,
                                  m.mRow3.y,
                                  heightOffset,
                                  m.mRow3.z - heightOffset,
                                  {{m.mRow0.x, m.mRow0.y, m.mRow0.z},
                                   {m.mRow1.x, m.mRow1.y, m.mRow1.z},
                                   {m.mRow2.x, m.mRow2.y, m.mRow2.z}}};
                }
            // Instances are posted before the parameters, because the parameters address them by
            // part word.
            PostPartInstances(set.modelVis, parts, worker, context);
            SetPartParameters(set.modelVis, parts, set.transform, worker, context);
            context.models->SetInstanceScalar(worker, set.modelVis, set.modelRamp.value, LANDMARK_SOURCE);
            const float data[2] = {plotFlag ? 0.0f : 2.0f, plotFlag ? 0.0f : 3.0f};
            uint8_t bytes[8];
            std::memcpy(bytes, data, sizeof bytes);
            context.models->SetInstanceData(worker, set.modelVis, bytes, LANDMARK_SOURCE);
            context.models->SetInstanceState(worker, set.modelVis, state, LANDMARK_SOURCE);
        }
    }

    // Fog meshes while not visible, and while their ramp runs: one instance per part that has them.
    uint32_t fogParts = 0;
    // Uses the same condition as the loop that fills the instances; if they differed, instances
    // would be left unfilled or written past the end.
    for (const Part& part : parts)
        fogParts += part.model && ModelLibrary::GetFOWDrawCount(*part.model) > 0 ? 1 : 0;
    if ((visibility != 2 || set.fogRamp.active) && context.fogMeshes && fogParts > 0)
    {
        set.fogVis = context.fogMeshes->CreateVis(worker, LANDMARK_SOURCE);
        if (Graphics::FOWMeshInstance* instances =
                context.fogMeshes->SetInstances(worker, set.fogVis, fogParts, LANDMARK_SOURCE))
        {
            uint32_t k = 0;
            for (const Part& part : parts)
            {
                const uint32_t batches = part.model ? ModelLibrary::GetFOWDrawCount(*part.model) : 0;
                if (batches == 0)
                    continue;
                Graphics::FOWMeshInstance& instance = instances[k++];
                instance = {};
                std::memcpy(instance.matrix, &part.transform, sizeof instance.matrix);
                instance.mesh = part.model->m_pFOWDrawData;
                instance.batchCount = batches;
                // The part's own state and not the set's, so the fog mesh of a part near a
                // pillaged building is pillaged as well.
                instance.batchMask = part.state;
            }
        }
        context.fogMeshes->SetInstanceScalar(worker, set.fogVis, set.fogRamp.value, LANDMARK_SOURCE);
    }

    // The footprints keep other systems' pieces off the parts.
    if (context.blockers)
    {
        std::vector<FootprintPart> footprints;
        for (const Part& part : parts)
        {
            if (!part.model)
                continue;
            const ObstructionProfileGeometry::View& footprint = part.model->m_Obstruction;
            FootprintPart f;
            f.points = footprint.pTriangleVertices;
            f.pointCount = footprint.nTriangleVertices;
            f.indices = footprint.pTriangleIndices;
            f.indexCount = footprint.nTriangleIndices;
            f.transform = part.transform;
            footprints.push_back(f);
        }
        std::vector<ZhqVector2> points;
        std::vector<uint16_t> indices;
        if (BuildFootprint(footprints.data(), static_cast<uint32_t>(footprints.size()), points, indices))
        {
            // The blocker outlives this function, so it gets heap copies and not the vectors'
            // storage, along with the function that frees them.
            auto* ownedPoints = new ZhqVector2[points.size()];
            auto* ownedIndices = new uint16_t[indices.size()];
            std::copy(points.begin(), points.end(), ownedPoints);
            std::copy(indices.begin(), indices.end(), ownedIndices);
            // The last count is in triangles and not in indices: 12 indices are passed as 4.
            set.blocker = context.blockers->AddTriangleBlocker(ownedPoints, static_cast<uint32_t>(points.size()),
                                                               ownedIndices, static_cast<uint32_t>(indices.size() / 3),
                                                               kModelBlockerKind, &ReleaseFootprint);
            // A null result means the database did not take the arrays, so they are still ours to
            // free. When it did take them, freeing them here as well would be a double delete.
            if (!set.blocker)
                ReleaseFootprint(ownedPoints, ownedIndices);
        }
    }
    LayDecals(set, parts, state, buildings, context, worker);
}

ZhqMatrixRow BlockTransform(const DistrictBlock& block)
{
    // An angle above this value means the block is mirrored. Adding a full turn does not change
    // the rotation, so about 7.78 turns the block by 1.5 and flips x. A block that is not mirrored
    // must keep its angle at or below 6.28318.
    constexpr float kTwoPi = 6.28318f;
    ZhqMatrixRow rotation, scale, turned, placed, out;
    ZhqMatrixRow::RotationZ(rotation, block.angle);
    ZhqMatrixRow::Scaling(scale, block.angle > kTwoPi ? -1.0f : 1.0f, 1.0f, 1.0f);
    ZhqMatrixRow::Translation(placed, block.x, block.y, block.z);
    // The turn comes before the flip, so the mirroring acts on the x axis after rotation; the move
    // to the block's position comes last and is not mirrored.
    ZhqMatrixRow::Multiply(turned, rotation, scale);
    return ZhqMatrixRow::Multiply(out, turned, placed);
}

namespace
{
// A corner moved 4 units further from the outline's origin along its own direction.
ZhqVector2 PushedOut(ZhqVector2 v)
{
    constexpr float kMargin = 4.0f;
    // (3, 4) has length 5 and moves to (5.4, 7.2). A corner at the origin has no direction and
    // stays put, which also avoids a division by zero.
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? ZhqVector2{v.x + kMargin * v.x / length, v.y + kMargin * v.y / length} : v;
}

ZhqVector2 Transformed(const ZhqMatrixRow& m, ZhqVector2 v)
{
    return {v.x * m.mRow0.x + v.y * m.mRow1.x + m.mRow3.x, v.x * m.mRow0.y + v.y * m.mRow1.y + m.mRow3.y};
}
} // namespace

namespace
{
// The corners of an outline are its even points (the odd ones are edge midpoints); fewer than
// three corners cover nothing, so such a district counts as having no outline.
uint32_t OutlineCorners(const WorldView::DistrictOutline* outline)
{
    // Twelve points give 6 corners. Four points give 2, which becomes 0, and the district's core
    // blocks then get shapes of their own.
    const uint32_t corners = outline ? static_cast<uint32_t>(outline->points.size() / 2) : 0;
    return corners >= 3 ? corners : 0;
}
} // namespace

bool BuildCityBlockerMesh(const std::vector<DistrictBlock>* const* blockSets, uint32_t count,
                          std::vector<ZhqVector2>& points, std::vector<uint16_t>& indices,
                          const WorldView::DistrictOutline* const* outlines)
{
    points.clear();
    indices.clear();
    constexpr size_t kMaxPoints = 65535;
    for (uint32_t d = 0; d < count; ++d)
    {
        const WorldView::DistrictOutline* outline = outlines ? outlines[d] : nullptr;
        const uint32_t outlineCorners = OutlineCorners(outline);
        if (outlineCorners)
        {
            // At the 16-bit limit the mesh ends with what has been gathered so far, and the result
            // still says whether that is usable.
            if (points.size() + outlineCorners > kMaxPoints)
                return !points.empty() && !indices.empty();
            // A fan from the first corner over the convex ring.
            const uint16_t base = static_cast<uint16_t>(points.size());
            for (uint32_t c = 0; c < outlineCorners; ++c)
                points.push_back({outline->points[2 * c].x, outline->points[2 * c].y});
            // Six corners give the triangles (0, 1, 2), (0, 2, 3), (0, 3, 4) and (0, 4, 5). The
            // fan covers the area exactly only because the ring is convex.
            for (uint32_t c = 2; c < outlineCorners; ++c)
                for (uint32_t corner : {0u, c - 1, c})
                    indices.push_back(static_cast<uint16_t>(base + corner));
        }
        // A null block set counts as empty. The conditional yields a temporary vector, which the
        // range loop keeps alive until it ends.
        for (const DistrictBlock& block : blockSets[d] ? *blockSets[d] : std::vector<DistrictBlock>{})
        {
            // The outline already covers the core blocks it was drawn around.
            if (!block.model || (outlineCorners && block.core))
                continue;
            // Only a city block entry has a shape number, so the cast waits for the kind test.
            // Other models take the first package value and are covered by their bounding boxes.
            const int32_t kind = block.model->GetKind() == LandmarkEntry::kCityBlockKind
                                     ? static_cast<const CityBlockEntry*>(block.model)->m_eShape
                                     : static_cast<int32_t>(kFirstPackageShape);
            ZhqVector2 outline[4];
            uint32_t corners = 0;
            const uint16_t* triangles = nullptr;
            uint32_t triangleIndices = 0;
            static constexpr uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
            if (kind >= static_cast<int32_t>(kFirstPackageShape))
            {
                // The model's 2D bounds, grown by 4 on every side.
                float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
                for (uint32_t i = 0; block.model->m_pBoundingBoxes && i < block.model->m_nModelCount; ++i)
                {
                    const ZhqBoundBox& box = block.model->m_pBoundingBoxes[i];
                    minX = std::min(minX, box.m_v3Min.x);
                    minY = std::min(minY, box.m_v3Min.y);
                    maxX = std::max(maxX, box.m_v3Max.x);
                    maxY = std::max(maxY, box.m_v3Max.y);
                }
                // Without boxes the limits are still inverted from their start values, and the
                // block adds nothing.
                if (!(minX <= maxX && minY <= maxY))
                    continue;
                outline[0] = {minX - 4, minY - 4};
                outline[1] = {maxX + 4, minY - 4};
                outline[2] = {maxX + 4, maxY + 4};
                outline[3] = {minX - 4, maxY + 4};
                corners = 4;
                triangles = kQuad;
                triangleIndices = 6;
            }
            else
            {
                // Shape numbers below 1 use shape 1. Larger ones are below kFirstPackageShape
                // here, since the branch above took the rest.
                const CityBlockShape& shape = kCityBlockShapes[kind < 1 ? 1 : kind];
                // Held to the four places of the local outline array; the index count below is
                // likewise held to six.
                corners = std::min<uint32_t>(shape.nVertices, 4);
                // The margin is added in the block's own space. BlockTransform only turns, mirrors
                // and moves, so it is still 4 units in the world.
                for (uint32_t i = 0; i < corners; ++i)
                    outline[i] = PushedOut(shape.vertices[i]);
                triangles = shape.triangleIndices;
                triangleIndices = std::min<uint32_t>(shape.nTriangleIndices, 6);
            }
            if (corners == 0 || triangleIndices == 0)
                continue;
            if (points.size() + corners > kMaxPoints)
                return !points.empty() && !indices.empty();
            const ZhqMatrixRow m = BlockTransform(block);
            const uint16_t base = static_cast<uint16_t>(points.size());
            for (uint32_t i = 0; i < corners; ++i)
                points.push_back(Transformed(m, outline[i]));
            // An index past the block's corners is pulled back to the last one, so it cannot reach
            // another block's points: with 3 corners an index of 3 becomes 2.
            for (uint32_t i = 0; i < triangleIndices; ++i)
                indices.push_back(static_cast<uint16_t>(base + std::min<uint32_t>(triangles[i], corners - 1)));
        }
    }
    return !points.empty() && !indices.empty();
}

namespace
{
struct BlockEntry
{
    // The angle is stored raw, with mirroring still coded as a value above a full turn, so that
    // BlockTransform can rebuild the same matrix from the entry.
    float x, y, z, angle;
};

void ApplyBlockEntries(uint32_t, void* vis, void* payload, uint32_t size, const Graphics::VisSourceLocation*)
{
    // The room behind the record was sized for exactly these entries when the vis was made.
    std::memcpy(static_cast<LandmarkParamVisRecord*>(vis) + 1, payload, size);
}

// A block's instance stands where its entry behind the record says; ids are entry indices,
// and the record has room for one entry an instance posted.
void PlaceBlockInstance(uint32_t, Graphics::ModelVis& vis, uint32_t id, uint32_t, float world[16])
{
    const auto* record = static_cast<const LandmarkParamVisRecord*>(vis.record);
    // The id is used directly as an entry index below, so the instance test must come first to
    // keep the read inside the room behind the record.
    if (!record || !vis.FindInstance(id))
    {
        for (int i = 0; i < 16; ++i)
            world[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        return;
    }
    BlockEntry entry;
    std::memcpy(&entry, reinterpret_cast<const BlockEntry*>(record + 1) + id, sizeof entry);
    // Goes through BlockTransform, as the fog meshes and the blocker mesh do, so that all three
    // agree on where a block stands and whether it is mirrored.
    DistrictBlock block;
    block.x = entry.x;
    block.y = entry.y;
    block.z = entry.z;
    block.angle = entry.angle;
    const ZhqMatrixRow m = BlockTransform(block);
    std::memcpy(world, &m, 16 * sizeof(float));
}

const Graphics::ModelVisDefinition& BlockVisDefinition()
{
    static const Graphics::ModelVisDefinition s_definition = [] {
        Graphics::ModelVisDefinition definition = Graphics::ModelVisDefinition::Default();
        definition.transform = &PlaceBlockInstance;
        // The software device's model path places each block's draws by their record.
        definition.drawSetups.fill(&Graphics::ModelVisDrawSetup::WriteObjectToWorld);
        // The blocks' bounds lead the parameter block, as a landmark's do.
        definition.viewMask = [](const Graphics::ModelVis& vis, const RenderView&) -> uint32_t {
            const auto* record = static_cast<const LandmarkParamVisRecord*>(vis.record);
            return record ? LandmarkBoundsViewMask(record->params) : ~0u;
        };
        return definition;
    }();
    return s_definition;
}
} // namespace

// Returns the number of decals that were given a grounding material, which is 0 when the function
// ends before the decal step. It does not compute set.bounds, so the caller must have set them for
// the view test.
uint32_t BuildBlocks(LandmarkVisualSet& set, std::vector<DistrictBlock>& blocks, uint32_t worker, uint32_t visibility,
                     float damage, const LandmarkLayoutContext& context, bool plotFlag,
                     const std::vector<GroundingMaterialOverride>* grounding)
{
    Release(set, worker, context);
    if (visibility == 0)
        return 0;
    const uint32_t count = static_cast<uint32_t>(blocks.size());
    // The first blocks in the list are the intact ones. The count covers the whole list, hidden
    // blocks included, so a block's state does not change when another one is hidden.
    const uint32_t intact = IntactBlockCount(damage, count);
    // Blocks on walls give way, unless they are the district's core.
    std::vector<float> xs, ys;
    // Maps a query result back to its block, as core blocks are not queried. With block 0 as core,
    // results 0 and 1 belong to blocks 1 and 2.
    std::vector<uint32_t> tested;
    for (uint32_t i = 0; i < count; ++i)
        if (!blocks[i].core)
        {
            xs.push_back(blocks[i].x);
            ys.push_back(blocks[i].y);
            tested.push_back(i);
        }
    std::vector<uint8_t> hidden(xs.size(), 0);
    if (context.blockers)
        QueryPoints(*context.blockers, 64, xs, ys, hidden);
    for (size_t k = 0; k < tested.size(); ++k)
        blocks[tested[k]].hiddenByBlockers = hidden[k];
    std::vector<uint32_t> shown;
    // The hidden flag is not refreshed for core blocks, so they are let through without reading
    // it. The model test here lets the code below use the model of a shown block without checking
    // again.
    for (uint32_t i = 0; i < count; ++i)
        if (blocks[i].model && blocks[i].visible && (blocks[i].core || !blocks[i].hiddenByBlockers))
            shown.push_back(i);
    // Takes an index into the full block list and not into shown. With 5 blocks and 3 intact,
    // blocks 3 and 4 are pillaged.
    auto stateOf = [&](uint32_t i) { return i < intact ? uint32_t{kStateWorked} : uint32_t{kStatePillaged}; };

    if ((visibility == 2 || set.modelRamp.active) && context.models && !shown.empty())
    {
        // Six bounds and then three tint values, the layout that the view mask callback reads from
        // the front.
        uint32_t params[9];
        std::memcpy(params, set.bounds, sizeof set.bounds);
        std::memcpy(params + 6, set.tint, sizeof set.tint);
        const uint32_t entryBytes = static_cast<uint32_t>(shown.size() * sizeof(BlockEntry));
        set.modelVis =
            LandmarkParamVisRecord::Create(*context.models, worker, params, &BlockVisDefinition(), entryBytes);
        if (set.modelVis)
        {
            if (auto* entries = static_cast<BlockEntry*>(context.models->PostToRecord(
                    worker, set.modelVis, Graphics::MakeVisCallbacks(&ApplyBlockEntries), entryBytes, LANDMARK_SOURCE)))
                for (size_t k = 0; k < shown.size(); ++k)
                {
                    const DistrictBlock& b = blocks[shown[k]];
                    entries[k] = {b.x, b.y, b.z, b.angle};
                }
            // One root instance a shown block, its id the block's entry.
            if (Graphics::ModelVisInstanceInput* records = context.models->AddInstances(
                    worker, set.modelVis, static_cast<uint32_t>(shown.size()), LANDMARK_SOURCE))
                for (uint32_t k = 0; k < shown.size(); ++k)
                {
                    const Graphics::ModelVisDrawDataModel* drawn = VisModelOf(blocks[shown[k]].model, context);
                    records[k] = {};
                    records[k].model = drawn ? &drawn->model : nullptr;
                    records[k].binding = drawn ? &drawn->binding : nullptr;
                    records[k].id = k;
                    records[k].meshMask = ~0u;
                }
            // Seeded by the set's position and drawn in shown order, so a rebuild at the same
            // place with the same blocks showing gives the same values.
            Math::TinyMT random(PositionSeed(set.transform));
            for (uint32_t k = 0; k < shown.size(); ++k)
                context.models->SetMaterialParameter(
                    worker, set.modelVis, k,
                    {StateHash(static_cast<uint8_t>(stateOf(shown[k]))), kAny, UnitRandom(random), 0}, LANDMARK_SOURCE);
            context.models->SetInstanceScalar(worker, set.modelVis, set.modelRamp.value, LANDMARK_SOURCE);
            const float data[2] = {plotFlag ? 0.0f : 2.0f, plotFlag ? 0.0f : 3.0f};
            uint8_t bytes[8];
            std::memcpy(bytes, data, sizeof bytes);
            context.models->SetInstanceData(worker, set.modelVis, bytes, LANDMARK_SOURCE);
        }
    }

    // Collected first because the instance array is requested with its final size. The indices are
    // those of the block list, as stateOf needs them.
    std::vector<uint32_t> fogged;
    for (uint32_t i : shown)
        if (ModelLibrary::GetFOWDrawCount(*blocks[i].model) > 0)
            fogged.push_back(i);
    if ((visibility != 2 || set.fogRamp.active) && context.fogMeshes && !fogged.empty())
    {
        set.fogVis = context.fogMeshes->CreateVis(worker, LANDMARK_SOURCE);
        if (Graphics::FOWMeshInstance* instances = context.fogMeshes->SetInstances(
                worker, set.fogVis, static_cast<uint32_t>(fogged.size()), LANDMARK_SOURCE))
            for (size_t k = 0; k < fogged.size(); ++k)
            {
                const DistrictBlock& b = blocks[fogged[k]];
                const ZhqMatrixRow m = BlockTransform(b);
                Graphics::FOWMeshInstance& instance = instances[k];
                instance = {};
                std::memcpy(instance.matrix, &m, sizeof instance.matrix);
                instance.mesh = b.model->m_pFOWDrawData;
                instance.batchCount = ModelLibrary::GetFOWDrawCount(*b.model);
                instance.batchMask = stateOf(fogged[k]);
            }
        context.fogMeshes->SetInstanceScalar(worker, set.fogVis, set.fogRamp.value, LANDMARK_SOURCE);
    }

    // Ground decals: each shown block's model decals that show in its state, at the block, on
    // the grounding material of the district's era where one covers the decal.
    uint32_t grounded = 0;
    if (set.noDecals || !context.decals || !context.decalTemplates)
        return grounded;
    // The chosen templates are gathered before the decal set exists, because creating it takes the
    // total count.
    std::vector<std::vector<const DecalTemplate*>> perBlock(shown.size());
    uint32_t total = 0;
    for (size_t k = 0; k < shown.size(); ++k)
    {
        uint32_t n = 0;
        const uint32_t state = stateOf(shown[k]);
        const DecalTemplate* const* templates = context.decalTemplates->For(*blocks[shown[k]].model, n);
        for (uint32_t d = 0; d < n; ++d)
        {
            // Decals that do not suit the block's state are dropped here, which is why the decal
            // set can be created with all layer bits on.
            if (!(templates[d]->mask & state))
                continue;
            const DecalTemplate* decal = templates[d];
            // The decal's priority is the height value the art's ranges are given in.
            if (const void* material = grounding ? GroundingMaterialFor(*grounding, state, decal->priority) : nullptr)
                decal = context.decalTemplates->WithMaterial(decal, material);
            // Counts a decal only when the template was replaced, so a lookup that finds no
            // material or gives back the same template adds nothing.
            grounded += decal != templates[d] ? 1u : 0u;
            perBlock[k].push_back(decal);
        }
        total += static_cast<uint32_t>(perBlock[k].size());
    }
    if (total == 0)
        return grounded;
    set.decalSet = context.decals->CreateDecalSet(worker, total, 0xFFFFFFFFu);
    if (!set.decalSet)
        return grounded;
    constexpr float kTwoPi = 6.28318f;
    for (size_t k = 0; k < shown.size(); ++k)
    {
        if (perBlock[k].empty())
            continue;
        const DistrictBlock& b = blocks[shown[k]];
        DecalPlacement placement{};
        placement.offset[0] = b.x;
        placement.offset[1] = b.y;
        // Sine and cosine repeat after a full turn, so the extra turn of a mirrored block drops
        // out of the rotation. The mirroring is passed on through flipBits.
        placement.cosine = std::cos(b.angle);
        placement.sine = std::sin(b.angle);
        placement.scale = 1.0f;
        placement.flipBits = b.angle > kTwoPi ? static_cast<int32_t>(kTerrainDecalFlipX) : 0;
        context.decals->SetDecals(worker, set.decalSet, placement, perBlock[k].data(),
                                  static_cast<uint32_t>(perBlock[k].size()));
    }
    return grounded;
}

void RefreshState(LandmarkVisualSet& set, uint32_t worker, uint32_t state, uint32_t stateHash,
                  const LandmarkLayoutContext& context)
{
    if (set.modelVis && context.models)
    {
        context.models->SetInstanceState(worker, set.modelVis, state, LANDMARK_SOURCE);
        // Adding the state to the seed gives the main model another random value when its state
        // changes, and the same one when a state returns at the same place.
        Math::TinyMT random(state + PositionSeed(set.transform));
        // Only the main part gets the new state hash; the attachments keep the material parameters
        // from the last Build.
        context.models->SetMaterialParameter(worker, set.modelVis, kMainPartWord,
                                             {stateHash, kAny, UnitRandom(random), 0}, LANDMARK_SOURCE);
    }
    if (set.fogVis && context.fogMeshes)
        context.fogMeshes->SetInstanceBatchMask(worker, set.fogVis, state, LANDMARK_SOURCE);
    // Layer 0 has no state bit, so a set marked noDecals matches no state.
    if (set.decalSet && context.decals)
        context.decals->SetDecalSetLayer(worker, set.decalSet, set.noDecals ? 0u : state);
}

void StartRamps(LandmarkVisualSet& set, uint32_t fromVisibility, uint8_t fromHidden, uint32_t toVisibility,
                uint8_t toHidden, float delay, float duration)
{
    // The weight is 1 only when the visibility is the wanted one and nothing hides the set. Going
    // from 2 to 1 unhidden runs the models from 1 to 0 and the fog meshes from 0 to 1, a crossfade
    // over the same delay and duration.
    auto weight = [](uint32_t visibility, uint8_t hidden, uint32_t wanted) {
        return visibility == wanted && hidden == 0 ? 1.0f : 0.0f;
    };
    set.modelRamp.Start(delay, duration, weight(fromVisibility, fromHidden, 2), weight(toVisibility, toHidden, 2),
                        true);
    set.fogRamp.Start(delay, duration, weight(fromVisibility, fromHidden, 1), weight(toVisibility, toHidden, 1), true);
}

bool Advance(LandmarkVisualSet& set, uint32_t worker, float seconds, const LandmarkLayoutContext& context)
{
    if (set.modelRamp.active)
    {
        const bool done = set.modelRamp.Advance(seconds);
        if (done)
        {
            // The flag is cleared here once the ramp reports its end; while it is set, Build and
            // BuildBlocks keep making the fading vis.
            set.modelRamp.active = 0;
            // Only a ramp that ended at 0 takes its vis down. One that ended higher was a fade-in,
            // and its vis stays.
            if (set.modelVis && set.modelRamp.value == 0.0f)
            {
                if (context.models)
                    context.models->DestroyVis(worker, set.modelVis, LANDMARK_SOURCE);
                set.modelVis = nullptr;
            }
        }
        // Runs after the possible removal, so a destroyed vis, whose handle is now null, is not
        // given a value. On the last step it also passes on the final value of a fade-in.
        if (set.modelVis && context.models)
            context.models->SetInstanceScalar(worker, set.modelVis, set.modelRamp.value, LANDMARK_SOURCE);
    }
    if (set.fogRamp.active)
    {
        // The fog ramp follows the same rules but on its own, so either vis can end its fade while
        // the other goes on.
        if (set.fogRamp.Advance(seconds))
        {
            set.fogRamp.active = 0;
            if (set.fogVis && set.fogRamp.value == 0.0f)
            {
                if (context.fogMeshes)
                    context.fogMeshes->DestroyVis(set.fogVis, worker, LANDMARK_SOURCE);
                set.fogVis = nullptr;
            }
        }
        if (set.fogVis && context.fogMeshes)
            context.fogMeshes->SetInstanceScalar(worker, set.fogVis, set.fogRamp.value, LANDMARK_SOURCE);
    }
    return IsFading(set);
}
} // namespace LandmarkVisuals

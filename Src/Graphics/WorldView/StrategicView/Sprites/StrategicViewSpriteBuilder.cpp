/*
 * Turns the lists of sprite records into instanced draws, with a cache sorted by key in between.
 * Update carries dirty records into the cache and animates the lens entries, Draw packs visible
 * entries into constant blocks cut at texture changes, and Flush replays the result for each map
 * copy. Cache order is draw order, so records and entries meet through the sort key alone.
 * MoveRecord and ResolveArt drop entries and set the dirty flag, leaving the rebuild to the next
 * Update. Create has to come before Draw, and Update before Draw within a frame, as Render does
 * it.
 */
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteBuilder.h"

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/VertexFormatStrides.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewDrawCommon.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace StrategicView
{
namespace
{
constexpr uint32_t kQuadVertexFormat = 2;
constexpr uint32_t kStaticUsage = 0;
// Not 2 / sqrt(3): the layout's own single-precision ratio.
constexpr float kHexHeightRatio = 1.15473437f;

// Its size is the stride Create registers for the vertex format, so the two have to change
// together.
struct QuadVertex
{
    float position[3];
    float unused[3];
    float uv[2];
};
static_assert(sizeof(QuadVertex) == 32);

// A unit square around the origin, which the sprite's matrix scales and places. The top edge, y =
// 0.5, has v = 0, so v grows downwards.
constexpr QuadVertex kQuad[4] = {
    {{-0.5f, 0.5f, 0.0f}, {}, {0.0f, 0.0f}},
    {{0.5f, 0.5f, 0.0f}, {}, {1.0f, 0.0f}},
    {{0.5f, -0.5f, 0.0f}, {}, {1.0f, 1.0f}},
    {{-0.5f, -0.5f, 0.0f}, {}, {0.0f, 1.0f}},
};
// Two triangles sharing the diagonal from corner 1 to corner 3, both wound the same way.
constexpr uint16_t kQuadIndices[6] = {0, 1, 3, 1, 2, 3};

struct SpritePair
{
    uint32_t entry;
    uint32_t sprite;
};

// The reloaded definition of a record's kind by name; null when it is gone.
const StrategicViewSpriteDef* FindDefinition(const StrategicViewSpriteConsumer& art, uint32_t list, uint32_t name)
{
    // Lens and lens edge records share one set of definitions, and fallout records use the effect
    // ones. A list without a case gives null, which makes ResolveArt drop its records, so a new
    // list with art needs a case here.
    switch (list)
    {
    case kListFeature:
        return FindByNameHash(art.Features(), name);
    case kListImprovement:
        return FindByNameHash(art.Improvements(), name);
    case kListBuilding:
        return FindByNameHash(art.Buildings(), name);
    case kListLens:
    case kListLensEdge:
        return FindByNameHash(art.UILenses(), name);
    case kListTerrain:
        return FindByNameHash(art.Definitions(kSpriteTerrain), name);
    case kListDistrict:
        return FindByNameHash(art.Definitions(kSpriteDistrict), name);
    case kListCity:
        return FindByNameHash(art.Definitions(kSpriteCity), name);
    case kListPark:
        return FindByNameHash(art.Definitions(kSpritePark), name);
    case kListFallout:
        return FindByNameHash(art.Definitions(kSpriteEffect), name);
    case kListUnit:
        return FindByNameHash(art.Definitions(kSpriteUnit), name);
    default:
        return nullptr;
    }
}
} // namespace

SpriteShading StrategicView_SpriteShading(const SpriteInstanceEntry& entry, uint16_t mode)
{
    SpriteShading s{{entry.tint[0], entry.tint[1], entry.tint[2], entry.tint[3]}, entry.anim, 0.0f};
    switch (mode)
    {
    case 0:
        s = {{1, 1, 1, 1}, 0.0f, 1.0f};
        break;
    case 1:
        s = {{1, 1, 1, 1}, 0.0f, 0.0f};
        break;
    // Unlike the modes below, this one leaves the animation value in a.
    case kSpriteModeAnimated:
        s.colour[3] = 1.0f;
        break;
    case kSpriteModeNotScaled:
        s.colour[3] = 1.0f;
        s.a = 0.0f;
        break;
    case kSpriteModeFading:
        s.colour[3] = entry.anim;
        s.a = 0.0f;
        break;
    case kSpriteModeMultiple:
        s.colour[3] = 1.0f;
        s.a = 0.0f;
        s.t = 1.0f;
        break;
    default:
        break;
    }
    return s;
}

// Returns the progress for this frame and moves time, which the caller keeps between frames. The
// negated comparison in the guard also catches a NaN duration, and time stays untouched then.
float StrategicView_AdvanceSpriteAnimation(uint32_t animType, float duration, float dt, float& time)
{
    // A duration that is not positive would divide by zero: such a marker stands still.
    if (!(duration > 0.0f) || !std::isfinite(duration))
        return 0.0f;
    const float d = duration;
    switch (animType)
    {
    case kAnimInterpolateForwardOnce:
    case kAnimFadeInOnce:
        // The test looks at the time before the step, so the last step can pass 1: with d = 1 and
        // dt = 0.3 the results are 0.3, 0.6, 0.9, 1.2, and from then on 1.
        if (time > d)
            return 1.0f;
        time += dt;
        return time / d;
    case kAnimInterpolateBackwardOnce:
    case kAnimFadeOutOnce:
        // Counts down the same way: the last step can dip below 0, and later calls return 0
        // without moving the time.
        if (time <= d)
        {
            time += dt;
            return 1.0f - time / d;
        }
        return 0.0f;
    case kAnimInterpolateLoop:
    case kAnimFadeLoop:
        // The time moves before the division, so each turn overshoots by one step.
        if (time <= d)
        {
            time += dt;
            return time / d;
        }
        // One turn lasts 2d, up and then down. The excess is dropped, not carried over: with d = 1
        // and dt = 0.3, seven steps reach 2.1, and the eighth call starts again from 0.
        if (time > 2.0f * d)
        {
            time = 0.0f;
            return 0.0f;
        }
        time += dt;
        return 2.0f - time / d;
    default:
        return 0.0f;
    }
}

bool SpriteBuilder::Create(uint32_t)
{
    // Makes a second Create release the handles of the first instead of losing them.
    Destroy();
    if (Graphics::GetVertexFormatStride(kQuadVertexFormat) == 0)
        Graphics::RegisterVertexFormatStride(kQuadVertexFormat, sizeof(QuadVertex));
    // A plain set that Draw falls back on when it gets no program instance.
    m_hResourceSet = Graphics::Renderer::CreateHandleSet(kTagSprites, 1, nullptr, 0);
    m_hVertexBuffer = Graphics::Renderer::CreateVertexBuffer(kStaticUsage, kQuadVertexFormat, 4, kQuad, 0, 0);
    m_hIndexBuffer = Graphics::Renderer::CreateIndexBuffer(kStaticUsage, 0, 6, kQuadIndices, 0, 0);
    // Each Create restarts the sequence, so the numbers handed to new cache entries repeat from
    // run to run for the same order of insertions.
    m_Random.Seed(kSpriteSeed);
    // After a failure the handles that were made stay held until Destroy, which checks each one.
    return m_hResourceSet && m_hVertexBuffer && m_hIndexBuffer;
}

// Handles are tested and then zeroed, so it can run before Create or twice in a row. Records and
// cache entries are not touched.
void SpriteBuilder::Destroy()
{
    if (m_hIndexBuffer)
        Graphics::Renderer::ReleaseIndexBuffer(m_hIndexBuffer);
    if (m_hVertexBuffer)
        Graphics::Renderer::ReleaseVertexBuffer(m_hVertexBuffer);
    if (m_hResourceSet)
        Graphics::Renderer::ReleaseHandleSet(m_hResourceSet);
    m_Instances.Release();
    m_hIndexBuffer = m_hVertexBuffer = 0;
    m_hResourceSet = 0;
}

// A width of 2 gives a height of about 2.30947, and a divisor of 256 then a scale of about
// 0.00902. A zero divisor gives scale 0 instead of infinity. No record is marked dirty here, so
// entries already cached stay as they were filled.
void SpriteBuilder::SetScale(float hexWidth, float divisor)
{
    m_fHexWidth = hexWidth;
    m_fHexHeight = hexWidth * kHexHeightRatio;
    m_fSpriteScale = divisor != 0.0f ? m_fHexHeight / divisor : 0.0f;
}

void SpriteBuilder::UpdateList(uint32_t list, const StrategicViewSpriteConsumer& art, float dt, bool lens)
{
    for (SpriteRecord& record : m_aLists[list].Records())
    {
        // A clean map record changes nothing: only lens records look their entry up every frame.
        if (!lens && !(record.flags & kSpriteDirty))
            continue;
        // Either the key's own position or the place where it belongs. HasKeyAt tells which, and
        // inserting at that index keeps the cache sorted.
        size_t at = m_Cache.LowerBound(record.sortKey);
        const bool active = record.Active();
        if (record.flags & kSpriteDirty)
        {
            if (active)
            {
                // An existing entry is refilled in place and draws no new random number. Records
                // with equal sort keys share the entry, and the one filled last decides what it
                // shows.
                if (!m_Cache.HasKeyAt(at, record.sortKey))
                    m_Cache.InsertAt(at, record.sortKey, m_Random.NextFloat());
                Fill(list, m_Cache[at], record, art);
            }
            else if (m_Cache.HasKeyAt(at, record.sortKey))
                m_Cache.EraseAt(at);
            // Cleared for inactive records as well, since removing their entry is all the work
            // there was.
            record.flags &= uint8_t(~kSpriteDirty);
        }
        else if (lens && m_Cache.HasKeyAt(at, record.sortKey))
            m_Cache[at].visible = active ? 1 : 0;
        // Asked again because an erase above leaves the next key, or the end of the cache, at this
        // index.
        if (!lens || !m_Cache.HasKeyAt(at, record.sortKey))
            continue;
        SpriteInstanceEntry& entry = m_Cache[at];
        if ((record.flags & kSpriteFocused) && record.art)
        {
            // Only the lens lists get this far, and FindDefinition resolves those from the UI lens
            // definitions, which is what the cast relies on.
            const auto* def = static_cast<const StrategicViewUILensDef*>(record.art);
            entry.anim = StrategicView_AdvanceSpriteAnimation(def->animType, def->animDuration, dt, entry.animTime);
        }
        else
        {
            // Without focus the clock goes back to 0, so the animation starts from the beginning
            // when focus returns.
            entry.anim = 0.0f;
            entry.animTime = 0.0f;
        }
    }
}

void SpriteBuilder::Update(const StrategicViewSpriteConsumer& art, float dt, uint32_t mode)
{
    // Relies on the map lists being numbered without a gap from terrain to fallout. The unit list
    // lies outside that range and has its own call.
    for (uint32_t list = kListTerrain; list <= kListFallout; ++list)
        UpdateList(list, art, dt, false);
    UpdateList(kListUnit, art, dt, false);
    // In mode 1 the lens lists are left alone: their dirty flags wait for the next update in
    // another mode, and their cached entries stay as they are.
    if (mode != 1)
    {
        UpdateList(kListLens, art, dt, true);
        UpdateList(kListLensEdge, art, dt, true);
    }
}

uint32_t SpriteBuilder::Draw(const RenderView& view, StrategicViewRenderContext& context)
{
    if (!context.HasBucket(kBucketSprites))
        return 0;
    // One pass over the cache: each run of visible sprites with the same two textures, up to a
    // draw's worth, fills one constant block as it is met (a first pass listing the sprites and
    // a second reading them again cost two more walks over every entry).
    uint32_t draws = 0;
    // Null when no memory was available for the current run. Its sprites are then counted but
    // neither written nor drawn.
    StrategicViewSpriteConstants* block = nullptr;
    Graphics::CommandStreamNode* node = nullptr;
    uint16_t handle0 = 0, handle1 = 0;
    uint32_t n = 0;
    // Every draw's state but its two textures.
    const Graphics::DrawState common =
        StrategicView_HexDrawState(kProgramSprites, 2, m_hIndexBuffer, m_hVertexBuffer, 2);
    // Closes the open run and records its draw. n returns to 0 even when the block or the state
    // record failed, so one lost run does not spill into the next.
    const auto finish = [&] {
        if (n == 0)
            return;
        if (block)
        {
            Graphics::DrawState state = common;
            state.textures[0] = handle0;
            state.textures[1] = handle1;
            // The sprites' states live on the context's main stream, which their set replays.
            const uint32_t added = context.m_pStream ? context.m_pStream->AddStateRecord(state) : 0;
            // The instance is looked up by the context's view block, so each context draws with
            // its own. Handle 0 selects the plain set instead.
            const uint16_t instance =
                m_Instances.For(context.m_hViewConstantsB, context.m_hViewConstantsB, kProgramSprites);
            // node is used only under a non-null block, which implies a node. The count goes up
            // only for draws that were really recorded.
            if (added != 0 &&
                node->AddDrawInstanced(added, instance ? instance : m_hResourceSet, 0, 0, uint16_t(n), 0xFFFFFFFFu))
                ++draws;
        }
        n = 0;
    };
    for (size_t e = 0; e < m_Cache.Size(); ++e)
    {
        const SpriteInstanceEntry& entry = m_Cache[e];
        if (!entry.visible)
            continue;
        // An entry's arrays hold kSpritesPerEntry sprites, so a larger count must not be read.
        const uint32_t count = std::min(entry.count, kSpritesPerEntry);
        for (uint32_t s = 0; s < count; ++s)
        {
            const uint16_t texture0 = TextureHandleOf(entry.texture0[s]);
            const uint16_t texture1 = TextureHandleOf(entry.texture1[s]);
            // Runs are cut, never regrouped, because the cache order is the paint order: texture
            // pairs A A B A make three draws. Forty sprites of one pair make two, of 32 and 8.
            if (n == kSpritesPerDraw || (n != 0 && (texture0 != handle0 || texture1 != handle1)))
                finish();
            if (n == 0)
            {
                handle0 = texture0;
                handle1 = texture1;
                // Room for the draw and its block is asked for together, so both land in the same
                // node.
                node = context.NodeWithRoom(kBucketSprites, 1, sizeof(StrategicViewSpriteConstants));
                block = node ? reinterpret_cast<StrategicViewSpriteConstants*>(
                                   node->AllocateConstantData(sizeof(StrategicViewSpriteConstants)))
                             : nullptr;
            }
            if (block)
            {
                const uint32_t k = n;
                StrategicView_CopyMatrix(block->matrix[k], entry.matrix[s]);
                std::copy(entry.uv[s], entry.uv[s] + 4, block->region[k]);
                // Looked up for each sprite, since the sprites of one entry can have different
                // modes.
                const SpriteShading shading = StrategicView_SpriteShading(entry, entry.mode[s]);
                std::copy(shading.colour, shading.colour + 4, block->colour[k]);
                block->slices[k][0] = TextureSliceOf(entry.texture0[s]) + entry.sliceOffset[s];
                block->slices[k][1] = TextureSliceOf(entry.texture1[s]);
                block->anim[k][0] = shading.a;
                block->anim[k][1] = shading.t;
            }
            // Counted without a block too, so the next cut falls where it would have fallen
            // anyway.
            ++n;
        }
    }
    // The last run has no following sprite to close it.
    finish();
    Flush(view, context);
    return draws;
}

// The items are recorded once and replayed here for each map copy, with only the view and scale
// constants changing. The bucket is used unchecked, because Draw has already made sure that it
// exists.
void SpriteBuilder::Flush(const RenderView& view, StrategicViewRenderContext& context) const
{
    const Graphics::StateSortSlot& slot = context.m_apBuckets[kBucketSprites]->GetSlot(0);
    if (!slot.head || slot.head->GetDrawCount() == 0 || !context.m_pStream)
        return;
    const uint32_t copies = StrategicView_MapCopyCount(view);
    for (uint32_t i = 0; i < copies; ++i)
    {
        const uint16_t slots[2] = {kConstantSetView, kConstantSetCopyScale};
        const uint16_t handles[2] = {context.m_ahCopyConstants[kCopyView][i], context.m_ahCopyConstants[kCopyScale][i]};
        Graphics::StateSortPassDesc pass;
        pass.pipeline = kPassSprites;
        // Without a colour target the pass declares none, instead of one with a null handle.
        pass.targetCount = view.target.colorTarget ? 1 : 0;
        pass.targets[0] = view.target.colorTarget;
        pass.name = "Strategic View Sprites";
        pass.itemFilter = 0xFFFFFFFFu;
        pass.viewMask = 0xFFFFFFFFu;
        pass.bindingCount = 2;
        pass.bindingSlots = slots;
        pass.bindingHandles = handles;
        context.m_apBuckets[kBucketSprites]->WaitAndRecordIntoStream(*context.m_pStream, pass);
    }
}

uint32_t SpriteBuilder::Render(const RenderView& view, StrategicViewRenderContext& context,
                               const StrategicViewSpriteConsumer& art)
{
    // The update comes first, so records marked dirty since the last frame already show in this
    // one.
    Update(art, view.frameTime, context.m_nMode);
    return Draw(view, context);
}

void SpriteBuilder::ClearList(uint32_t list)
{
    // An unknown list number is ignored. The list gets the cache so that its entries can go along
    // with its records.
    if (list < kSpriteListCount)
        m_aLists[list].Clear(m_Cache);
}

void SpriteBuilder::ClearAll()
{
    for (uint32_t list : {7u, 6u, 5u, 4u, 3u, 2u, 1u, 0u, 8u, 9u, uint32_t(kListUnit)})
        ClearList(list);
    // Removes whatever entries the lists did not take with them, so none is left without a record.
    m_Cache.Clear();
}

void SpriteBuilder::MoveRecord(uint32_t list, uint64_t key, const ZhqMatrixRow& placement, uint64_t sortKey)
{
    if (list >= kSpriteListCount)
        return;
    // An unknown key changes nothing. Neither does an unchanged sort key, and in that case the new
    // placement is ignored as well.
    SpriteRecord* record = m_aLists[list].FindByKey(key);
    if (!record || record->sortKey == sortKey)
        return;
    // The cache holds one entry a sort key: the old plot's entry goes, and any other record that
    // drew through it is rebuilt on the next frame.
    const uint64_t from = record->sortKey;
    m_Cache.RemoveKey(from);
    record->placement = placement;
    record->sortKey = sortKey;
    record->flags |= kSpriteDirty;
    // The moved record already has its new key and is not matched here. Only this list is searched
    // for sharers of the old one.
    for (SpriteRecord& other : m_aLists[list].Records())
        if (other.sortKey == from)
            other.flags |= kSpriteDirty;
}

// Has to run after an art reload and before the next Update, which reads definitions through
// record.art. Returns how many records were dropped.
uint32_t SpriteBuilder::ResolveArt(const StrategicViewSpriteConsumer& reloaded)
{
    uint32_t dropped = 0;
    for (uint32_t list = 0; list < kSpriteListCount; ++list)
    {
        auto& records = m_aLists[list].Records();
        // The index moves on only past records that stay: after erasing record 3, the former
        // record 4 is at 3 and still has to be looked at.
        for (size_t i = 0; i < records.size();)
        {
            SpriteRecord& record = records[i];
            // Records without art have nothing to look up and are kept as they are.
            if (record.art == nullptr)
            {
                ++i;
                continue;
            }
            if (const StrategicViewSpriteDef* def = FindDefinition(reloaded, list, record.artName))
            {
                record.art = def;
                // The entry was filled from the old definition, so it has to be rebuilt.
                record.flags |= kSpriteDirty;
                ++i;
                continue;
            }
            // Its definition went with the old art: nothing could draw it.
            m_Cache.RemoveKey(record.sortKey);
            // This ends the life of the reference above, so the cache entry had to be removed
            // through its sort key first.
            records.erase(records.begin() + ptrdiff_t(i));
            ++dropped;
        }
    }
    if (dropped != 0)
        Platform::LogLinePrintf(u"StrategicView.log",
                                " Strategic view sprites: %u records dropped, their art is gone after the reload\r\n",
                                dropped);
    return dropped;
}
} // namespace StrategicView

/*
 * Turns the visibility and type values stored per plot into calls on the sink. A refresh asks
 * Resolve which layer should show, compares it with shownLayer, takes the old landmark down when
 * they differ and puts the new one up, then records what shows so that the next refresh can tell
 * what changed. Improvements also depend on what the six neighbours show, so a change at one plot
 * refreshes that plot first and then the ring round it. Create and Bind come before any refresh:
 * without records or translate tables a refresh returns at once.
 */
#include "Graphics/WorldView/Landmarks/PlotLandmarkState.h"

#include "Graphics/WorldView/Map/HexDirections.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"
#include "Graphics/WorldView/Map/WorldViewTranslate.h"
#include "Platform/TextHash.h"

namespace
{
// The world view without a sink or tables yet: nothing to keep in step.
class NullSink final : public PlotLandmarkSink
{
public:
    void SetClutterSuppression(uint64_t, int32_t) override {}
    void RemoveLandmark(uint64_t) override {}
    void PlaceLandmark(uint64_t, uint32_t) override {}
    void SetLandmarkVisibility(uint64_t, int32_t, float, float) override {}
    void SetLandmarkContext(uint64_t, int32_t, uint32_t, uint32_t, uint32_t, int32_t, int32_t) override {}
    // Reports no fence, so a refresh without a sink goes on to AddFence, which does nothing here.
    bool HasFence(uint64_t, uint32_t) const override { return false; }
    void UpdateFence(uint64_t, uint32_t, uint32_t, int32_t, int32_t) override {}
    void AddFence(uint64_t, uint32_t, uint32_t, int32_t, int32_t) override {}
    void RemoveFence(uint64_t, uint32_t) override {}
    void SetFenceVisibility(uint64_t, uint32_t, int32_t, float, float) override {}
};

NullSink& TheNullSink()
{
    // Built on first use and shared by all grids without a sink; it has no state, so sharing mixes
    // nothing up.
    static NullSink sink;
    return sink;
}
} // namespace

// The first layer, from the park down, that is visible and has something to show wins. An
// improvement whose entry is missing or has no records falls through, so a visible feature with a
// landmark shows in its place. Only the plot's own fields and the tables are read, so a neighbour
// never changes the layer.
int32_t PlotLandmarkState::Resolve(const WorldViewTranslate& translate) const
{
    if (specialHash != 0 && improvementVisibility != 0)
        return kLayerNationalPark;
    if (improvementType != -1 && improvementVisibility != 0)
        if (const ImprovementLandmarkEntry* entry = translate.GetImprovementLandmarks(improvementType);
            entry && !entry->records.empty())
            return kLayerImprovement;
    if (featureType != -1 && featureVisibility != 0 && translate.GetFeatureLandmark(featureType) != 0)
        return kLayerFeature;
    if (resourceType != -1 && resourceVisibility != 0 && translate.GetResourceLandmark(resourceType) != 0)
        return kLayerResource;
    return kLayerNone;
}

int32_t LandmarkVisibilityState(int32_t visibility)
{
    return visibility == 1 || visibility == 2 ? visibility : 0;
}

uint64_t PlotLandmarkKey(int32_t x, int32_t y)
{
    // The casts to uint32_t come before the widening, or a negative x would spread its sign bits
    // over the y half: (-1, 2) gives 0x00000002FFFFFFFF.
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
}

void PlotLandmarkGrid::Create(int32_t width, int32_t height, bool wrapX)
{
    m_Width = width > 0 ? width : 0;
    m_Height = height > 0 ? height : 0;
    m_WrapX = wrapX;
    // The product is formed in size_t so that it does not overflow int32_t. A width or height of 0
    // or less leaves no records, and At then finds no plot. Calling Create again overwrites every
    // record, shown fields included, without a call to the sink.
    m_Records.assign(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), PlotLandmarkState{});
}

void PlotLandmarkGrid::Release()
{
    m_Records.clear();
    // clear alone keeps the capacity; this asks for the memory to be given back. The tables and
    // the sink stay bound.
    m_Records.shrink_to_fit();
    m_Width = m_Height = 0;
}

// The grid keeps both pointers without owning them, so they must outlive its use or be bound anew.
// Bind the sink before the first refresh: the shown fields also advance against the null sink, and
// a sink bound later is not sent the placements already recorded.
void PlotLandmarkGrid::Bind(const WorldViewTranslate* translate, PlotLandmarkSink* sink)
{
    m_pTranslate = translate;
    m_pSink = sink;
}

const PlotLandmarkState* PlotLandmarkGrid::At(int32_t x, int32_t y) const
{
    // A width of 0 must leave here, before the remainder below divides by it.
    if (m_Width <= 0 || y < 0 || y >= m_Height)
        return nullptr;
    if (m_WrapX)
    {
        // The remainder keeps the sign of x, hence the correction after it: with width 20, -1
        // stays -1 and becomes 19, while 41 becomes 1.
        x %= m_Width;
        if (x < 0)
            x += m_Width;
    }
    if (x < 0 || x >= m_Width)
        return nullptr;
    // Row-major, the order RemoveNationalParkAnchor relies on to turn a record's address back into
    // an index. The pointer holds until the next Create or Release.
    return &m_Records[static_cast<size_t>(y) * static_cast<size_t>(m_Width) + static_cast<size_t>(x)];
}

PlotLandmarkState* PlotLandmarkGrid::At(int32_t x, int32_t y)
{
    return const_cast<PlotLandmarkState*>(static_cast<const PlotLandmarkGrid&>(*this).At(x, y));
}

bool PlotLandmarkGrid::Neighbour(int32_t x, int32_t y, int32_t direction, int32_t& nx, int32_t& ny) const
{
    return HexNeighbour(m_Width, m_Height, m_WrapX, x, y, direction, nx, ny);
}

// A record that names a neighbour's improvement beats the general one wherever it stands in the
// list: with records for adjacent 0 and adjacent 7, one neighbour showing improvement 7 picks the
// second. Between several matches the lowest direction wins, then the record order. Without a
// match the first record with adjacent 0 is used.
const ImprovementLandmarkRecord* PlotLandmarkGrid::FindImprovementLandmark(int32_t x, int32_t y,
                                                                           int32_t improvement) const
{
    if (!m_pTranslate)
        return nullptr;
    const ImprovementLandmarkEntry* entry = m_pTranslate->GetImprovementLandmarks(improvement);
    if (!entry || entry->records.empty())
        return nullptr;
    for (int32_t direction = 0; direction < 6; ++direction)
    {
        int32_t nx = 0, ny = 0;
        if (!Neighbour(x, y, direction, nx, ny))
            continue;
        const PlotLandmarkState* neighbour = At(nx, ny);
        // What the neighbour shows counts, not what it was told: a hidden improvement is passed
        // over, and a neighbour not yet refreshed does not count.
        if (!neighbour || neighbour->shownLayer != kLayerImprovement)
            continue;
        // 0 marks the general record, so it must not match a neighbour here, even one of
        // improvement type 0.
        for (const ImprovementLandmarkRecord& record : entry->records)
            if (record.adjacent != 0 && record.adjacent == neighbour->improvementType)
                return &record;
    }
    for (const ImprovementLandmarkRecord& record : entry->records)
        if (record.adjacent == 0)
            return &record;
    return nullptr;
}

void PlotLandmarkGrid::RefreshPlotState(int32_t x, int32_t y)
{
    PlotLandmarkState* state = At(x, y);
    if (!state || !m_pTranslate)
        return;
    PlotLandmarkSink& sink = m_pSink ? *m_pSink : TheNullSink();
    const WorldViewTranslate& translate = *m_pTranslate;
    const uint64_t key = PlotLandmarkKey(x, y);
    const int32_t e = state->Resolve(translate);
    const int32_t f = state->shownLayer;

    // The old layer goes first, with its clutter suppression and fence, while shownFence still
    // names the fence to remove. Zeroing the shown fields lets the next layer start from nothing.
    if (e != f && f != kLayerNone)
    {
        sink.SetClutterSuppression(key, 0);
        sink.RemoveLandmark(key);
        if (state->shownFence != 0)
            sink.RemoveFence(key, state->shownFence);
        state->shownFence = 0;
        state->shownLandmark = 0;
    }
    // Features and resources have neither fence nor context, so they finish here. The landmark is
    // placed only when the layer changes; its visibility is sent on each refresh.
    if (e == kLayerFeature || e == kLayerResource)
    {
        const bool feature = e == kLayerFeature;
        if (e != f)
            sink.PlaceLandmark(key, feature ? translate.GetFeatureLandmark(state->featureType)
                                            : translate.GetResourceLandmark(state->resourceType));
        sink.SetLandmarkVisibility(
            key, LandmarkVisibilityState(feature ? state->featureVisibility : state->resourceVisibility), 0.0f, 0.0f);
        state->shownLayer = e;
        return;
    }
    // Whatever showed before is already down, so only the new state is recorded.
    if (e == kLayerNone)
    {
        state->shownLayer = e;
        return;
    }

    if (e != f && e == kLayerNationalPark)
    {
        sink.PlaceLandmark(key, state->specialHash);
        sink.SetClutterSuppression(key, 1);
    }
    const ImprovementLandmarkRecord* record = FindImprovementLandmark(x, y, state->improvementType);
    if (e != f && e == kLayerImprovement && record)
    {
        sink.PlaceLandmark(key, record->landmark);
        sink.SetClutterSuppression(key, record->suppressResource ? 1 : 0);
        state->shownLandmark = record->landmark;
    }
    // An improvement that keeps showing can still change its record when a neighbour changes. The
    // new landmark replaces the old one, and visibility and clutter suppression are sent again for
    // it. One placed just above already matches shownLandmark and is not placed twice.
    if (record && record->landmark != state->shownLandmark)
    {
        sink.RemoveLandmark(key);
        sink.PlaceLandmark(key, record->landmark);
        sink.SetLandmarkVisibility(key, LandmarkVisibilityState(state->improvementVisibility), 0.0f, 0.0f);
        sink.SetClutterSuppression(key, record->suppressResource ? 1 : 0);
        state->shownLandmark = record->landmark;
    }
    const uint32_t eraArt = translate.GetEraLandmarkArtEra(state->improvementEra);
    sink.SetLandmarkContext(
        key, state->improvementOwner, eraArt, translate.GetAurevantNameHash(state->improvementAurevant),
        translate.GetResourceNameHash(state->resourceType), state->improvementCondition, state->improvementValue);
    if (e == kLayerImprovement && record)
    {
        const int32_t visibility = LandmarkVisibilityState(state->improvementVisibility);
        // A fence the sink already has is updated in place rather than added twice; a record
        // without a fence takes down the one that shows.
        if (record->fence != 0 && sink.HasFence(key, record->fence))
            sink.UpdateFence(key, record->fence, eraArt, state->improvementCondition, visibility);
        else if (record->fence != 0)
            sink.AddFence(key, record->fence, eraArt, state->improvementCondition, visibility);
        else if (state->shownFence != 0)
            sink.RemoveFence(key, state->shownFence);
        state->shownFence = record->fence;
    }
    state->shownLayer = e;
}

// The plot comes first because its neighbours read its shownLayer to pick their records. One ring
// is enough: a neighbour's layer does not depend on this plot, so its own neighbours see no
// change.
void PlotLandmarkGrid::RefreshPlotAndNeighbours(int32_t x, int32_t y)
{
    RefreshPlotState(x, y);
    for (int32_t direction = 0; direction < 6; ++direction)
    {
        int32_t nx = 0, ny = 0;
        if (Neighbour(x, y, direction, nx, ny))
            RefreshPlotState(nx, ny);
    }
}

void PlotLandmarkGrid::SetPlotLayerVisibility(int32_t x, int32_t y, int32_t layer, int32_t visibility, float start,
                                              float length)
{
    PlotLandmarkState* state = At(x, y);
    if (!state)
        return;
    if (layer == kLayerNationalPark || layer == kLayerImprovement)
        state->improvementVisibility = visibility;
    else if (layer == kLayerFeature)
        state->featureVisibility = visibility;
    else if (layer == kLayerResource)
        state->resourceVisibility = visibility;
    // The refresh may send a visibility with zero start and length, so the call with the caller's
    // timing has to follow it. The refresh may also change the layer: hiding an improvement over a
    // visible feature leaves the feature showing, and the improvement's visibility is then not
    // sent.
    RefreshPlotAndNeighbours(x, y);
    PlotLandmarkSink& sink = m_pSink ? *m_pSink : TheNullSink();
    const uint64_t key = PlotLandmarkKey(x, y);
    const int32_t landmarkState = LandmarkVisibilityState(visibility);
    if (layer == state->shownLayer)
        sink.SetLandmarkVisibility(key, landmarkState, start, length);
    if (state->shownFence != 0)
        sink.SetFenceVisibility(key, state->shownFence, landmarkState, start, length);
}

void PlotLandmarkGrid::RemoveNationalParkAnchor(const int32_t (*plots)[2], int32_t count,
                                                const std::vector<uint32_t>& featureWords)
{
    // At most 32 plots are read; a negative count reads none.
    count = count < 0 ? 0 : (count > 32 ? 32 : count);
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t x = plots[i][0], y = plots[i][1];
        PlotLandmarkState* state = At(x, y);
        if (!state)
            continue;
        // Taken from the record's address, so an x that At wrapped still finds its own word.
        const size_t index = static_cast<size_t>(state - m_Records.data());
        const uint32_t word = index < featureWords.size() ? featureWords[index] : 0u;
        // 0x02000000 passes, 0x06000000 fails on bit 26, and a missing word fails as 0. The first
        // word that passes ends the search, whether or not its plot carries the park's hash.
        if (!IsNationalParkAnchorWord(word))
            continue;
        if (state->specialHash == WorldViewNames::WorldView::kNationalPark)
        {
            state->specialHash = 0;
            RefreshPlotAndNeighbours(x, y);
        }
        return;
    }
}

void PlotEventWorldPosition(int32_t x, int32_t y, const float rows[4][2], float& worldX, float& worldY)
{
    // In 64 bits: a script's plot may sit at the ends of the int32 range.
    const float q = static_cast<float>(static_cast<int64_t>(x) - (y >> 1));
    // Plot (5, 3) gives q = 5 - 1 = 4, r = 3 and s = -7; the three sum to 0.
    const float r = static_cast<float>(y);
    const float s = -q - r;
    worldX = q * rows[0][0] + r * rows[1][0] + s * rows[2][0] + rows[3][0];
    worldY = q * rows[0][1] + r * rows[1][1] + s * rows[2][1] + rows[3][1];
}

// The world view's wonder movies: the list and reveal slot, facings, the clocks and the
// per-frame update with its "Profile.csv" line.
#include "Graphics/WorldView/WonderMovieSystem/WorldView_WonderMovieSystem.h"

#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieArtData.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace WonderMovies
{
namespace
{
// Keeps the wonder plots' movies and passes game events and frames to them. AddWonder picks the
// facing, InitMovie builds the movie from the art's definition, and the record joins m_Movies,
// where the setters find it by plot key. BeginReveal moves a record into m_Reveal and EndReveal
// moves it back, so lookups in the list don't see a movie during its reveal. Load must come before
// AddWonder, which does nothing without art and a vis port. Update advances the clocks from the
// reveal's time before it moves the movies on.
constexpr float kMinimumRampDown = 0.005f;
constexpr float kRampDownStart = 0.5f; // seconds into the reveal before the clocks slow

int32_t PlotX(uint64_t key)
{
    // A plot key packs x in the low and y in the high 32 bits: 0x0000000300000005 is x 5, y 3. The
    // signed cast brings back negative coordinates.
    return int32_t(uint32_t(key));
}
int32_t PlotY(uint64_t key)
{
    return int32_t(uint32_t(key >> 32));
}

uint32_t DisplayModeOf(uint32_t kind)
{
    // An unknown kind becomes kShowNothing, so no undefined mode reaches a movie.
    return kind == kShowModel ? kShowModel : kind == kShowFogOfWar ? kShowFogOfWar : kShowNothing;
}
} // namespace

void WonderMovieSystem::Load(const WonderMovieArtData* art, const WonderMovieSystems& systems,
                             const WonderMovieWorld& world)
{
    m_pArt = art;
    m_Systems = systems;
    m_World = world;
}

void WonderMovieSystem::RegisterAssetClass(AssetLibrary* library)
{
    // The old library goes first, so this object has at most one registered; a null library just
    // unregisters.
    UnregisterAssetClass();
    if (!library)
        return;
    AssetLibraryRegistry::Get().RegisterLibrary("WonderMovie", library);
    m_pLibrary = library;
}

void WonderMovieSystem::UnregisterAssetClass()
{
    if (m_pLibrary)
        AssetLibraryRegistry::Get().UnregisterLibrary(m_pLibrary);
    m_pLibrary = nullptr;
}

void WonderMovieSystem::Create(const WonderMapTransforms& map)
{
    m_Map = map;
    // Clock totals don't carry over from one map to the next.
    for (Clock& clock : m_Clocks)
        clock = Clock{};
}

void WonderMovieSystem::Shutdown(uint32_t worker)
{
    // Releasing has to precede the resets below, as ReleaseMovie marks the flattened hex through
    // m_World. Without m_bRevealing the slot holds an empty or moved-from record.
    if (m_bRevealing)
        ReleaseMovie(worker, m_Reveal);
    m_bRevealing = false;
    m_Movies.ForEach([&](Listed& listed) { ReleaseMovie(worker, listed); });
    m_Movies.Clear();
    m_RevealValue = 0;
    m_pArt = nullptr;
    m_Systems = WonderMovieSystems{};
    m_World = WonderMovieWorld{};
}

float WonderMovieSystem::ChooseOrientation(uint64_t plotKey, uint32_t buildingHash) const
{
    const WonderMovieDef* def = m_pArt ? m_pArt->FindDef(buildingHash) : nullptr;
    // Facing 0 serves both for missing data and for wonders that align with nothing.
    if (!def || !m_World.plotFlags || m_World.width <= 0 || m_World.height <= 0 ||
        !(def->alignWithCoast || def->alignWithRiver))
        return 0.0f;
    // x wraps round the map, y is reflected at its edges.
    int64_t x = PlotX(plotKey), y = PlotY(plotKey);
    const int64_t width = m_World.width, height = m_World.height;
    // Lifts a negative x by a multiple of the width, since % keeps the sign: with a width of 10,
    // -1 becomes 159 and then 9.
    if (x < 0)
        x += ((-x) / (16 * width) + 1) * 16 * width;
    x %= width;
    if (y < 0)
        y = -(y % height);
    else if (y >= height)
        y = height - (y % height) - 1;
    const uint32_t flags = m_World.plotFlags(m_World.context, int32_t(x), int32_t(y));
    // River alignment wins when a definition asks for both.
    const uint32_t sides = def->alignWithRiver ? (flags & 0x3Fu) : ((flags >> 12) & 0x3Fu);
    // Both tables try the sides in the order of the turn they give: 0, 60, -60, 120, -120 and 180
    // degrees. The first side present wins, so the wonder turns as little as its plot allows.
    static constexpr int32_t kRiverOrder[6] = {1, 2, 0, 3, 5, 4};
    static constexpr int32_t kCoastOrder[6] = {4, 5, 3, 0, 2, 1};
    // A coast of kind 1 takes the river's table and base as well, though its sides still come from
    // the coast bits.
    const bool river = ((flags >> 24) & 3u) == 1u || def->alignWithRiver;
    const int32_t* order = river ? kRiverOrder : kCoastOrder;
    const float base = river ? -60.0f : -240.0f;
    for (int32_t i = 0; i < 6; ++i)
        if (sides & (1u << order[i]))
        {
            float degrees = 60.0f * float(order[i]) + base;
            // Brings angles at or below -180 back up: with the coast base, side 0 gives -240 and
            // ends at 120, and side 1 gives -180 and ends at 180.
            if (!(degrees > -180.0f))
                degrees += 360.0f;
            return degrees * float(M_PI) / 180.0f;
        }
    return 0.0f;
}

void WonderMovieSystem::MarkFlattened(const Listed& listed) const
{
    if (!listed.flattens || !m_World.markFlattened)
        return;
    const uint64_t key = listed.plotKey;
    const int32_t x = PlotX(key), y = PlotY(key);
    // Turns the plot's row and column into hex axes, where q drops by one for every two rows: plot
    // (5, 3) is hex (4, 3).
    m_World.markFlattened(m_World.context, x - (y >> 1), y);
}

// Expects plotKey, owner, buildingHash, plotFlag and angle to be filled in. On false nothing has
// been built or marked, and the caller has to drop the record.
bool WonderMovieSystem::InitMovie(uint32_t worker, Listed& listed)
{
    const WonderMovieDef* def = m_pArt ? m_pArt->FindDef(listed.buildingHash) : nullptr;
    const WonderMovieAsset* asset =
        def && def->asset && m_World.describe ? m_World.describe(m_World.context, def->asset) : nullptr;
    if (!asset || asset->models.empty())
        return false;
    const int32_t x = PlotX(listed.plotKey), y = PlotY(listed.plotKey);
    const float q = float(x - (y >> 1)), r = float(y);
    float point[3];
    for (int i = 0; i < 3; ++i)
        point[i] = q * m_Map.a[i] + r * m_Map.b[i] - (q + r) * m_Map.c[i] + m_Map.d[i];
    const float ground = m_Systems.terrain ? m_Systems.terrain->GetHeight(point[0], point[1]) : 0.0f;
    const float c = std::cos(listed.angle), s = std::sin(listed.angle);
    // A rotation about z by the facing, with the position in the last four values. A height that
    // isn't finite becomes 0.
    const float placement[16] = {
        c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, point[0], point[1], std::isfinite(ground) ? ground : 0.0f, 1};
    // Set before MarkFlattened reads it. ReleaseMovie uses the same flag to mark the hex again
    // when the wonder goes.
    listed.flattens = def->flattensTerrain;
    MarkFlattened(listed);
    listed.movie.Init(worker, asset, listed.plotKey, placement, m_Systems, def->attachments);
    listed.movie.SetKeys(listed.owner, def->nameId, def->timeOfDayLighting);
    listed.movie.SetRotation(listed.angle);
    listed.movie.SetTint(worker, def->tint[0], def->tint[1], def->tint[2]);
    listed.movie.SetCurves(def->fovCurve ? &def->fovCurve->curve : nullptr,
                           def->timeOfDayCurve ? &def->timeOfDayCurve->curve : nullptr);
    listed.movie.SetProgressLimits(def->minVisualProgress, def->maxVisualProgress, def->unitHiddenThreshold);
    if (const WonderMovieTimeLapse* lapse = def->timeLapse)
    {
        // The order matters: AdvanceClocks uses the first three scales for clocks 1 to 3 and the
        // last for clock 4.
        const float scales[4] = {lapse->waterScale, lapse->waveScale, lapse->vfxScale, lapse->modelScale};
        listed.movie.SetTimeLapse(scales, lapse->rampDownLength, lapse->useRandom);
    }
    listed.movie.SetInstanceParam(worker, listed.plotFlag);
    return true;
}

void WonderMovieSystem::ReleaseMovie(uint32_t worker, Listed& listed)
{
    MarkFlattened(listed);
    listed.movie.Reset(worker);
}

int32_t WonderMovieSystem::FindIndex(uint64_t plotKey) const
{
    // Searches the list alone. A movie in the reveal slot isn't found until EndReveal has put it
    // back.
    return m_Movies.FindIndex([&](const Listed& listed) { return listed.movie.GetPlotKey() == plotKey; });
}

WonderMovie* WonderMovieSystem::FindMovie(uint64_t plotKey)
{
    const int32_t index = FindIndex(plotKey);
    return index < 0 ? nullptr : &m_Movies[uint32_t(index)].movie;
}

void WonderMovieSystem::AddWonder(uint32_t worker, uint64_t owner, uint64_t plotKey, uint32_t buildingHash,
                                  bool plotFlag)
{
    // A plot keeps its one movie: a second would hold a second set of vises.
    if (!m_pArt || !m_Systems.vis || FindIndex(plotKey) >= 0 || (m_bRevealing && m_Reveal.plotKey == plotKey))
        return;
    // A plot off the map (a hostile or stale event) gets no movie.
    const int32_t x = PlotX(plotKey), y = PlotY(plotKey);
    // A grid without a size can't judge a plot, so the check is skipped.
    if (m_World.width > 0 && m_World.height > 0 && (x < 0 || y < 0 || x >= m_World.width || y >= m_World.height))
        return;
    Listed listed;
    listed.plotKey = plotKey;
    listed.owner = owner;
    listed.buildingHash = buildingHash;
    listed.plotFlag = plotFlag;
    listed.angle = ChooseOrientation(plotKey, buildingHash);
    // Listed only once built: a wonder whose art is absent leaves no record.
    if (InitMovie(worker, listed))
        m_Movies.Append(std::move(listed));
}

void WonderMovieSystem::RemoveWonder(uint32_t worker, uint64_t plotKey)
{
    const int32_t index = FindIndex(plotKey);
    if (index < 0)
        return;
    // Release comes first: after RemoveAt the index no longer names this record.
    ReleaseMovie(worker, m_Movies[uint32_t(index)]);
    m_Movies.RemoveAt(uint32_t(index));
}

void WonderMovieSystem::GetProgressSteps(uint64_t plotKey, int32_t& minimum, int32_t& maximum,
                                         int32_t& unitHidden) const
{
    // A plot without a listed movie reads as three zeros.
    minimum = maximum = unitHidden = 0;
    const int32_t index = FindIndex(plotKey);
    if (index >= 0)
        m_Movies[uint32_t(index)].movie.GetProgressLimits(minimum, maximum, unitHidden);
}

void WonderMovieSystem::SetBuildProgress(uint64_t plotKey, int32_t progress)
{
    if (WonderMovie* movie = FindMovie(plotKey))
        movie->SetProgress(progress);
}

void WonderMovieSystem::SetBuildState(uint64_t plotKey, uint32_t state)
{
    if (WonderMovie* movie = FindMovie(plotKey))
        movie->SetAssetState(state);
}

void WonderMovieSystem::SetCombatVisibility(uint64_t plotKey, bool visible)
{
    if (WonderMovie* movie = FindMovie(plotKey))
        movie->SetModelMayShow(visible);
}

void WonderMovieSystem::SetVisibility(uint64_t plotKey, uint32_t kind, float fadeIn, float fadeOut)
{
    if (WonderMovie* movie = FindMovie(plotKey))
        movie->SetDisplayMode(DisplayModeOf(kind), fadeIn, fadeOut);
}

void WonderMovieSystem::SetAllVisibility(uint32_t kind)
{
    m_Movies.ForEach([&](Listed& listed) { listed.movie.SetDisplayMode(DisplayModeOf(kind), 0.0f, 0.0f); });
}

bool WonderMovieSystem::BeginReveal(uint32_t worker, uint64_t plotKey, int32_t revealValue)
{
    // Puts a running reveal back first, so the slot is free and the same plot can be revealed
    // again. The lookup must follow, since that movie is found only once it is listed. The earlier
    // reveal has ended even when this call returns false.
    EndReveal();
    const int32_t index = FindIndex(plotKey);
    // StartReveal runs while the movie is still listed; when it fails, the movie stays there.
    if (index < 0 || !m_Movies[uint32_t(index)].movie.StartReveal(worker))
        return false;
    m_Reveal = std::move(m_Movies[uint32_t(index)]);
    m_bRevealing = true;
    m_RevealValue = revealValue;
    m_Reveal.movie.SetAssetState(kConstruction);
    // The moved-from record owns nothing: removing it releases nothing.
    m_Movies.RemoveAt(uint32_t(index));
    return true;
}

void WonderMovieSystem::EndReveal()
{
    if (!m_bRevealing)
        return;
    // The calls on the movie have to come before the move, which leaves the slot with an emptied
    // record.
    m_Reveal.movie.EndReveal();
    m_RevealValue = 0;
    m_Reveal.movie.SetAssetState(kWorked);
    m_Movies.Append(std::move(m_Reveal));
    m_bRevealing = false;
}

void WonderMovieSystem::OnArtChanged(uint32_t worker)
{
    // Saved up front because EndReveal clears the value and gives the record away. It also lists
    // the revealed movie, so the loop below rebuilds it with the others.
    const bool revealed = m_bRevealing;
    const uint64_t revealPlot = m_Reveal.plotKey;
    const int32_t revealValue = m_RevealValue;
    EndReveal();
    for (uint32_t i = 0; i < m_Movies.Count();)
    {
        Listed& listed = m_Movies[i];
        // What the game has set on the movie is read before its reset and given back after
        // InitMovie. Plot, owner and facing stay in the record.
        const uint32_t state = listed.movie.GetAssetState();
        const int32_t progress = listed.movie.GetProgress();
        const uint32_t mode = listed.movie.GetDisplayMode();
        const bool mayShow = listed.movie.ModelMayShow();
        ReleaseMovie(worker, listed);
        if (!InitMovie(worker, listed))
        {
            // The art no longer builds it: dropped; the record moved into its slot comes next.
            m_Movies.RemoveAt(i);
            continue;
        }
        listed.movie.SetAssetState(state);
        listed.movie.SetProgress(progress);
        listed.movie.SetDisplayMode(mode, 0.0f, 0.0f);
        listed.movie.SetModelMayShow(mayShow);
        ++i;
    }
    // The reveal starts again from its first frame. If its movie was dropped above, BeginReveal
    // finds nothing and the slot stays empty.
    if (revealed)
        BeginReveal(worker, revealPlot, revealValue);
}

void WonderMovieSystem::AdvanceClocks(float dt)
{
    const WonderMovie* reveal = m_bRevealing ? &m_Reveal.movie : nullptr;
    // The time read here is the last frame's, as Update calls this before moving the reveal on.
    if (reveal && reveal->IsPlaying() && !reveal->IsFinished() && reveal->GetTime() > kRampDownStart)
    {
        const float c = std::max(reveal->GetTimeLapseRampDown(), kMinimumRampDown);
        // d is 1 until c seconds remain, then falls to 0 at the end, which leads the scales back
        // to 1. With c = 2 and 0.5 s left d is 0.25, so a scale of 4 gives 0.75 + 1 = 1.75. The
        // minimum for c keeps the division away from zero.
        const float d = std::clamp(reveal->GetDuration() - reveal->GetTime(), 0.0f, c) / c;
        float e = 1.0f;
        if (reveal->GetTimeLapseRandom())
        {
            // The generator is made on first use. One draw a frame is shared by the scaled clocks,
            // so they vary together.
            if (!m_pRandom)
                m_pRandom = std::make_unique<Math::TinyMT>();
            e = m_pRandom->NextFloat();
        }
        const float* scales = reveal->GetTimeLapseScales();
        for (uint32_t i = 1; i <= 3; ++i)
        {
            m_Clocks[i].step = (1.0f - d + d * scales[i - 1]) * e * dt;
            m_Clocks[i].total += m_Clocks[i].step;
        }
        m_Clocks[4].step = (1.0f - d + d * scales[3]) * e * dt;
        m_Clocks[4].total += m_Clocks[4].step;
        return;
    }
    // Outside the scaled span the clocks all run at the frame's own speed.
    for (Clock& clock : m_Clocks)
    {
        clock.step = dt;
        clock.total += dt;
    }
}

void WonderMovieSystem::Update(uint32_t worker, float frameSeconds, double worldTime, uint32_t turn)
{
    // A negative, NaN or infinite frame time counts as 0; one bad value would otherwise stay in
    // the clocks' totals.
    const float dt = std::isfinite(frameSeconds) && frameSeconds > 0.0f ? frameSeconds : 0.0f;
    AdvanceClocks(dt);
    if (m_bRevealing)
    {
        WonderMovie& movie = m_Reveal.movie;
        movie.SetGameTime(worker, worldTime);
        // Update takes a position in the sequence, not a step, so dt is added to the movie's own
        // time here.
        movie.Update(worker, dt, movie.GetTime() + dt, false);
    }
    bool progressed = false;
    uint32_t visible = 0;
    m_Movies.ForEach([&](Listed& listed) {
        WonderMovie& movie = listed.movie;
        // Read before the movie's Update, which clears the flag through ApplyPending.
        progressed = progressed || (movie.GetFlags() & kProgressChanged) != 0;
        movie.SetGameTime(worker, worldTime);
        // A movie that isn't playing ignores the time passed and keeps its own, so the added dt
        // doesn't build up.
        movie.Update(worker, dt, movie.GetTime() + dt, false);
        visible += movie.GetVisibleMeshCount();
    });
    // The count covers the listed movies, not the one in the reveal slot, and gives one line a
    // frame however many progressed.
    if (progressed && visible != 0)
        Platform::LogLinePrintf(u"Profile.csv", " , WONDERMOVIE: Turn number: %u. Visible mesh count: %u\r\n", turn,
                                visible);
}
} // namespace WonderMovies

/*
 * Follows the camera and the units of a running game and turns them into listener positions,
 * looping plot ambiences and moving unit emitters. Callers change records in the one State and
 * mark it dirty; in a game view, Update sets the time of day, recomputes the listener and the
 * plots around the focus when dirty, then moves the units. gridLock covers the plot grid, its
 * running count and the frame throttle, because the sound engine's end-of-event callback updates
 * the grid too. Init must come first, as it resolves the event ids and sizes the grid.
 */
#include "App/Audio/AudioMiner.h"

#include "App/Audio/AudioGameQueries.h"
#include "App/Audio/AudioMinerState.h"
#include "App/Audio/AudioSoundbanks.h"
#include "Audio/LLAudio.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/WorldView/WorldView.h"
#include "Platform/ProfileScope.h"
#include "SoundEngine/SoundEngine.h"
#include "Platform/TextHash.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace AudioMiner
{
namespace Detail
{
namespace
{
constexpr uint32_t kNoId = LLAudio::kInvalidId;
constexpr float kAmbienceHeightLimit = 520.0f;
constexpr float kSeamMargin = 400.0f;
const ZhqVector3 kListenerFront = {-0.0f, 0.767228f, -0.641374f};
// Column and row steps from the plot under the screen centre: that plot first, then 18 around it.
// The length 19 is also the loop bound in RecalcTerrainVisibility, so the two change together.
constexpr int32_t kOffsets[19][2] = {{0, 0},  {-1, 0}, {0, -1},  {1, -1}, {1, 0},  {1, 1},  {0, 1},
                                     {-1, 1}, {-2, 0}, {-1, -1}, {0, -2}, {1, -2}, {2, -2}, {2, -1},
                                     {2, 0},  {2, 1},  {2, 2},   {1, 2},  {0, 2}};

Test::UnitPositionQuery g_pfnUnitPosition = &WorldView_GetUnitVisPosition;

uint32_t Id(const char* name)
{
    return LLAudio::GetIDFromString(name);
}

int32_t AsSwitch(uint32_t id)
{
    return static_cast<int32_t>(id);
}
} // namespace

// The cookie is not a pointer to anything: RunPosts carries the plot's ActiveKey in it, so it is
// only turned back into a number.
void AmbienceEndedThunk(AK::AkCallbackType, AK::AkCallbackInfo* info)
{
    if (info)
        OnAmbienceEnded(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info->pCookie)));
}

void Ids::Resolve()
{
    // The order must match the index constants in Ids, since ChooseAmbience reads the ids by
    // position. "Forest" gives "Play_Ambience_Forest" and "Stop_Ambience_Forest".
    static constexpr const char* kAmbience[kAmbienceCount] = {"Forest", "Jungle", "Desert", "Coast",
                                                              "Ocean",  "Swamp",  "Tundra"};
    char name[64];
    for (uint32_t i = 0; i < kAmbienceCount; ++i)
    {
        std::snprintf(name, sizeof name, "Play_Ambience_%s", kAmbience[i]);
        ambiencePlay[i] = Id(name);
        std::snprintf(name, sizeof name, "Stop_Ambience_%s", kAmbience[i]);
        ambienceStop[i] = Id(name);
    }
    static constexpr const char* kLoops[kLoopCount] = {"Feature_Campfire_3D", "Feature_Goodyhut_3D",
                                                       "IMP_FishingBoat_Loop"};
    for (uint32_t i = 0; i < kLoopCount; ++i)
    {
        loopPlay[i] = Id(kLoops[i]);
        std::snprintf(name, sizeof name, "%s_Stop", kLoops[i]);
        loopStop[i] = Id(name);
    }
    stopUnitMove2D = Id("Stop_Unit_Move_2D");
    receiveGoldBoost = Id("RECEIVE_GOLD_BOOST");
    waveCrash = Id("WAVE_CRASH_VFX");
    buildOnWater = Id("BUILDER_BUILDIMPROVEMENT_WATER");
    unitSwitch = Id("UNIT");
    terrainSwitch = Id("TERRAIN");
    cameraDistance = Id("CAMERA_DISTANCE");
    cameraHeight = Id("CAMERA_HEIGHT");
    timeOfDay = Id("TIME_OF_DAY");
    day = Id("DAY");
    night = Id("NIGHT");
}

State::State()
{
    std::memset(neighbourhood, 0xFF, sizeof neighbourhood);
}

State& Get()
{
    static State state;
    return state;
}

bool InsideGrid(const State& state, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && uint32_t(x) < state.width && uint32_t(y) < state.height;
}

// No bounds check: the caller makes sure of the plot with InsideGrid or CoverPlot and holds
// gridLock. Grow replaces the whole array, so the reference must not be used after a growth.
PlotRecord& RecordAt(State& state, int32_t x, int32_t y)
{
    return state.plots[size_t(y) * state.width + size_t(x)];
}

namespace
{
// Never shrinks: each side becomes the larger of the present and the asked size, capped at
// kMaxGridSide. Records are copied one by one because a new width moves them: from 4 to 6 columns,
// plot (1, 2) goes from entry 9 to entry 13. gridLock must be held.
void Grow(State& state, uint32_t width, uint32_t height)
{
    width = std::min(std::max(width, state.width), kMaxGridSide);
    height = std::min(std::max(height, state.height), kMaxGridSide);
    if (width == state.width && height == state.height)
        return;
    std::vector<PlotRecord> grown(size_t(width) * height);
    for (uint32_t row = 0; row < state.height; ++row)
        for (uint32_t column = 0; column < state.width; ++column)
            grown[size_t(row) * width + column] = state.plots[size_t(row) * state.width + column];
    state.plots.swap(grown);
    state.width = width;
    state.height = height;
}
} // namespace

// Gives the plot a record, growing the grid if needed, and returns false for one it refuses;
// gridLock must be held. A column or row equal to the map's size still passes, in line with the
// extra column and row that RecalcTerrainVisibility grows. Without a game the map is 0 by 0, so
// only plot (0, 0) passes.
bool CoverPlot(State& state, int32_t x, int32_t y)
{
    int32_t mapWidth = 0, mapHeight = 0;
    GameAudio::QueryMapSize(mapWidth, mapHeight);
    if (x < 0 || y < 0 || x > mapWidth || y > mapHeight || uint32_t(x) >= kMaxGridSide || uint32_t(y) >= kMaxGridSide)
        return false;
    Grow(state, uint32_t(x) + 1, uint32_t(y) + 1);
    return true;
}

ZhqVector3 PlotCentre(int32_t x, int32_t y)
{
    WorldGrid grid;
    if (!GameAudio::QueryWorldGrid(grid))
        return {0.0f, 0.0f, 0.0f};
    const ZhqVector2 centre = WorldGrid::GetPlotCentre(grid, x, y);
    return {centre.x, centre.y, 0.0f};
}

TZhqInt2 PlotAt(const WorldGrid& grid, float x, float y)
{
    const ZhqMatrixRow& m = grid.worldToHex;
    ZhqVector4 cube = {x * m.mRow0.x + y * m.mRow1.x + m.mRow3.x, x * m.mRow0.y + y * m.mRow1.y + m.mRow3.y,
                       x * m.mRow0.z + y * m.mRow1.z + m.mRow3.z, 1.0f};
    // Infinite, NaN or huge values must be caught before the casts to int32_t below, which have no
    // defined result for numbers out of range. The caller gets -9999 on both axes, which
    // InsideGrid refuses.
    if (!std::isfinite(cube.x) || !std::isfinite(cube.y) || std::fabs(cube.x) > 1e6f || std::fabs(cube.y) > 1e6f)
        return {GameAudio::kNoPlotCoordinate, GameAudio::kNoPlotCoordinate};
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    const int32_t q = static_cast<int32_t>(cube.x);
    const int32_t r = static_cast<int32_t>(cube.y);
    // Turns hex coordinates into a column and row of the staggered grid. Rounded q = 2 and r = 3
    // give column 2 + 1 = 3 in row 3; the shift rounds down, so r = -3 takes away 2, not 1.
    return {q + (r >> 1), r};
}

// Acquires the plot's game object on first need and returns the same one afterwards, until
// OnGameEnd clears the field. The 3 has bits 0 and 1 set, for the two listeners that
// RecomputeListener places. gridLock must be held, or two threads could each acquire an object for
// one plot.
uint32_t EnsurePlotEmitter(PlotRecord& record, int32_t x, int32_t y)
{
    if (record.plotEmitter == kNoId)
    {
        record.plotEmitter = AudioSoundbanks::AcquireGameObject();
        LLAudio::SetActiveListeners(record.plotEmitter, 3);
        AudioSoundbanks::SetGameObjectPosition(record.plotEmitter, PlotCentre(x, y));
    }
    return record.plotEmitter;
}

// Called after gridLock is released: the end-of-event callback takes that lock in OnAmbienceEnded,
// so posting while holding it could leave the engine and this thread waiting for each other. Only
// ambience posts ask for the callback.
void RunPosts(const std::vector<PendingPost>& posts)
{
    for (const PendingPost& post : posts)
    {
        if (post.ambience)
            LLAudio::PostEventWithEngineCallback(post.gameObject, post.eventId, LLAudio::kCallbackEndOfEvent,
                                                 reinterpret_cast<void*>(uintptr_t(post.cookie)),
                                                 &Detail::AmbienceEndedThunk);
        else
            LLAudio::PostEvent(post.gameObject, post.eventId);
    }
}

// Clears the flags and the count before the engine stops anything, so the end-of-event callbacks
// that follow find nothing playing and do not lower activeCount again. playingStopId stays, and
// the next recompute starts the loops still wanted.
void StopEveryLoop(State& state)
{
    std::vector<uint32_t> emitters;
    {
        std::lock_guard<std::mutex> guard(state.gridLock);
        for (PlotRecord& record : state.plots)
        {
            if (record.plotEmitter != kNoId)
                emitters.push_back(record.plotEmitter);
            record.ambiencePlaying = 0;
        }
        state.activeCount = 0;
    }
    for (uint32_t emitter : emitters)
        LLAudio::StopAll(emitter);
}

namespace
{
// The player indexes a fixed array of tables, so a number outside it gives null instead of reading
// past the end. Unlike FindOrInsertUnit, it adds no record for an unknown unit.
UnitRecord* FindUnit(State& state, int32_t player, int32_t unitId)
{
    if (player < 0 || player >= kPlayerSlots)
        return nullptr;
    auto& table = state.units[player];
    const auto found = table.find(unitId);
    return found == table.end() ? nullptr : &found->second;
}

UnitRecord* FindOrInsertUnit(State& state, int32_t player, int32_t unitId)
{
    if (player < 0 || player >= kPlayerSlots)
        return nullptr;
    return &state.units[player][unitId];
}

void ReleaseUnits(State& state)
{
    for (auto& table : state.units)
    {
        for (auto& [id, record] : table)
            if (record.registered)
                LLAudio::UnregisterGameObject(record.gameObject);
        table.clear();
    }
}

// The frame values go together: with frame back at 0 and nextAllowedFrame still at 5000, wave
// crashes would stay silent for 5000 updates.
void ResetThrottle(State& state)
{
    std::lock_guard<std::mutex> guard(state.gridLock);
    state.lastPlotEmitter = kNoId;
    state.nextAllowedFrame = 0;
    state.frame = 0;
}

void MarkNewborn(State& state, UnitRecord& record)
{
    record.newborn = 1;
    state.anyNewborn = true;
}

bool SamePoint(const ZhqVector3& a, const ZhqVector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Sends the emitter the point sent for the point compared, unless the engine holds either
// already; a is the plot's ambience value (the "TERRAIN" switch). The record keeps what was
// sent: a plot placement sends a point off the map, so the visual's arrival on that plot's
// centre, which a slow frame brings in a single step, is still sent.
void MoveEmitter(State& state, UnitRecord& record, int32_t plotX, int32_t plotY, const ZhqVector3& compared,
                 const ZhqVector3& sent)
{
    if (!record.registered || record.gameObject == kNoId)
        return;
    if (SamePoint(record.position, compared) || SamePoint(record.position, sent))
        return;
    const int32_t ambience = GetPlotAmbienceValue(plotX, plotY);
    if (ambience == -1)
    {
        MarkNewborn(state, record);
        return;
    }
    AudioSoundbanks::SetGameObjectPosition(record.gameObject, sent);
    record.position = sent;
    record.plotX = plotX;
    record.plotY = plotY;
    record.lastTerrainValue = ambience;
    LLAudio::SetSwitch(record.gameObject, state.ids.terrainSwitch, static_cast<uint32_t>(ambience));
}

void UpdateRecordPosition(State& state, UnitRecord& record, int32_t plotX, int32_t plotY, float x, float y)
{
    // At the height of the plot's centre, which the world grid keeps on the ground.
    const ZhqVector3 point = {x, y, 0.0f};
    MoveEmitter(state, record, plotX, plotY, point, point);
}

void SetTimeOfDay(State& state)
{
    const float hours = WorldView_GetAmbientTimeOfDay();
    const uint32_t wanted = hours >= 21.5f || hours < 6.5f ? state.ids.night : state.ids.day;
    if (wanted == state.timeOfDayState)
        return;
    LLAudio::SetState(state.ids.timeOfDay, wanted);
    state.timeOfDayState = wanted;
}

// Puts the listener three quarters of the way from the looked-at point to the eye: an eye at
// height 400 over ground at 0 gives 300. In the strategic view it stands over the looked-at point
// at a height taken from the zoom: 0.5 gives 0.5 * 360 + 90 = 270, and a camera height value of
// 0.5 * 480 + 120 = 360.
void RecomputeListener(State& state, const ZhqVector3& eye, const ZhqVector3& lookAt, const WorldGrid& grid,
                       bool strategic)
{
    ZhqVector3 position;
    if (strategic)
        position = {lookAt.x, lookAt.y, state.zoom * 360.0f + 90.0f};
    else
        position = {0.25f * lookAt.x + 0.75f * eye.x, 0.25f * lookAt.y + 0.75f * eye.y,
                    0.25f * lookAt.z + 0.75f * eye.z};
    LLAudio::SetListenerPosition(position, kListenerFront, 0);
    LLAudio::SetPosition(state.cameraObject, position);
    const float height = strategic ? state.zoom * 480.0f + 120.0f : eye.z;
    LLAudio::SetRTPCValue(state.ids.cameraHeight, static_cast<int32_t>(height));

    const float minX = grid.boundsMin.x;
    const float maxX = grid.boundsMax.x;
    const float width = maxX - minX;
    // The map joins at its left and right edges, so near an edge the second listener stands one
    // map width away and hears emitters across the join. With bounds 0 to 5000, a listener at x =
    // 300 puts the second at 5300, and one at 4700 puts it at -300. Elsewhere both share one
    // point.
    ZhqVector3 second = position;
    if (position.x <= minX + kSeamMargin)
        second.x = position.x + width;
    else if (position.x >= maxX - kSeamMargin)
        second.x = position.x - width;
    LLAudio::SetListenerPosition(second, kListenerFront, 1);
}

struct AmbiencePair
{
    int32_t play = -1;
    int32_t stop = -1;
};

// Picks the plot's one loop by letting each later source replace the one before: terrain, feature,
// resource, improvement, district. A play id of -1 means silence. The plot emitter must exist
// already, since the district step sets a switch on it.
AmbiencePair ChooseAmbience(State& state, PlotRecord& record, int32_t terrain, int32_t feature, bool strategic)
{
    const Ids& ids = state.ids;
    AmbiencePair pair;
    const auto set = [&pair](uint32_t play, uint32_t stop) {
        pair.play = AsSwitch(play);
        pair.stop = AsSwitch(stop);
    };
    if (const auto entry = GameAudio::FindTerrainEntry(static_cast<uint32_t>(terrain)); entry && entry->id != kNoId)
    {
        if (entry->id == Id("Desert"))
            set(ids.ambiencePlay[Ids::kDesert], ids.ambienceStop[Ids::kDesert]);
        else if (entry->id == Id("Coast"))
            set(ids.ambiencePlay[Ids::kCoast], ids.ambienceStop[Ids::kCoast]);
        else if (entry->id == Id("Ocean"))
            set(ids.ambiencePlay[Ids::kOcean], ids.ambienceStop[Ids::kOcean]);
        else if (entry->id == Id("Tundra") || entry->id == Id("Snow"))
            set(ids.ambiencePlay[Ids::kTundra], ids.ambienceStop[Ids::kTundra]);
    }
    if (feature != -1)
    {
        if (const auto entry = GameAudio::FindFeatureEntry(static_cast<uint32_t>(feature)))
        {
            const uint32_t hash = Platform::HashString(entry->name);
            if (hash == Platform::HashString("Forest"))
                set(ids.ambiencePlay[Ids::kForest], ids.ambienceStop[Ids::kForest]);
            else if (hash == Platform::HashString("Jungle"))
                set(ids.ambiencePlay[Ids::kJungle], ids.ambienceStop[Ids::kJungle]);
            else if (hash == Platform::HashString("Marsh"))
                set(ids.ambiencePlay[Ids::kSwamp], ids.ambienceStop[Ids::kSwamp]);
        }
    }
    const std::optional<GameAudio::ResourceXrefEntry> resource =
        record.resource != -1 ? GameAudio::FindResourceEntry(static_cast<uint32_t>(record.resource)) : std::nullopt;
    if (strategic)
    {
        // The strategic view plays a resource's 2D sound or, for a resource without one, nothing.
        if (resource)
        {
            pair.play = AsSwitch(resource->ids[2]);
            pair.stop = AsSwitch(resource->ids[3]);
            if (pair.play == -1)
                return {};
        }
        // Improvements and districts play no part in the strategic view; without a resource the
        // terrain or feature loop stands.
        return pair;
    }
    if (resource)
    {
        // Written even when it is -1, so a resource without this sound silences the terrain and
        // feature loops, and only an improvement or a district can still set one.
        pair.play = AsSwitch(resource->ids[0]);
        if (pair.play != -1)
            pair.stop = AsSwitch(resource->ids[1]);
    }
    // With both ids known the pair is used as it is. Without a stop id, the play id is compared
    // with three names, each standing for a loop with its own pair; another value leaves the
    // earlier choice.
    if (record.improvementPlayId != -1)
    {
        if (record.improvementStopId != -1)
        {
            pair = {record.improvementPlayId, record.improvementStopId};
        }
        else
        {
            const uint32_t play = static_cast<uint32_t>(record.improvementPlayId);
            if (play == Id("BarbarianCamp"))
                set(ids.loopPlay[Ids::kCampfire], ids.loopStop[Ids::kCampfire]);
            else if (play == Id("GoodyHut"))
                set(ids.loopPlay[Ids::kGoodyHut], ids.loopStop[Ids::kGoodyHut]);
            else if (play == Id("FishingBoat"))
                set(ids.loopPlay[Ids::kFishingBoat], ids.loopStop[Ids::kFishingBoat]);
        }
    }
    if (record.districtType != -1)
    {
        const auto play = GameAudio::FindDistrictAmbPlayEntry(static_cast<uint32_t>(record.districtType));
        const auto stop = GameAudio::FindDistrictAmbStopEntry(static_cast<uint32_t>(record.districtType));
        // A district needs both events, an owner and that owner's location value; if one is
        // missing, the earlier choice stands.
        if (play && stop && play->id != kNoId && stop->id != kNoId && record.districtOwner != -1)
        {
            const int32_t location = GameAudio::GetPlayerAudioEntry(record.districtOwner);
            if (location != -1)
            {
                if (location != state.lastLocationValue)
                {
                    LLAudio::SetSwitch(record.plotEmitter, Id("GAME_LOCATION"), static_cast<uint32_t>(location));
                    state.lastLocationValue = location;
                }
                set(play->id, stop->id);
            }
        }
    }
    return pair;
}

// Packs a plot into 32 bits, small enough for the engine's cookie: (3, 5) becomes 0x00030005. Each
// coordinate has 16 bits and no sign, so it is called only for plots already found inside the map
// and the grid.
uint32_t ActiveKey(int32_t x, int32_t y)
{
    return uint32_t(x) << 16 | (uint32_t(y) & 0xFFFFu);
}

// The record must be playing, or activeCount would fall below the real number. The stop event only
// joins posts, because the caller holds gridLock.
void StopLoop(State& state, PlotRecord& record, std::vector<PendingPost>& posts)
{
    if (record.playingStopId != -1)
        posts.push_back({record.plotEmitter, static_cast<uint32_t>(record.playingStopId), 0, false});
    record.playingStopId = -1;
    record.ambiencePlaying = 0;
    --state.activeCount;
}

// Brings the loops around the camera's focus in line with what should sound now. Each active plot
// is first marked unseen; the pass over the 19 plots starts, swaps or stops loops and marks those
// that sound, and the sweep at the end stops plots left unmarked, such as those the camera has
// moved away from. The events go out after the lock.
void RecalcTerrainVisibility(State& state, const ZhqVector3& lookAt, const WorldGrid& grid, bool strategic)
{
    PLATFORM_PROFILE_SCOPE("AudioMiner_RecalcTerrainVisibility", 0.05);
    int32_t mapWidth = 0, mapHeight = 0;
    GameAudio::QueryMapSize(mapWidth, mapHeight);
    std::vector<PendingPost> posts;
    {
        std::lock_guard<std::mutex> guard(state.gridLock);
        if (mapWidth >= 0 && mapHeight >= 0)
            Grow(state, uint32_t(mapWidth) + 1, uint32_t(mapHeight) + 1);
        for (auto& [key, seen] : state.activePlots)
            seen = false;
        const TZhqInt2 focus = PlotAt(grid, lookAt.x, lookAt.y);
        const bool lowEnough = lookAt.z <= kAmbienceHeightLimit;
        for (int i = 0; i < 19; ++i)
        {
            int32_t x = focus.i + kOffsets[i][0];
            const int32_t y = focus.j + kOffsets[i][1];
            state.neighbourhood[i] = MakePlotKey(x, y);
            // The map wraps in x only: on a map 80 wide, column 81 becomes 1 and column -1 becomes
            // 79. Rows off the top or bottom are skipped, and so is the -9999 focus, whose row is
            // negative.
            if (mapWidth > 0 && x >= mapWidth)
                x %= mapWidth;
            else if (x < 0)
                x += mapWidth;
            if (x < 0 || x >= mapWidth || y < 0 || y >= mapHeight || !InsideGrid(state, x, y))
                continue;
            int32_t terrain = -1, feature = -1;
            if (!GameAudio::QueryPlotTypes(x, y, terrain, feature))
                continue;
            PlotRecord& record = RecordAt(state, x, y);
            record.inView = 0;
            const uint32_t key = ActiveKey(x, y);
            if (GameAudio::QueryPlotVisible(x, y))
            {
                const uint32_t emitter = EnsurePlotEmitter(record, x, y);
                const ZhqVector3 centre = PlotCentre(x, y);
                const float dx = centre.x - lookAt.x, dy = centre.y - lookAt.y;
                LLAudio::SetRTPCValueOnObject(emitter, state.ids.cameraDistance,
                                              static_cast<int32_t>(std::sqrt(dx * dx + dy * dy)));
                record.inView = 1;
                const AmbiencePair pair = ChooseAmbience(state, record, terrain, feature, strategic);
                if (pair.play != -1 && lowEnough)
                {
                    // The stop id stands for the running loop, so a plot already playing the
                    // wanted one is left alone and not started from the beginning.
                    if (!(record.ambiencePlaying && record.playingStopId == pair.stop))
                    {
                        // A different loop gets its stop event before the new play event. When the
                        // same loop ended by itself, only the play event goes out.
                        if (record.playingStopId != pair.stop && record.playingStopId != -1)
                            posts.push_back({emitter, static_cast<uint32_t>(record.playingStopId), 0, false});
                        posts.push_back({emitter, static_cast<uint32_t>(pair.play), key, true});
                        record.playingStopId = pair.stop;
                        if (!record.ambiencePlaying)
                            ++state.activeCount;
                        record.ambiencePlaying = 1;
                    }
                    state.activePlots[key] = true;
                }
                else
                {
                    // The plot may still be playing a loop that is no longer wanted; left
                    // unmarked, it is stopped in the sweep below.
                    state.activePlots[key] = false;
                }
            }
            else
            {
                state.activePlots[key] = false;
            }
            if ((!record.inView || !lowEnough) && record.ambiencePlaying)
            {
                StopLoop(state, record, posts);
                state.activePlots.erase(key);
            }
        }
        // Also catches plots whose types could not be read in the pass above. erase returns the
        // next iterator, so the loop steps forward by hand.
        for (auto it = state.activePlots.begin(); it != state.activePlots.end();)
        {
            if (it->second)
            {
                ++it;
                continue;
            }
            const int32_t x = int32_t(it->first >> 16), y = int32_t(it->first & 0xFFFFu);
            if (InsideGrid(state, x, y) && RecordAt(state, x, y).ambiencePlaying)
                StopLoop(state, RecordAt(state, x, y), posts);
            it = state.activePlots.erase(it);
        }
    }
    RunPosts(posts);
}

// Moves the emitters of units in motion to where their visuals are now, then counts down pending
// removals: a countdown of 3 removes the record on the third update, and 0 means none is pending.
// Erasing invalidates the iterator, so the loop over that table ends there.
void UpdateUnitMap(State& state)
{
    PLATFORM_PROFILE_SCOPE("AudioMiner_UnitMap", 0.05);
    for (auto& table : state.units)
    {
        for (auto it = table.begin(); it != table.end(); ++it)
        {
            UnitRecord& record = it->second;
            if (record.moving)
            {
                ZhqVector3 position = {0.0f, 0.0f, 0.0f};
                g_pfnUnitPosition(position, record.componentId);
                UpdateRecordPosition(state, record, record.plotX, record.plotY, position.x, position.y);
            }
            if (record.removalCountdown > 0 && --record.removalCountdown == 0)
            {
                LLAudio::UnregisterGameObject(record.gameObject);
                table.erase(it);
                break; // the rest of this player's records wait for the next update
            }
        }
    }
}

// Gives a unit that AddUnit has just made its first position, taken from its visual. anyNewborn
// spares the walk over every table when nothing waits; it is lowered first because MoveEmitter can
// raise it again during the walk.
void UpdateNewbornUnits(State& state)
{
    PLATFORM_PROFILE_SCOPE("AudioMiner_UpdateNewbornUnits", 0.05);
    if (!state.anyNewborn)
        return;
    state.anyNewborn = false;
    for (auto& table : state.units)
        for (auto& [id, record] : table)
        {
            if (!record.newborn)
                continue;
            ZhqVector3 position = {0.0f, 0.0f, 0.0f};
            g_pfnUnitPosition(position, record.componentId);
            UpdateRecordPosition(state, record, record.plotX, record.plotY, position.x, position.y);
            record.newborn = 0;
        }
}
} // namespace

} // namespace Detail

using Detail::Get;
using Detail::State;

// Player in bits 0 to 15, kind in 16 to 31, id in 32 to 63: player 2, kind 1, id 7 give
// 0x0000000700010002. Each part goes through its unsigned type first, or a negative one would
// spread its sign over the parts above; player -1 becomes 0xFFFF, which FromPacked turns back into
// -1.
uint64_t UnitKey::Packed() const
{
    return uint64_t(uint16_t(player)) | uint64_t(uint16_t(kind)) << 16 | uint64_t(uint32_t(id)) << 32;
}

UnitKey UnitKey::FromPacked(uint64_t packed)
{
    return {static_cast<int16_t>(packed & 0xFFFFu), static_cast<int16_t>(packed >> 16 & 0xFFFFu),
            static_cast<int32_t>(packed >> 32)};
}

void Init()
{
    State& state = Get();
    // Unsubscribing first lets Init run again without attaching the handlers twice.
    Detail::UnsubscribeEvents(state);
    Detail::SubscribeEvents(state);
    state.cameraObject = AudioSoundbanks::AcquireGameObject();
    {
        std::lock_guard<std::mutex> guard(state.gridLock);
        // The size is zeroed along with the array, since Grow copies width times height old
        // records and would otherwise read past the emptied array.
        state.width = state.height = 0;
        state.plots.clear();
        Detail::Grow(state, kInitialGridWidth, kInitialGridHeight);
        state.activeCount = 0;
        state.activePlots.clear();
        state.lastPlotEmitter = LLAudio::kInvalidId;
        state.nextAllowedFrame = 0;
        state.frame = 0;
    }
    state.timeOfDayState = 0;
    state.ids.Resolve();
    WorldView_GetVisualEffectSystem().SetAudioCallback(
        nullptr, [](void*, uint64_t plotKey, uint32_t eventId) { PlayPlotSound(plotKey, eventId); });
}

void Shutdown()
{
    State& state = Get();
    Detail::ReleaseUnits(state);
    // The handlers and the effect callback come off while the camera object is still valid.
    Detail::UnsubscribeEvents(state);
    WorldView_GetVisualEffectSystem().SetAudioCallback(nullptr, nullptr);
    AudioSoundbanks::ReleaseGameObject(state.cameraObject);
    state.cameraObject = LLAudio::kInvalidId;
}

void OnGameStart()
{
    State& state = Get();
    Detail::ReleaseUnits(state);
    Detail::ResetThrottle(state);
    std::memset(state.neighbourhood, 0xFF, sizeof state.neighbourhood);
    // The flag waits for the game view: Update returns before looking at it until the view runs,
    // and then does a full recompute.
    MarkDirty();
}

// Takes the emitters out of their records under the lock, then posts the stops, and only then
// returns the emitters, since a stop event needs its game object. The rest of each record, such as
// the district and the notified flags, stays.
void OnGameEnd()
{
    State& state = Get();
    std::vector<Detail::PendingPost> stops;
    std::vector<uint32_t> emitters;
    {
        std::lock_guard<std::mutex> guard(state.gridLock);
        for (PlotRecord& record : state.plots)
        {
            if (record.plotEmitter == LLAudio::kInvalidId)
                continue;
            if (record.playingStopId != -1)
                stops.push_back({record.plotEmitter, static_cast<uint32_t>(record.playingStopId), 0, false});
            emitters.push_back(record.plotEmitter);
            record.plotEmitter = LLAudio::kInvalidId;
            record.playingStopId = -1;
            record.ambiencePlaying = 0;
        }
        state.activeCount = 0;
        state.activePlots.clear();
        state.lastPlotEmitter = LLAudio::kInvalidId;
    }
    Detail::RunPosts(stops);
    for (uint32_t emitter : emitters)
        AudioSoundbanks::ReleaseGameObject(emitter);
    state.timeOfDayState = 0;
}

void MarkDirty()
{
    Get().dirty = true;
}

// The frame counter goes up even outside a game view, as the wave crash throttle counts updates.
// In the game view, time of day and units are handled on every call, while the listener and the
// plots wait for the dirty flag, because that pass asks the game about many plots.
void Update()
{
    State& state = Get();
    {
        std::lock_guard<std::mutex> guard(state.gridLock);
        ++state.frame;
    }
    if (!GameAudio::QueryGameViewRunning())
        return;
    Detail::SetTimeOfDay(state);
    if (state.dirty)
    {
        ZhqVector3 eye, lookAt;
        WorldGrid grid;
        GameAudio::QueryCamera(eye, lookAt);
        GameAudio::QueryWorldGrid(grid);
        const bool strategic = GameAudio::QueryRenderView() == 1;
        Detail::RecomputeListener(state, eye, lookAt, grid, strategic);
        Detail::RecalcTerrainVisibility(state, lookAt, grid, strategic);
        state.dirty = false;
    }
    Detail::UpdateUnitMap(state);
    Detail::UpdateNewbornUnits(state);
}

bool IsDirty()
{
    return Get().dirty;
}

uint32_t GetCameraObject()
{
    return Get().cameraObject;
}

GameAudio::AudioXrefConsumer& GetXrefConsumer()
{
    return Get().xref;
}

int32_t GetClipDistance()
{
    return Get().clipDistance;
}

void SetClipDistance(int32_t distance)
{
    Get().clipDistance = distance;
}

// Starts over with fresh records at the asked size, within kMaxGridSide, unlike Grow, which keeps
// what is there.
void ResetGrid(uint32_t width, uint32_t height)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.gridLock);
    state.width = std::min(width, kMaxGridSide);
    state.height = std::min(height, kMaxGridSide);
    state.plots.assign(size_t(state.width) * state.height, PlotRecord{});
    state.activePlots.clear();
    state.activeCount = 0;
}

// Unlike CoverPlot, it does not ask the game for the map's size. In a grid 80 wide, x = 80 widens
// it to 81 and x = 5 changes nothing.
void CoverIndex(uint32_t x, uint32_t y)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.gridLock);
    Detail::Grow(state, state.width <= x ? x + 1 : state.width, state.height <= y ? y + 1 : state.height);
}

uint32_t GetGridWidth()
{
    return Get().width;
}

uint32_t GetGridHeight()
{
    return Get().height;
}

// Takes no lock and checks nothing: the index must lie inside the grid, which CoverIndex can bring
// about, and the reference must not be kept across a call that grows or resets the grid.
PlotRecord& Plot(uint32_t x, uint32_t y)
{
    State& state = Get();
    return state.plots[size_t(y) * state.width + x];
}

// Copies under the lock, so the caller can write the bytes out without holding it. Plots follow
// row by row, with the flags in the positions that RestoreSavedPlotRow reads.
SavedPlots CopySavedPlots()
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.gridLock);
    SavedPlots saved;
    saved.width = state.width;
    saved.height = state.height;
    saved.bytes.resize(state.plots.size() * kSavedPlotBytes);
    for (size_t i = 0; i < state.plots.size(); ++i)
    {
        const PlotRecord& plot = state.plots[i];
        uint8_t* out = &saved.bytes[i * kSavedPlotBytes];
        out[0] = plot.inView;
        out[1] = plot.barbarianCampNotified;
        out[2] = plot.reserved;
        out[3] = plot.goodyHutNotified;
    }
    return saved;
}

// The grid must already reach row y, or the row is dropped; columns beyond its width are dropped
// too. bytes must hold count times kSavedPlotBytes. Only the four flags change, so emitters and
// districts stay.
void RestoreSavedPlotRow(uint32_t y, const uint8_t* bytes, uint32_t count)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.gridLock);
    if (y >= state.height)
        return;
    for (uint32_t x = 0; x < count && x < state.width; ++x)
    {
        PlotRecord& plot = state.plots[size_t(y) * state.width + x];
        const uint8_t* in = bytes + size_t(x) * kSavedPlotBytes;
        plot.inView = in[0];
        plot.barbarianCampNotified = in[1];
        plot.reserved = in[2];
        plot.goodyHutNotified = in[3];
    }
}

int32_t GetActiveAmbienceCount()
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.gridLock);
    return state.activeCount;
}

// Gives the unit its own game object and a fresh record, marked newborn so that the next update in
// the game view places it. The input is read at fixed offsets: player at 8, kind at 10, id at 12,
// the plot's column and row from 16; memcpy needs no alignment there. A player outside the slots
// is ignored.
void AddUnit(const void* record, int32_t unitArtType)
{
    State& state = Get();
    UnitKey key;
    std::memcpy(&key.player, static_cast<const uint8_t*>(record) + 8, 2);
    std::memcpy(&key.kind, static_cast<const uint8_t*>(record) + 10, 2);
    std::memcpy(&key.id, static_cast<const uint8_t*>(record) + 12, 4);
    int32_t plot[2];
    std::memcpy(plot, static_cast<const uint8_t*>(record) + 16, 8);
    Detail::UnitRecord* unit = Detail::FindOrInsertUnit(state, key.player, key.id);
    if (!unit)
        return;
    // A unit added again keeps one game object.
    if (unit->registered)
        LLAudio::UnregisterGameObject(unit->gameObject);
    const uint32_t object = LLAudio::RegisterGameObject();
    LLAudio::SetActiveListeners(object, 3);
    int32_t unitSwitch = -1;
    if (unitArtType != -1)
        if (const auto entry = GameAudio::FindUnitEntry(static_cast<uint32_t>(unitArtType));
            entry && entry->id != LLAudio::kInvalidId)
        {
            LLAudio::SetSwitch(object, state.ids.unitSwitch, entry->id);
            unitSwitch = static_cast<int32_t>(entry->id);
        }
    *unit = Detail::UnitRecord{};
    // The assignment above also resets the moving flag and any removal countdown kept under the
    // same id, so an old countdown cannot remove the new unit.
    unit->registered = 1;
    Detail::MarkNewborn(state, *unit);
    unit->plotX = plot[0];
    unit->plotY = plot[1];
    unit->gameObject = object;
    unit->key = key;
    unit->componentId = key.Packed();
    unit->unitSwitchValue = unitSwitch;
}

uint32_t GetUnitEmitter(int32_t player, int32_t unitId)
{
    const Detail::UnitRecord* unit = Detail::FindUnit(Get(), player, unitId);
    // A record can exist without a game object, as SetUnitMoving may insert one, so registered is
    // tested too.
    return unit && unit->registered ? unit->gameObject : LLAudio::kInvalidId;
}

int32_t GetUnitSwitchValue(int32_t player, int32_t unitId)
{
    const Detail::UnitRecord* unit = Detail::FindUnit(Get(), player, unitId);
    return unit && unit->registered ? unit->unitSwitchValue : -1;
}

int32_t GetUnitTerrainValue(int32_t player, int32_t unitId)
{
    const Detail::UnitRecord* unit = Detail::FindUnit(Get(), player, unitId);
    return unit ? unit->lastTerrainValue : 0;
}

bool IsUnitMoving(int32_t player, int32_t unitId)
{
    const Detail::UnitRecord* unit = Detail::FindUnit(Get(), player, unitId);
    return unit && unit->moving;
}

bool IsUnitTracked(int32_t player, int32_t unitId)
{
    return Detail::FindUnit(Get(), player, unitId) != nullptr;
}

// Inserts a record for an unknown unit; MoveEmitter ignores it until AddUnit registers the unit,
// which also starts the record over, moving flag included. While the flag is set, UpdateUnitMap
// asks for the position of componentId.
void SetUnitMoving(int32_t player, int32_t unitId, uint64_t componentId, bool moving)
{
    if (Detail::UnitRecord* unit = Detail::FindOrInsertUnit(Get(), player, unitId))
    {
        unit->moving = moving ? 1 : 0;
        unit->componentId = componentId;
    }
}

void UpdateUnitPosition(const UnitKey& key, int32_t plotX, int32_t plotY, float x, float y)
{
    State& state = Get();
    // A plot without an ambience value gives no terrain switch, so the position is not used; the
    // unit is marked newborn and UpdateNewbornUnits asks for its visual's position later.
    if (GetPlotAmbienceValue(plotX, plotY) == -1)
    {
        if (Detail::UnitRecord* unit = Detail::FindOrInsertUnit(state, key.player, key.id))
            Detail::MarkNewborn(state, *unit);
        return;
    }
    if (Detail::UnitRecord* unit = Detail::FindUnit(state, key.player, key.id))
        Detail::UpdateRecordPosition(state, *unit, plotX, plotY, x, y);
}

void PlaceUnitAtPlot(const UnitKey& key, int32_t plotX, int32_t plotY)
{
    State& state = Get();
    if (GetPlotAmbienceValue(plotX, plotY) == -1)
    {
        if (Detail::UnitRecord* unit = Detail::FindOrInsertUnit(state, key.player, key.id))
            Detail::MarkNewborn(state, *unit);
        return;
    }
    // A unit already at the plot's centre is left there. Otherwise the record then holds (0, 0,
    // 100), so a later visual position exactly on the centre differs from it and goes out.
    if (Detail::UnitRecord* unit = Detail::FindUnit(state, key.player, key.id))
        Detail::MoveEmitter(state, *unit, plotX, plotY, Detail::PlotCentre(plotX, plotY), {0.0f, 0.0f, 100.0f});
}

// A feature with a valid id wins over the terrain beneath it; -1 covers a plot off the map, types
// that cannot be read and a terrain without an entry. The limits are strict here: column 80 of a
// map 80 wide gives -1.
int32_t GetPlotAmbienceValue(int32_t x, int32_t y)
{
    int32_t mapWidth = 0, mapHeight = 0;
    GameAudio::QueryMapSize(mapWidth, mapHeight);
    if (x < 0 || y < 0 || x >= mapWidth || y >= mapHeight)
        return -1;
    int32_t terrain = -1, feature = -1;
    if (!GameAudio::QueryPlotTypes(x, y, terrain, feature))
        return -1;
    if (feature != -1)
        if (const auto entry = GameAudio::FindFeatureEntry(static_cast<uint32_t>(feature));
            entry && entry->id != LLAudio::kInvalidId)
            return static_cast<int32_t>(entry->id);
    if (const auto entry = GameAudio::FindTerrainEntry(static_cast<uint32_t>(terrain)))
        return static_cast<int32_t>(entry->id);
    return -1;
}

// Makes the emitter when the plot has none, while GetPlotEmitterAtPoint only looks it up. The
// column is in the low 32 bits of plotKey, the row in the high 32.
uint32_t GetPlotEmitter(uint64_t plotKey)
{
    State& state = Get();
    const int32_t x = static_cast<int32_t>(plotKey & 0xFFFFFFFFu), y = static_cast<int32_t>(plotKey >> 32);
    std::lock_guard<std::mutex> guard(state.gridLock);
    if (!Detail::CoverPlot(state, x, y))
        return LLAudio::kInvalidId;
    return Detail::EnsurePlotEmitter(Detail::RecordAt(state, x, y), x, y);
}

uint32_t GetPlotEmitterAtPoint(float x, float y)
{
    WorldGrid grid;
    if (!GameAudio::QueryWorldGrid(grid))
        return LLAudio::kInvalidId;
    const TZhqInt2 plot = Detail::PlotAt(grid, x, y);
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.gridLock);
    if (!Detail::InsideGrid(state, plot.i, plot.j))
        return LLAudio::kInvalidId;
    return Detail::RecordAt(state, plot.i, plot.j).plotEmitter;
}

namespace
{
// One look-up for both notified flags, with the member passed in. The caller holds gridLock for as
// long as it uses the result, since a growth of the grid frees the array it points into. Null
// means that CoverPlot refused the plot.
uint8_t* Flag(State& state, uint64_t plotKey, uint8_t PlotRecord::*field)
{
    const int32_t x = static_cast<int32_t>(plotKey & 0xFFFFFFFFu), y = static_cast<int32_t>(plotKey >> 32);
    if (!Detail::CoverPlot(state, x, y))
        return nullptr;
    return &(Detail::RecordAt(state, x, y).*field);
}
} // namespace

uint8_t WasBarbarianCampNotified(uint64_t plotKey)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.gridLock);
    const uint8_t* flag = Flag(state, plotKey, &PlotRecord::barbarianCampNotified);
    return flag ? *flag : 0;
}

void SetBarbarianCampNotified(uint64_t plotKey)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.gridLock);
    if (uint8_t* flag = Flag(state, plotKey, &PlotRecord::barbarianCampNotified))
        *flag = 1;
}

uint8_t WasGoodyHutNotified(uint64_t plotKey)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.gridLock);
    const uint8_t* flag = Flag(state, plotKey, &PlotRecord::goodyHutNotified);
    return flag ? *flag : 0;
}

void SetGoodyHutNotified(uint64_t plotKey)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.gridLock);
    if (uint8_t* flag = Flag(state, plotKey, &PlotRecord::goodyHutNotified))
        *flag = 1;
}

void SetDistrict(int32_t x, int32_t y, int32_t districtType, int32_t owner)
{
    State& state = Get();
    {
        std::lock_guard<std::mutex> guard(state.gridLock);
        if (!Detail::CoverPlot(state, x, y))
            return;
        PlotRecord& record = Detail::RecordAt(state, x, y);
        record.districtType = districtType;
        record.districtOwner = owner;
    }
    // Reached only when the plot was accepted; the next recompute then chooses its ambience again
    // if it is near the focus.
    MarkDirty();
}

void ClearDistrict(int32_t x, int32_t y)
{
    SetDistrict(x, y, -1, -1);
}

void PlayPlotSound(uint64_t plotKey, uint32_t eventId)
{
    State& state = Get();
    const int32_t x = static_cast<int32_t>(plotKey & 0xFFFFFFFFu), y = static_cast<int32_t>(plotKey >> 32);
    if (!GameAudio::QueryGameViewRunning())
        return;
    uint32_t emitter = LLAudio::kInvalidId;
    {
        std::lock_guard<std::mutex> guard(state.gridLock);
        if (!Detail::InsideGrid(state, x, y))
            return;
        // Only wave crashes are held back, but every sound played here or through
        // PlayAtLastPlotEmitter restarts the wait: after a post on frame 100, the next wave crash
        // passes from frame 100 + kWaveCrashFrames on.
        if (eventId == state.ids.waveCrash && state.frame < state.nextAllowedFrame)
            return;
        state.nextAllowedFrame = state.frame + kWaveCrashFrames;
        emitter = Detail::EnsurePlotEmitter(Detail::RecordAt(state, x, y), x, y);
        state.lastPlotEmitter = emitter;
    }
    LLAudio::PostEvent(emitter, eventId);
}

void PlayAtLastPlotEmitter(uint32_t eventId)
{
    State& state = Get();
    uint32_t emitter = LLAudio::kInvalidId;
    {
        std::lock_guard<std::mutex> guard(state.gridLock);
        // No plot has sounded since the game started or the last one ended, so there is no place
        // to play at.
        if (state.lastPlotEmitter == LLAudio::kInvalidId)
            return;
        if (eventId == state.ids.waveCrash && state.frame < state.nextAllowedFrame)
            return;
        state.nextAllowedFrame = state.frame + kWaveCrashFrames;
        emitter = state.lastPlotEmitter;
    }
    LLAudio::PostEvent(emitter, eventId);
}

// Undoes ActiveKey: cookie 0x00030005 is plot (3, 5). The flag is tested first because StopLoop,
// StopEveryLoop or OnGameEnd may have cleared it and lowered the count already. playingStopId
// stays, and the next recompute starts the loop again if it is still wanted.
void OnAmbienceEnded(uint32_t cookie)
{
    State& state = Get();
    std::lock_guard<std::mutex> guard(state.gridLock);
    const int32_t x = int32_t(cookie >> 16), y = int32_t(cookie & 0xFFFFu);
    if (!Detail::InsideGrid(state, x, y))
        return;
    PlotRecord& record = Detail::RecordAt(state, x, y);
    if (record.ambiencePlaying)
    {
        record.ambiencePlaying = 0;
        --state.activeCount;
    }
}

namespace Test
{
// Null puts the world view's own function back, so a test can undo its replacement.
void SetUnitPositionQuery(UnitPositionQuery query)
{
    Detail::g_pfnUnitPosition = query ? query : &WorldView_GetUnitVisPosition;
}
} // namespace Test
} // namespace AudioMiner

#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"
#include "Graphics/WorldView/Map/FeaturelineBlockerManager.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TextHash.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <algorithm>
#include <cmath>

namespace CoastalWaves
{
namespace
{
constexpr uint32_t kCrashEffect = Platform::HashStringConstexpr("WAVES_CRASHING");
// What removes a crash point: buildings and the like on the coast. The coast's and rivers' own
// feature-line strips lie along every shore, so they would remove every crash point there is.
constexpr uint32_t kCrashBlockerKinds =
    ~(FeaturelineBlockerManager::kRiverKinds | FeaturelineBlockerManager::kCoastKinds);
// Restarts looked at in one frame: a cycle and delay of 0 from the art would never end.
constexpr uint32_t kMaxRestartsPerFrame = 64;
} // namespace

void CoastalWaveSystem::SetAtlasPage(WaveState& state, const WaveSettingsEntry& settings, uint32_t page)
{
    const uint32_t u = settings.crestPagesU, v = settings.crestPagesV;
    state.atlasU = u ? static_cast<float>(page % u) / static_cast<float>(u) : 0.0f;
    state.atlasV = u && v ? static_cast<float>(page / u) / static_cast<float>(v) : 0.0f;
}

void CoastalWaveSystem::ComputeCrashTimes(WaveCrashList& list, const WaveSettingsEntry& s, const WaveState& state,
                                          uint32_t page)
{
    const uint32_t perPage = s.delaysPerPage;
    for (uint32_t k = 0; k < list.count; ++k)
    {
        WaveCrashPoint& point = list.points[k];
        point.crashTime = kNoCrash;
        if (perPage == 0 || !s.crestDelays)
            continue;
        const float span = static_cast<float>(perPage - 1);
        const float c = point.along;
        const uint32_t lo = static_cast<uint32_t>(std::floor(std::max(c - 1.0f / 34.0f, 0.0f) * span));
        const uint32_t hi = static_cast<uint32_t>(std::floor(std::min(c + 1.0f / 34.0f, 1.0f) * span));
        const uint64_t base = uint64_t{page} * perPage;
        uint32_t count = 0;
        float sum = 0.0f;
        for (uint32_t e = lo; e < hi; ++e)
        {
            if (base + e >= s.crestDelayCount)
                break; // a table shorter than its pages: the rest holds no crest
            const float delay = s.crestDelays[base + e];
            if (delay == kNoCrash)
                continue;
            ++count;
            sum += delay;
        }
        if (count <= (hi - lo) / 2)
            continue;
        const float h = sum / static_cast<float>(count) * 2.0f * s.waveWidth;
        const float a = s.startDistance - s.waveWidth + h - s.crashDistance;
        const float b = s.endDistance - s.waveWidth + h - s.crashDistance;
        const float time = a / (a - b) / state.inverseCycle;
        if (std::isfinite(time))
            point.crashTime = time;
    }
}

float CoastalWaveSystem::EarliestCrash(const WaveCrashList& list)
{
    float earliest = kNoCrash;
    for (uint32_t k = 0; k < list.count; ++k)
        earliest = std::min(earliest, list.points[k].crashTime);
    return earliest;
}

void CoastalWaveSystem::RefreshCrashTimes()
{
    m_NextCrash.resize(m_CrashLists.size());
    for (size_t j = 0; j < m_CrashLists.size(); ++j)
        m_NextCrash[j] = EarliestCrash(m_CrashLists[j]);
}

void CoastalWaveSystem::CullCrashPoints()
{
    m_bCrashCullingPending = false;
    if (!m_pBlockers)
        return;
    // The blockers mark points: the box is probed at its corners, edge middles and centre.
    float xs[9], ys[9];
    uint8_t marks[9];
    for (WaveCrashList& list : m_CrashLists)
    {
        for (uint32_t k = list.count; k-- > 0;)
        {
            const WaveCrashPoint& p = list.points[k];
            for (int32_t i = 0; i < 9; ++i)
            {
                xs[i] = p.x + 4.0f * static_cast<float>(i % 3 - 1);
                ys[i] = p.y + 4.0f * static_cast<float>(i / 3 - 1);
                marks[i] = 0;
            }
            BlockerQuery query{};
            query.blocked = {9, marks};
            query.xs = {9, xs};
            query.ys = {9, ys};
            query.box = {p.x - 4.0f, p.y - 4.0f, p.x + 4.0f, p.y + 4.0f};
            query.kinds = kCrashBlockerKinds;
            query.pointCount = 9;
            m_pBlockers->QueryBlockers(query);
            if (std::any_of(marks, marks + 9, [](uint8_t m) { return m != 0; }))
                list.points[k] = list.points[--list.count];
        }
    }
    RefreshCrashTimes();
}

// Each crash point whose time has come spawns its effect once this cycle.
void CoastalWaveSystem::TriggerCrashes(size_t wave, const WaveSettingsEntry& s, uint32_t)
{
    WaveCrashList& crashes = m_CrashLists[wave];
    const float elapsed = m_States[wave].elapsed;
    for (uint32_t k = 0; k < crashes.count; ++k)
    {
        WaveCrashPoint& point = crashes.points[k];
        if (!(point.crashTime < elapsed))
            continue;
        const float g = m_Random.NextFloat();
        const float scale = (1.0f - g) * s.minScale + g * s.maxScale;
        ZhqMatrixRow rotation, translation;
        ZhqMatrixRow::RotationZ(rotation, point.dirX, point.dirY);
        ZhqMatrixRow::Translation(translation, point.x, point.y, 0.0f);
        if (m_pEffects && m_bCrashEffects)
        {
            const ZhqMatrixRow placed = ZhqMatrixRow::Multiply(rotation, translation);
            m_pEffects->PlayImpactVFXAnonymous(kCrashEffect, &placed.mRow0.x, 0, 0, scale, true);
        }
        point.crashTime = kNoCrash;
    }
    m_NextCrash[wave] = EarliestCrash(crashes);
}

void CoastalWaveSystem::Update(float dt)
{
    TakeQueuedSettings();
    if (!m_bEnabled || m_States.empty() || m_Settings.empty())
        return;
    if (m_bCrashCullingPending)
        CullCrashPoints();
    const WaveSettingsEntry& s = m_Settings[0];
    const int32_t index = Platform::JobManager::GetWorkerIndex();
    const uint32_t worker = index < 0 ? 0u : static_cast<uint32_t>(index);
    // The common case touches two floats of the state and one of the crash times.
    WaveState* const states = m_States.data();
    const float* const nextCrash = m_NextCrash.data();
    const size_t count = m_States.size();
    for (size_t j = 0; j < count; ++j)
    {
        WaveState& state = states[j];
        const float elapsed = state.elapsed + dt;
        state.elapsed = elapsed;
        if (nextCrash[j] < elapsed)
            TriggerCrashes(j, s, worker);
        // The product spares a division for every wave that is mid-cycle.
        if (elapsed * state.inverseCycle >= 1.0f)
            EndCycle(j, s);
    }
}

// The cycle may have ended: the wave waits a random delay and starts again with a new page.
void CoastalWaveSystem::EndCycle(size_t wave, const WaveSettingsEntry& s)
{
    WaveState& state = m_States[wave];
    float cycle = 1.0f / state.inverseCycle;
    float f = state.elapsed - cycle;
    if (!(f >= 0.0f))
        return;
    uint32_t restarts = 0;
    do
    {
        const float g = m_Random.NextFloat();
        cycle = (1.0f - g) * s.cycleTimeMin + g * s.cycleTimeMax;
        state.inverseCycle = 1.0f / cycle;
        const float o = m_Random.NextFloat();
        state.elapsed = f - (s.restartDelayMin + o * (s.restartDelayMax - s.restartDelayMin));
        f = state.elapsed - cycle;
    } while (f > 0.0f && ++restarts < kMaxRestartsPerFrame);
    if (f > 0.0f || !std::isfinite(state.elapsed))
        state.elapsed = 0.0f; // art that never waits: start the cycle afresh
    const uint32_t draw = m_Random.NextUInt();
    const uint32_t page = s.crestPagesInUse ? draw % s.crestPagesInUse : 0;
    SetAtlasPage(state, s, page);
    ComputeCrashTimes(m_CrashLists[wave], s, state, page);
    m_NextCrash[wave] = EarliestCrash(m_CrashLists[wave]);
}
} // namespace CoastalWaves

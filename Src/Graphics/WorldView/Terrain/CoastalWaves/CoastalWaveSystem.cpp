/*
 * Handles the wave system's settings, its lifetime and the bounds used to pick chunks. New
 * settings wait in a locked slot until TakeQueuedSettings passes them to SetSettings, which
 * releases and rebuilds the waves if the system is created. Create, SetEnabled and Shutdown decide
 * when built data exists, all going through Build and Release. FinishChunk closes a group of baked
 * strips with its bounding box, and CollectVisibleChunks later tests those boxes against the view.
 */
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <emmintrin.h>

namespace CoastalWaves
{
struct CoastalWaveSystem::QueuedSettings
{
    // Guards the list below; the atomic flag beside it lets the taking side skip the lock when
    // nothing waits.
    std::mutex lock;
    std::vector<WaveSettingsEntry> settings;
};

CoastalWaveSystem::CoastalWaveSystem() : m_pQueued(std::make_unique<QueuedSettings>())
{
}

CoastalWaveSystem::~CoastalWaveSystem()
{
    Release();
}

void CoastalWaveSystem::QueueSettings(std::vector<WaveSettingsEntry> settings)
{
    const std::lock_guard<std::mutex> guard(m_pQueued->lock);
    // Only the latest list is kept: a second call before the first is taken replaces it.
    m_pQueued->settings = std::move(settings);
    m_bSettingsQueued.store(true, std::memory_order_release);
}

void CoastalWaveSystem::TakeQueuedSettings()
{
    if (!m_bSettingsQueued.load(std::memory_order_acquire))
        return;
    std::vector<WaveSettingsEntry> settings;
    {
        const std::lock_guard<std::mutex> guard(m_pQueued->lock);
        settings = std::move(m_pQueued->settings);
        // Cleared while the lock is still held. If it were cleared after unlocking, a list queued
        // in between would lose its flag and never be taken.
        m_bSettingsQueued.store(false, std::memory_order_relaxed);
    }
    // Runs outside the lock, so a rebuild does not hold up a thread that is queueing.
    SetSettings(std::move(settings));
}

void CoastalWaveSystem::SetSettings(std::vector<WaveSettingsEntry> settings)
{
    m_Settings = std::move(settings);
    m_bReportedNoSettings = false;
    // Before Create there is no map data to build from, so the settings are only stored.
    if (!m_bCreated)
        return;
    Release();
    Build();
}

bool CoastalWaveSystem::Create(const Engine::TerrainFeaturelineDatabase* lines, const WaterQuery* water,
                               Graphics::VisualEffectSystem* effects, const BlockerDatabase* blockers,
                               uint16_t sceneTexture, const WaveMapInfo& map)
{
    // This flag and all the pointers below must be set before the queue is taken, because
    // SetSettings builds only when created.
    m_bCreated = true;
    m_pLines = lines;
    m_uSceneTexture = sceneTexture;
    m_uSeed = 1;
    m_Map = map;
    m_pWater = water;
    m_pEffects = effects;
    m_pBlockers = blockers;
    if (m_bSettingsQueued.load(std::memory_order_acquire))
        TakeQueuedSettings(); // builds
    else
        Build();
    return true;
}

void CoastalWaveSystem::FinishChunk(uint32_t lastWave)
{
    // Waves are numbered across chunks, and the last chunk may be short. For lastWave 63 the rest
    // is 0, so the chunk has 64 waves from 0; for lastWave 99 the rest is 36, so it has 36 waves
    // from 64.
    const uint32_t rest = (lastWave + 1) % kWavesPerChunk;
    WaveChunk chunk{};
    chunk.waveCount = rest ? rest : kWavesPerChunk;
    chunk.firstWave = lastWave + 1 - chunk.waveCount;
    chunk.settingsIndex = 0;
    // The box of the staged strips; unused slots of a short chunk stay out of it. x and y in
    // two lanes from the first vertex, then each strip's box in order: min(v, box) is v < box ?
    // v : box, as std::min(box, v) picks, so this is the box vertex after vertex gives.
    const WaveVertex* first = m_Vertices.data();
    // Needs at least one staged vertex. Only the two lower lanes carry x and y; the upper ones are
    // never read back.
    __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&first->x))), high = low;
    for (uint32_t slot = 0; slot < chunk.waveCount; ++slot)
    {
        const __m128 box = _mm_load_ps(m_SlotBoxes[slot]); // the strip's low x, y and high x, y
        low = _mm_min_ps(box, low);
        // Moves the strip's high x and y into the lower lanes, to line up with the running
        // maximum.
        high = _mm_max_ps(_mm_movehl_ps(box, box), high);
    }
    alignas(16) float box[8];
    _mm_store_ps(box, low);
    _mm_store_ps(box + 4, high);
    chunk.minX = box[0];
    chunk.minY = box[1];
    chunk.maxX = box[4];
    chunk.maxY = box[5];
    // Comes before the push because the list stores a copy, which must already hold what this call
    // writes into the chunk.
    CreateChunkBuffers(chunk);
    m_Chunks.push_back(chunk);
}

// Drops what a build made but keeps the settings, the map pointers and m_bCreated, so Build can
// run again straight after.
void CoastalWaveSystem::Release()
{
    ReleaseGraphics();
    m_Chunks.clear();
    m_States.clear();
    m_CrashLists.clear();
    m_NextCrash.clear();
    m_CrashSplines.clear();
    m_Waves.clear();
    m_Frames = {};
    m_Scratch = {};
    m_Vertices.clear();
    m_Indices.clear();
    m_bDrawStatesReady = false;
    m_bBuilt = false;
}

void CoastalWaveSystem::Shutdown()
{
    Release();
    // With this cleared, later SetSettings or SetEnabled calls no longer build against the null
    // pointers set below.
    m_bCreated = false;
    m_pLines = nullptr;
    m_pWater = nullptr;
    m_pBlockers = nullptr;
}

void CoastalWaveSystem::SetEnabled(bool enabled)
{
    // Setting the same state again must not build a second time over existing waves.
    if (enabled == m_bEnabled)
        return;
    m_bEnabled = enabled;
    if (!enabled)
        Release();
    else if (m_bCreated)
        Build();
}

uint32_t CoastalWaveSystem::CollectVisibleChunks(const float region[4], const float (*copyOffsets)[2],
                                                 uint32_t copyCount, std::vector<VisibleChunk>& out) const
{
    out.clear();
    if (!m_bEnabled)
        return 0;
    for (uint32_t i = 0; i < copyCount; ++i)
    {
        // Moves the region back once per copy instead of moving every chunk forward. With a copy
        // offset of 1000, a region from 900 to 1100 in x becomes -100 to 100, and a chunk from 20
        // to 60 overlaps it.
        const float minX = region[0] - copyOffsets[i][0], minY = region[1] - copyOffsets[i][1];
        const float maxX = region[2] - copyOffsets[i][0], maxY = region[3] - copyOffsets[i][1];
        for (uint32_t c = 0; c < m_Chunks.size(); ++c)
        {
            const WaveChunk& chunk = m_Chunks[c];
            // Strict comparisons: a box that only touches the region's edge is left out. Results
            // come grouped by copy, chunks ascending.
            if (chunk.maxX > minX && chunk.minX < maxX && chunk.maxY > minY && chunk.minY < maxY)
                out.push_back({i, c});
        }
    }
    return static_cast<uint32_t>(out.size());
}
} // namespace CoastalWaves

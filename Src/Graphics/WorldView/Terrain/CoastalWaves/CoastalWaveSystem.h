#pragma once
// Breaking waves along the sea coasts. Once per map the system places short wave strips along
// the coastline lines of the terrain's feature-line database (narrow water rejected, lake
// coasts skipped), records where each wave crashes against a cliff line, and bakes the strips
// into chunks of up to 64 waves. Every frame it advances each wave's cycle, spawns the crash
// effect when a crest reaches its crash line, and draws the visible chunks.
//
// Main thread only; effects are spawned on the calling thread's worker index.
#include "Types/Math/TinyMT.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class BlockerDatabase;
struct RenderView;
namespace Engine
{
class TerrainFeaturelineDatabase;
}
namespace Graphics
{
class CommandStream;
class VisualEffectSystem;
} // namespace Graphics

namespace CoastalWaves
{
// Water body types as the water context reports them.
enum class WaterType : uint32_t
{
    Deep = 0,
    Coast = 1,
    Lake = 2,
    Ice = 3,
    None = 4,
};

// The water type under a world position; the water context answers it in the game.
class WaterQuery
{
public:
    virtual WaterType GetWaterTypeAt(float x, float y) const = 0;
    // The first k from `first` to `last` whose point (x, y) + (step k) (dx, dy) has no water, or
    // -1: the answer the probes one at a time give. A query over plots answers it a plot at a
    // time.
    virtual int32_t FirstLandAlong(float x, float y, float dx, float dy, float step, int32_t first, int32_t last) const;
    // Up to four rays with the same steps: out[i] is FirstLandAlong of ray i, for i below the
    // count. All four lanes are read (a caller with fewer rays repeats one). A query over plots
    // answers most of them together.
    virtual void FirstLandAlong4(const float x[4], const float y[4], const float dx[4], const float dy[4],
                                 uint32_t count, float step, int32_t first, int32_t last, int32_t out[4]) const;
    // The same for up to eight rays.
    virtual void FirstLandAlong8(const float x[8], const float y[8], const float dx[8], const float dy[8],
                                 uint32_t count, float step, int32_t first, int32_t last, int32_t out[8]) const;

protected:
    ~WaterQuery() = default;
};

// One element of the "WaveSettings" collection. Only the first drives the waves.
struct WaveSettingsEntry
{
    uint16_t atlasTexture = 0;
    uint16_t auxTexture = 0;
    float color[3] = {0.0f, 0.0f, 0.0f}; // linear: (channel / 255)^2.2
    uint32_t crestPagesU = 0;
    uint32_t crestPagesV = 0;
    uint32_t crestPagesInUse = 0;
    float startDistance = 0.0f, endDistance = 0.0f;
    float waveWidth = 0.0f, waveLength = 0.0f;
    float cycleTimeMin = 0.0f, cycleTimeMax = 0.0f;
    float fadeInStart = 0.0f, fadeInEnd = 0.0f, fadeOutStart = 0.0f, fadeOutEnd = 0.0f;
    float auxFadeInStart = 0.0f, auxFadeInEnd = 0.0f, auxFadeOutStart = 0.0f, auxFadeOutEnd = 0.0f;
    float auxScrollRate = 0.0f, auxTileRateU = 0.0f, auxTileRateV = 0.0f;
    float restartDelayMin = 0.0f, restartDelayMax = 0.0f;
    float crashDistance = 0.0f;
    float minScale = 0.0f, maxScale = 0.0f;
    // Name hashes of the cliff-clutter lines the waves crash against.
    std::vector<uint32_t> splineTypes;
    // Page-major crest delays (kNoCrash: no crest there), and the samples per page.
    const float* crestDelays = nullptr;
    uint32_t crestDelayCount = 0;
    uint32_t delaysPerPage = 0;
};

// Marks a delay sample without a crest, and a crash point that does not crash this cycle.
inline constexpr float kNoCrash = 3.4028235e38f;

// Where a wave lies: its coastline, the copy offset across the seam and the 17 polyline
// parameters of its cross-sections.
struct CoastalWave
{
    uint32_t spline;
    uint32_t zero[2];
    float xOffset;
    float parameters[17];
};

struct CrashSpline
{
    const float* points;
    uint32_t count;
    float minX, minY, maxX, maxY; // grown by 10
};

struct WaveCrashPoint
{
    float x, y;
    float dirX, dirY;
    float crashTime; // kNoCrash: none this cycle
    float along;     // i / 17
};

struct WaveCrashList
{
    static constexpr uint32_t kCapacity = 17;
    WaveCrashPoint points[kCapacity];
    uint32_t count;
};

// 16 bytes per wave, copied as they are into the wave shader's constants.
struct WaveState
{
    float atlasU;
    float atlasV;
    float elapsed; // negative while waiting for a restart
    float inverseCycle;
};
static_assert(sizeof(WaveState) == 16, "wave states are 16-byte shader constants");

// Vertex format 29.
struct WaveVertex
{
    float x, y;
    float normalX, normalY;
    float across; // 0 left, 1 right
    float along;  // i / 16
    float slot;   // the wave's index in its chunk
};
static_assert(sizeof(WaveVertex) == 28, "wave vertices are seven floats");

struct WaveChunk
{
    uint32_t drawState;
    uint32_t vertexBuffer;
    uint32_t indexBuffer;
    uint32_t firstWave;
    uint32_t waveCount;
    uint32_t settingsIndex;
    float minX, minY, maxX, maxY;
};

struct WaveMapInfo
{
    float worldMinX = 0.0f;
    float worldMaxX = 0.0f;
    float worldWidth = 0.0f; // plots across x plot spacing
};

class CoastalWaveSystem
{
public:
    static constexpr uint32_t kMaxWaves = 3072;
    static constexpr uint32_t kWavesPerChunk = 64;
    static constexpr uint32_t kMaxChunks = 47;
    static constexpr uint32_t kSections = 16;
    static constexpr uint32_t kVerticesPerWave = 2 * (kSections + 1);
    static constexpr uint32_t kIndicesPerWave = 6 * kSections;
    static constexpr uint32_t kChunkVertices = kWavesPerChunk * kVerticesPerWave; // 2,176
    static constexpr uint32_t kChunkIndices = kWavesPerChunk * kIndicesPerWave;   // 6,144
    static constexpr uint32_t kCoastlineKind = 1;
    static constexpr uint32_t kCliffKind = 4;

    CoastalWaveSystem();
    ~CoastalWaveSystem();
    CoastalWaveSystem(const CoastalWaveSystem&) = delete;
    CoastalWaveSystem& operator=(const CoastalWaveSystem&) = delete;

    // Settings: tests and the art consumer fill them; a change rebuilds when created.
    void SetSettings(std::vector<WaveSettingsEntry> settings);
    void ClearSettings() { m_Settings.clear(); }
    // From any thread (the art consumer): taken over at the next Create or Update.
    void QueueSettings(std::vector<WaveSettingsEntry> settings);
    const std::vector<WaveSettingsEntry>& GetSettings() const { return m_Settings; }

    bool Create(const Engine::TerrainFeaturelineDatabase* lines, const WaterQuery* water,
                Graphics::VisualEffectSystem* effects, const BlockerDatabase* blockers, uint16_t sceneTexture,
                const WaveMapInfo& map);
    // Places the waves and bakes the chunks; nothing when disabled. Without settings it
    // places nothing and says so once in the log.
    void Build();
    void Release();
    void Shutdown();

    void Update(float elapsed);

    // Console "toggle" "coastwaves": on builds, off releases.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_bEnabled; }
    // Console "toggle" "wavecrashes": crash points still pass, without their effect.
    void SetCrashEffects(bool on) { m_bCrashEffects = on; }
    bool GetCrashEffects() const { return m_bCrashEffects; }
    // The wave technique and its constants (the world view's load); false, with neither kept,
    // when the renderer refuses one. Until then the waves are placed and animated, not drawn.
    bool Load();
    // Releases the technique and its constants.
    void Init();
    // Before each render: the two per-frame scene textures the chunks draw with; nothing
    // unless built and not ready yet.
    void CreateDrawStates(uint16_t firstTexture, uint16_t secondTexture);
    // One "Waves" set per map copy of the view with the chunks its visible region holds at
    // that copy's offset; the number of draws recorded.
    uint32_t Render(const RenderView& view, const uint16_t* viewConstants);
    Graphics::CommandStream* GetStream() const { return m_pStream; }
    bool AreDrawStatesReady() const { return m_bDrawStatesReady; }
    // Every graphics-option update: the draw states are made again at the next render.
    void ClearDrawStates() { m_bDrawStatesReady = false; }
    bool IsCreated() const { return m_bCreated; }
    bool IsBuilt() const { return m_bBuilt; }

    // Eight-lane (AVX2) walks, section frames and strips where the processor has them (asked
    // at run time), four lanes otherwise: the same waves either way. Tests and the benchmark turn them off to compare.
    void SetWideLanes(bool on);
    bool GetWideLanes() const { return m_bWideLanes; }
    static bool WideLanesSupported();

    // Exposed for tests and the benchmark.
    bool FacesNarrowWater(float x, float y, float nx, float ny) const;
    // FacesNarrowWater of up to four points and normals, asked together (lanes read as
    // FirstLandAlong4 reads them; narrow[i] below the count).
    void FacesNarrowWater4(const float x[4], const float y[4], const float nx[4], const float ny[4], uint32_t count,
                           bool narrow[4]) const;
    // The same for up to eight.
    void FacesNarrowWater8(const float x[8], const float y[8], const float nx[8], const float ny[8], uint32_t count,
                           bool narrow[8]) const;
    bool HitsCrashSpline(float x, float y, float rx, float ry) const;
    static void ComputeCrashTimes(WaveCrashList& list, const WaveSettingsEntry& settings, const WaveState& state,
                                  uint32_t page);

    uint32_t GetWaveCount() const { return static_cast<uint32_t>(m_States.size()); }
    uint32_t GetChunkCount() const { return static_cast<uint32_t>(m_Chunks.size()); }
    const std::vector<CoastalWave>& GetWaves() const { return m_Waves; }
    std::vector<WaveState>& GetStates() { return m_States; }
    std::vector<WaveCrashList>& GetCrashLists() { return m_CrashLists; }
    // After a test changes crash times by hand.
    void RefreshCrashTimes();
    const std::vector<WaveChunk>& GetChunks() const { return m_Chunks; }
    const std::vector<CrashSpline>& GetCrashSplines() const { return m_CrashSplines; }
    // The vertices of the last chunk built, as they were handed to the vertex buffer.
    const std::vector<WaveVertex>& GetLastChunkVertices() const { return m_Vertices; }
    const std::vector<uint16_t>& GetLastChunkIndices() const { return m_Indices; }
    bool IsCrashCullingPending() const { return m_bCrashCullingPending; }

    // The chunks each view copy draws: those whose box overlaps the visible region (min x,
    // min y, max x, max y) moved back by the copy's offset. Nothing while disabled.
    struct VisibleChunk
    {
        uint32_t copy;
        uint32_t chunk;
    };
    uint32_t CollectVisibleChunks(const float region[4], const float (*copyOffsets)[2], uint32_t copyCount,
                                  std::vector<VisibleChunk>& out) const;

private:
    // The other side of a section whose first step along its normal is land.
    bool NarrowBehind(float x, float y, float nx, float ny) const;
    // FacesNarrowWater4 and FacesNarrowWater8: kLanes rays asked together.
    template <uint32_t kLanes>
    void FacesNarrowWaterLanes(const float* x, const float* y, const float* nx, const float* ny, uint32_t count,
                               bool* narrow) const;
    void PlaceWaves(const WaveSettingsEntry& settings);
    // The waves along one coastline of more than three points, counting its sections.
    // A coastline's sections walked ahead of its placement: per section its segment (the
    // bits of a uint32_t), the length along it and the segment's length, and a float unused.
    struct WalkedLine
    {
        std::vector<float> records;
        uint32_t count = 0;
        bool complete = false; // false: walk the line as it is placed
    };
    // The sections of lines (more than three points each) walked four (or eight) lines at a
    // time in vector lanes, so their chains of steps overlap instead of running one after
    // another.
    void WalkLines(const uint32_t* pointCounts, const float* const* points, uint32_t lineCount, float spacing);
    template <uint32_t kLanes>
    void WalkLinesIn(const uint32_t* pointCounts, const float* const* points, uint32_t lineCount, float spacing);
    void PlaceAlong(uint32_t spline, uint32_t pointCount, const float* points, float spacing, uint64_t& sections,
                    const WalkedLine* walked);
    void BuildWave(uint32_t wave, const WaveSettingsEntry& settings);
    void FinishChunk(uint32_t lastWave);
    void CullCrashPoints();
    static float EarliestCrash(const WaveCrashList& list);
    void TriggerCrashes(size_t wave, const WaveSettingsEntry& settings, uint32_t worker);
    void EndCycle(size_t wave, const WaveSettingsEntry& settings);
    void TakeQueuedSettings();
    void CreateChunkBuffers(WaveChunk& chunk);
    void CreateCommandStream();
    void ReleaseDrawStates();
    void ReleaseGraphics();
    static void SetAtlasPage(WaveState& state, const WaveSettingsEntry& settings, uint32_t page);

    bool m_bCreated = false;
    bool m_bEnabled = true;
    bool m_bDrawStatesReady = false;
    bool m_bBuilt = false;
    bool m_bCrashCullingPending = false;
    bool m_bReportedNoSettings = false;
    bool m_bCrashEffects = true;
    bool m_bWideLanes = WideLanesSupported();
    Math::TinyMT m_Random;
    uint32_t m_uSeed = 1;

    const Engine::TerrainFeaturelineDatabase* m_pLines = nullptr;
    const WaterQuery* m_pWater = nullptr;
    Graphics::VisualEffectSystem* m_pEffects = nullptr;
    const BlockerDatabase* m_pBlockers = nullptr;
    uint16_t m_uSceneTexture = 0;
    uint16_t m_uFrameTextures[2] = {0, 0};
    uint16_t m_uTechnique = 0;
    uint16_t m_uConstants = 0;
    uint16_t m_uConstantSet = 0;
    Graphics::CommandStream* m_pStream = nullptr;
    WaveMapInfo m_Map;

    std::vector<WaveSettingsEntry> m_Settings;
    struct QueuedSettings;
    std::unique_ptr<QueuedSettings> m_pQueued;
    std::atomic<bool> m_bSettingsQueued{false};
    std::vector<CoastalWave> m_Waves;
    // Per placed wave, each cross-section's curve point and unit normal as the placement found
    // them, so the strips are not worked out twice; emptied when a build ends. Kept as rows of
    // each value, the lanes the strips work in.
    struct WaveFrames
    {
        // Made unset, not zeroed: whoever makes one writes every value (the pulled normals the
        // build writes before the strips read them).
        WaveFrames() {}
        float x[kSections + 1], y[kSections + 1], normalX[kSections + 1], normalY[kSections + 1];
        float pulledX[kSections + 1], pulledY[kSections + 1];
    };
    std::vector<WaveFrames> m_Frames;
    // The build's scratch: the segment lengths of a line while placing, the waves' mean normals
    // while baking.
    std::vector<float> m_Scratch;
    std::vector<WalkedLine> m_Walked;
    // A build's crest pages: their atlas places (u, v; art with at most kPageAtlasPages), and
    // the multiplier that finds a draw's remainder by the pages in use (0: divide).
    static constexpr uint32_t kPageAtlasPages = 256;
    std::vector<float> m_PageAtlas;
    uint64_t m_uPageMagic = 0;
    uint32_t m_uPageDivisor = 0;
    std::vector<WaveState> m_States;
    std::vector<WaveCrashList> m_CrashLists;
    // Per wave the earliest crash time of its list: the update looks at a list only when
    // that time has come.
    std::vector<float> m_NextCrash;
    std::vector<CrashSpline> m_CrashSplines;
    std::vector<WaveChunk> m_Chunks;
    std::vector<WaveVertex> m_Vertices;
    // Per slot of the chunk being baked, its strip's box: low x, low y, high x, high y.
    alignas(16) float m_SlotBoxes[kWavesPerChunk][4] = {};
    std::vector<uint16_t> m_Indices;
    std::vector<VisibleChunk> m_Visible;
};
} // namespace CoastalWaves

#pragma once
// Turns a grid of plot owners into border bands: every region (connected plots of one owner,
// and of one value when the grid splits by value) holding a dirty plot gets its boundary loops
// walked through the feature-line curves, smoothed, and written as a band of vertex pairs and,
// while fills are shown, a triangulated area, into fixed pages of chunks (fills in
// BordersBuilderFill.cpp, pages and chunks in BordersBuilderPages.cpp). Runs as one job; the
// overlay touches it only while no build is in flight.
#include "App/Engine/GameSplineDatabase.h"
#include "Graphics/WorldView/Overlays/BorderGrid.h"
#include "Platform/Jobs/Job.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace Borders
{
struct LoopStart
{
    Engine::HexEdgeCode cursor;
};

struct BuilderSetup
{
    const Engine::GameSplineDatabase* featurelines = nullptr;
    uint32_t ownerCount = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool wrapX = false;
    bool showFill = false;
    uint8_t splitByValue = 0;
    ZhqMatrixRow hexToWorld{};
    ZhqMatrixRow worldToHex{};
};

class BordersBuilder final : public Platform::Job
{
public:
    BordersBuilder();
    ~BordersBuilder() override;
    BordersBuilder(const BordersBuilder&) = delete;
    BordersBuilder& operator=(const BordersBuilder&) = delete;

    // Grids sized and cleared to no owner; pages and chunks are kept.
    void Setup(const BuilderSetup& setup);
    // Frees grids, pages (and their buffers) and chunk lists.
    void Release();

    void Execute(int32_t workerIndex) override;
    // The whole build on the calling thread, without the hand-over flags.
    void Build(int32_t workerIndex);

    // A smoothed boundary loop of the last region built (kept for tests and tools).
    struct LoopReport
    {
        uint32_t owner = 0;
        uint32_t outlinePoints = 0;
        uint32_t smoothPoints = 0;
        bool open = false;
        double signedArea = 0.0;
        double minBandWidth = 0.0;
        double maxBandWidth = 0.0;
    };
    // The fill of the last region built: triangles and their total signed area (world units).
    struct FillReport
    {
        uint32_t owner = 0;
        uint32_t triangles = 0;
        uint32_t rings = 0;
        double signedArea = 0.0;
        double absoluteArea = 0.0;
    };
    const std::vector<FillReport>& GetFillReports() const { return m_FillReports; }
    const std::vector<LoopReport>& GetLoopReports() const { return m_Reports; }
    void SetKeepReports(bool keep) { m_KeepReports = keep; }

    // Tests lower this to reach the end of the 16-bit chunk space with a small map.
    void SetChunkLimit(uint32_t limit) { m_ChunkLimit = limit; }

    uint32_t noOwner = 0;
    uint16_t lineFreeHead = kNone;
    uint16_t fillFreeHead = kNone;
    std::vector<BorderLinePage> linePages;
    std::vector<BorderChunk> lineChunks;
    std::vector<BorderFillPage> fillPages;
    std::vector<BorderChunk> fillChunks;
    std::vector<BorderCell> cells;
    std::vector<uint16_t> marks;
    int32_t width = 0;
    int32_t height = 0;
    bool wrapX = false;
    bool showFill = false;
    uint8_t resultsReady = 0;
    std::atomic<int32_t> inFlight{0};

private:
    // Mark bits: queued by the flood, in the region, boundary edge visited (one per direction),
    // in the region and not yet met by a boundary walk.
    static constexpr uint16_t kQueued = 0x1;
    static constexpr uint16_t kInRegion = 0x2;
    static constexpr uint16_t kEdgeBits = 0xFC;
    static constexpr uint16_t kUnmet = 0x100;

    struct Vec2
    {
        double x;
        double y;
    };
    // The fill stream of one region: the feature-line outline of every step (ring centres,
    // placeholders, hex corners), whether each entry is a placeholder the smoothed outline
    // fills, the shift that moved the step's plot into the grid, and where each loop ends.
    struct FillStream
    {
        Engine::HexOutline outline;
        std::vector<uint8_t> placeholder;
        std::vector<Vec2> shift;
        std::vector<size_t> loopEnds;
        // Per ring: its first edge and the edge its corner walk stopped at (plots wrapped). A
        // ring is continued by the ring that starts where it stopped.
        std::vector<Engine::HexEdgeCode> ringFirst;
        std::vector<Engine::HexEdgeCode> ringStop;
        void Truncate(size_t points, size_t rings);
    };

    int64_t CellOf(int32_t q, int32_t r) const;
    void BuildRegion(size_t cell, int32_t workerIndex);
    uint32_t FloodRegion(size_t seed);
    uint32_t FindBoundaryLoops(std::vector<Engine::HexEdgeCode>& starts);
    int32_t TurnDecision(const Engine::HexEdgeCode& cursor) const;
    Engine::HexEdgeCode Turn(const Engine::HexEdgeCode& cursor, int32_t decision) const;
    bool IsStart(const Engine::HexEdgeCode& cursor, const Engine::HexEdgeCode& start, bool* open) const;
    bool WalkLoop(const Engine::HexEdgeCode& start, uint32_t stepBound, std::vector<Vec2>& out, bool* open,
                  FillStream* fill) const;
    void AppendFillStep(FillStream& fill, const Engine::HexEdgeCode& cursor, Engine::HexEdgeCode& ringStart,
                        const Engine::HexEdgeCode& previous) const;
    static void PlaceOutline(FillStream& fill, size_t partStart, const std::vector<Vec2>& inner);
    uint16_t BuildLines(uint32_t owner, int32_t value, int32_t workerIndex, uint32_t regionPlots, uint16_t* fillHead);
    uint16_t BuildFill(const FillStream& fill, uint32_t owner, int32_t value, int32_t workerIndex);
    bool SameHex(const Engine::SplinePoint& a, const Engine::SplinePoint& b) const;
    Vec2 HexCentre(int32_t q, int32_t r) const;
    bool WriteBand(const std::vector<Vec2>& near, const std::vector<Vec2>& far, bool open, uint32_t owner,
                   int32_t value, int32_t workerIndex, uint16_t& head, uint16_t& tail);
    uint16_t TakeLineChunk(int32_t workerIndex);
    uint16_t TakeFillChunk(int32_t workerIndex);
    bool AllocateLinePage(int32_t workerIndex);
    bool AllocateFillPage(int32_t workerIndex);
    bool RoomForPage(uint32_t chunksPerPage, size_t chunksNow) const;
    void ReleaseChain(std::vector<BorderChunk>& chunks, uint16_t& freeHead, uint16_t BorderCell::*field, uint16_t head,
                      bool resetValue);
    void ReleaseLineChunks(uint16_t head);
    void ReleaseFillChunks(uint16_t head);

    const Engine::GameSplineDatabase* m_Featurelines = nullptr;
    ZhqMatrixRow m_HexToWorld{};
    ZhqMatrixRow m_WorldToHex{};
    std::vector<int32_t> m_FillStack;
    std::vector<LoopReport> m_Reports;
    std::vector<FillReport> m_FillReports;
    bool m_KeepReports = false;
    bool m_OutOfChunks = false;
    uint32_t m_ChunkLimit = kNone;
};
} // namespace Borders

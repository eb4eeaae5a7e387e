#pragma once
// A whole synthesis over a small grid for the map-pass tests: settings, input and arenas, the
// passes under test followed by a pass that copies every core cell's ID word into a picture.

#include "Synthesis/HexMap.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/LogLines.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/StructureStore.h"

#include "Platform/Jobs/JobManager.h"

#include <vector>

namespace SynthesisTest
{
class CapturePass : public Synthesis::MapPass
{
public:
    std::vector<uint32_t> words;
    Synthesis::Int2 size;
    void SetupGlobal(const Synthesis::Input& input, Synthesis::JobContext&, const Synthesis::AllocatorRef&,
                     const Synthesis::AllocatorRef&) override
    {
        size = input.gridSize;
        words.assign(static_cast<size_t>(size.x) * size.y, 0);
    }
    void Release(const Synthesis::AllocatorRef&, Synthesis::LogLines*) override {}
    void ProcessTile(Synthesis::JobContext&, const Synthesis::Tile& tile, Synthesis::JobData& data) override
    {
        for (int32_t y = tile.core.y0; y < tile.core.y1; ++y)
            for (int32_t x = tile.core.x0; x < tile.core.x1; ++x)
                words[static_cast<size_t>(y) * size.x + x] =
                    data.ids.Cells()[static_cast<size_t>(y - tile.padded.y0) * data.ids.pitch + (x - tile.padded.x0)];
    }
    uint32_t At(int32_t x, int32_t y) const { return words[static_cast<size_t>(y) * size.x + x]; }
};

// Cells onto hexes `cells` to a hex along both cube axes.
inline ZhqMatrixRow CellsPerHex(float cells)
{
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    m.mRow0 = {1.0f / cells, 0, 0, 0};
    m.mRow1 = {0, 1.0f / cells, 0, 0};
    m.mRow2 = {0, 0, 0, 0};
    return m;
}

// Cells onto a world plane in which rows of cells run along x: (a, b) -> (a, b + a / 2).
inline ZhqMatrixRow CellsToWorld()
{
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    m.mRow0 = {1, 0.5f, 0, 0};
    m.mRow1 = {0, 1, 0, 0};
    m.mRow2 = {0, 0, 0, 0};
    return m;
}

struct PassRun
{
    Synthesis::Settings settings;
    Synthesis::Input input;
    std::vector<Synthesis::HexMapCell> cells;
    Synthesis::HexMap map;
    std::vector<Synthesis::StructureSlot> structures;
    std::vector<uint8_t> mainBuffer = std::vector<uint8_t>(16u << 20), temporaryBuffer = std::vector<uint8_t>(4u << 20);
    Synthesis::LinearArena mainArena, temporaryArena;
    Synthesis::AllocatorRef main, temporary;
    Synthesis::LogLines log;
    CapturePass capture;

    // A grid of the given size on a map of width x height hexes of one cell each (filled by
    // the caller), `cellsPerHex` cells a hex.
    PassRun(Synthesis::Int2 grid, int32_t width, int32_t height, float cellsPerHex)
    {
        settings.depth = 3;
        settings.minApron = {32, 32};
        settings.jobScratchBytes = 256 * 1024;
        settings.gridSize = grid;
        settings.tileSize = {64, 64};
        for (ZhqMatrixRow& m : settings.matrices)
            m = ZhqMatrixRow::Identity();
        settings.matrices[3] = CellsToWorld();
        settings.jobCount = 4;
        settings.multithreaded = true;
        for (ZhqMatrixRow& m : input.parameters.matrices)
            m = ZhqMatrixRow::Identity();
        input.parameters.matrices[0] = CellsPerHex(cellsPerHex);
        input.parameters.matrices[3] = CellsToWorld();
        cells.assign(static_cast<size_t>(width) * height, Synthesis::HexMapCell{});
        map = Synthesis::HexMap{width, height, 0, cells.data()};
        input.hexMap = &map;
        mainArena.Init(mainBuffer.data(), mainBuffer.size(), false);
        temporaryArena.Init(temporaryBuffer.data(), temporaryBuffer.size(), false);
        main = Synthesis::AllocatorRef{&mainArena, 16, 0, 0};
        temporary = Synthesis::AllocatorRef{&temporaryArena, 16, 0, 0};
    }
    ~PassRun() { log.Release(); }
    PassRun(const PassRun&) = delete;
    PassRun& operator=(const PassRun&) = delete;

    Synthesis::HexMapCell& Hex(int32_t column, int32_t row) { return cells[static_cast<size_t>(row) * map.width + column]; }

    // The passes, then the capture, on a job manager of `threads` workers.
    bool Go(std::vector<Synthesis::MapPass*> passes, int32_t threads)
    {
        passes.push_back(&capture);
        input.structures = structures.data();
        input.structureCount = static_cast<uint32_t>(structures.size());
        input.structureCapacity = input.structureCount;
        Platform::JobManager::Init(threads);
        const bool ok = Synthesis::SynthesizeTerrain(settings, input,
                                                     {static_cast<uint32_t>(passes.size()), passes.data()}, main,
                                                     temporary, log);
        Platform::JobManager::Shutdown();
        return ok;
    }
};
} // namespace SynthesisTest

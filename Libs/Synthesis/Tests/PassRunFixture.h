#pragma once
// A whole synthesis over a small grid for the map-pass tests: settings, input and arenas, the
// passes under test followed by a pass that copies every core cell's ID word into a picture.

#include "Synthesis/FeatureLineGraph.h"
#include "Synthesis/HexMap.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/LogLines.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/StructureStore.h"

#include "Platform/Jobs/JobManager.h"

#include <functional>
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

// Writes a quantised height per global cell into every cell of the tile's height grid.
class HeightPass : public Synthesis::MapPass
{
public:
    explicit HeightPass(std::function<uint32_t(int32_t, int32_t)> height) : m_height(std::move(height)) {}
    void SetupGlobal(const Synthesis::Input&, Synthesis::JobContext&, const Synthesis::AllocatorRef&,
                     const Synthesis::AllocatorRef&) override
    {
    }
    void Release(const Synthesis::AllocatorRef&, Synthesis::LogLines*) override {}
    void ProcessTile(Synthesis::JobContext&, const Synthesis::Tile& tile, Synthesis::JobData& data) override
    {
        Synthesis::Grid& grid = data.height.grid;
        for (int32_t j = 0; j < grid.size.y; ++j)
            for (int32_t i = 0; i < grid.size.x; ++i)
                grid.Cells()[static_cast<size_t>(j) * grid.pitch + i] =
                    m_height(tile.padded.x0 + i, tile.padded.y0 + j);
    }

private:
    std::function<uint32_t(int32_t, int32_t)> m_height;
};

// Copies every core cell's dequantised height into a picture.
class HeightCapturePass : public Synthesis::MapPass
{
public:
    std::vector<float> heights;
    Synthesis::Int2 size;
    void SetupGlobal(const Synthesis::Input& input, Synthesis::JobContext&, const Synthesis::AllocatorRef&,
                     const Synthesis::AllocatorRef&) override
    {
        size = input.gridSize;
        heights.assign(static_cast<size_t>(size.x) * size.y, 0.0f);
    }
    void Release(const Synthesis::AllocatorRef&, Synthesis::LogLines*) override {}
    void ProcessTile(Synthesis::JobContext&, const Synthesis::Tile& tile, Synthesis::JobData& data) override
    {
        const Synthesis::Grid& grid = data.height.grid;
        for (int32_t y = tile.core.y0; y < tile.core.y1; ++y)
            for (int32_t x = tile.core.x0; x < tile.core.x1; ++x)
                heights[static_cast<size_t>(y) * size.x + x] = data.height.Dequantize(static_cast<int32_t>(
                    grid.Cells()[static_cast<size_t>(y - tile.padded.y0) * grid.pitch + (x - tile.padded.x0)]));
    }
    float At(int32_t x, int32_t y) const { return heights[static_cast<size_t>(y) * size.x + x]; }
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

// An open line of nodes at cell cube points (a, b) = at(j, 8 + 8j), node j's parent being
// j + 1, with one float channel of `value` at every node.
struct LineGraph
{
    std::vector<Synthesis::FeatureLineNode> nodes;
    std::vector<float> channel;
    Synthesis::FeatureLineGraph graph{};
    LineGraph(uint32_t count, const std::function<Synthesis::Float2(float, float)>& at, float value = 1.0f)
    {
        using Synthesis::Links::kEmpty;
        for (uint32_t j = 0; j < count; ++j)
        {
            Synthesis::FeatureLineNode node{};
            const Synthesis::Float2 p = at(static_cast<float>(j), 8.0f + 8.0f * static_cast<float>(j));
            node.position[0] = p.x;
            node.position[1] = p.y;
            node.position[2] = -p.x - p.y;
            node.position[3] = 1.0f;
            node.prev = j + 1 < count ? Synthesis::Links::Make(j + 1, 1) : kEmpty;
            for (uint32_t& link : node.next)
                link = kEmpty;
            node.next[0] = j > 0 ? Synthesis::Links::Make(j - 1, 1) : kEmpty;
            node.kind = 1;
            nodes.push_back(node);
        }
        channel.assign(count, value);
        graph.capacity = count;
        graph.nodes = nodes.data();
        graph.floatChannels[0] = Synthesis::FloatChannel{count, channel.data()};
        graph.floatChannelCount = 1;
    }
    LineGraph(const LineGraph&) = delete;
    LineGraph& operator=(const LineGraph&) = delete;
    Synthesis::StructureSlot Slot(uint32_t id) const
    {
        Synthesis::StructureSlot slot{};
        slot.id = id;
        slot.kind = Synthesis::PayloadKind::FeatureLineGraph;
        slot.payload.graph.graph = graph;
        return slot;
    }
};

// Open lines through world points (on the CellsToWorld plane), each line's nodes in order
// (node j's parent j + 1), with `channelCount` float channels per node, all 0 at first; the
// walk writes the lines in order and each from its first point.
struct LinesGraph
{
    std::vector<Synthesis::FeatureLineNode> nodes;
    std::vector<std::vector<float>> channels;
    Synthesis::FeatureLineGraph graph{};
    LinesGraph(const std::vector<std::vector<Synthesis::Float2>>& lines, uint32_t channelCount)
    {
        using Synthesis::Links::kEmpty;
        for (const std::vector<Synthesis::Float2>& line : lines)
        {
            const uint32_t first = static_cast<uint32_t>(nodes.size());
            for (size_t j = 0; j < line.size(); ++j)
            {
                Synthesis::FeatureLineNode node{};
                const uint32_t index = first + static_cast<uint32_t>(j);
                node.position[0] = line[j].x;
                node.position[1] = line[j].y - 0.5f * line[j].x;
                node.position[2] = -node.position[0] - node.position[1];
                node.position[3] = 1.0f;
                node.prev = j + 1 < line.size() ? Synthesis::Links::Make(index + 1, 1) : kEmpty;
                for (uint32_t& link : node.next)
                    link = kEmpty;
                node.next[0] = j > 0 ? Synthesis::Links::Make(index - 1, 1) : kEmpty;
                node.kind = 1;
                nodes.push_back(node);
            }
        }
        const uint32_t count = static_cast<uint32_t>(nodes.size());
        channels.assign(channelCount, std::vector<float>(count, 0.0f));
        graph.capacity = count;
        graph.nodes = nodes.data();
        for (uint32_t c = 0; c < channelCount; ++c)
            graph.floatChannels[c] = Synthesis::FloatChannel{count, channels[c].data()};
        graph.floatChannelCount = channelCount;
    }
    LinesGraph(const LinesGraph&) = delete;
    LinesGraph& operator=(const LinesGraph&) = delete;
    // Channel c of nodes [first, end) set to v.
    void Set(uint32_t c, uint32_t first, uint32_t end, float v)
    {
        for (uint32_t n = first; n < end && n < channels[c].size(); ++n)
            channels[c][n] = v;
    }
    Synthesis::StructureSlot Slot(uint32_t id) const
    {
        Synthesis::StructureSlot slot{};
        slot.id = id;
        slot.kind = Synthesis::PayloadKind::FeatureLineGraph;
        slot.payload.graph.graph = graph;
        return slot;
    }
};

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

    Synthesis::HexMapCell& Hex(int32_t column, int32_t row)
    {
        return cells[static_cast<size_t>(row) * map.width + column];
    }

    // The passes, then the capture, on a job manager of `threads` workers.
    bool Go(std::vector<Synthesis::MapPass*> passes, int32_t threads)
    {
        passes.push_back(&capture);
        input.structures = structures.data();
        input.structureCount = static_cast<uint32_t>(structures.size());
        input.structureCapacity = input.structureCount;
        Platform::JobManager::Init(threads);
        const bool ok = Synthesis::SynthesizeTerrain(
            settings, input, {static_cast<uint32_t>(passes.size()), passes.data()}, main, temporary, log);
        Platform::JobManager::Shutdown();
        return ok;
    }
};
} // namespace SynthesisTest

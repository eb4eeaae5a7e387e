// The block-job frame's own cost: one value written per cell through tile block lists and
// block jobs on one thread, against a plain nested loop over the same cells; and the four-hex
// weights with four kernel lookups per cell against one bilinear sample per cell.

#include "Synthesis/HexKernel.h"
#include "Synthesis/HexSampling.h"
#include "Synthesis/HexWeightsBatch.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/PassFrame.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Synthesis;

constexpr int32_t kSize = 256;

struct Fixture
{
    std::vector<uint32_t> cells = std::vector<uint32_t>(kSize * kSize);
    TileSet tiles;
    TileBlockList list;
    AllocatorRef heap;
    std::vector<uint8_t> scratchBuffer = std::vector<uint8_t>(1 << 20);
    LinearArena scratchArena;
    JobContext context;
    Tile tile;
    Fixture()
    {
        Tiling tiling;
        tiling.gridSize = {kSize, kSize};
        tiling.tileSize = {kSize, kSize};
        tiling.apron = {0, 0};
        tiles.Build(tiling, ZhqMatrixRow::Identity(), heap);
        list.BuildAll(tiles, {32, 32}, heap, heap);
        scratchArena.Init(scratchBuffer.data(), scratchBuffer.size(), true);
        context.scratch = AllocatorRef{&scratchArena, 16, 0, 0};
        tile.index = 0;
        tile.padded = tile.core = tiles.padded[0];
        tile.paddedSize = {kSize, kSize};
    }
    ~Fixture()
    {
        list.Release(heap);
        tiles.Release(heap);
    }
};

struct WriteParameters
{
    uint32_t* cells;
};

void WriteBlock(const void* parameters, const BlockEntry& block)
{
    uint32_t* cells = static_cast<const WriteParameters*>(parameters)->cells;
    // Bounds in locals: the cells may alias the block record, which would stop vectorising.
    const Rect r = block.rectangle;
    for (int32_t y = r.y0; y < r.y1; ++y)
    {
        uint32_t* __restrict row = cells + y * kSize;
        for (int32_t x = r.x0; x < r.x1; ++x)
            row[x] = static_cast<uint32_t>(x ^ y);
    }
}

void BM_CellsThroughBlockJobs(benchmark::State& state)
{
    Fixture fixture;
    const WriteParameters parameters{fixture.cells.data()};
    for (auto _ : state)
    {
        RunBlockJobs(fixture.context, fixture.tile, fixture.list, "Bench", WriteBlock, &parameters, sizeof parameters,
                     false);
        benchmark::DoNotOptimize(fixture.cells.data());
    }
}

void BM_CellsInAPlainLoop(benchmark::State& state)
{
    Fixture fixture;
    // The grid's size as a pass without the frame would have it: read from the tile at run
    // time, not a constant the compiler could build the loop around.
    const int32_t width = fixture.tile.paddedSize.x, height = fixture.tile.paddedSize.y;
    uint32_t* cells = fixture.cells.data();
    for (auto _ : state)
    {
        for (int32_t y = 0; y < height; ++y)
        {
            uint32_t* __restrict row = cells + y * width;
            for (int32_t x = 0; x < width; ++x)
                row[x] = static_cast<uint32_t>(x ^ y);
        }
        benchmark::DoNotOptimize(cells);
    }
}

void BM_HexWeightsPerCell(benchmark::State& state)
{
    std::vector<float> hexValues(64 * 64, 1.0f);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
            {
                const float u = x * 0.125f, v = (y - (x >> 1)) * 0.125f;
                const HexCoord hex = RoundHex(u, v, -u - v);
                HexWeights4Result weights;
                HexWeights4(u - hex.q, v - hex.r, weights);
                for (int k = 0; k < 4; ++k)
                {
                    const int32_t q = (hex.q - weights.offsets[k][0]) & 63, r = (hex.r - weights.offsets[k][1]) & 63;
                    sum += weights.weights[k] * hexValues[r * 64 + q];
                }
            }
        benchmark::DoNotOptimize(sum);
    }
}

// The same cells and look-ups, the weights taken a row chunk at a time; each cell's four
// looked-up values make one sample, added once, as the bilinear sample below.
void BM_HexWeightsBatchPerCell(benchmark::State& state)
{
    std::vector<float> hexValues(64 * 64, 1.0f);
    HexWeightsBatch batch;
    constexpr int32_t kChunk = static_cast<int32_t>(HexWeightsBatch::kCapacity);
    float u[kChunk], v[kChunk];
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x0 = 0; x0 < kSize; x0 += kChunk)
            {
                for (int32_t i = 0; i < kChunk; ++i)
                {
                    const int32_t x = x0 + i;
                    u[i] = x * 0.125f;
                    v[i] = (y - (x >> 1)) * 0.125f;
                }
                HexWeights4Batch(u, v, kChunk, batch);
                // A sum of the chunk's own: floating-point registers do not survive the call,
                // and a running sum kept in memory would make every cell wait on a store.
                float chunkSum = 0.0f;
                for (int32_t i = 0; i < kChunk; ++i)
                {
                    float sample = 0.0f;
                    for (int k = 0; k < 4; ++k)
                        sample += batch.weight[k][i] * hexValues[(batch.r[k][i] & 63) * 64 + (batch.q[k][i] & 63)];
                    chunkSum += sample;
                }
                sum += chunkSum;
            }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_BilinearPerCell(benchmark::State& state)
{
    std::vector<float> grid(65 * 65, 1.0f);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x)
            {
                const float u = x * 0.25f, v = y * 0.25f;
                const int32_t i = static_cast<int32_t>(u), j = static_cast<int32_t>(v);
                const float fu = u - i, fv = v - j;
                const float* row = &grid[j * 65 + i];
                sum += (row[0] * (1 - fu) + row[1] * fu) * (1 - fv) + (row[65] * (1 - fu) + row[66] * fu) * fv;
            }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_CellsThroughBlockJobs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CellsInAPlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HexWeightsPerCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HexWeightsBatchPerCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BilinearPerCell)->Unit(benchmark::kMicrosecond);
} // namespace
namespace
{
void NothingPerBlock(const void*, const Synthesis::BlockEntry&)
{
}
void BM_FrameAlone(benchmark::State& state)
{
    Fixture fixture;
    const WriteParameters parameters{fixture.cells.data()};
    for (auto _ : state)
        RunBlockJobs(fixture.context, fixture.tile, fixture.list, "Bench", NothingPerBlock, &parameters,
                     sizeof parameters, false);
}
BENCHMARK(BM_FrameAlone)->Unit(benchmark::kMicrosecond);
} // namespace

// Adding 16-index pieces to a batch (rebasing and copying into mapped buffers) against pushing
// the same indices, rebased per piece, onto a std::vector in a plain loop, in the same run.
#include "Graphics/Renderer.h"
#include "Graphics/Scene/DynamicBatchBuilder.h"
#include "Graphics/VertexFormatStrides.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr uint32_t kFormat = 63, kStride = 16;
// 1024 pieces of 4 vertices make 4096 vertices and 16384 indices, so the largest rebased index is
// 4095 and fits in 16 bits.
constexpr uint32_t kPieces = 1024, kPieceVertices = 4, kPieceIndices = 16;

struct Piece
{
    float vertices[kPieceVertices][kStride / sizeof(float)];
    uint16_t indices[kPieceIndices];
};

// The vertices stay zero; only the indices vary. Piece 1 starts 1, 0, 3, 2, and every index stays
// below 4, inside its own piece.
std::vector<Piece> MakePieces()
{
    std::vector<Piece> pieces(kPieces);
    for (uint32_t p = 0; p < kPieces; ++p)
        for (uint32_t i = 0; i < kPieceIndices; ++i)
            pieces[p].indices[i] = static_cast<uint16_t>((i * 7 + p) % kPieceVertices);
    return pieces;
}

void AddGeometry(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the
    // iteration count; the pieces are built once, outside the timed loop.
    static const std::vector<Piece> pieces = MakePieces();
    Graphics::Renderer::InitResourceTables();
    Graphics::RegisterVertexFormatStride(kFormat, kStride);
    DynamicBatchBuilder builder;
    if (!builder.Init({kFormat, 10922, 32768, 1, 1}))
    {
        state.SkipWithError("no buffers");
        return;
    }
    Graphics::DrawState draw = {};
    for (auto _ : state)
    {
        builder.Begin(draw, 1, 1);
        for (const Piece& piece : pieces)
            builder.AddGeometry(piece.vertices, piece.indices, kPieceVertices, kPieceIndices);
        builder.End();
        benchmark::DoNotOptimize(builder.GetDrawCount());
    }
    builder.Shutdown();
    // Items are pieces in both benchmarks, so their rates compare directly.
    state.SetItemsProcessed(int64_t(state.iterations()) * kPieces);
}
BENCHMARK(AddGeometry);

void VectorPushWithRebasing(benchmark::State& state)
{
    static const std::vector<Piece> pieces = MakePieces();
    std::vector<uint16_t> indices;
    for (auto _ : state)
    {
        // clear keeps the capacity, so after the first round the pushes no longer allocate.
        indices.clear();
        uint16_t base = 0;
        for (const Piece& piece : pieces)
        {
            for (uint32_t i = 0; i < kPieceIndices; ++i)
                indices.push_back(static_cast<uint16_t>(piece.indices[i] + base));
            // Each piece starts after the vertices of the one before: piece 2 has base 8, so its
            // index 3 becomes 11.
            base = static_cast<uint16_t>(base + kPieceVertices);
        }
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPieces);
}
BENCHMARK(VectorPushWithRebasing);
} // namespace

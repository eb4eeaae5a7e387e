#pragma once
// The mesh all grids share: nine unit quads (36 vertices of 28 bytes, 54 16-bit indices), made
// once when the UI renderer starts and released at shutdown. Each vertex carries its piece
// index so the shader can place it from the grid's constant block. With the mesh go the grid
// shader object (a handle set of the grid's draw kind) and its 240-byte per-frame constants.
#include <cstdint>

namespace KilnUI::GridMesh
{
constexpr uint32_t kVertexFormat = 11;
constexpr uint32_t kVertexBytes = 28;
constexpr uint32_t kVertexCount = 36;
constexpr uint32_t kIndexCount = 54;
constexpr uint16_t kDrawKind = 72;
constexpr uint32_t kFrameConstantBytes = 240;

// What the manager hands the per-frame block each frame: its current transform, two further
// matrices (4 x 4, rows first), two points and one value.
struct FrameInputs
{
    float transform[16];
    float matrixB[16];
    float matrixA[16];
    float pointA[3];
    float pointB[3];
    float value;
};

// The vertex and index data, for the buffers and for tests.
void BuildVertices(uint8_t (&bytes)[kVertexCount * kVertexBytes]);
void BuildIndices(uint16_t (&indices)[kIndexCount]);

// Creates both buffers, the frame constants and the shader object once (nothing when they
// exist) and seeds the constants; false when the renderer refused one.
bool InitializeRenderResources();
void ReleaseRenderResources();
uint32_t GetVertexBuffer();
uint32_t GetIndexBuffer();
// The shader object's id and the shader instance the draws use (0 when it could not be made).
uint16_t GetShaderObject();
uint16_t GetShaderInstance();
uint16_t GetFrameConstants();
// The 240 bytes: transform at 0, matrix B at 64, matrix A at 128, the points at 192 and 208,
// the value at 224. Nothing without the constants.
void WriteFrameConstants(uint8_t (&bytes)[kFrameConstantBytes], const FrameInputs& inputs);
void UpdateFrameConstants(const FrameInputs& inputs);
} // namespace KilnUI::GridMesh

#pragma once
// A debugging aid of the effect system: while its joints bit is on ("toggle joints"), every
// live instance, joint markers included, is drawn as three axis lines (red, green, blue) at its
// position, one line range per map copy, after the particle passes.
//
// Choices where the behaviour is left open:
// - The lines are drawn with no handle set of their own (the pass's state decides the shader).
#include <cstdint>
#include <vector>

namespace Graphics
{
class CommandStream;
class VisualEffectSystem;
struct VFXInstance;
struct VFXTextureRecord;

struct JointVertex
{
    float position[3];
    float zero0[3];
    uint32_t colour; // RGBA8, red in the lowest byte
    float zero1[3];
};
static_assert(sizeof(JointVertex) == 40, "a joint vertex is 40 bytes");

struct JointLineRange
{
    uint32_t firstVertex = 0;
    uint32_t lineCount = 0;
};

class JointVisualizer
{
public:
    static constexpr float kAxisLength = 3.0f;
    static constexpr uint32_t kVerticesPerInstance = 6;
    static constexpr uint32_t kCopies = 4;
    static constexpr uint32_t kRed = 0xFF0000FFu, kGreen = 0xFF00FF00u, kBlue = 0xFFFF0000u;

    JointVisualizer() = default;
    ~JointVisualizer();
    JointVisualizer(const JointVisualizer&) = delete;
    JointVisualizer& operator=(const JointVisualizer&) = delete;

    // The six vertices of every instance seen by camera view c, per copy c below the count, in
    // list order; the ranges say where each copy's lines are. Returns the vertices written
    // (at most capacity).
    static uint32_t WriteVertices(const VisualEffectSystem& effects, uint32_t copyCount, JointVertex* out,
                                  uint32_t capacity, JointLineRange (&ranges)[kCopies]);

    // Nothing unless the effect system's joints bit is on and it has live instances. Lines are
    // drawn only with a base texture in the first texture record; the vertices are written
    // regardless.
    void Render(const VisualEffectSystem& effects, uint32_t worker, uint16_t colour, uint16_t depth, uint32_t copyCount,
                const VFXTextureRecord& textures);
    // The renderer's resources go; the owner calls it while the renderer runs (the destructor
    // does not).
    void Release();

    uint32_t GetVertexCapacity() const { return m_uCapacity; }
    uint32_t GetVertexBuffer() const { return m_uVertexBuffer; }
    const JointLineRange* GetRanges() const { return m_Ranges; }
    // Command sets opened by the last Render.
    uint32_t GetLastDrawnSets() const { return m_uLastSets; }

private:
    CommandStream* m_pStream = nullptr;
    uint32_t m_uCapacity = 0;
    uint32_t m_uVertexBuffer = 0;
    JointLineRange m_Ranges[kCopies];
    uint32_t m_uLastSets = 0;
};
} // namespace Graphics

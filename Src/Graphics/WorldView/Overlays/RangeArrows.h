#pragma once
// The ranged-attack arrows of the attack-range lens: each (from, to) pair of the lens is an
// arrow keyed by its target plot; focusing a hex builds the arc of the first arrow aimed at it
// (a parabolic box tube of 64 segments) and grows it, with an arrow-head model riding the arc.
// Drawn in the 3D scene, after the overlays, from the arrows' own command stream.
#include "Graphics/Common/ProgramHandleSet.h"
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <vector>

namespace BLP
{
struct PackageEntryRef;
}
namespace Graphics
{
class CommandStream;
}
struct RenderView;

// One element of the "RangeArrows" art.
struct RangeArrowArt
{
    uint32_t nameHash = 0;
    const void* headModel = nullptr; // the "ArrowHeadModel" package entry, null when absent
    uint16_t texture = 0;
    float thickness = 0.0f;
    float height = 0.0f;
    float width = 0.0f;
    float animSpeed = 0.0f;
};

// The arrows' art and map: the "RangeArrows" art consumer.
class RangeArrowResources final : public IArtDefConsumer
{
public:
    static constexpr uint16_t kArcHandleSetTag = 62;
    static constexpr uint16_t kHeadHandleSetTag = 42;
    static constexpr uint8_t kLoaded = 0x1;
    static constexpr uint8_t kCreated = 0x2;
    // The handle of an arc texture entry; 0 when it does not resolve. Tests hand in their own.
    using TextureResolver = uint16_t (*)(const BLP::PackageEntryRef& entry);
    static void SetTextureResolver(TextureResolver resolver);

    void Configure(AssetObjects::ArtDefSet& set) override;
    void Init();
    void Load();
    bool Create(const ZhqMatrixRow& hexToWorld, int32_t width, int32_t height);
    void Shutdown();
    // The first art of the name, or null.
    const RangeArrowArt* FindArt(uint32_t nameHash) const;

    ZhqMatrixRow hexToWorld = ZhqMatrixRow::Identity();
    int32_t mapSize[2] = {0, 0};
    Graphics::ProgramHandleSet arc;
    Graphics::ProgramHandleSet head;
    std::vector<RangeArrowArt> arts;
    uint8_t flags = 0;
};

// A pair of the lens record: the attacker's plot and the target's.
struct RangeArrowPair
{
    int32_t fromX = 0, fromY = 0;
    int32_t toX = 0, toY = 0;
};

// One vertex of the arc (vertex format 19): position and texture coordinates.
struct RangeArcVertex
{
    float x, y, z, u, v;
};
static_assert(sizeof(RangeArcVertex) == 20, "the arc's vertex format holds five floats");

struct RangeArrow
{
    uint32_t group = 0; // the target plot, y | x << 16
    float fromWorld[2] = {0.0f, 0.0f};
    float toWorld[2] = {0.0f, 0.0f};
    float halfWidth = 0.0f;
    float halfThickness = 0.0f;
    float height = 0.0f;
    float animSpeed = 0.0f;
    float animTime = 0.0f;       // seconds the arc has grown; 0 when added or unfocused
    uint16_t primitiveCount = 0; // 512 once its arc is built
    uint16_t texture = 0;
    const void* headModel = nullptr;
    ZhqMatrixRow transform = ZhqMatrixRow::Identity(); // +x turned toward the target, at fromWorld
};

// The arc's per-draw constants and the head's, as the shaders read them.
struct RangeArcConstants
{
    ZhqMatrixRow transform;
    float arcParams[4];
    float growth;
    float pad[3];
};
static_assert(sizeof(RangeArcConstants) == 96, "the arc draw's constant block");
struct RangeHeadConstants
{
    ZhqMatrixRow world;
    float zero0[4];
    float scale0[2];
    float zero1[2];
    float scale1[2];
    float zero2[2];
};
static_assert(sizeof(RangeHeadConstants) == 112, "the head draw's constant block");

class RangeArrows
{
public:
    static constexpr uint32_t kNoFocus = 0xFFFFFFFFu;
    static constexpr uint32_t kSegments = 64;
    static constexpr uint32_t kArcVertices = (kSegments + 1) * 4;
    static constexpr uint32_t kArcIndices = kSegments * 24;
    static constexpr uint16_t kArcTriangles = kSegments * 8;
    static constexpr uint16_t kPass = 54;
    static constexpr uint16_t kArcProgram = 62;
    static constexpr uint32_t kVertexFormat = 19;
    static constexpr uint32_t kMaxCopies = 4;
    static constexpr uint32_t kHeadViewBytes = 80;
    // The renderer state block of a head model's draw; 0 draws no head.
    using HeadDrawOf = uint32_t (*)(const void* headModel);

    RangeArrows() = default;
    RangeArrows(const RangeArrows&) = delete;
    RangeArrows& operator=(const RangeArrows&) = delete;
    ~RangeArrows();

    void Init();
    bool Load(RangeArrowResources* resources);
    void SetHeadDraw(HeadDrawOf headDraw) { m_HeadDraw = headDraw; }

    // Lens pairs of the attack-range and attack-colouring layers; pairs off the map are ignored.
    void AddArrows(const RangeArrowPair* pairs, uint32_t count);
    void Clear() { m_Arrows.clear(); }
    void Focus(int32_t x, int32_t y);
    // Resets the growth of the focused group's first arrow and forgets the focus.
    void Unfocus();
    void Update(int32_t workerIndex);
    // Two command sets per map copy (arc, then head), each submitted at once.
    void Render(const RenderView& view, const uint16_t* copyConstants, uint32_t workerIndex);

    static uint32_t GroupOf(int32_t x, int32_t y)
    {
        return (static_cast<uint32_t>(y) & 0xFFFFu) | (static_cast<uint32_t>(x) & 0xFFFFu) << 16;
    }
    bool HasArrow(uint32_t group) const;
    // The arc of an arrow of this length and shape.
    static void BuildArc(float length, float height, float halfWidth, float halfThickness,
                         RangeArcVertex (&out)[kArcVertices]);
    static void BuildArcIndices(uint16_t (&out)[kArcIndices]);

    uint8_t flags = 0; // bit 0: the arc is to be rebuilt
    const std::vector<RangeArrow>& GetArrows() const { return m_Arrows; }
    uint32_t GetFocus() const { return m_Focus; }
    const RangeArcVertex (&GetArcVertices() const)[kArcVertices] { return m_ArcVertices; }
    uint32_t GetArcIndexBuffer() const { return m_ArcIndexBuffer; }
    uint32_t GetArcVertexBuffer() const { return m_ArcVertexBuffer; }
    Graphics::CommandStream* GetStream() const { return m_Stream; }

private:
    RangeArrow* FirstOfFocus();

    float m_ArcParams[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_Focus = kNoFocus;
    RangeArrowResources* m_Resources = nullptr;
    uint16_t m_ArcInstance = 0;
    uint16_t m_HeadInstance = 0;
    uint16_t m_HeadConstants[kMaxCopies] = {};
    std::vector<RangeArrow> m_Arrows;
    RangeArcVertex m_ArcVertices[kArcVertices] = {};
    uint32_t m_ArcIndexBuffer = 0;
    uint32_t m_ArcVertexBuffer = 0;
    Graphics::CommandStream* m_Stream = nullptr;
    HeadDrawOf m_HeadDraw = nullptr;
};

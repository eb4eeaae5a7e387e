#pragma once
// Draws every sprite of the strategic view. It owns the eleven sprite lists and the instance cache;
// each frame it rebuilds the entries of dirty records by their definition's placement rule,
// animates focused lens markers and draws the cached sprites as instanced quads, in runs of
// equal texture pairs of at most 32, in sort-key order. Main thread only.
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteCache.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteList.h"
#include "Types/Math/TinyMT.h"

#include <cstdint>

struct RenderView;

namespace StrategicView
{
class StrategicViewSpriteConsumer;
struct StrategicViewRenderContext;
struct StrategicViewSpriteDef;
struct StrategicViewXLPEntry;

inline constexpr uint16_t kPassSprites = 82;
inline constexpr uint16_t kProgramSprites = 30;
inline constexpr uint16_t kTagSprites = 30;
inline constexpr uint32_t kSpritesPerDraw = 32;
inline constexpr uint32_t kSpriteSeed = 42;

// Sprite modes of the shader's constant block.
enum SpriteDrawMode : uint16_t
{
    kSpriteModeCentred = 0,
    kSpriteModeAnimated = 2,
    kSpriteModeNotScaled = 3,
    kSpriteModeFading = 4,
    kSpriteModeMultiple = 5,
};

struct StrategicViewSpriteConstants
{
    float matrix[kSpritesPerDraw][16];
    float region[kSpritesPerDraw][4];
    float colour[kSpritesPerDraw][4];
    uint32_t slices[kSpritesPerDraw][4]; // texture 0's slice plus the offset, texture 1's slice
    float anim[kSpritesPerDraw][4];      // a, t
};
static_assert(sizeof(StrategicViewSpriteConstants) == 4096);

// The shader's c, a and t of one sprite.
struct SpriteShading
{
    float colour[4];
    float a;
    float t;
};
SpriteShading StrategicView_SpriteShading(const SpriteInstanceEntry& entry, uint16_t mode);

class SpriteBuilder
{
public:
    // The quad, its resource set and the generator seeded for placement.
    bool Create(uint32_t worker);
    void Destroy();
    // World units: hex height = width x 1.15473437, sprite pixels = height / divisor.
    void SetScale(float hexWidth, float divisor);
    void Seed(uint32_t seed) { m_Random.Seed(seed); }

    // Step 1 and 2 of a frame: the number of draws.
    uint32_t Render(const RenderView& view, StrategicViewRenderContext& context,
                    const StrategicViewSpriteConsumer& art);
    // Rebuilds dirty records and animates lens markers; the minimap (mode 1) leaves the lens lists alone.
    void Update(const StrategicViewSpriteConsumer& art, float dt, uint32_t mode);
    // Records the cached sprites into bucket 0 and replays it per map copy.
    uint32_t Draw(const RenderView& view, StrategicViewRenderContext& context);

    void ClearList(uint32_t list);
    void ClearAll();
    void RemoveByKey(uint32_t list, uint64_t key) { m_aLists[list].RemoveByKey(m_Cache, key); }
    // The first record of the key to another plot's placement and sort key, rebuilt there on the
    // next frame. Nothing without one, or when the sort key is the one it has.
    void MoveRecord(uint32_t list, uint64_t key, const ZhqMatrixRow& placement, uint64_t sortKey);
    void SetFocus(uint64_t key, uint8_t focus)
    {
        StrategicView_SetSpriteFocus(m_aLists[kListLens], m_Cache, key, focus);
    }
    // After an art reload: each record takes the reloaded definition of its name and is rebuilt;
    // records whose definition is gone are dropped with their entries. The number dropped.
    uint32_t ResolveArt(const StrategicViewSpriteConsumer& reloaded);

    SpriteList& List(uint32_t list) { return m_aLists[list]; }
    const SpriteList& List(uint32_t list) const { return m_aLists[list]; }
    SpriteInstanceCache& Cache() { return m_Cache; }
    const SpriteInstanceCache& Cache() const { return m_Cache; }
    float HexWidth() const { return m_fHexWidth; }
    float HexHeight() const { return m_fHexHeight; }
    float SpriteScale() const { return m_fSpriteScale; }

    // Placement rules, one per kind of record.
    void FillSimple(SpriteInstanceEntry& entry, const SpriteRecord& record, const StrategicViewSpriteConsumer& art,
                    uint32_t kind) const;
    void FillFeature(SpriteInstanceEntry& entry, const SpriteRecord& record, const StrategicViewSpriteConsumer& art,
                     uint32_t kind) const;
    void FillImprovement(SpriteInstanceEntry& entry, const SpriteRecord& record,
                         const StrategicViewSpriteConsumer& art) const;
    void FillLens(SpriteInstanceEntry& entry, const SpriteRecord& record, const StrategicViewSpriteConsumer& art) const;
    // Sprite i from a region at a position; nothing past eight sprites or without an asset.
    static void AddSprite(SpriteInstanceEntry& entry, uint32_t i, const StrategicViewXLPEntry& region,
                          const float position[2], const float size[2], const ZhqMatrixRow& placement);
    // Sprite i of a whole texture; nothing past eight sprites or for handle 0.
    static void AddLayerSprite(SpriteInstanceEntry& entry, uint32_t i, uint32_t texture, const float position[2],
                               const float size[2], const ZhqMatrixRow& placement);

private:
    void UpdateList(uint32_t list, const StrategicViewSpriteConsumer& art, float dt, bool lens);
    void Fill(uint32_t list, SpriteInstanceEntry& entry, const SpriteRecord& record,
              const StrategicViewSpriteConsumer& art) const;
    void Flush(const RenderView& view, StrategicViewRenderContext& context) const;

    uint16_t m_hResourceSet = 0;
    // The program's instances over each context's view block, which the sprites are placed by.
    StrategicViewProgramInstances m_Instances;
    uint32_t m_hVertexBuffer = 0;
    uint32_t m_hIndexBuffer = 0;
    float m_fHexWidth = 0.0f;
    float m_fHexHeight = 0.0f;
    float m_fSpriteScale = 0.0f;
    Math::TinyMT m_Random{0};
    SpriteInstanceCache m_Cache;
    SpriteList m_aLists[kSpriteListCount];
};

// One frame of a lens marker's animation: the new value, the time advanced in place.
float StrategicView_AdvanceSpriteAnimation(uint32_t animType, float duration, float dt, float& time);
} // namespace StrategicView

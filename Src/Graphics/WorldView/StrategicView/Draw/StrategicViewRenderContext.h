#pragma once
// What every strategic-view builder records into: per-pass draw buckets, the per-frame and
// per-map-copy constants, and the replay of each bucket once per map copy. Two exist: the game
// view's (mode 0) and the minimap's (mode 1, without the reference-map bucket).
#include "Graphics/CommandRecords.h"
#include "Graphics/Scene/DynamicBatchBuilder.h"
#include "Graphics/ShaderRegistry.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <initializer_list>

struct RenderView;

namespace Graphics
{
class CommandStream;
class CommandStreamNode;
class StateSort;
} // namespace Graphics

namespace StrategicView
{
inline constexpr uint32_t kBucketCount = 13;
inline constexpr uint32_t kMaxMapCopies = 4;
inline constexpr uint32_t kDrawsPerNode = 4096;

enum StrategicViewBucket : uint32_t
{
    kBucketSprites = 0,
    kBucketWater = 1,
    kBucketClutter = 2,
    kBucketRoutes = 3,
    kBucketOverlayLate = 4, // highlights and owner fills
    kBucketHexGrid = 5,
    kBucketFogLines = 6,
    kBucketOwnerBorders = 7,
    kBucketReferenceMap = 8,
    kBucketArea0 = 9,
    kBucketArea1 = 10,
    kBucketArea2 = 11,
    kBucketArea3 = 12,
};

// The shader package's global constant-set ids the strategic view binds: positions in the
// package's fixed list of globals, whose handles the renderer creates by id at start-up.
inline constexpr uint16_t kConstantSetView = 1;
inline constexpr uint16_t kConstantSetScene = 5;
inline constexpr uint16_t kConstantSetCopyScale = 16;
inline constexpr uint16_t kConstantSetWater = 18;
static_assert(kConstantSetView < Graphics::ShaderRegistry::kGlobalConstantSetCount &&
                  kConstantSetScene < Graphics::ShaderRegistry::kGlobalConstantSetCount &&
                  kConstantSetCopyScale < Graphics::ShaderRegistry::kGlobalConstantSetCount &&
                  kConstantSetWater < Graphics::ShaderRegistry::kGlobalConstantSetCount,
              "every bound set is one of the package's globals");

inline constexpr uint32_t kViewConstantsABytes = 160;
inline constexpr uint32_t kViewConstantsBBytes = 80;
inline constexpr uint32_t kCopyScaleBytes = 16;

// One map copy's constant buffers.
enum StrategicViewCopyBuffer : uint32_t
{
    kCopyScene = 0, // set 5
    kCopyView = 1,  // set 1
    kCopyScale = 2, // set 16
};

// The vector multiplied so that a whole number of texture tiles spans the map width; a
// non-finite or non-positive x is taken as 1 (other non-finite components as 0), and fewer
// than one tile as one.
ZhqVector4 StrategicView_SnapTiling(const ZhqVector4& tiling, float mapWidth);

// The copies a view replays: its copy count held to 1..4.
uint32_t StrategicView_MapCopyCount(const RenderView& view);

struct StrategicViewRenderContext
{
    uint32_t m_nMode = 0;
    uint16_t m_hViewConstantsA = 0;
    uint16_t m_hViewConstantsB = 0;
    uint16_t m_ahCopyConstants[3][kMaxMapCopies] = {};
    Graphics::StateSort* m_apBuckets[kBucketCount] = {};
    uint32_t m_hVertexBuffer = 0;
    DynamicBatchBuilder m_DynamicGeometry;
    Graphics::CommandStream* m_pStreamSmall = nullptr;
    Graphics::CommandStream* m_pStream = nullptr;

    // False when a bucket, a stream or the dynamic geometry could not be made; what was made
    // stays until Destroy.
    bool Create(uint32_t mode);
    // Once a frame before the builders: writes the constants and recycles every bucket's nodes.
    void UpdateConstants(const RenderView& view, const ZhqVector4& tilingA, const ZhqVector4& tilingB);
    void Destroy();

    bool HasBucket(uint32_t bucket) const { return bucket < kBucketCount && m_apBuckets[bucket] != nullptr; }
    // Adds a state to the bucket's own stream: its index, or 0 when it could not be added.
    uint32_t AddDrawState(uint32_t bucket, const Graphics::DrawState& state);
    // The tail node when it has room for the items and the block, else a fresh one; null when
    // none could be had.
    Graphics::CommandStreamNode* NodeWithRoom(uint32_t bucket, uint32_t items, uint32_t blockBytes);
    // Replays the buckets, in the order given, once per map copy with that copy's view
    // constants bound to set 1 (and the extra binding, when its slot is not 0).
    void Flush(const RenderView& view, uint16_t passId, const char* name, std::initializer_list<uint32_t> buckets,
               uint16_t extraSlot = 0, uint16_t extraHandle = 0) const;
};

// What one bucket is made with.
struct StrategicViewBucketSize
{
    uint32_t nodeBytes;
    bool ownStream;
};
StrategicViewBucketSize StrategicView_BucketSize(uint32_t bucket);

} // namespace StrategicView

#pragma once
// The range arrows as the world view's core drives them: the core reaches the arrows and their
// "RangeArrows" art only through this face (MakeWorldViewRangeArrows), in its art, load, create,
// lens event, update, render and shutdown steps.
#include <cstdint>
#include <memory>

class IArtDefConsumer;
class RangeArrowResources;
class RangeArrows;
struct RangeArrowPair;
struct RenderView;
struct ZhqMatrixRow;

class WorldViewRangeArrows
{
public:
    using HeadDrawOf = uint32_t (*)(const void* headModel);

    virtual ~WorldViewRangeArrows() = default;
    virtual IArtDefConsumer& Art() = 0;
    // The art's steps: at start-up and unload, on load, for a new map and at its end.
    virtual void InitArt() = 0;
    virtual void LoadArt() = 0;
    virtual bool CreateArt(const ZhqMatrixRow& hexToWorld, int32_t width, int32_t height) = 0;
    virtual void ShutdownArt() = 0;
    // The arrows' steps: at unload, and on load with the art they draw.
    virtual void Init() = 0;
    virtual bool Load() = 0;
    virtual void SetHeadDraw(HeadDrawOf headDraw) = 0;

    virtual void AddArrows(const RangeArrowPair* pairs, uint32_t count) = 0;
    virtual void Clear() = 0;
    virtual void Focus(int32_t x, int32_t y) = 0;
    virtual void Unfocus() = 0;
    virtual void Update(int32_t workerIndex) = 0;
    virtual void Render(const RenderView& view, const uint16_t* copyConstants, uint32_t workerIndex) = 0;

    // The arrows and their art behind the face: for tests.
    virtual RangeArrows& System() = 0;
    virtual RangeArrowResources& ArtResources() = 0;
};

std::unique_ptr<WorldViewRangeArrows> MakeWorldViewRangeArrows();

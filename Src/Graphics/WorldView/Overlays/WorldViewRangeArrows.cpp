/*
 * Forwards the calls of the range arrow interface to two objects held side by side, the arrows and
 * their art.
 */
#include "Graphics/WorldView/Overlays/WorldViewRangeArrows.h"

#include "Graphics/WorldView/Overlays/RangeArrows.h"

namespace
{
// The arrows and their art, made in this order and destroyed in reverse.
class RangeArrowsFace final : public WorldViewRangeArrows
{
public:
    IArtDefConsumer& Art() override { return m_Art; }
    void InitArt() override { m_Art.Init(); }
    void LoadArt() override { m_Art.Load(); }
    bool CreateArt(const ZhqMatrixRow& hexToWorld, int32_t width, int32_t height) override
    {
        return m_Art.Create(hexToWorld, width, height);
    }
    void ShutdownArt() override { m_Art.Shutdown(); }
    void Init() override { m_Arrows.Init(); }
    // The one step that joins the two members: the arrows are loaded with the address of the art
    // beside them, which stays the same for this object's life.
    bool Load() override { return m_Arrows.Load(&m_Art); }
    void SetHeadDraw(HeadDrawOf headDraw) override { m_Arrows.SetHeadDraw(headDraw); }

    void AddArrows(const RangeArrowPair* pairs, uint32_t count) override { m_Arrows.AddArrows(pairs, count); }
    void Clear() override { m_Arrows.Clear(); }
    void Focus(int32_t x, int32_t y) override { m_Arrows.Focus(x, y); }
    void Unfocus() override { m_Arrows.Unfocus(); }
    void Update(int32_t workerIndex) override { m_Arrows.Update(workerIndex); }
    void Render(const RenderView& view, const uint16_t* copyConstants, uint32_t workerIndex) override
    {
        m_Arrows.Render(view, copyConstants, workerIndex);
    }

    RangeArrows& System() override { return m_Arrows; }
    RangeArrowResources& ArtResources() override { return m_Art; }

private:
    // Declared first and so destroyed last: its destructor must not reach into m_Art, which is
    // already gone by then.
    RangeArrows m_Arrows;
    RangeArrowResources m_Art;
};
} // namespace

// The caller owns the result, and references from Art, System and ArtResources end with it.
std::unique_ptr<WorldViewRangeArrows> MakeWorldViewRangeArrows()
{
    return std::make_unique<RangeArrowsFace>();
}

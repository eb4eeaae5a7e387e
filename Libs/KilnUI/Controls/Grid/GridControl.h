#pragma once
// "Grid": a nine-slice frame from one texture region. Corners keep their pixel size, edges
// stretch along their side and the centre both ways; a state offset shifts all nine texture
// regions together (the looks of grid buttons and sliders). Drawn in one draw over the shared
// mesh with one constant block per grid.
#include "KilnUI/Controls/Grid/GridSlices.h"
#include "KilnUI/Core/ControlBase.h"

struct lua_State;

namespace KilnUI
{
class UITextureInfo;

class GridControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 12;
    static constexpr size_t kMaxGridAttribute = 128;
    // The grid's own switch word.
    static constexpr uint32_t kNoStateChange = 0x1;

    static GridControl* Create();
    GridControl();
    ~GridControl() override;

    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void ProcessAnchoring() override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    void PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                           const ZhqVector3& eye, const float& depth) override;
    uint32_t GetMemSize() override;
    void CalculateSize() override;
    void SetColor(uint32_t color) override;
    void SetSizeVal(float x, float y) override;

    // The grid attributes of the element (a style, if any, is applied by the caller).
    void BuildCoreFromXML(const XML::Element& element, ContextBase* context);
    void SetSlices(const ZhqVector2& start, const ZhqVector2& corner, const ZhqVector2& size,
                   const ZhqVector2& textureSize);
    // Only once initialised: piece sizes and positions from the control size.
    void CalculateGridLayout();
    void UpdateTextureCoordinates();
    // Releases the texture held; false (no texture) when the manager has none of that name.
    bool SetTexture(const char* name);
    // Another owner's texture (no reference taken or released).
    void SetTexturePointer(UITextureInfo* texture);
    void SetState(uint32_t state);
    void SetTextureOffset(const ZhqVector2& offset) { SetTextureOffsetVal(offset.x, offset.y); }
    void SetTextureOffsetVal(float x, float y);
    void SetNoStateChange() { m_uGridFlags |= kNoStateChange; }
    // The size of an owner that embeds the grid, taken as it is (no anchoring).
    void SetGridSize(const ZhqVector2& size) { m_Size = size; }
    // The embedding control: the grid anchors in it without being one of its children.
    void SetOwner(ControlBase* owner) { m_pParent = owner; }

    uint32_t GetGridColor() const { return m_uColor; }
    uint32_t GetGridFlags() const { return m_uGridFlags; }
    UITextureInfo* GetTexture() const { return m_pTexture; }
    const ZhqVector2& GetPieceSize(uint32_t piece) const { return m_PieceSizes[Piece(piece)]; }
    const ZhqVector2& GetPiecePosition(uint32_t piece) const { return m_PiecePositions[Piece(piece)]; }
    const ZhqVector2& GetTextureStart(uint32_t piece) const { return m_TextureStarts[Piece(piece)]; }
    const ZhqVector2& GetTextureEnd(uint32_t piece) const { return m_TextureEnds[Piece(piece)]; }
    const ZhqVector2& GetUnitOrigin(uint32_t piece) const { return m_UnitOrigins[Piece(piece)]; }
    const ZhqVector2& GetUnitSize(uint32_t piece) const { return m_UnitSizes[Piece(piece)]; }
    const ZhqVector2& GetStateOffset() const { return m_StateOffset; }
    const ZhqVector2& GetTextureOffsetValue() const { return m_TextureOffset; }
    const ZhqVector2& GetStateOffsetIncrement() const { return m_StateOffsetIncrement; }

    static int lSetTexture(lua_State* state);

private:
    enum class DrawKind
    {
        Plain,
        Clipped,
        Perspective,
    };
    static uint32_t Piece(uint32_t piece) { return piece < kGridPieceCount ? piece : 0; }
    void Draw(Graphics::CommandStream* stream, const ZhqVector2& origin, float alpha, float valueA, float valueB,
              const AABB* clip, DrawKind kind);
    void ReleaseHeldTexture();
    bool LayoutFinite(const ZhqVector2& origin) const;

    UITextureInfo* m_pTexture = nullptr;
    bool m_bOwnsTexture = false;
    uint32_t m_uColor = 0xFFFFFFFFu;
    ZhqVector2 m_HorizontalKerning;
    ZhqVector2 m_VerticalKerning;
    ZhqVector2 m_StateOffsetIncrement;
    ZhqVector2 m_TextureOffset;
    ZhqVector2 m_StateOffset;
    ZhqVector2 m_PiecePositions[kGridPieceCount];
    ZhqVector2 m_PieceSizes[kGridPieceCount];
    ZhqVector2 m_AtlasScales[kGridPieceCount];
    ZhqVector2 m_AtlasOffsets[kGridPieceCount];
    ZhqVector2 m_TextureStarts[kGridPieceCount];
    ZhqVector2 m_TextureEnds[kGridPieceCount];
    ZhqVector2 m_UnitOrigins[kGridPieceCount];
    ZhqVector2 m_UnitSizes[kGridPieceCount];
    uint32_t m_uGridFlags = 0;
};

// The GridControl and GridButtonControl Lua types (once).
void RegisterGridLuaTypes();
} // namespace KilnUI

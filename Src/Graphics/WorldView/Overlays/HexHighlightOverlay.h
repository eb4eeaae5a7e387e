#pragma once
// Whole hexes filled with translucent colours: the movement, attack and placement highlights
// and the hex-colouring lenses (appeal, water). Every plot keeps an ordered list of entries;
// when one changes, one batch of coloured hexagons is rebuilt from the whole map and replayed
// unchanged until the next change. Switching a layer off hides its entries but keeps them.
#include "Graphics/Common/ProgramHandleSet.h"
#include "Graphics/Scene/DynamicBatchBuilder.h"
#include "Graphics/WorldView/Overlays/Overlay.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <vector>

struct HexHighlightEntry
{
    uint32_t styleHash = 0;
    uint32_t layer = 0;
    // RGBA8, red in the lowest byte.
    uint32_t colour = 0;
};

struct HexHighlightStyle
{
    uint32_t overlayHash = 0;
    uint32_t fillHash = 0;
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f; // 0-255
};

// A lens-area or highlight record as the overlay reads it: `count` plots of {x, y} (32-bit
// each, as the records store them), already capped by the caller to what the record holds.
struct HexHighlightRecord
{
    uint32_t styleHash = 0;
    uint32_t layer = 0;
    uint32_t count = 0;
    const void* plots = nullptr;
    int32_t value = 0;
};

struct HexHighlightClearRecord
{
    uint32_t layer = 0;
    uint32_t count = 0;
    const void* plots = nullptr;
    bool wholeLayer = false;
};

class HexHighlightOverlay final : public Overlay
{
public:
    static constexpr uint16_t kPass = 47;
    static constexpr uint16_t kProgram = 41;
    static constexpr uint16_t kHandleSetTag = 41;
    static constexpr uint32_t kVertexFormat = 32;

    struct Vertex
    {
        float x, y;
        uint32_t colour;
    };
    static_assert(sizeof(Vertex) == 12, "highlight vertices are 12 bytes");

    struct CreateParams
    {
        int32_t width = 0;
        int32_t height = 0;
        bool wrapX = false;
        ZhqMatrixRow hexToWorld{};
    };

    HexHighlightOverlay() = default;
    ~HexHighlightOverlay() override;

    const char* GetName() const override { return "HexHighlight"; }
    Graphics::CommandStream* CreateCommandStream() override;
    uint32_t Render(const OverlayRenderContext& context) override;
    void ConfigureArt(const AssetObjects::ArtDefCollection& collection) override;

    void Init();
    void Load();
    void Create(const CreateParams& params);

    // Hex-colouring layers: the value's colour with alpha 0x80.
    void AddPlotsColoured(const HexHighlightRecord& record);
    // Every colour of the record's style, per plot.
    void AddPlotsStyled(const HexHighlightRecord& record);
    void ClearLayer(const HexHighlightClearRecord& record);
    void ClearAll();
    // Shows at the next rebuild only.
    void SetLayerEnabled(uint32_t layer, bool on);

    bool IsDirty() const { return m_Dirty; }
    uint64_t GetEnabledLayers() const { return m_EnabledLayers; }
    // Empty off the grid.
    const std::vector<HexHighlightEntry>& GetCell(int32_t x, int32_t y) const;
    const std::vector<HexHighlightStyle>& GetStyles() const { return m_Styles; }
    const DynamicBatchBuilder& GetGeometry() const { return m_Geometry; }
    // The six corner offsets of a hexagon from its centre, x then y.
    const float* GetCornerOffsets() const { return m_Corners; }

private:
    // The cell of a plot; -1 off the grid (x wraps on a wrapping map).
    int64_t CellOf(int32_t x, int32_t y) const;
    int64_t CellOfPlot(const void* plots, uint32_t index) const;
    void Rebuild();
    void ReleaseResources();

    bool m_Dirty = false;
    bool m_Loaded = false;
    bool m_GeometryReady = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_WrapX = false;
    std::vector<std::vector<HexHighlightEntry>> m_Cells;
    DynamicBatchBuilder m_Geometry;
    Graphics::ProgramHandleSet m_Program;
    ZhqMatrixRow m_HexToWorld{};
    float m_Corners[12] = {};
    std::vector<HexHighlightStyle> m_Styles;
    uint64_t m_EnabledLayers = 0;
};

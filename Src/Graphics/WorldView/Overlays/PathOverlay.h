#pragma once
// Textured markers on the map: movement-path steps, zone-of-control hexes, attack targets,
// trade-route pairs and the selected position. A marker is a hexagon on its plot or a
// rectangle that sits between two plots and may turn along the step. Each marker owns one
// small static vertex buffer, rebuilt only after a change; every frame draws each marker once.
#include "Graphics/Common/ProgramHandleSet.h"
#include "Graphics/CommandRecords.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelContext.h"
#include "Graphics/WorldView/Overlays/Overlay.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace AssetObjects
{
class ValueSet;
}

// One "Texture" child of an "Overlay" art element.
struct PathMarkerStyle
{
    uint32_t overlayHash = 0; // the parent's name: the key the events name
    uint32_t textureHash = 0;
    std::string name; // at most 63 characters
    uint16_t texture = 0;
    bool rotateToAlign = false;
    int32_t geometry = 1; // 0 hexagon, 1 rectangle
    float rectDims[2] = {0.0f, 0.0f};
    float numTiles[2] = {0.0f, 0.0f};
    float tint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

// A marker kept in the cell of its first plot; otherPlot is that plot for single-plot markers.
struct PathMarkerEntry
{
    uint32_t styleHash = 0;
    uint16_t texture = 0;
    uint64_t otherPlot = 0; // x | y << 32
    bool rotateToAlign = false;
    int32_t geometry = 1;
    float rectDims[2] = {0.0f, 0.0f};
    uint32_t layer = 0;
    float numTiles[2] = {0.0f, 0.0f};
    float tint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

struct SelectedMarker
{
    uint16_t texture = 0;
    int32_t geometry = 1;
    float rectDims[2] = {0.0f, 0.0f};
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t styleHash = 0;
    bool rotateToAlign = false;
};

// The selected position: a plot, or a world position when worldPosition is set.
struct PathSelectionRecord
{
    uint32_t styleHash = 0;
    bool worldPosition = false;
    int32_t plotX = 0, plotY = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class PathOverlay final : public Overlay
{
public:
    static constexpr uint16_t kPass = 47;
    static constexpr uint16_t kProgram = 61;
    static constexpr uint16_t kHandleSetTag = 61;
    static constexpr uint32_t kVertexFormat = 34;
    static constexpr uint16_t kConstantBytes = 32;
    static constexpr int32_t kHexagon = 0;
    static constexpr int32_t kRectangle = 1;

    struct Vertex
    {
        float x, y, u, v;
    };
    static_assert(sizeof(Vertex) == 16, "marker vertices are 16 bytes");

    struct CreateParams
    {
        int32_t width = 0;
        int32_t height = 0;
        bool wrapX = false;
        ZhqMatrixRow hexToWorld{};
        ZhqMatrixRow worldToHex{};
    };

    // The texture an element's "StaticTexture" entry stands for; 0 when it does not resolve.
    using TextureResolver = uint16_t (*)(const AssetObjects::ValueSet& fields);
    // Null restores the package lookup.
    static void SetTextureResolver(TextureResolver resolver);

    PathOverlay() = default;
    ~PathOverlay() override;

    const char* GetName() const override { return "PathOverlays"; }
    Graphics::CommandStream* CreateCommandStream() override;
    uint32_t Render(const OverlayRenderContext& context) override;
    void ConfigureArt(const AssetObjects::ArtDefCollection& collection) override;

    void Init();
    void Load();
    bool Create(const CreateParams& params);
    void Shutdown();

    // Area records (layers 37 and 38): every plot, then every pair at its from plot.
    void AddPlotMarkers(const LensModels::LensAreaRecord& record);
    // Area records of layer 46: every pair at its to plot.
    void AddPairTargetMarkers(const LensModels::LensAreaRecord& record);
    // Path records of layer 37: one marker a step, then the pairs.
    void AddPathMarkers(const LensModels::LensAreaRecord& record);
    // Path records of layer 39: the pairs only.
    void AddPairMarkers(const LensModels::LensAreaRecord& record);
    void SetSelectedPosition(const PathSelectionRecord& record);
    void ClearLayer(uint32_t layer);
    void ClearSelectedPosition();

    bool IsLoaded() const { return m_Loaded; }
    bool IsCreated() const { return m_Created; }
    bool IsDirty() const { return m_Dirty; }
    const std::vector<PathMarkerStyle>& GetStyles() const { return m_Styles; }
    // Empty off the grid.
    const std::vector<PathMarkerEntry>& GetCell(int32_t x, int32_t y) const;
    const std::vector<SelectedMarker>& GetSelected() const { return m_Selected; }
    // The built markers, in draw order.
    const std::vector<uint32_t>& GetVertexBuffers() const { return m_VertexBuffers; }
    const std::vector<Graphics::DrawState>& GetDrawStates() const { return m_DrawStates; }

private:
    struct MarkerSource
    {
        float first[2];
        float second[2];
        bool samePlot;
        bool midpoint;
        uint16_t texture;
        int32_t geometry;
        float rectDims[2];
        bool rotateToAlign;
        float tiles[2];
        float tint[4];
    };

    // The cell of a plot; -1 off the grid (x wraps on a wrapping map).
    int64_t CellOf(int32_t x, int32_t y) const;
    void AddEntries(uint32_t key, uint32_t layer, LensModels::PlotRef at, LensModels::PlotRef other);
    void AddPairs(const LensModels::LensAreaRecord& record);
    void Centre(int64_t x, int64_t y, float out[2]) const;
    void Rebuild();
    void BuildMarker(const MarkerSource& source);
    void ReleaseMarkers();
    void ReleaseResources();

    bool m_Loaded = false;
    bool m_Created = false;
    bool m_Dirty = false;
    Graphics::ProgramHandleSet m_Program;
    uint32_t m_HexIndexBuffer = 0;
    uint32_t m_QuadIndexBuffer = 0;
    std::vector<uint32_t> m_VertexBuffers;
    std::vector<Graphics::DrawState> m_DrawStates;
    std::vector<std::array<float, 2>> m_Tiles;
    std::vector<std::array<float, 4>> m_Tints;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_WrapX = false;
    std::vector<std::vector<PathMarkerEntry>> m_Cells;
    std::vector<PathMarkerStyle> m_Styles;
    ZhqMatrixRow m_HexToWorld{};
    ZhqMatrixRow m_WorldToHex{};
    float m_HexCorners[6][2] = {};
    std::vector<SelectedMarker> m_Selected;
};

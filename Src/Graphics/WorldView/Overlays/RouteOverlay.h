#pragma once
// The trade-route lens: every route the interface posts becomes a textured ribbon through its
// plots' centres, tinted from the map's colour table and scrolling along the route. Ribbons
// build on a job (at most one build a frame) and are taken over on a later frame.
#include "Graphics/Common/ProgramHandleSet.h"
#include "Graphics/WorldView/Overlays/Overlay.h"
#include "Graphics/WorldView/Overlays/RouteBuilder.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <memory>
#include <vector>

namespace AssetObjects
{
class ValueSet;
}

// A trade-route record as the overlay reads it: the colour index (the record's player), the
// plot count and the plot keys (x low, y high).
struct RouteRecord
{
    int32_t colourIndex = 0;
    uint32_t count = 0;
    const uint64_t* plots = nullptr;
};

class RouteOverlay final : public Overlay
{
public:
    static constexpr uint16_t kHandleSetTag = 65;
    static constexpr uint16_t kPass = 47;
    static constexpr uint16_t kProgram = 65;

    // The ribbon texture of a "TradeRoute" element's fields; 0 skips it. The default resolves
    // its "SplineTexture" entry as the border styles do; tests hand in their own.
    using TextureResolver = uint16_t (*)(const AssetObjects::ValueSet& fields);
    static void SetTextureResolver(TextureResolver resolver);

    RouteOverlay() = default;
    ~RouteOverlay() override;

    const char* GetName() const override { return "RoutesOverlay"; }
    Graphics::CommandStream* CreateCommandStream() override;
    uint32_t Render(const OverlayRenderContext& context) override;
    void ConfigureArt(const AssetObjects::ArtDefCollection& collection) override;

    void Init();
    bool Load();
    // The map's hex layout (rows q, r, s and origin) and its colour table (RGBA each).
    bool Create(const ZhqMatrixRow& hexToWorld, const float* colours, uint32_t colourCount);
    void Shutdown();

    void SetRoutePath(const RouteRecord& record);
    // Waits for a running build, then frees every ribbon and forgets every path.
    void ClearRoutes();
    void Update(int32_t workerIndex);
    bool IsUpdating() const;
    void FlushUpdate(int32_t workerIndex);

    bool IsRebuildRequested() const { return (m_Flags & kRebuild) != 0; }
    const std::vector<Routes::RoutePath>& GetPaths() const { return m_Paths; }
    const std::vector<Routes::RouteMesh>& GetMeshes() const { return m_Meshes; }
    Routes::RouteBuilder* GetBuilder() { return m_Builder.get(); }
    uint16_t GetHandleSet() const { return m_Program.handleSet; }
    float GetRibbonWidth() const { return m_RibbonWidth; }
    float GetSegmentLength() const { return m_SegmentLength; }
    float GetScrollSpeed() const { return m_ScrollSpeed; }
    uint16_t GetSplineTexture() const { return m_SplineTexture; }

private:
    static constexpr uint8_t kLoaded = 0x1;
    static constexpr uint8_t kCreated = 0x2;
    static constexpr uint8_t kRebuild = 0x4;

    bool ReadsInFlight() const;

    uint8_t m_Flags = 0;
    Graphics::ProgramHandleSet m_Program;
    uint16_t m_SplineTexture = 0;
    float m_ScrollSpeed = 0.0f;
    float m_RibbonWidth = 0.0f;
    float m_SegmentLength = 0.0f;
    std::vector<Routes::RouteMesh> m_Meshes;
    std::vector<Routes::RoutePath> m_Paths;
    std::unique_ptr<Routes::RouteBuilder> m_Builder;
    Platform::JobSet m_JobSet;
    ZhqMatrixRow m_HexToWorld = ZhqMatrixRow::Identity();
    std::vector<float> m_Colours;
};

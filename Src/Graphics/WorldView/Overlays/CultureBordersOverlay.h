#pragma once
// Region borders over the map: a front grid of plot owners that events change at any time,
// handed to a BordersBuilder job when something changed, and the builder's pages and chunks
// taken over (and uploaded) once the job is done. The culture borders themselves and the base
// of the other region-border overlays.
#include "Graphics/Common/ProgramHandleSet.h"
#include "Graphics/WorldView/Overlays/BordersBuilder.h"
#include "Graphics/WorldView/Overlays/Overlay.h"
#include "Platform/Jobs/Job.h"

#include <memory>
#include <vector>

struct BorderDrawResources
{
    uint32_t lineIndexBuffer = 0;
    Graphics::ProgramHandleSet program;
};

// The lens-area record as the border overlays read it: player at the third word, then the
// plot count and up to 64 plot keys.
struct BorderAreaRecord
{
    uint32_t styleHash = 0;
    uint32_t layer = 0;
    int32_t player = 0;
    uint32_t count = 0;
    const uint64_t* plots = nullptr;
};

class CultureBordersOverlay : public Overlay
{
public:
    struct CreateParams
    {
        const float* primaryColours = nullptr;
        const float* secondaryColours = nullptr;
        const float* unusedColours = nullptr;
        uint64_t majorMask = 0;
        uint32_t ownerCount = 0;
        int32_t width = 0;
        int32_t height = 0;
        const Engine::GameSplineDatabase* featurelines = nullptr;
        uint16_t heightTexture = 0;
        ZhqMatrixRow hexToWorld{};
        ZhqMatrixRow worldToHex{};
        uint8_t wrapX = 0;
        uint8_t showFill = 0;
        uint8_t showLines = 0;
        uint8_t splitByValue = 0;
    };

    CultureBordersOverlay();
    ~CultureBordersOverlay() override;

    const char* GetName() const override { return "CultureBorders"; }
    Graphics::CommandStream* CreateCommandStream() override;
    uint32_t Render(const OverlayRenderContext& context) override;
    void ConfigureArt(const AssetObjects::ArtDefCollection& collection) override;
    virtual void SetPlotsOwner(const BorderAreaRecord& record);
    virtual void SetPlotOwner(uint64_t plot, uint32_t owner);

    void Init();
    bool Load(const BorderDrawResources& resources);
    bool Create(const CreateParams& params);
    void Update(int32_t workerIndex);
    void Flush(int32_t workerIndex);
    bool IsBuilding() const;
    void MarkAllDirty();
    void SetShowFill(bool show);
    void SetStyle(uint32_t nameHash);
    void SetOwnerStyle(uint32_t keyMajor, uint32_t keyOther, uint32_t owner);
    void Shutdown(int32_t workerIndex);

    bool IsLoaded() const { return (m_Flags & kLoaded) != 0; }
    bool IsCreated() const { return (m_Flags & kCreated) != 0; }
    bool IsRebuildRequested() const { return (m_Flags & kRebuild) != 0; }
    bool IsFillShown() const { return m_ShowFill; }
    // Read-only views for the frame, tools and tests.
    const std::vector<Borders::BorderCell>& GetCells() const { return m_Cells; }
    const std::vector<Borders::BorderChunk>& GetLineChunks() const { return m_LineChunks; }
    const std::vector<Borders::BorderLinePage>& GetLinePages() const { return m_LinePages; }
    Borders::BordersBuilder* GetBuilder() { return m_Builder.get(); }
    uint16_t GetSplineTexture(uint32_t owner) const;
    const float* GetStyleColour() const { return m_StyleColour; }
    float GetMidFOWSaturation() const { return m_MidFOWSaturation; }
    float GetMidFOWBrightness() const { return m_MidFOWBrightness; }
    // The colours a chunk of this owner is drawn with: opaque white when out of range.
    void GetOwnerColours(uint32_t owner, float primary[4], float secondary[4], float fill[4]) const;
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }

protected:
    // The cell of a plot key (its column wrapped on a wrapping map); -1 off the grid or when
    // the overlay is empty.
    int64_t CellOfPlot(uint64_t plot) const;
    // The colours a chunk is drawn with: its two line colours and its fill colour. The culture
    // borders use the owner's.
    virtual void GetChunkColours(const Borders::BorderChunk& chunk, float line0[4], float line1[4],
                                 float fill[4]) const;
    // Fills (when shown and `drawFills`) before lines (when shown), in the view's rectangle.
    uint32_t RenderBorders(const OverlayRenderContext& context, const char* debugName, bool ownerTextures,
                           bool drawFills = true);

    static constexpr uint8_t kLoaded = 0x1;
    static constexpr uint8_t kCreated = 0x2;
    static constexpr uint8_t kRebuild = 0x4;

    uint8_t m_Flags = 0;
    // Set when Create refused its numbers: every later call is then a no-op.
    bool m_Empty = false;
    uint32_t m_OwnerCount = 0;
    uint64_t m_MajorMask = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_WrapX = false;
    std::vector<Borders::BorderCell> m_Cells;
    float m_MidFOWSaturation = 0.5f;
    float m_MidFOWBrightness = 1.0f;
    float m_StyleColour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint16_t m_HandleSet = 0;
    uint32_t m_LineIndexBuffer = 0;
    uint16_t m_HeightTexture = 0;
    std::vector<uint16_t> m_SplineTextures;
    std::vector<Borders::BorderChunk> m_LineChunks;
    std::vector<Borders::BorderLinePage> m_LinePages;
    std::vector<Borders::BorderChunk> m_FillChunks;
    std::vector<Borders::BorderFillPage> m_FillPages;
    std::vector<float> m_PrimaryColours;
    std::vector<float> m_SecondaryColours;
    std::vector<float> m_FillColours;
    bool m_ShowLines = false;
    bool m_ShowFill = false;
    std::unique_ptr<Borders::BordersBuilder> m_Builder;
    Platform::JobSet m_JobSet;

private:
    bool ReadsInFlight() const;
    void TakeResults();
    void StartBuild();
};

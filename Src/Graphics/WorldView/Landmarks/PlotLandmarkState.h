#pragma once
// Per plot, what the game reported for the four landmark layers (national park, improvement,
// feature, resource), which one shows, and the landmark and fence that show for it. The grid
// keeps the landmark, fencing and clutter systems in step through a sink.
#include <cstdint>
#include <vector>

class WorldViewTranslate;
struct ImprovementLandmarkRecord;

enum PlotLandmarkLayer : int32_t
{
    kLayerNationalPark = 0,
    kLayerImprovement = 1,
    kLayerFeature = 2,
    kLayerResource = 3,
    kLayerNone = 4,
};

struct PlotLandmarkState
{
    int32_t terrainType = -1;
    int32_t resourceType = -1;
    int32_t resourceVisibility = 0;
    int32_t featureType = -1;
    int32_t featureVisibility = 0;
    int32_t improvementType = -1;
    int32_t improvementVisibility = 0; // also the national park's
    int32_t improvementOwner = -1;
    int32_t improvementEra = -1;
    int32_t improvementAurevant = -1;
    int32_t improvementCondition = 0; // 4 pillaged, else 1 or 2; 0 none
    int32_t improvementValue = 0;
    uint32_t specialHash = 0; // "NATIONAL_PARK" on a park's anchor plot
    int32_t shownLayer = kLayerNone;
    uint32_t shownLandmark = 0;
    uint32_t shownFence = 0;

    // The layer that should show.
    int32_t Resolve(const WorldViewTranslate& translate) const;
};

// Visibility 1 and 2 pass; anything else is 0.
int32_t LandmarkVisibilityState(int32_t visibility);

// A national park's landmark plot: its feature-grid word says flat land (2 in bits 24 to 25)
// without fresh water (bit 26).
constexpr bool IsNationalParkAnchorWord(uint32_t word)
{
    return ((word >> 24) & 3u) == 2u && ((word >> 26) & 1u) == 0u;
}

// Plot keys are x | y << 32.
uint64_t PlotLandmarkKey(int32_t x, int32_t y);

// What the grid asks of the landmark, fencing and clutter systems.
class PlotLandmarkSink
{
public:
    virtual ~PlotLandmarkSink() = default;
    virtual void SetClutterSuppression(uint64_t key, int32_t value) = 0;
    virtual void RemoveLandmark(uint64_t key) = 0;
    virtual void PlaceLandmark(uint64_t key, uint32_t landmark) = 0;
    virtual void SetLandmarkVisibility(uint64_t key, int32_t state, float start, float length) = 0;
    virtual void SetLandmarkContext(uint64_t key, int32_t owner, uint32_t eraArt, uint32_t aurevant, uint32_t resource,
                                    int32_t condition, int32_t value) = 0;
    virtual bool HasFence(uint64_t key, uint32_t fence) const = 0;
    virtual void UpdateFence(uint64_t key, uint32_t fence, uint32_t eraArt, int32_t condition, int32_t state) = 0;
    virtual void AddFence(uint64_t key, uint32_t fence, uint32_t eraArt, int32_t condition, int32_t state) = 0;
    virtual void RemoveFence(uint64_t key, uint32_t fence) = 0;
    virtual void SetFenceVisibility(uint64_t key, uint32_t fence, int32_t state, float start, float length) = 0;
};

class PlotLandmarkGrid
{
public:
    // Every record starts empty.
    void Create(int32_t width, int32_t height, bool wrapX);
    void Release();
    void Bind(const WorldViewTranslate* translate, PlotLandmarkSink* sink);

    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    bool WrapsX() const { return m_WrapX; }
    // The record of (x, y), x wrapped when the map wraps; null off the map.
    PlotLandmarkState* At(int32_t x, int32_t y);
    const PlotLandmarkState* At(int32_t x, int32_t y) const;
    // The neighbour in hex direction 0 to 5; false when it is off the map.
    bool Neighbour(int32_t x, int32_t y, int32_t direction, int32_t& nx, int32_t& ny) const;

    // The improvement landmark record to use for the plot, or null.
    const ImprovementLandmarkRecord* FindImprovementLandmark(int32_t x, int32_t y, int32_t improvement) const;
    void RefreshPlotState(int32_t x, int32_t y);
    void RefreshPlotAndNeighbours(int32_t x, int32_t y);
    // Layer 0 or 1 writes the improvement visibility, 2 the feature's, 3 the resource's.
    void SetPlotLayerVisibility(int32_t x, int32_t y, int32_t layer, int32_t visibility, float start, float length);
    // Clears the park's anchor: the first listed plot on flat land without fresh water, by the
    // feature-grid words (row-major, one per plot; missing words read as 0).
    void RemoveNationalParkAnchor(const int32_t (*plots)[2], int32_t count, const std::vector<uint32_t>& featureWords);

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_WrapX = false;
    std::vector<PlotLandmarkState> m_Records;
    const WorldViewTranslate* m_pTranslate = nullptr;
    PlotLandmarkSink* m_pSink = nullptr;
};

// World position of a plot for a plot event effect: q = x - (y >> 1), r = y, s = -q - r, then
// q * A + r * B + s * C + O over the rows {A, B, C, O} of the plot-to-world transform.
void PlotEventWorldPosition(int32_t x, int32_t y, const float rows[4][2], float& worldX, float& worldY);

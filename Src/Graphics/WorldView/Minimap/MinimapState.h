#pragma once
// The minimap's module state, shared by its source files and read by its tests.
#include "Graphics/Common/ProgramHandleSet.h"
#include "Graphics/WorldView/Minimap/Minimap.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class CommandStream;
}
namespace KilnUI
{
class ImageControl;
}

namespace MinimapInternal
{
inline constexpr uint32_t kTextureWidth = 256;
inline constexpr uint32_t kMaxBlipColours = 65;
inline constexpr uint32_t kVertexFormat = 22; // x, y, z
inline constexpr uint32_t kVertexStride = 12;
inline constexpr uint16_t kProgram = 17;
inline constexpr uint16_t kPipeline = 38;
inline constexpr uint16_t kConstantSlot = 1; // the global constant slot of the view-projection
inline constexpr uint32_t kTextureFormat = 24;
inline constexpr uint32_t kFrustumVertexCount = 16;
inline constexpr uint32_t kFrustumIndexCount = 24;
inline constexpr uint32_t kMapVertexCount = 8192;
inline constexpr uint32_t kMapVertexFormat = 30;
inline constexpr uint32_t kMapVertexUsage = 2;
// The largest side the UI may ask the image to take.
inline constexpr float kMaxImageSide = 4096.0f;

struct MinimapArt
{
    float cityBlipWidth = 1.0f;
    float cityBlipOpacity = 1.0f;
    float selectedBlipWidth = 1.0f;
    float selectedBlipColour[3] = {0.0f, 1.0f, 0.0f};
    float selectedBlipOpacity = 1.0f;
    float flashRate = 2.0f; // cycles per second
    float frustumWidth = 1.0f;
    float frustumColour[3] = {1.0f, 1.0f, 1.0f};
    float frustumOpacity = 1.0f;
};

struct MinimapBlip
{
    uint64_t key = 0;  // player id in the low 16 bits, city id in the high 32
    uint64_t plot = 0; // x | y << 32
    uint8_t visible = 0;
};

enum SelectionMode : uint8_t
{
    kSelectionNone = 0,
    kSelectionUnit = 1,
    kSelectionCity = 2,
};

struct MinimapState
{
    bool disabled = false;
    bool setUp = false;
    bool mapDirty = false;
    bool frustumHidden = false;
    MinimapArt art;
    float viewRect[4] = {};
    uint32_t textureWidth = kTextureWidth;
    uint32_t textureHeight = 0;
    int32_t mapColumns = 0; // 0 until the textures are made for a map
    int32_t mapRows = 0;
    uint16_t cachedMap = 0;
    uint16_t renderTarget = 0;
    Graphics::CommandStream* stream = nullptr;
    // The frustum's and the blips' draws name its instance, over the frame constants.
    Graphics::ProgramHandleSet program;
    uint16_t frameConstants = 0;
    uint32_t frustumVertices = 0;
    uint32_t frustumIndices = 0;
    uint32_t blipVertices = 0;
    uint32_t blipIndices = 0;
    uint32_t frustumState = 0;
    uint32_t blipState = 0;
    float blipColours[kMaxBlipColours][4] = {};
    uint32_t blipColourCount = 0;
    std::vector<MinimapBlip> blips;
    uint8_t selectionMode = kSelectionNone;
    int32_t selectedPlot[2] = {};
    int16_t selectedUnitPlayer = 0;
    int16_t selectedUnitSecond = 0;
    int32_t selectedUnitId = 0;
    StrategicView::StrategicViewRenderContext mapContext;
    bool mapContextMade = false;
    KilnUI::ImageControl* imageControl = nullptr;
    // Counts for the log and the tests: pictures of the map drawn, frames drawn.
    uint32_t mapRenders = 0;
    uint32_t frames = 0;
    uint32_t dirtyingEvents = 0;
    bool firstFrameLogged = false;
    bool loggedOffMapCity = false; // once a run (a set-up)
};

MinimapState& State();
MinimapMapPainter GetMapPainter();
// The art settings now in force (the art job may replace them at any time).
MinimapArt CurrentArt();
void SetArt(const MinimapArt& art);

// The main camera's ground footprint (corners bottom-left, bottom-right, top-right, top-left of
// the screen), the outline's inner corners, and whether it is hidden: deeper from its near edge
// than the view rectangle is high, or not finite.
struct MinimapFrustum
{
    ZhqVector2 corners[4];
    ZhqVector2 inner[4];
    float depth = 0.0f;
    bool hidden = true;
};
MinimapFrustum ComputeFrustum(const RenderView& view, float frustumWidth, const float viewRect[4]);

// Blips (MinimapBlips.cpp).
void AddBlip(uint64_t key, uint64_t plot);
// Removes the last blip with the key, keeping the order of the others.
void RemoveBlip(uint64_t key);
void SetBlipVisible(uint64_t key, bool visible);
uint32_t SubscribeHandlers();
void UnsubscribeHandlers();
} // namespace MinimapInternal

// The outline and blip geometry and the minimap camera's constants for this frame: view is the
// main camera's, minimapView the minimap's own.
void Minimap_UpdateFrustum(const RenderView& view, const MinimapGameView& gameView, const RenderView& minimapView);

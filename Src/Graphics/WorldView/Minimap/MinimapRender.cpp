// The minimap's frame: its camera over the map, the main camera's ground outline, and the
// draws of the cached picture, the blips, the outline and the selection.
#include "Graphics/WorldView/Minimap/Minimap.h"
#include "Graphics/WorldView/Minimap/MinimapState.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Platform/Log.h"
#include "Platform/ProfileScope.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

namespace MinimapInternal
{
namespace
{
// Opaque black, laid down before the map is painted, so it shows wherever the painter draws
// nothing.
constexpr float kBackground[4] = {0.0f, 0.0f, 0.0f, 1.0f};

struct Vertex
{
    float x, y, z;
};
static_assert(sizeof(Vertex) == kVertexStride);

// 80 bytes a draw: the world transform, then the colour.
struct DrawConstants
{
    float transform[16];
    float colour[4];
};
// DrawWith copies the struct as raw bytes, so padding would shift the colour: 16 floats and 4
// floats must make exactly 80 bytes.
static_assert(sizeof(DrawConstants) == 80);

bool IsFinite(const ZhqVector2& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// A zero vector comes back as zero instead of being divided by zero. A NaN length also fails the
// test and gives zero, so callers must check for non-finite input themselves.
ZhqVector2 Normalised(const ZhqVector2& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? ZhqVector2{v.x / length, v.y / length} : ZhqVector2{0.0f, 0.0f};
}

void WriteTransform(DrawConstants& out, const ZhqMatrixRow& m)
{
    std::memcpy(out.transform, &m, sizeof out.transform);
}

// Scale, then the plot's world centre, then the copy's offset.
ZhqMatrixRow BlipTransform(const WorldGrid& grid, int32_t x, int32_t y, float width, float copyOffset)
{
    // With row vectors the left matrix applies first. For width 2, centre (30, 10) and offset
    // -100, the point (0.5, 0.5) scales to (1, 1) and lands at (-69, 11); in the other order the
    // centre and the offset would be scaled too.
    const ZhqVector2 centre = WorldGrid::GetPlotCentre(grid, x, y);
    ZhqMatrixRow scale;
    ZhqMatrixRow::Scaling(scale, width, width, 0.0f);
    ZhqMatrixRow move;
    ZhqMatrixRow::Translation(move, centre.x + copyOffset, centre.y, 0.0f);
    return scale * move;
}

// The sign tests come first, so the casts keep the value. This check also catches what the
// handlers let through: a selection is stored without a range check, and a city may arrive before
// the map's size is known.
bool IsPlotOnMap(const WorldGrid& grid, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && uint32_t(x) < grid.columns && uint32_t(y) < grid.rows;
}

// The minimap's own view: straight down on the fitted rectangle, into the cached picture.
void SetupFrame(RenderView& out, const MinimapFrame& frame, const MinimapGameView& gameView, const RenderView& main)
{
    const MinimapState& state = State();
    ViewTargetDesc target;
    // The view is four times the texture on each side, so a texture width of 256 gives 1024.
    target.width = 4 * state.textureWidth;
    target.height = 4 * state.textureHeight;
    target.colorTarget = state.cachedMap;
    RenderViewCamera camera;
    camera.view = frame.camera;
    camera.projection = frame.projection;
    camera.nearValue = 10.0f;
    camera.farValue = 10000.0f;
    const ViewRegion region{frame.rect[0], frame.rect[1], frame.rect[2], frame.rect[3]};
    RenderView::InitFromCamera(out, target, camera, main.totalTime, main.frameTime, region, {0.0f, 0.0f, 1.0f});
    const WorldGrid& grid = *gameView.grid;
    // A width of zero goes with the single copy of a map that does not wrap. A wrapping map uses
    // its full world width as the step between copies.
    out.wrapWidth = grid.wraps ? grid.boundsMax.x - grid.boundsMin.x : 0.0f;
    // A wrapping map shows the neighbours' seams at both sides.
    out.firstCopy = grid.wraps ? -1 : 0;
    out.lastCopy = grid.wraps ? 1 : 0;
}

// The constant buffer is bound inside the new set, so each set binds it again. The result may be
// kNoRecord, and callers must test it before drawing.
uint32_t Begin(Graphics::CommandStream& stream, uint16_t target)
{
    Graphics::CommandSetDesc desc{};
    desc.pipelineTemplate = kPipeline;
    desc.targetCount = 1;
    desc.targets = &target;
    const uint32_t set = stream.BeginCommandSet(desc, "Minimap Frustum");
    if (set != Graphics::kNoRecord)
        stream.SetResource(kConstantSlot, State().frameConstants);
    return set;
}

// The set is ended before it is submitted. A set that never began is skipped, so callers may close
// without a test.
void Close(Graphics::CommandStream& stream, uint32_t set)
{
    if (set == Graphics::kNoRecord)
        return;
    stream.EndCommandSet();
    stream.Submit(set);
}

void Submit(Graphics::CommandStream& stream, uint32_t command)
{
    if (command != Graphics::kNoRecord)
        stream.Submit(command);
}

// Constants are allocated before the draw is recorded. If there is no room, the draw is dropped,
// so it cannot run with another draw's transform and colour.
void DrawWith(Graphics::CommandStream& stream, uint32_t drawState, uint16_t method, const DrawConstants& constants)
{
    if (uint8_t* bytes = stream.AllocateConstantData(sizeof constants))
    {
        std::memcpy(bytes, &constants, sizeof constants);
        stream.Draw(drawState, State().program.instance, method);
    }
}

void DrawCityBlips(Graphics::CommandStream& stream, const WorldGrid& grid, const MinimapArt& art, float copyOffset)
{
    const MinimapState& state = State();
    // The list is walked from its end, so the oldest blip is drawn last.
    for (size_t i = state.blips.size(); i-- > 0;)
    {
        const MinimapBlip& blip = state.blips[i];
        // The owner is read as unsigned: -2 becomes 65534, which the colour count test below
        // rejects along with owners past the table.
        const uint32_t player = uint32_t(blip.key & 0xFFFFu);
        const int32_t x = int32_t(uint32_t(blip.plot));
        const int32_t y = int32_t(uint32_t(blip.plot >> 32));
        // A player without a colour or a plot off the map has nothing to draw with.
        if (!blip.visible || player >= state.blipColourCount || !IsPlotOnMap(grid, x, y))
            continue;
        DrawConstants constants{};
        WriteTransform(constants, BlipTransform(grid, x, y, art.cityBlipWidth, copyOffset));
        // The colour goes through the power curve and is then multiplied by the opacity, while
        // alpha is the plain opacity. A channel of 0.5 becomes about 0.73, and at opacity 0.5
        // about 0.37 is written.
        for (int c = 0; c < 3; ++c)
            constants.colour[c] = std::pow(state.blipColours[player][c], 0.45f) * art.cityBlipOpacity;
        constants.colour[3] = art.cityBlipOpacity;
        DrawWith(stream, state.blipState, 1, constants);
    }
}

void DrawOutlineAndSelection(Graphics::CommandStream& stream, const WorldGrid& grid, const MinimapArt& art,
                             float copyOffset, double time)
{
    const MinimapState& state = State();
    if (!state.frustumHidden)
    {
        DrawConstants constants{};
        ZhqMatrixRow move;
        // The outline's vertices are already world positions, so the copy's offset is the only
        // move they need.
        ZhqMatrixRow::Translation(move, copyOffset, 0.0f, 0.0f);
        WriteTransform(constants, move);
        for (int c = 0; c < 3; ++c)
            constants.colour[c] = art.frustumColour[c] * art.frustumOpacity;
        constants.colour[3] = art.frustumOpacity;
        DrawWith(stream, state.frustumState, 0, constants);
    }
    if (state.selectionMode == kSelectionNone || !IsPlotOnMap(grid, state.selectedPlot[0], state.selectedPlot[1]))
        return;
    // The cosine is mapped from -1..1 to 0..1. At a flash rate of 2 the marker is full at time 0,
    // gone at 0.25 seconds and full again at 0.5. The phase is worked out in double so that a long
    // running time keeps its precision.
    const double pulse = (std::cos(time * std::numbers::pi * 2.0 * double(art.flashRate)) + 1.0) * 0.5;
    const float alpha = art.selectedBlipOpacity * float(pulse);
    DrawConstants constants{};
    WriteTransform(constants, BlipTransform(grid, state.selectedPlot[0], state.selectedPlot[1], art.selectedBlipWidth,
                                            copyOffset));
    // The colour is multiplied by the pulsing alpha as well, so both fade together.
    for (int c = 0; c < 3; ++c)
        constants.colour[c] = art.selectedBlipColour[c] * alpha;
    constants.colour[3] = alpha;
    DrawWith(stream, state.blipState, 1, constants);
}

void LogFirstFrame(const Graphics::CommandStream& stream)
{
    MinimapState& state = State();
    if (state.firstFrameLogged)
        return;
    state.firstFrameLogged = true;
    std::string names;
    // A set name already in the list is skipped, so the outline and blip sets, begun once per copy
    // and pass under one name, appear once.
    for (uint32_t i = 0; i < stream.GetSetCount(); ++i)
    {
        const char* name = stream.GetSets()[i].name;
        if (!name || names.find(name) != std::string::npos)
            continue;
        names += names.empty() ? "" : ", ";
        names += name;
    }
    Platform::LogLinePrintf(u"Renderer.log", "Minimap: the game's first frame recorded the minimap pass (%s)\r\n",
                            names.c_str());
}
} // namespace

// Each screen corner is turned into a line through the world and cut with the ground at z = 0. The
// four ground points then give the inset inner corners and the depth that decides whether the
// outline is shown.
MinimapFrustum ComputeFrustum(const RenderView& view, float frustumWidth, const float viewRect[4])
{
    MinimapFrustum out;
    // Screen corners bottom-left, bottom-right, top-right, top-left: the first side is the
    // near edge of a tilted camera.
    const float clip[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    bool finite = true;
    for (int i = 0; i < 4; ++i)
    {
        ZhqVector3 ends[2];
        for (int e = 0; e < 2; ++e)
        {
            // The third component is the clip depth, 0 for the first end and 1 for the second, so
            // the two ends span the whole view along this corner.
            const float p[4] = {clip[i][0], clip[i][1], float(e), 1.0f};
            const ZhqMatrixRow& m = view.inverseViewProjection;
            const float x = p[0] * m.mRow0.x + p[1] * m.mRow1.x + p[2] * m.mRow2.x + m.mRow3.x;
            const float y = p[0] * m.mRow0.y + p[1] * m.mRow1.y + p[2] * m.mRow2.y + m.mRow3.y;
            const float z = p[0] * m.mRow0.z + p[1] * m.mRow1.z + p[2] * m.mRow2.z + m.mRow3.z;
            const float w = p[0] * m.mRow0.w + p[1] * m.mRow1.w + p[2] * m.mRow2.w + m.mRow3.w;
            // A zero w has no position. The NaN passes on into the corner, clears the finite flag
            // and so hides the outline.
            ends[e] = w != 0.0f ? ZhqVector3{x / w, y / w, z / w} : ZhqVector3{NAN, NAN, NAN};
        }
        const ZhqVector3& n = ends[0];
        const ZhqVector3& f = ends[1];
        // The ground is crossed only if the line starts above it and ends below. Heights 100 and
        // -300 give t = 100 / 400 = 0.25. Otherwise, as with a corner above the horizon, the far
        // end is taken.
        const float t = n.z > 0.0f && f.z < 0.0f ? -n.z / (f.z - n.z) : 1.0f;
        out.corners[i] = {n.x + (f.x - n.x) * t, n.y + (f.y - n.y) * t};
        finite = finite && IsFinite(out.corners[i]);
    }
    const float viewWidth = viewRect[2] - viewRect[0];
    // The outline's thickness follows the visible width, so it keeps its share of the minimap:
    // width 1 on a view of 400 gives 3 world units.
    const float inset = frustumWidth * 0.0075f * viewWidth;
    for (int i = 0; i < 4; ++i)
    {
        const ZhqVector2& c = out.corners[i];
        const ZhqVector2 u = Normalised({out.corners[(i + 1) % 4].x - c.x, out.corners[(i + 1) % 4].y - c.y});
        // Adding 3 modulo 4 steps back to the previous corner without a negative index.
        const ZhqVector2 v = Normalised({out.corners[(i + 3) % 4].x - c.x, out.corners[(i + 3) % 4].y - c.y});
        const ZhqVector2 b = Normalised({u.x + v.x, u.y + v.y});
        const float along = b.x * v.x + b.y * v.y;
        // The dot product is the cosine of half the corner's angle, and this is its sine. Moving
        // inset / sine along the bisector leaves exactly the inset to both sides: at a right angle
        // an inset of 3 moves about 4.24. The clamp guards against rounding just above 1.
        const float sine = std::sqrt(std::max(0.0f, 1.0f - along * along));
        // A straight or folded corner has no bisector: the inner corner stays on it.
        out.inner[i] = sine > 1e-6f ? ZhqVector2{c.x + b.x * inset / sine, c.y + b.y * inset / sine} : c;
    }
    // How deep the footprint reaches from its near edge; deeper than the minimap shows, or not
    // a footprint at all, and the outline is not drawn.
    const ZhqVector2 edge = Normalised({out.corners[1].x - out.corners[0].x, out.corners[1].y - out.corners[0].y});
    float depth = 0.0f;
    for (int i = 2; i < 4; ++i)
    {
        const float dx = out.corners[i].x - out.corners[0].x;
        const float dy = out.corners[i].y - out.corners[0].y;
        // The cross product with the unit edge is the distance from the near edge's line,
        // whichever side the corner is on. With edge (1, 0) and an offset of (5, 80) it is 80.
        depth = std::max(depth, std::fabs(dx * edge.y - dy * edge.x));
    }
    out.depth = depth;
    // The finite flag is needed beside the depth test: a NaN distance loses the comparison inside
    // std::max and leaves the depth looking normal. A depth equal to the view's height is still
    // shown.
    out.hidden = !finite || !std::isfinite(depth) || depth > viewRect[3] - viewRect[1];
    return out;
}
} // namespace MinimapInternal

using namespace MinimapInternal;

// Fits a rectangle of the texture's aspect around the area, then slides it up or down to stay on
// the map. It also stores the rectangle in the shared state, where Minimap_UpdateFrustum reads it,
// so it must run first. On false neither the output nor the state has changed.
bool Minimap_BuildFrameData(MinimapFrame& out, const ZhqVector4& area, const ZhqVector2& mapMin,
                            const ZhqVector2& mapMax)
{
    static std::atomic<uint64_t> s_Profile{0};
    Platform::ProfileScope scope("Minimap_BuildFrameData", 0.01, &s_Profile);
    const float mapWidth = mapMax.x - mapMin.x;
    const float ratio = mapWidth > 0.0f ? (mapMax.y - mapMin.y) / mapWidth * float(kTextureWidth) : 0.0f;
    // The texture's aspect: a map without width or height has none to fit.
    if (!std::isfinite(ratio) || ratio < 1.0f)
        return false;
    // The height is cut to whole texels: a map of 200 by 120 gives 153.6, so 153 and an aspect of
    // about 1.673.
    const float aspect = float(kTextureWidth) / std::floor(std::min(ratio, 4096.0f));
    const float areaWidth = area.z - area.x;
    const float areaHeight = area.w - area.y;
    float width, height;
    // One side is kept and the other grows, so the area is never cropped. An area of 200 by 120 is
    // slightly narrower than 1.673, so the height stays 120 and the width becomes about 200.8.
    if (areaWidth / areaHeight >= aspect)
    {
        width = areaWidth;
        height = width / aspect;
    }
    else
    {
        height = areaHeight;
        width = aspect * height;
    }
    const float x = (area.x + area.z) * 0.5f;
    float y = (area.y + area.w) * 0.5f;
    // The top is corrected before the bottom, so the bottom edge wins when the rectangle is taller
    // than the map: height 120 on a map from 0 to 100 ends at 0 to 120.
    if (y + height * 0.5f > mapMax.y)
        y = mapMax.y - height * 0.5f;
    if (y - height * 0.5f < mapMin.y)
        y = mapMin.y + height * 0.5f;
    // The camera looks straight down with +y as its up direction, so larger y lies towards the top
    // of the picture.
    ZhqMatrixRow::LookAt(out.camera, {x, y, 1.0f}, {x, y, 0.0f}, {0.0f, 1.0f, 0.0f});
    ZhqMatrixRow::Ortho(out.projection, width, height, -1000.0f, 1000.0f);
    out.width = width;
    out.height = height;
    const float rect[4] = {x - width * 0.5f, y - height * 0.5f, x + width * 0.5f, y + height * 0.5f};
    std::copy(rect, rect + 4, out.rect);
    std::copy(rect, rect + 4, State().viewRect);
    return true;
}

void Minimap_UpdateFrustum(const RenderView& view, const MinimapGameView& gameView, const RenderView& minimapView)
{
    MinimapState& state = State();
    const MinimapArt art = CurrentArt();
    const MinimapFrustum frustum = ComputeFrustum(view, art.frustumWidth, state.viewRect);
    // DrawOutlineAndSelection reads this flag later in the same frame.
    state.frustumHidden = frustum.hidden;
    // The outer corners fill entries 0 to 3 and the inner ones 4 to 7; the rest stay zero.
    Vertex outline[kFrustumVertexCount] = {};
    for (int i = 0; i < 4; ++i)
    {
        outline[i] = {frustum.corners[i].x, frustum.corners[i].y, 0.0f};
        outline[4 + i] = {frustum.inner[i].x, frustum.inner[i].y, 0.0f};
    }
    if (state.frustumVertices)
        Graphics::Renderer::UpdateVertexBuffer(state.frustumVertices, outline);
    // The blip quad about the first map transform's origin, through the second transform.
    const float d = 0.0005f * (state.viewRect[2] - state.viewRect[0]);
    const float x0 = gameView.mapTransforms[0].mRow3.x;
    const float y0 = gameView.mapTransforms[0].mRow3.y;
    // d is half the quad's side: a view 400 wide gives 0.2, so a side of 0.4 before BlipTransform
    // scales it by the art's width.
    const ZhqVector2 quad[4] = {{x0 - d, y0 + d}, {x0 + d, y0 + d}, {x0 + d, y0 - d}, {x0 - d, y0 - d}};
    Vertex blip[4];
    const ZhqMatrixRow& m = gameView.mapTransforms[1];
    // The quad lies at z = 0, so the matrix's third row has no part in the sum.
    for (int i = 0; i < 4; ++i)
        blip[i] = {quad[i].x * m.mRow0.x + quad[i].y * m.mRow1.x + m.mRow3.x,
                   quad[i].x * m.mRow0.y + quad[i].y * m.mRow1.y + m.mRow3.y,
                   quad[i].x * m.mRow0.z + quad[i].y * m.mRow1.z + m.mRow3.z};
    if (state.blipVertices)
        Graphics::Renderer::UpdateVertexBuffer(state.blipVertices, blip);
    // The blips and the outline are placed in the world and seen through the minimap camera.
    if (uint8_t* constants = state.frameConstants ? Graphics::Renderer::MapBuffer(state.frameConstants) : nullptr)
        std::memcpy(constants, &minimapView.viewProjection, sizeof(ZhqMatrixRow));
}

// The map is painted only when dirty, into a picture that is kept. Every frame copies that picture
// to the target and draws the blips, the outline and the selection on the copy.
void Minimap_Render(const RenderView& view, const MinimapGameView& gameView)
{
    static std::atomic<uint64_t> s_Profile{0};
    Platform::ProfileScope scope("Minimap_Render", 0.01, &s_Profile);
    MinimapState& state = State();
    // Leaving here keeps the dirty flag, so the first frame that can draw still repaints the map.
    if (state.disabled || !state.setUp || !gameView.grid || !state.stream || !state.cachedMap || !state.renderTarget)
        return;
    const WorldGrid& grid = *gameView.grid;
    MinimapFrame frame;
    const ZhqVector4 bounds{grid.boundsMin.x, grid.boundsMin.y, grid.boundsMax.x, grid.boundsMax.y};
    if (!Minimap_BuildFrameData(frame, bounds, {bounds.x, bounds.y}, {bounds.z, bounds.w}))
        return;
    RenderView minimapView;
    SetupFrame(minimapView, frame, gameView, view);
    Graphics::CommandStream& stream = *state.stream;
    const bool dirty = state.mapDirty;
    if (dirty)
    {
        // The clear does not depend on the map context or the painter, so without them the picture
        // is plain background, not stale content.
        Submit(stream, stream.ClearRT(state.cachedMap, kBackground));
        if (state.mapContextMade)
        {
            state.mapContext.UpdateConstants(minimapView, {1.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f, 0.0f});
            if (MinimapMapPainter painter = GetMapPainter())
                painter(state.mapContext, minimapView);
        }
        ++state.mapRenders;
    }
    // This needs the view rectangle from Minimap_BuildFrameData, and the draws below need its
    // hidden flag and constants, so it stays between them.
    Minimap_UpdateFrustum(view, gameView, minimapView);
    // The fresh copy wipes last frame's blips and markers from the target, so moved or pulsing
    // ones leave no trace.
    Submit(stream, stream.CopyRenderTexture(state.cachedMap, state.renderTarget));
    const MinimapArt art = CurrentArt();
    // At least one pass is made even if the view reports no copies.
    const uint32_t copies = std::max(minimapView.GetWrapCopyCount(), 1u);
    float offset[2];
    for (uint32_t i = copies; i-- > 0;)
    {
        minimapView.GetWrapCopyOffset(offset, i);
        const uint32_t set = Begin(stream, state.renderTarget);
        if (set != Graphics::kNoRecord)
            DrawCityBlips(stream, grid, art, offset[0]);
        Close(stream, set);
    }
    if (dirty)
        Submit(stream, stream.GenerateMips(state.renderTarget));
    // This is a second walk over the copies, so the outline and the selection come after the blips
    // of every copy, not just their own.
    for (uint32_t i = copies; i-- > 0;)
    {
        minimapView.GetWrapCopyOffset(offset, i);
        const uint32_t set = Begin(stream, state.renderTarget);
        if (set != Graphics::kNoRecord)
            DrawOutlineAndSelection(stream, grid, art, offset[0], view.totalTime);
        Close(stream, set);
    }
    // Mips are built after the last draw, so the smaller levels carry the outline and the
    // selection too.
    Submit(stream, stream.GenerateMips(state.renderTarget));
    LogFirstFrame(stream);
    ++state.frames;
    // The flag is cleared only here, after the whole frame has been recorded.
    state.mapDirty = false;
}

// The UI sets' reference behaviours (see UIReference.h): each builds its triangles from the
// draw's records and hands them to the triangle drawer with a pixel program of its own.
#include "UIReference.h"

#include "ScreenPassParts.h"

namespace D3D12Internal
{
namespace
{
using namespace Raster;
using Blob = D3D12ShaderBlob::Behaviour;

enum class Kind : uint8_t
{
    None, // no reference path: the draw is counted and not drawn
    Quad,
    MaskedQuad,
    ColorBox,
    Text,
    Line,
    Grid,
};

// One row ties a behaviour byte to the routine that draws it. Several rows share a kind and differ
// only in whether clipping is mandatory.
struct UISet
{
    uint8_t behaviour;
    Kind kind;
    // Passed to ClipBox::Of as `required`. It decides what a malformed box does: true hides the
    // whole draw, false draws it unclipped. A row with false here can still be clipped by a valid
    // box, except for a plain colour box, which never reads one.
    bool clipped;
    const char* name;
};

// FindSet returns the first match, so a behaviour needs exactly one row; a second row for it would
// never be reached.
constexpr UISet kUISets[] = {
    {Blob::kUIQuad, Kind::Quad, false, "MenuShader quad"},
    {Blob::kUIMaskedQuad, Kind::MaskedQuad, false, "MenuShader masked quad"},
    {Blob::kUIColorBox, Kind::ColorBox, false, "MenuShader colour box"},
    {Blob::kUIColorBoxClipped, Kind::ColorBox, true, "MenuShader clipped colour box"},
    {Blob::kUIText, Kind::Text, false, "FontShader text"},
    {Blob::kUITextClipped, Kind::Text, true, "FontShader clipped text"},
    {Blob::kUILine, Kind::Line, false, "UILineShader line"},
    {Blob::kUILineClipped, Kind::Line, true, "UILineShader clipped line"},
    {Blob::kUIGrid, Kind::Grid, false, "GridShader grid"},
    {Blob::kUIGridClipped, Kind::Grid, true, "GridShader clipped grid"},
    {Blob::kUIPerspectiveQuad, Kind::None, false, "MenuShader perspective quad"},
    {Blob::kUISweepQuad, Kind::None, false, "MenuShader sweep quad"},
    {Blob::kUILineStrip, Kind::None, false, "UILineShader line strip"},
    {Blob::kUIPerspectiveGrid, Kind::None, false, "GridShader perspective grid"},
};

const UISet* FindSet(uint8_t behaviour)
{
    for (const UISet& set : kUISets)
        if (set.behaviour == behaviour)
            return &set;
    return nullptr;
}

// Minimum record lengths, checked by each draw function before it reads any field. An offset added
// beyond one of these needs the length raised with it.
constexpr uint32_t kQuadBytes = 208;
constexpr uint32_t kTextBytes = 112;
constexpr uint32_t kLineBytes = 160;
constexpr uint32_t kGridBytes = 528;
// Each piece takes 16 bytes in each of three tables, so a table is 9 x 16 = 144 bytes. The tables
// start at 0, 144 and 288, and the colour follows at 432.
constexpr uint32_t kGridPieces = 9;

using ScreenPass::Record;

// A clip box in target pixels; `on` false: no clipping.
struct ClipBox
{
    bool on = false;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;

    // Tests the pixel's centre against a half-open range, so two boxes sharing an edge never both
    // claim a pixel. With minX 10 and maxX 12, pixels 10 and 11 pass (centres 10.5 and 11.5) and
    // pixel 12 does not.
    bool Inside(int64_t x, int64_t y) const
    {
        const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
        return !on || (cx >= minX && cx < maxX && cy >= minY && cy < maxY);
    }
    // A box whose values are not a box clips nothing away, or everything when it must clip.
    static ClipBox Of(float minX, float maxX, float minY, float maxY, bool required)
    {
        ClipBox box{true, minX, maxX, minY, maxY};
        const bool valid = std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) && std::isfinite(maxY) &&
                           minX < maxX && minY < maxY;
        if (!valid)
        {
            // With all four edges at zero, no centre can be both >= 0 and < 0, so a required but
            // invalid box rejects every pixel.
            box.on = required;
            box.minX = box.maxX = box.minY = box.maxY = 0.0f;
        }
        return box;
    }
};

// UI pixels onto the viewport, as clip-space positions.
struct Screen
{
    double x0, y0, width, height;

    explicit Screen(const D3D12_VIEWPORT& viewport)
        : x0(viewport.TopLeftX), y0(viewport.TopLeftY), width(viewport.Width), height(viewport.Height)
    {
    }
    // Place divides by width and height, so this must hold before any position is mapped. A NaN
    // size fails the comparisons as well.
    bool Usable() const { return width > 0.0 && height > 0.0 && std::isfinite(width) && std::isfinite(height); }
    void Place(double x, double y, RasterVertex& out) const
    {
        // For a viewport at the origin, 200 wide and 100 high, x = 50 gives 50 / 200 * 2 - 1 =
        // -0.5 and y = 25 gives 1 - 0.25 * 2 = 0.5. The y axis flips because UI y grows downwards
        // and clip-space y grows upwards.
        out.position[0] = float((x - x0) / width * 2.0 - 1.0);
        out.position[1] = float(1.0 - (y - y0) / height * 2.0);
        out.position[2] = 0.0f;
        // With w at 1 for every vertex the perspective divide changes nothing, and varyings
        // interpolate linearly across the screen.
        out.position[3] = 1.0f;
    }
};

bool Finite(std::initializer_list<float> values)
{
    for (float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

// Coverage or mask value of a texel: red for one-channel maps, else alpha.
float Coverage(const TextureSource& texture, const float texel[4])
{
    const uint32_t format = uint32_t(texture.format);
    // Only this one format value selects red; every other format falls through to alpha.
    return format == 61 ? texel[0] : texel[3];
}

// ---- Quads and colour boxes

class QuadPixels final : public PixelProgram
{
public:
    float color[4] = {};
    ClipBox clip;
    const TextureSource* texture = nullptr; // null: colour only
    const TextureSource* mask = nullptr;

    bool Shade(const float* varyings, int64_t x, int64_t y, float out[4]) const override
    {
        if (!clip.Inside(x, y))
            return false;
        std::memcpy(out, color, sizeof(color));
        if (texture)
        {
            float texel[4];
            texture->Sample(varyings[0], varyings[1], texel);
            for (int i = 0; i < 4; ++i)
                out[i] *= texel[i];
        }
        if (mask)
        {
            float texel[4];
            mask->Sample(varyings[2], varyings[3], texel);
            out[3] *= Coverage(*mask, texel);
        }
        return true;
    }
};

// What a quad's or grid's held draw keeps.
struct QuadParts
{
    QuadPixels pixels;
    TextureSource texture, mask;
};

// The quad's four corners: (0, 0), (1, 0), (0, 1), (1, 1) of its rectangle, as two triangles.
void DrawCorners(TriangleDrawer& drawer, const RasterVertex corners[4])
{
    // Both triangles share the edge between corners 1 and 2 and wind the same way, so callers must
    // keep the corner order. DrawLine depends on it too.
    drawer.Draw(corners[0], corners[1], corners[2]);
    drawer.Draw(corners[2], corners[1], corners[3]);
}

bool DrawQuad(const UISet& set, const std::shared_ptr<const RasterProgram>& kept, const D3D12Test::DrawLogEntry& entry,
              const Targets& targets, const Screen& screen)
{
    const RasterProgram& program = *kept;
    Record r;
    if (!r.Read(entry, kQuadBytes))
        return false;
    const float w = r.F(0), h = r.F(4), px = r.F(8), py = r.F(12);
    if (!Finite({w, h, px, py}))
        return false;
    auto draw = std::make_unique<KeptDraw<QuadParts>>(entry, targets);
    QuadPixels& pixels = draw->parts.pixels;
    for (int i = 0; i < 4; ++i)
        pixels.color[i] = Saturate(r.F(96 + 4 * i));
    // Both factors are saturated before the multiplication, so the final alpha stays within 0 to
    // 1.
    pixels.color[3] *= Saturate(r.F(124));
    // A plain colour box has its own clipped twin: its box words are not its own.
    if (set.kind != Kind::ColorBox || set.clipped)
        pixels.clip = ClipBox::Of(r.F(128), r.F(132), r.F(136), r.F(140), set.clipped);
    TextureSource &texture = draw->parts.texture, &mask = draw->parts.mask;
    const bool textured = set.kind != Kind::ColorBox;
    // Identity for colour boxes, whose rotation fields are never read.
    float rotation[4] = {1, 0, 0, 1};
    if (textured)
    {
        for (int i = 0; i < 4; ++i)
            rotation[i] = r.F(32 + 4 * i);
        if (!Finite({rotation[0], rotation[1], rotation[2], rotation[3]}))
            return false;
        // A two-handle texture takes two table entries and is read from the second, and the mask's
        // entries start after it. With both flags zero the texture is entry 0 and the mask entry
        // 1; with both set they are entries 1 and 3.
        const UINT textureSlots = r.U(164) != 0 ? 2 : 1;
        texture = FindTexture(program, entry, textureSlots - 1);
        pixels.texture = &texture;
        if (set.kind == Kind::MaskedQuad)
        {
            mask = FindTexture(program, entry, textureSlots + (r.U(184) != 0 ? 1 : 0));
            pixels.mask = &mask;
        }
    }
    RasterVertex corners[4];
    for (int c = 0; c < 4; ++c)
    {
        // Bit 0 of the corner number picks the right side and bit 1 the bottom, which gives the
        // order DrawCorners expects.
        const float cx = float(c & 1), cy = float(c >> 1);
        // Offsets are taken from the centre so that the rotation turns the quad in place. With px
        // = 10, w = 20 and no rotation, the right corners have dx = 10 and land at 10 + 10 + 10 =
        // 30.
        const float dx = (cx - 0.5f) * w, dy = (cy - 0.5f) * h;
        screen.Place(px + 0.5f * w + rotation[0] * dx + rotation[1] * dy,
                     py + 0.5f * h + rotation[2] * dx + rotation[3] * dy, corners[c]);
        float* v = corners[c].varyings;
        // The UV is computed within the texture first, then mapped into its atlas region. UV
        // offset 0, UV size 1, atlas scale 0.5 and atlas offset 0.25 run from 0.25 at the left
        // corners to 0.75 at the right.
        v[0] = r.F(72) + r.F(64) * (r.F(24) + cx * r.F(16));
        v[1] = r.F(76) + r.F(68) * (r.F(28) + cy * r.F(20));
        // The offset is subtracted here, unlike the texture's, because the record holds it
        // negated.
        v[2] = r.F(88) + r.F(80) * (cx * r.F(48) - r.F(56));
        v[3] = r.F(92) + r.F(84) * (cy * r.F(52) - r.F(60));
    }
    DrawCorners(draw->Start(program, pixels, 4), corners);
    // The held draw outlasts this call, so whatever the pixel program points to has to live in
    // draw->parts and not on this stack.
    HoldDraw(std::move(draw), kept);
    return true;
}

// ---- Text

class TextPixels final : public PixelProgram
{
public:
    float alpha = 1.0f;
    ClipBox clip;
    const TextureSource* glyphs = nullptr;

    bool Shade(const float* varyings, int64_t x, int64_t y, float out[4]) const override
    {
        if (!clip.Inside(x, y))
            return false;
        float texel[4];
        glyphs->Sample(varyings[0], varyings[1], texel);
        for (int i = 0; i < 4; ++i)
            out[i] = varyings[2 + i];
        out[3] *= alpha * Coverage(*glyphs, texel);
        return true;
    }
};

struct TextParts
{
    TextPixels pixels;
    TextureSource glyphs;
};

// The glyph quads' corners: the bound index buffer from the draw's first index (the text draws
// name their first index whatever their topology).
struct GlyphIndices
{
    const uint8_t* bytes;
    uint32_t size;
    // Counted in indices, not bytes; At multiplies it by `size`.
    uint64_t first;
    int64_t baseVertex;

    int64_t At(uint64_t i) const
    {
        // Cleared first because a 16-bit index fills only the two low bytes.
        uint32_t index = 0;
        std::memcpy(&index, bytes + (first + i) * size, size);
        // Signed 64-bit arithmetic keeps a negative base vertex from wrapping, so DrawText can see
        // a negative result and refuse the draw.
        return int64_t(index) + baseVertex;
    }
};

bool DrawText(const UISet& set, const std::shared_ptr<const RasterProgram>& kept, const D3D12Test::DrawLogEntry& entry,
              const Targets& targets, const Screen& screen)
{
    const RasterProgram& program = *kept;
    constexpr UINT kGlyphVertexBytes = 28; // what the set reads of a corner
    Record r;
    if (!r.Read(entry, kTextBytes) || entry.kind == D3D12Test::DrawLogEntry::Dispatch)
        return false;
    const UINT stride = entry.vertexBuffer.StrideInBytes;
    uint64_t vertexBytes = 0, indexBytes = 0;
    const uint8_t* vertices =
        BufferBytes(entry.vertexBuffer.BufferLocation, entry.vertexBuffer.SizeInBytes, vertexBytes);
    const uint8_t* indices = BufferBytes(entry.indexBuffer.BufferLocation, entry.indexBuffer.SizeInBytes, indexBytes);
    if (!vertices || !indices || stride < kGlyphVertexBytes)
        return false;
    // Outside a triangle list the count already means triangles, so 12 gives 12 triangles and 36
    // indices. For a triangle list 12 gives 4 triangles and 12 indices.
    const uint64_t triangles = entry.topology == D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST ? entry.count / 3 : entry.count;
    const GlyphIndices glyphIndices{indices, entry.indexBuffer.Format == DXGI_FORMAT_R32_UINT ? 4u : 2u, entry.start,
                                    entry.baseVertex};
    // Must come before the loop below, which reads the index buffer through At with no check of
    // its own. The sum is widened to 64 bits so that a large start cannot wrap past the test.
    if ((uint64_t(entry.start) + 3 * triangles) * glyphIndices.size > indexBytes)
        return false;
    // Every corner is checked before any pixel is written.
    for (uint64_t i = 0; i < 3 * triangles; ++i)
    {
        const int64_t index = glyphIndices.At(i);
        // The corner's last byte has to fit. With a stride of 28 and 112 vertex bytes, index 3
        // ends at exactly 112 and passes, while index 4 would end at 140 and refuses the whole
        // draw.
        if (index < 0 || uint64_t(index) * stride + kGlyphVertexBytes > vertexBytes)
            return false;
    }
    const float ox = r.F(0), oy = r.F(4);
    const float rotation[4] = {r.F(32), r.F(36), r.F(40), r.F(44)};
    if (!Finite({ox, oy, rotation[0], rotation[1], rotation[2], rotation[3]}))
        return false;
    auto draw = std::make_unique<KeptDraw<TextParts>>(entry, targets);
    TextPixels& pixels = draw->parts.pixels;
    pixels.alpha = Saturate(r.F(28));
    // This record stores left, top, right, bottom, hence the offsets 64, 72, 68, 76 to match the
    // argument order of ClipBox::Of.
    pixels.clip = ClipBox::Of(r.F(64), r.F(72), r.F(68), r.F(76), set.clipped);
    draw->parts.glyphs = FindTexture(program, entry, 0);
    pixels.glyphs = &draw->parts.glyphs;
    TriangleDrawer& drawer = draw->Start(program, pixels, 6);
    for (uint64_t t = 0; t < triangles; ++t)
    {
        RasterVertex v[3];
        for (int c = 0; c < 3; ++c)
        {
            // Cannot be negative here, since the loop above refused such indices. The same value,
            // base vertex included, chooses the colour through index % 4: vertices 4 and 5 take
            // the one at 12, 6 and 7 the one at 16. Glyph quads must therefore start at multiples
            // of four in the vertex buffer.
            const uint64_t index = uint64_t(glyphIndices.At(3 * t + c));
            const uint8_t* corner = vertices + index * stride;
            float x, y, u, w;
            // Copied with memcpy because nothing guarantees that the stride or buffer offset
            // leaves the floats aligned. `w` is the second texture coordinate, not a homogeneous
            // w.
            std::memcpy(&x, corner, 4);
            std::memcpy(&y, corner + 4, 4);
            std::memcpy(&u, corner + 20, 4);
            std::memcpy(&w, corner + 24, 4);
            const float dx = x - ox, dy = y - oy;
            screen.Place(ox + rotation[0] * dx + rotation[1] * dy, oy + rotation[2] * dx + rotation[3] * dy, v[c]);
            v[c].varyings[0] = u;
            v[c].varyings[1] = w;
            // The first two corners of a glyph quad are its top.
            const uint8_t* color = corner + ((index % 4) < 2 ? 12 : 16);
            for (int i = 0; i < 4; ++i)
                v[c].varyings[2 + i] = color[i] / 255.0f;
        }
        drawer.Draw(v[0], v[1], v[2]);
    }
    HoldDraw(std::move(draw), kept);
    return true;
}

// ---- Lines

class FlatPixels final : public PixelProgram
{
public:
    float color[4] = {};
    ClipBox clip;

    bool Shade(const float*, int64_t x, int64_t y, float out[4]) const override
    {
        if (!clip.Inside(x, y))
            return false;
        std::memcpy(out, color, sizeof(color));
        return true;
    }
};

bool DrawLine(const UISet& set, const std::shared_ptr<const RasterProgram>& kept, const D3D12Test::DrawLogEntry& entry,
              const Targets& targets, const Screen& screen)
{
    const RasterProgram& program = *kept;
    Record r;
    if (!r.Read(entry, kLineBytes))
        return false;
    const float ox = r.F(16), oy = r.F(20);
    const float ax = ox + r.F(128), ay = oy + r.F(132), bx = ox + r.F(144), by = oy + r.F(148);
    const float width = r.F(136);
    // Testing the summed end points also catches finite inputs whose sum overflows to infinity.
    if (!Finite({ax, ay, bx, by, width}))
        return false;
    auto draw = std::make_unique<KeptDraw<FlatPixels>>(entry, targets);
    FlatPixels& pixels = draw->parts;
    for (int i = 0; i < 4; ++i)
        pixels.color[i] = Saturate(r.F(4 * i));
    pixels.color[3] *= Saturate(r.F(28));
    pixels.clip = ClipBox::Of(r.F(48), r.F(52), r.F(56), r.F(60), set.clipped);
    const double length = std::hypot(double(bx) - ax, double(by) - ay);
    // A zero-length line has no direction, and dividing by its length below would give NaN. This
    // returns true because the draw was understood and simply covers nothing; `draw` is released
    // without being held.
    if (!(length > 0.0) || !(width > 0.0f))
        return true; // nothing to cover
    // The segment's unit normal scaled to half the width. From (0, 0) to (10, 0) with width 2 the
    // normal is (0, 1), so the band runs from y = -1 to y = 1. The ends stop at the end points,
    // with no caps.
    const double nx = -(double(by) - ay) / length * 0.5 * width, ny = (double(bx) - ax) / length * 0.5 * width;
    RasterVertex corners[4];
    screen.Place(ax + nx, ay + ny, corners[0]);
    screen.Place(bx + nx, by + ny, corners[1]);
    screen.Place(ax - nx, ay - ny, corners[2]);
    screen.Place(bx - nx, by - ny, corners[3]);
    DrawCorners(draw->Start(program, pixels, 0), corners);
    HoldDraw(std::move(draw), kept);
    return true;
}

// ---- Grids

bool DrawGrid(const UISet& set, const std::shared_ptr<const RasterProgram>& kept, const D3D12Test::DrawLogEntry& entry,
              const Targets& targets, const Screen& screen)
{
    const RasterProgram& program = *kept;
    Record r;
    if (!r.Read(entry, kGridBytes))
        return false;
    // Reuses the quad's parts with the mask left null, so only varyings 0 and 1 are filled and
    // read.
    auto draw = std::make_unique<KeptDraw<QuadParts>>(entry, targets);
    QuadPixels& pixels = draw->parts.pixels;
    for (int i = 0; i < 4; ++i)
        pixels.color[i] = Saturate(r.F(432 + 4 * i));
    pixels.color[3] *= Saturate(r.F(460));
    pixels.clip = ClipBox::Of(r.F(480), r.F(484), r.F(488), r.F(492), set.clipped);
    draw->parts.texture = FindTexture(program, entry, 1);
    pixels.texture = &draw->parts.texture;
    // Started once, so all the pieces go through one drawer and are held as a single draw.
    TriangleDrawer& drawer = draw->Start(program, pixels, 2);
    for (uint32_t piece = 0; piece < kGridPieces; ++piece)
    {
        // The same offset indexes all three tables: piece 2 has its rectangle at 32, its texture
        // size and origin at 176 and its atlas scale and offset at 320.
        const uint32_t at = 16 * piece;
        const float w = r.F(at), h = r.F(at + 4), x = r.F(at + 8), y = r.F(at + 12);
        // An empty or non-finite piece is skipped alone and the others still draw. Even if all are
        // skipped, the function returns true.
        if (!Finite({w, h, x, y}) || !(w > 0.0f) || !(h > 0.0f))
            continue;
        RasterVertex corners[4];
        for (int c = 0; c < 4; ++c)
        {
            const float cx = float(c & 1), cy = float(c >> 1);
            screen.Place(x + cx * w, y + cy * h, corners[c]);
            // In both tables the size or scale pair comes first and the origin or offset pair 8
            // bytes later, so this is atlas offset + atlas scale * (origin + cx * size).
            corners[c].varyings[0] = r.F(288 + at + 8) + r.F(288 + at) * (r.F(144 + at + 8) + cx * r.F(144 + at));
            corners[c].varyings[1] =
                r.F(288 + at + 12) + r.F(288 + at + 4) * (r.F(144 + at + 12) + cy * r.F(144 + at + 4));
        }
        DrawCorners(drawer, corners);
    }
    HoldDraw(std::move(draw), kept);
    return true;
}
} // namespace

bool IsUIBehaviour(uint8_t behaviour)
{
    return FindSet(behaviour) != nullptr;
}

const char* UIBehaviourName(uint8_t behaviour)
{
    const UISet* set = FindSet(behaviour);
    // The names are string literals from the table, so the pointer stays valid and the caller must
    // not free it.
    return set ? set->name : nullptr;
}

bool DrawUI(const std::shared_ptr<const RasterProgram>& program, const D3D12Test::DrawLogEntry& entry,
            const Targets& targets)
{
    const UISet* set = FindSet(program->behaviour);
    const Screen screen(entry.viewport);
    // Checked once here for every kind, so the draw functions may call Place without testing the
    // viewport again.
    if (!set || !screen.Usable())
        return false;
    switch (set->kind)
    {
    case Kind::Quad:
    case Kind::MaskedQuad:
    case Kind::ColorBox:
        return DrawQuad(*set, program, entry, targets, screen);
    case Kind::Text:
        return DrawText(*set, program, entry, targets, screen);
    case Kind::Line:
        return DrawLine(*set, program, entry, targets, screen);
    case Kind::Grid:
        return DrawGrid(*set, program, entry, targets, screen);
    // Known behaviours without a drawing routine end in the same false as unknown ones;
    // IsUIBehaviour tells the two apart.
    case Kind::None:
        break;
    }
    return false;
}
} // namespace D3D12Internal

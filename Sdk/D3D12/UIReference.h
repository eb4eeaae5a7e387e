#pragma once
// Reference behaviours of the UI's shader sets: each draws what its set draws from the records
// the UI binds per draw, so the UI's frames become pixels on the software device. A behaviour
// is named by the pixel shader's behaviour byte (D3D12/ShaderBlob.h); one table in
// UIReference.cpp says which set and variant each stands for and whether it draws.
//
// Positions are UI pixels, mapped one to one onto the draw's viewport (UI pixel (0, 0) is its
// top-left corner): the UI's screen matrix at pixel scale 1. Clip boxes are target pixels; a
// pixel whose centre lies outside one is not drawn. Colours are straight (not premultiplied)
// and blend by the pipeline's blend state.
//
// What each reads (byte offsets; little-endian floats unless noted):
// - MenuShader quads (kUIQuad, kUIMaskedQuad): the 208-byte quad record at root constant
//   buffer 0: size 0, position 8, UV size 16, UV offset 24, 2x2 rotation 32 (about the quad's
//   centre), mask UV size 48, negated mask UV offset 56, atlas scale 64 and offset 72, mask
//   atlas scale 80 and offset 88, colour 96 (four channels 0-1), opacity 124, clip box 128
//   (min x, max x, min y, max y; used when it is a box), two-handle flags 164 (texture) and
//   184 (mask), u32. The texture is table entry 0, or 1 for a two-handle texture (its own
//   handle); the mask follows the texture's entries the same way and multiplies the alpha by
//   its alpha (its red for one-channel masks). Texture coordinates are atlas offset + atlas
//   scale x (UV offset + corner x UV size). The draw's count is not read: a quad draw is one quad.
// - MenuShader colour boxes (kUIColorBox, kUIColorBoxClipped): size, position, colour and
//   opacity of the same record; only the clipped variant reads the box. No texture.
// - FontShader text (kUIText, kUITextClipped): the 112-byte text record at root constant
//   buffer 0 (run position 0, alpha 28, 2x2 rotation 32 about the run position, clip box 64 as
//   left, top, right, bottom) and the glyph quads of the bound vertex buffer (position 0,
//   colour 12 and gradient colour 16 as four bytes, texture coordinates 20; the first two
//   corners of each quad take the colour, the last two the gradient colour) through the bound
//   index buffer from the draw's first index: one triangle per counted primitive (the text
//   renderer counts two a glyph), a third of the count for a triangle-list topology. The glyph
//   map (table entry 0) gives the coverage: its red for one-channel maps, else its alpha.
// - UILineShader lines (kUILine, kUILineClipped): the 160-byte line record at root constant
//   buffer 0: colour 0 (four channels 0-1), position 16, alpha 28, clip box 48 (min x, max x,
//   min y, max y), start 128 and end 144 (x, y, width in pixels) relative to the position: a
//   band of that width centred on the segment.
// - GridShader grids (kUIGrid, kUIGridClipped): the 528-byte grid record at root constant
//   buffer 0: nine pieces of (width, height, x, y) at 0, (texture size, texture origin) at 144
//   and (atlas scale, atlas offset) at 288, 16 bytes each; colour 432, alpha 460, clip box 480
//   (min x, max x, min y, max y). The texture is table entry 1 (the texture's own handle).
// A draw whose records are missing or short, or whose indices leave the vertex buffer, draws
// nothing (nothing partial); so do the behaviours the table marks as having no path.
#include "RasterCore.h"

namespace D3D12Internal
{
// A behaviour the table holds, drawable or not.
bool IsUIBehaviour(uint8_t behaviour);
// The set a behaviour stands for ("MenuShader perspective quad"); null for none.
const char* UIBehaviourName(uint8_t behaviour);
// Draws one draw of a UI behaviour; false when it draws nothing because it cannot run it. Its
// triangles are held (Raster::HoldDraw) with those of the UI draws after it.
bool DrawUI(const std::shared_ptr<const RasterProgram>& program, const D3D12Test::DrawLogEntry& entry,
            const Raster::Targets& targets);
} // namespace D3D12Internal

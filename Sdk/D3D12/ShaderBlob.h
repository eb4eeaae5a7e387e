#pragma once
// Stand-in for compiled shader bytecode: the form the software device reads and the shader
// compiler layer writes until real bytecode exists. A blob is a 12-byte header, then one
// 20-byte record per input-signature element:
//   "SWSH", stage (byte), input count (byte), output count (byte), behaviour id (byte),
//   root parameters read (u32 bit mask);
//   each input: semantic name (16 bytes, zero-padded), semantic index, component type, mask,
//   one reserved byte.
// The behaviour id names the device's reference path for the shader (0: none; see Behaviour).
// A shader that reads textures ends in 8 more bytes: the root parameter of its texture table
// (byte), the sampler register its texture 0 is sampled with (byte), two reserved bytes, the
// table entries it reads (u32 bit mask).
// The HLSL compiler layer (Sdk/HlslCompiler), this form's writer, may append an extension:
// "SWRX", version (u32, 1), reflection size (u32), source size (u32), then the layer's own
// reflection bytes and the HLSL text. Blobs without it (the renderer's built-in programs)
// read as before.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace D3D12ShaderBlob
{
enum Stage : uint8_t
{
    kVertex = 0,
    kPixel = 1,
    kGeometry = 2,
    kHull = 3,
    kDomain = 4,
    kCompute = 5,
    kStageCount = 6,
};

enum ComponentType : uint8_t
{
    kFloat = 0,
    kUint = 1,
    kSint = 2,
};

// Reference paths of the software device. Nothing runs for a shader naming none: its draws
// and dispatches are records only.
enum Behaviour : uint8_t
{
    kNoBehaviour = 0,
    kMipCompute = 1, // 2x2 box filter of the source view into the target view
    kMipVertex = 2,  // full-screen triangle from the vertex index
    kMipPixel = 3,   // 2x2 box filter of the source view into render target 0
    // The reference rasteriser (Rasterizer.h), when a pipeline pairs these two: the vertex
    // shader hands POSITION through as a clip-space position with COLOR0 and TEXCOORD0; the
    // pixel shader writes COLOR0 times texture 0 sampled at TEXCOORD0.
    kPassThroughVertex = 4,
    kColorTimesTexturePixel = 5,
    // The UI's sets, named by their pixel shader (the vertex shader names none): each reads
    // its geometry from the draw's records (UIReference.h says what each reads). The last
    // ones have no reference path: their draws are counted and not drawn.
    kUIQuad = 6,            // MenuShader: a textured, tinted, rotated quad
    kUIMaskedQuad = 7,      // MenuShader: the same, times its mask texture
    kUIColorBox = 8,        // MenuShader: a plain colour box
    kUIColorBoxClipped = 9, // MenuShader: a colour box inside its clip box
    kUIText = 10,           // FontShader: glyph quads of the text vertex buffer
    kUITextClipped = 11,    // FontShader: the same inside the run's clip box
    kUILine = 12,           // UILineShader: one line segment
    kUILineClipped = 13,    // UILineShader: one segment inside its clip box
    kUIGrid = 14,           // GridShader: the nine pieces of a grid
    kUIGridClipped = 15,    // GridShader: the nine pieces inside their clip box
    kUIPerspectiveQuad = 16,
    kUISweepQuad = 17,
    kUILineStrip = 18,
    kUIPerspectiveGrid = 19,
    // The world's meshes, named by their pixel shader: positions through the view-projection of
    // the view constant block, coloured by the vertex colour or texture 0 (WorldReference.h).
    kWorldMesh = 20,
    // The world view's screen passes and its sky, named by their pixel shader
    // (ScreenPassReference.h says what each reads).
    kScreenExposure = 21, // the whole viewport: texture 0 times the record's exposure
    kScreenSubrect = 22,  // a destination rectangle from a source rectangle, times the exposure
    kSkyFrame = 23,       // the sky texture over the sixteen-corner frame of the record
    kSkyFullScreen = 24,  // the sky texture over the whole viewport
    kScreenCopy = 25,     // the whole viewport: texture 0 as it is
    // Models: the world form placed by the draw record's object-to-world matrix, lit.
    kWorldModel = 26,
    // Particles: each corner its particle's centre moved along the vertex's own two axes.
    kWorldParticle = 27,
    // Movies, named by their pixel shader (ScreenPassReference.h): the letterboxed frame and the
    // conversion of the decoded planes.
    kMovieBlit = 28,    // the whole viewport: texture 0 as it is, no record
    kMovieConvert = 29, // the whole viewport: textures 0-3 (Y, Cr, Cb, A) through the record's rows
    // The strategic view's terrain rows: hexagons placed from the record's cell centres, each
    // part in the texture of its nearest plot (StrategicReference.h).
    kStrategicTerrain = 30,
    // The strategic view's water and coasts: each instance's hexagon placed by its matrix in the
    // record, the coast along its plots' edges in the instance's colours (StrategicReference.h).
    kStrategicWater = 31,
    // The strategic view's sprites: each instance's quad placed by its matrix in the record, in
    // its region of texture 0's slice, times its colour (StrategicReference.h).
    kStrategicSprites = 32,
    // The strategic view's routes: the cell's hexagon placed by its matrix in the record, each
    // slot's road of the record's route piece in its route art (StrategicReference.h).
    kStrategicRoutes = 33,
    // The bloom chain and the colour-key grading of the final image, named by their pixel
    // shader (GradingReference.h says what each reads).
    kBloomBright = 34,           // the first downsample: the part above the threshold
    kBloomDownsample = 35,       // the further downsamples: the mean of the level below
    kBloomUpsample = 36,         // the level above plus the upsampled levels above it
    kBloomComposite = 37,        // the scene plus the bloom
    kBloomCompositeOneKey = 38,  // the same, graded by one colour key
    kBloomCompositeTwoKeys = 39, // the same, graded by two colour keys
    kColorKeyGrade = 40,         // the scene graded by its colour keys
    // The terrain cache bake's decal base pass: world-space decal triangles placed into the
    // bake's target by the bake rectangle of the slot block, in texture 0 (WorldReference.h).
    kTerrainCacheDecal = 41,
    // The strategic view's clutter: the cell's hexagon placed by its matrix in the record, the
    // piece's cliff along its edge or its bridge across it, in its art (StrategicReference.h).
    kStrategicClutter = 42,
    // The strategic view's reference map: its picture over the record's world rectangle, blended
    // by the record's alpha (StrategicReference.h).
    kStrategicReferenceMap = 43,
    // The depth resolves, named by their pixel shader (DepthResolveReference.h): the source depth
    // texel by texel into the draw's depth target, as it is or as linear depth; the refraction
    // form also writes its mask into the colour target's alpha; the last one is any of them by
    // what the draw binds.
    kDepthResolveLinear = 44,
    kDepthResolvePlain = 45,
    kDepthResolveRefract = 46,
    kDepthResolveAny = 47,
    // The terrain cells into the screen-space overlay: the terrain cell form of the world mesh,
    // unlit, in texture 0 (the map's overlay) at the corner's place through the view block's
    // overlay rows (WorldReference.h).
    kTerrainOverlay = 48,
    // The strategic view's overlay, by its program's variant: the hex grid along every plot edge,
    // the owner borders and the fog's and lenses' lines along the edges their weights name, and
    // the highlights and owner fills over their plots (StrategicReference.h).
    kStrategicOverlayGrid = 120,
    kStrategicOverlayOwnerBorder = 121,
    kStrategicOverlayFill = 122,
    kStrategicOverlayLines = 123,
    // The terrain cache's block compression kernels: each thread one 4 x 4 block of its source
    // texture 0, encoded into a block of its UAV (u0 the 128-bit blocks, u1 the 64-bit ones) as
    // the dispatch's constants name it (BlockFormats.h).
    kBlockCompressBC1 = 60,
    kBlockCompressBC3 = 61,
    kBlockCompressBC4 = 62,
    kBlockCompressBC5 = 63,
    // The terrain cache bake (TerrainCacheReference.h): the material draws' base colour and
    // their heights with weights, each by its corners' weight for the draw's material; the
    // resolve of the summed base colour by the summed weight under the decal pass's page.
    kTerrainCacheMaterialBase = 64,
    kTerrainCacheMaterialResolve = 65,
    kTerrainCacheMaterialHeight = 66,
    // A wall piece: the model's own vertices bent along its wall run's curve (the record's
    // spline parameters over the floats of texture 22), then placed by the record's matrix.
    kWorldModelSpline = 70,
    // The fog mask, named by its pixel shader (FogReference.h): each hex of the batch record six
    // triangles round its centre, its entries blended by the hex spline table's weights; the
    // mixed hexes' seven entries each, or the uniform hexes' one.
    kFogMaskMixed = 100,
    kFogMaskUniform = 101,
    // The terrain cells under the fog: the world mesh's terrain cell form, then the fog mask at
    // the corner's place lays the look's hatches and parchment over the lit ground (WorldReference.h).
    kWorldMeshFogged = 102,
    // The fog's decorations in the 3D view: the world form in texture 0, its alpha times the fog
    // mask's full fog, or its mid fog (fog without full fog), at the corner's place (WorldReference.h).
    kFogSpriteFullFog = 103,
    kFogSpriteMidFog = 104,
    // The fog's coast mask (FogReference.h): the coast's segments and joins from the vertex
    // number and its points, their band into the mask's blue channel.
    kFogCoastSegments = 105,
    kFogCoastJoins = 106,
    // The fog's coastlines: the coast hexes in the world form, stripes across the mask's coast
    // band in the mid fog, in the look's stripe colour (WorldReference.h).
    kFogCoastlines = 107,
};

inline constexpr size_t kHeaderBytes = 12;
inline constexpr size_t kInputBytes = 20;
inline constexpr size_t kSemanticBytes = 16; // with the terminator
inline constexpr size_t kTextureBytes = 8;
inline constexpr uint8_t kNoTextureTable = 0xFF;
// A compiled shader names t registers, not root parameters: its texture table is the root
// parameter whose descriptor table holds the SRV range of t0, found when the pipeline is made.
inline constexpr uint8_t kTextureTableFromRegisters = 0xFE;

struct InputElement
{
    char semantic[kSemanticBytes];
    uint8_t semanticIndex;
    uint8_t componentType;
    uint8_t mask; // components read, bit per component
};

struct Shader
{
    uint8_t stage = kVertex;
    uint8_t outputCount = 0;
    uint8_t behaviour = 0;
    uint32_t rootParameters = 0;
    std::vector<InputElement> inputs;
    uint8_t textureTable = kNoTextureTable; // root parameter; only with textureEntries
    uint32_t textureEntries = 0;            // entries of that table read, bit per entry
    uint8_t samplerRegister = 0;            // s register texture 0 is sampled with; only with textureEntries
    // The extension; written when either is non-empty.
    std::vector<uint8_t> reflection;
    std::string source;
};

inline constexpr size_t kExtensionHeaderBytes = 16;
inline constexpr uint32_t kExtensionVersion = 1;

// The blob of a shader; empty when it has more than 255 inputs.
std::vector<uint8_t> Write(const Shader& shader);
// Whether Read copies the extension's reflection and source or only checks its sizes (leaving
// both empty): the device's pipeline checks read neither, and copying the source of every
// stage of every pipeline made is most of what making one costs.
enum class Extension : uint8_t
{
    Copied,
    Skipped,
};
// False for anything that is not a whole blob of this form (magic, stage, sizes, terminated
// semantic names).
bool Read(const void* bytes, size_t size, Shader& out, Extension extension = Extension::Copied);
} // namespace D3D12ShaderBlob

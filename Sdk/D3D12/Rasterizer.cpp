// The reference rasteriser (see Rasterizer.h): a reference path for a few stand-in programs,
// not a shader model. Plain and slow on purpose; only pipelines of a reference behaviour reach it.
#include "Rasterizer.h"

#include "RasterCore.h"
#include "UIReference.h"
#include "DepthResolveReference.h"
#include "ScreenPassReference.h"
#include "WorldReference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <unordered_map>

namespace D3D12Internal
{
namespace
{
using namespace Raster;

// Keyed by the raw pipeline pointer, which holds no reference to the pipeline, so an entry has to
// be erased before that address can belong to another one. The programs are const and shared:
// after lookup, a draw reads its program without the lock.
struct Registry
{
    std::mutex lock;
    std::unordered_map<ID3D12PipelineState*, std::shared_ptr<const RasterProgram>> programs;
};

// A function-local static is built on the first call, and C++11 makes that initialisation safe
// when several threads arrive at once.
Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

// The shared_ptr is copied while the lock is held, so a draw keeps its program alive even if the
// pipeline is unregistered meanwhile. Null means that the pipeline has no program here.
std::shared_ptr<const RasterProgram> FindProgram(ID3D12PipelineState* pipeline)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto found = registry.programs.find(pipeline);
    return found == registry.programs.end() ? nullptr : found->second;
}

// The slot-0 element of a semantic, with appended offsets resolved.
RasterElement FindElement(const D3D12_INPUT_LAYOUT_DESC& layout, const char* semantic, UINT index)
{
    // Running end of the last slot-0 element, which is where an appended one starts. A 12-byte
    // position at offset 0 followed by an appended 4-byte colour gives the colour offset 12 and
    // leaves next at 16. Elements of other slots are skipped before they can move it.
    UINT next = 0;
    for (UINT i = 0; i < layout.NumElements; ++i)
    {
        const D3D12_INPUT_ELEMENT_DESC& element = layout.pInputElementDescs[i];
        if (element.InputSlot != 0)
            continue;
        uint32_t bytes = 0, blockWidth = 0, blockHeight = 0;
        DXGIFormatElement(element.Format, bytes, blockWidth, blockHeight);
        const UINT offset =
            element.AlignedByteOffset == D3D12_APPEND_ALIGNED_ELEMENT ? next : element.AlignedByteOffset;
        next = offset + bytes;
        // HLSL semantics ignore case, hence strcasecmp. The offset was advanced before this test
        // because elements that don't match still take up room.
        if (element.SemanticName && element.SemanticIndex == index && strcasecmp(element.SemanticName, semantic) == 0)
            return {offset, element.Format};
    }
    // Callers recognise an absent element by its DXGI_FORMAT_UNKNOWN format.
    return {};
}

// The input assembler: vertex `index` of the bound buffer; bytes past the view read as zero.
struct VertexSource : VertexBytes
{
    // Held by reference, so the program must outlive this source.
    const RasterProgram& program;

    explicit VertexSource(const RasterProgram& of) : program(of) {}

    // Fills varyings 0-3 with the colour and 4-5 with the texture coordinates, the layout that
    // ColorTimesTexture and DrawTexelCopy read. On false, out may be partly written and must not
    // be drawn.
    bool Fetch(uint64_t index, RasterVertex& out) const
    {
        float value[4];
        if (!Element(program.position, index, value))
            return false;
        std::memcpy(out.position, value, sizeof(out.position));
        float* color = out.varyings;
        // White is the neutral factor: with no COLOR element the texel passes through the
        // multiplication unchanged.
        color[0] = color[1] = color[2] = color[3] = 1.0f;
        if (program.color.format != DXGI_FORMAT_UNKNOWN && !Element(program.color, index, color))
            return false;
        out.varyings[4] = out.varyings[5] = 0.0f;
        if (program.texcoord.format != DXGI_FORMAT_UNKNOWN)
        {
            // Read through the four-float scratch array, because ReadElement takes a float[4] and
            // just the first two belong in varyings 4 and 5.
            if (!Element(program.texcoord, index, value))
                return false;
            out.varyings[4] = value[0];
            out.varyings[5] = value[1];
        }
        return true;
    }
    bool Element(const RasterElement& element, uint64_t index, float out[4]) const
    {
        // Sixteen bytes hold the widest vertex element, four 32-bit components.
        uint8_t raw[16];
        Copy(element, index, raw);
        return ReadElement(element.format, raw, out);
    }
};

// The pass-through pair's pixel shader: COLOR0 (varyings 0-3) times texture 0 at TEXCOORD0
// (varyings 4-5).
class ColorTimesTexture final : public PixelProgram
{
public:
    // Keeps a reference to the texture, which must therefore live as long as this object. Whether
    // to sample is settled once here from the texture table, not per pixel.
    ColorTimesTexture(const RasterProgram& program, const TextureSource& texture)
        : m_textured(program.textureTable != D3D12ShaderBlob::kNoTextureTable), m_texture(texture)
    {
    }
    bool Shade(const float* varyings, int64_t, int64_t, float out[4]) const override
    {
        // The interpolated colour is the whole result when the program has no texture table;
        // otherwise it is scaled by the sample, so 0.5 times a texel value of 0.5 gives 0.25.
        std::memcpy(out, varyings, 4 * sizeof(float));
        if (m_textured)
        {
            float sample[4];
            m_texture.Sample(varyings[4], varyings[5], sample);
            for (int i = 0; i < 4; ++i)
                out[i] *= sample[i];
        }
        return true;
    }

private:
    bool m_textured;
    const TextureSource& m_texture;
};

// A full-target white quad that maps texel (x, y) of a texture of the target's size onto pixel
// (x, y), with no depth or stencil test that can fail: each pixel is the texel blended into
// the target's texel. Done per texel pair, with the last result kept (UI frames are long runs
// of one colour), it costs about a copy instead of a shaded frame. False when the draw is not
// one; the generic path then draws it.
bool DrawTexelCopy(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const TextureSource& texture,
                   const Targets& targets, const RasterVertex* v, UINT count)
{
    const D3D12_RENDER_TARGET_BLEND_DESC& blend = program.blend;
    const D3D12_VIEWPORT& vp = entry.viewport;
    const D3D12_RECT& sc = entry.scissor;
    const UINT width = targets.colorLayout.width, height = targets.colorLayout.height;
    // The viewport must match the target exactly, while the scissor may be larger since it then
    // cuts nothing. Both sides are widened to int64_t so that a negative scissor edge isn't turned
    // into a huge unsigned number by the comparison.
    if (vp.TopLeftX != 0.0f || vp.TopLeftY != 0.0f || vp.Width != float(width) || vp.Height != float(height) ||
        sc.left > 0 || sc.top > 0 || int64_t(sc.right) < int64_t(width) || int64_t(sc.bottom) < int64_t(height))
        return false;
    const D3D12_DEPTH_STENCIL_DESC& depth = program.depthStencil;
    // Inert means that depth can neither reject a pixel nor change: the test is off, or it always
    // passes with writes masked out.
    const bool depthInert = !depth.DepthEnable || (depth.DepthFunc == D3D12_COMPARISON_FUNC_ALWAYS &&
                                                   depth.DepthWriteMask == D3D12_DEPTH_WRITE_MASK_ZERO);
    // Block-compressed textures are refused because the loop below steps through single texels,
    // and the sizes must be equal for texel (x, y) to land on pixel (x, y).
    if (count != 6 || !texture.present || texture.blocks != D3D12BlockFormats::Kind::None ||
        program.textureTable == D3D12ShaderBlob::kNoTextureTable || !depthInert || depth.StencilEnable ||
        blend.LogicOpEnable || texture.layout.width != width || texture.layout.height != height)
        return false;
    // Each corner at (+-1, +-1) with w 1, texture coordinates at the matching texture corner
    // and white; the two triangles the halves of the quad (their missing corners opposite).
    int missing[2] = {0, 0};
    for (UINT t = 0; t < 2; ++t)
    {
        int seen = 0;
        // Triangle 0 is vertices 0-2 and triangle 1 is vertices 3-5, as in a triangle list.
        for (UINT i = 3 * t; i < 3 * t + 3; ++i)
        {
            const float* p = v[i].position;
            const float* c = v[i].varyings;
            // Clip-space y points up and texture v points down, so corner (-1, 1) needs
            // coordinates (0, 0) and corner (1, -1) needs (1, 1). The depth range is written as a
            // negated test so that a NaN is refused too.
            if ((p[0] != -1.0f && p[0] != 1.0f) || (p[1] != -1.0f && p[1] != 1.0f) || !(p[2] >= 0.0f && p[2] <= 1.0f) ||
                p[3] != 1.0f || c[0] != 1.0f || c[1] != 1.0f || c[2] != 1.0f || c[3] != 1.0f ||
                c[4] != (p[0] + 1.0f) * 0.5f || c[5] != (1.0f - p[1]) * 0.5f)
                return false;
            // Numbers the corners 0-3, bit 0 for right and bit 1 for top, and sets that corner's
            // bit: (-1, 1) is corner 2 and sets the value 4.
            seen |= 1 << ((p[0] > 0.0f ? 1 : 0) | (p[1] > 0.0f ? 2 : 0));
        }
        // Fewer than three bits means that a corner is repeated and the triangle has no area.
        if (__builtin_popcount(unsigned(seen)) != 3)
            return false;
        // The one clear bit among the low four is the unused corner: seen 0111 leaves 1000, so
        // corner 3.
        missing[t] = __builtin_ctz(unsigned(~seen & 0xF));
    }
    // Opposite corners differ in both bits (0 and 3, or 1 and 2), so their XOR is 3. Neighbours
    // such as 0 and 1 give 1: those triangles would overlap and leave part of the quad bare.
    if ((missing[0] ^ missing[1]) != 3)
        return false;
    const UINT in = ColorTexelBytes(texture.format), out = ColorTexelBytes(targets.colorFormat);
    uint8_t lastIn[16] = {}, lastOut[16] = {}, result[16] = {};
    // Needed because the zeroed buffers could equal a real texel pair before anything has been
    // blended.
    bool known = false;
    // Straight alpha over the target leaves it as it is under a texel of alpha 0 (the UI's
    // see-through background over the world): such a texel is remembered and skipped.
    const bool over = blend.BlendEnable && !blend.LogicOpEnable && blend.SrcBlend == D3D12_BLEND_SRC_ALPHA &&
                      blend.DestBlend == D3D12_BLEND_INV_SRC_ALPHA && blend.BlendOp == D3D12_BLEND_OP_ADD &&
                      (blend.SrcBlendAlpha == D3D12_BLEND_ONE || blend.SrcBlendAlpha == D3D12_BLEND_ZERO ||
                       blend.SrcBlendAlpha == D3D12_BLEND_SRC_ALPHA) &&
                      blend.DestBlendAlpha == D3D12_BLEND_INV_SRC_ALPHA && blend.BlendOpAlpha == D3D12_BLEND_OP_ADD;
    uint8_t seeThrough[16] = {};
    bool seeThroughKnown = false;
    for (UINT y = 0; y < height; ++y)
    {
        // Rows are found by rowBytes, as a row's pitch can be larger than its texels.
        const uint8_t* from = texture.bytes + uint64_t(y) * texture.layout.rowBytes;
        uint8_t* to = targets.color + uint64_t(y) * targets.colorLayout.rowBytes;
        for (UINT x = 0; x < width; ++x, from += in, to += out)
        {
            // Compares raw bytes, so a repeated see-through texel is neither decoded nor blended,
            // and the target isn't read.
            if (seeThroughKnown && std::memcmp(from, seeThrough, in) == 0)
                continue;
            // The target's bytes are part of the key because the blend depends on them: the same
            // texel over a different background gives another result.
            if (!known || std::memcmp(from, lastIn, in) != 0 || std::memcmp(to, lastOut, out) != 0)
            {
                float color[4];
                ReadColor(texture.format, from, color);
                // With alpha 0 the colour is source * 0 + target * 1, and the accepted alpha
                // factors all multiply a source alpha of 0, so the target's alpha stays as well.
                // One such byte pattern is kept; another one replaces it.
                if (over && color[3] == 0.0f)
                {
                    std::memcpy(seeThrough, from, in);
                    seeThroughKnown = true;
                    continue;
                }
                std::memcpy(lastIn, from, in);
                // The target must be saved before BlendInto overwrites it in place, and the result
                // after.
                std::memcpy(lastOut, to, out);
                BlendInto(blend, targets.colorFormat, color, to);
                std::memcpy(result, to, out);
                known = true;
            }
            else
                std::memcpy(to, result, out);
        }
    }
    // Every refusal comes before the first write, so on false the generic path starts from an
    // untouched target.
    return true;
}

// Tries the texel copy first and falls back to shading triangle by triangle. False means that the
// topology or the missing position rules the draw out; nothing has been drawn then.
bool DrawReferencePair(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    const D3D_PRIMITIVE_TOPOLOGY topology = entry.topology;
    if (topology != D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST && topology != D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP)
        return false;
    if (program.position.format == DXGI_FORMAT_UNKNOWN)
        return false;
    VertexSource vertices(program);
    vertices.Bind(entry);
    uint64_t indexBytes = 0;
    const uint8_t* indices =
        entry.kind == D3D12Test::DrawLogEntry::DrawIndexed
            ? BufferBytes(entry.indexBuffer.BufferLocation, entry.indexBuffer.SizeInBytes, indexBytes)
            : nullptr;
    const TextureSource texture = FindTexture(program, entry);
    // Only a single-instance list of six vertices can be the full-target quad. The corners go
    // through the same index and fetch steps as in the generic path, so both see the same
    // vertices.
    if (topology == D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST && entry.count == 6 && entry.instanceCount == 1)
    {
        RasterVertex corners[6];
        bool fetched = true;
        for (UINT i = 0; i < 6 && fetched; ++i)
            fetched = vertices.Fetch(VertexIndex(entry, indices, indexBytes, i), corners[i]);
        if (fetched && DrawTexelCopy(program, entry, texture, targets, corners, 6))
            return true;
    }
    const ColorTimesTexture pixel(program, texture);
    // The 6 matches the varyings that Fetch fills, 0 to 5.
    TriangleDrawer drawer(program, entry, targets, pixel, 6);
    // The callback gets corner numbers within the draw, and VertexIndex turns them into vertex
    // numbers. A triangle with a corner that can't be read is left out while the rest are still
    // drawn.
    ForEachTriangle(entry, [&](const UINT* corners) {
        RasterVertex v[3];
        bool fetched = true;
        for (int i = 0; i < 3 && fetched; ++i)
            fetched = vertices.Fetch(VertexIndex(entry, indices, indexBytes, corners[i]), v[i]);
        if (fetched)
            drawer.Draw(v[0], v[1], v[2]);
    });
    return true;
}
// The root parameter (and table entry) of each constant-buffer register the signature binds.
void FindConstantBuffers(const D3D12Test::RootSignatureCopy& root, RasterProgram& program)
{
    // Parameter numbers are stored in a uint8_t, and stopping below kUnbound keeps a real one from
    // being taken for that marker.
    for (size_t p = 0; p < root.parameters.size() && p < RasterProgram::kUnbound; ++p)
    {
        const D3D12Test::RootParameterCopy& parameter = root.parameters[p];
        if (parameter.type == D3D12_ROOT_PARAMETER_TYPE_CBV)
        {
            // A root CBV has no table entry, which the -1 records.
            if (parameter.registerSpace == 0 && parameter.shaderRegister < RasterProgram::kConstantRegisters)
                program.constantBuffers[parameter.shaderRegister] = {uint8_t(p), -1};
            continue;
        }
        if (parameter.type != D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE)
            continue;
        int64_t next = 0; // the entry after the previous range, for appended ones
        for (const D3D12_DESCRIPTOR_RANGE1& range : parameter.ranges)
        {
            const int64_t first = range.OffsetInDescriptorsFromTableStart == D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND
                                      ? next
                                      : int64_t(range.OffsetInDescriptorsFromTableStart);
            // UINT(-1) declares an unbounded range; it is counted as one descriptor so that the
            // loop below stays finite.
            const int64_t count = range.NumDescriptors == UINT(-1) ? 1 : int64_t(range.NumDescriptors);
            next = first + count;
            // Skipped only after next has moved on, since ranges of other types also take up table
            // entries. Three SRVs followed by an appended CBV range of two at register 4 put
            // register 4 at entry 3 and register 5 at entry 4.
            if (range.RangeType != D3D12_DESCRIPTOR_RANGE_TYPE_CBV || range.RegisterSpace != 0)
                continue;
            for (int64_t i = 0; i < count; ++i)
            {
                const int64_t reg = int64_t(range.BaseShaderRegister) + i;
                if (reg < RasterProgram::kConstantRegisters)
                    program.constantBuffers[reg] = {uint8_t(p), int32_t(first + i)};
            }
        }
    }
}
} // namespace

// Boils a pipeline description down to what the draw paths need, or returns null when no reference
// behaviour fits. The blend, depth, raster and sampler state is copied by value. Apart from the
// pass-through pair, the pixel shader's behaviour alone decides.
std::shared_ptr<const RasterProgram> MakeRasterProgram(const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc,
                                                       const D3D12ShaderBlob::Shader& vertex,
                                                       const D3D12ShaderBlob::Shader& pixel,
                                                       const D3D12Test::RootSignatureCopy& root)
{
    const bool pair = vertex.behaviour == D3D12ShaderBlob::kPassThroughVertex &&
                      pixel.behaviour == D3D12ShaderBlob::kColorTimesTexturePixel;
    if (!pair && !IsUIBehaviour(pixel.behaviour) && !IsWorldBehaviour(pixel.behaviour) &&
        !IsScreenPassBehaviour(pixel.behaviour))
        return nullptr;
    auto program = std::make_shared<RasterProgram>();
    program->behaviour = pixel.behaviour;
    program->position = FindElement(desc.InputLayout, "POSITION", 0);
    if (program->position.format == DXGI_FORMAT_UNKNOWN)
        program->position = FindElement(desc.InputLayout, "SV_POSITION", 0);
    program->color = FindElement(desc.InputLayout, "COLOR", 0);
    program->texcoord = FindElement(desc.InputLayout, "TEXCOORD", 0);
    program->texcoord1 = FindElement(desc.InputLayout, "TEXCOORD", 1);
    program->color1 = FindElement(desc.InputLayout, "COLOR", 1);
    program->tangent = FindElement(desc.InputLayout, "TANGENT", 0);
    program->binormal = FindElement(desc.InputLayout, "BINORMAL", 0);
    program->blend = desc.BlendState.RenderTarget[0];
    program->depthStencil = desc.DepthStencilState;
    program->raster = desc.RasterizerState;
    program->depthFormat = desc.DSVFormat;
    // A sample count of 0 is taken as 1.
    program->samples = std::max<UINT>(desc.SampleDesc.Count, 1);
    FindConstantBuffers(root, *program);
    // The pixel shader's table, or, when it reads none, the vertex shader's (a vertex stage that
    // fetches its corners from a buffer, the fog's coast mask).
    const D3D12ShaderBlob::Shader& textured = (pixel.textureEntries & 1) ? pixel : vertex;
    // Bit 0 of textureEntries tells whether the shader reads the first texture; if neither stage
    // does, the program's texture and sampler fields keep their defaults.
    if (textured.textureEntries & 1)
    {
        program->textureTable = textured.textureTable;
        program->textureEntries = textured.textureEntries;
        for (const D3D12_STATIC_SAMPLER_DESC& sampler : root.staticSamplers)
        {
            // The sampler comes from the same stage as the table. Without a match in register
            // space 0, hasSampler isn't set here.
            if (sampler.ShaderRegister == textured.samplerRegister && sampler.RegisterSpace == 0)
            {
                program->hasSampler = true;
                program->sampler = sampler;
            }
        }
    }
    return program;
}

// Assignment replaces an entry already under this pointer, so the newest program for an address
// wins.
void RegisterRasterProgram(ID3D12PipelineState* pipeline, std::shared_ptr<const RasterProgram> program)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.programs[pipeline] = std::move(program);
}

// Erasing a pipeline that was never registered does nothing. A draw already under way holds its
// own reference to the program and finishes with it.
void UnregisterRasterProgram(ID3D12PipelineState* pipeline)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.programs.erase(pipeline);
}

// Picks the draw path from the program's behaviour. False means that the draw wasn't handled: no
// registered program, a dispatch, unusable targets, or a refusal by the chosen path.
bool Rasterize(const D3D12Test::DrawLogEntry& entry, UINT targetMip, DXGI_FORMAT targetFormat)
{
    // This local reference keeps the program alive for the whole draw, as the paths below mostly
    // take it by plain reference.
    const std::shared_ptr<const RasterProgram> program = FindProgram(entry.pipeline);
    if (!program || entry.kind == D3D12Test::DrawLogEntry::Dispatch)
        return false;
    Targets targets;
    if (!FindTargets(*program, entry, targetMip, targetFormat, targets))
        return false;
    // Only the world's triangle paths and the depth resolves draw depth alone.
    if (!targets.color && !IsDepthOnlyBehaviour(program->behaviour) && !IsDepthResolveBehaviour(program->behaviour))
        return false;
    if (program->behaviour == D3D12ShaderBlob::kColorTimesTexturePixel)
        return DrawReferencePair(*program, entry, targets);
    if (IsWorldBehaviour(program->behaviour))
        return DrawWorld(*program, entry, targets);
    if (IsScreenPassBehaviour(program->behaviour))
        return DrawScreenPass(*program, entry, targets);
    // MakeRasterProgram admits just the pair, UI, world and screen-pass behaviours, so what is
    // left here is UI.
    return DrawUI(program, entry, targets);
}
} // namespace D3D12Internal

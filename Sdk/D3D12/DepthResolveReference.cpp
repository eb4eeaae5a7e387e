// The depth resolves' reference behaviours (see DepthResolveReference.h): one loop over the
// covered pixels, reading the source depth and writing the depth target (and the mask).
#include "DepthResolveReference.h"
#include "ScreenPassParts.h"

namespace D3D12Internal
{
namespace
{
using namespace ScreenPass;
using Blob = D3D12ShaderBlob::Behaviour;

// The stored depth of a depth format (or its typeless and readable views) as 0..1.
enum class DepthKind : uint8_t
{
    None,
    Unorm24,
    Float32,
    Unorm16,
};

// Depth, typeless and readable formats over the same bits give one kind, so FindDepthSource can
// compare a view with its resource by kind. A format not listed gives None and is refused there.
DepthKind KindOf(DXGI_FORMAT format)
{
    switch (uint32_t(format))
    {
    case 44: // R24G8 typeless
    case 45: // D24S8
    case 46: // R24 unorm, X8
        return DepthKind::Unorm24;
    case 39: // R32 typeless
    case 40: // D32
    case 41: // R32 float
        return DepthKind::Float32;
    case 53: // R16 typeless
    case 55: // D16
    case 56: // R16 unorm
        return DepthKind::Unorm16;
    default:
        return DepthKind::None;
    }
}

double ReadDepth(DepthKind kind, const uint8_t* texel)
{
    switch (kind)
    {
    case DepthKind::Unorm24:
    {
        uint32_t stored;
        std::memcpy(&stored, texel, 4);
        // The low 24 bits are the depth; the stencil byte above them is masked off. 0xFFFFFF
        // divides to exactly 1.0, which the mask's d < 1 test in Band needs for far-plane pixels.
        return double(stored & 0xFFFFFFu) / double(0xFFFFFF);
    }
    case DepthKind::Unorm16:
    {
        uint16_t stored;
        std::memcpy(&stored, texel, 2);
        return double(stored) / double(0xFFFF);
    }
    // Float32 is read as stored, so it may be NaN or outside 0..1; WriteDepth deals with both.
    // None does not get here, because FindDepthSource refuses it.
    default:
    {
        float stored;
        std::memcpy(&stored, texel, 4);
        return double(stored);
    }
    }
}

struct DepthSource
{
    const uint8_t* bytes = nullptr;
    SubresourceLayout layout{};
    DepthKind kind = DepthKind::None;
    // Bytes of one sample's whole image: sample s of a texel lies s times this after sample 0.
    uint64_t sampleBytes = 0;

    // The nearest of the texel's samples.
    double At(int64_t x, int64_t y) const
    {
        // With 4-byte texels and rows of 256 bytes, texel (3, 2) is at 2 * 256 + 3 * 4 = 524. The
        // casts need x and y to be non-negative.
        const uint64_t at = uint64_t(y) * layout.rowBytes + uint64_t(x) * (kind == DepthKind::Unorm16 ? 2 : 4);
        double nearest = ReadDepth(kind, bytes + at);
        for (UINT s = 1; s < layout.samples; ++s)
            nearest = std::min(nearest, ReadDepth(kind, bytes + s * sampleBytes + at));
        return nearest;
    }
};

bool FindDepthSource(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, DepthSource& source)
{
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    Resource* resource = FindTextureView(program, entry, 0, view);
    if (!resource)
        return false;
    const D3D12_RESOURCE_DESC desc = resource->GetDesc();
    source.kind = KindOf(view.Format != DXGI_FORMAT_UNKNOWN ? view.Format : desc.Format);
    // The texels are decoded straight from the resource's storage, so a view of another kind (R32
    // float over D24S8, say) would misread the bits and is refused.
    if (source.kind == DepthKind::None || KindOf(desc.Format) != source.kind ||
        desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D || !StoredSubresource(desc, 0, source.layout))
        return false;
    source.bytes = resource->Bytes() + source.layout.offset;
    // The sample count is left out on purpose: this is the step from one sample's image to the
    // next.
    source.sampleBytes = source.layout.rowBytes * source.layout.rows * source.layout.depth;
    return true;
}

// The value written into the depth target, as the depth test stores it.
void WriteDepth(const RasterProgram& program, const Targets& targets, int64_t x, int64_t y, double depth)
{
    // NaN passes through std::clamp unchanged and has no defined integer conversion, so it becomes
    // the far value first. An infinite result of the linear formula clamps to 0 or 1.
    depth = std::isnan(depth) ? 1.0 : std::clamp(depth, 0.0, 1.0);
    const D3D12_DEPTH_STENCIL_DESC& state = program.depthStencil;
    const bool write = state.DepthWriteMask == D3D12_DEPTH_WRITE_MASK_ALL;
    if (targets.depth16)
    {
        uint8_t* texel = targets.depth + uint64_t(y) * targets.depthLayout.rowBytes + uint64_t(x) * 2;
        uint16_t stored;
        std::memcpy(&stored, texel, 2);
        // Rounded to the stored steps before the comparison, so the depth function compares two
        // values of the same precision.
        const uint16_t value = uint16_t(RoundHalfAway(depth * 0xFFFF));
        if (write && Compare(state.DepthFunc, value, stored))
            std::memcpy(texel, &value, 2);
        return;
    }
    uint8_t* texel = targets.depth + uint64_t(y) * targets.depthLayout.rowBytes + uint64_t(x) * 4;
    if (targets.depth24)
    {
        uint32_t stored;
        std::memcpy(&stored, texel, 4);
        const uint32_t value = uint32_t(RoundHalfAway(depth * 0xFFFFFF));
        if (write && Compare(state.DepthFunc, value, stored & 0xFFFFFFu))
        {
            // Only the low 24 bits are replaced; the stencil in the top byte survives.
            stored = (stored & 0xFF000000u) | value;
            std::memcpy(texel, &stored, 4);
        }
        return;
    }
    float stored;
    std::memcpy(&stored, texel, 4);
    const float value = float(depth);
    if (write && Compare(state.DepthFunc, value, stored))
        std::memcpy(texel, &value, 4);
}
// What the bands of rows of a resolve read and write.
struct ResolveRows
{
    // References to what DrawDepthResolve was given and to its locals, so this must not outlive
    // that call.
    const RasterProgram& program;
    const Targets& targets;
    const DepthSource& source;
    bool linear, mask;
    double a, b;
    int64_t left, right;
    UINT texelBytes;

    // Runs rows first to last - 1. A band writes only texels of its own rows, so bands that share
    // no row need no lock.
    static void Band(void* context, int64_t first, int64_t last)
    {
        const ResolveRows& r = *static_cast<const ResolveRows*>(context);
        for (int64_t y = first; y < last; ++y)
            for (int64_t x = r.left; x < r.right; ++x)
            {
                const double d = r.source.At(x, y);
                // With near 1 and far 100, A is 50.5 and B 49.5: d = 1 gives 1 / (50.5 - 49.5) =
                // 1, and d = 0 gives 1 / (50.5 + 49.5) = 0.01, near over far.
                WriteDepth(r.program, r.targets, x, y, r.linear ? 1.0 / (r.a - r.b * (2.0 * d - 1.0)) : d);
                if (!r.mask)
                    continue;
                // The mask tests the source depth d, not the linear value written above.
                const float written[4] = {0.0f, 0.0f, 0.0f, d < 1.0 ? 1.0f : 0.0f};
                BlendInto(r.program.blend, r.targets.colorFormat, written,
                          r.targets.color + uint64_t(y) * r.targets.colorLayout.rowBytes + uint64_t(x) * r.texelBytes);
            }
    }
};
} // namespace

bool IsDepthResolveBehaviour(uint8_t behaviour)
{
    return behaviour == Blob::kDepthResolveLinear || behaviour == Blob::kDepthResolvePlain ||
           behaviour == Blob::kDepthResolveRefract || behaviour == Blob::kDepthResolveAny;
}

bool DrawDepthResolve(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Targets& targets)
{
    DepthSource source;
    if (!targets.depth || !program.depthStencil.DepthEnable || !FindDepthSource(program, entry, source))
        return false;
    Record r;
    // F takes byte offsets: A at 0 and B at 4, hence the 8 bytes asked for. A missing record is no
    // failure yet, as a plain resolve needs none.
    const bool hasRecord = r.Read(entry, 8);
    bool linear = program.behaviour == Blob::kDepthResolveLinear || program.behaviour == Blob::kDepthResolveRefract;
    // A NaN A compares false here and resolves plain; an infinite one counts as linear and is
    // refused below.
    if (program.behaviour == Blob::kDepthResolveAny)
        linear = hasRecord && r.F(0) > 0.0f;
    const bool mask = targets.color &&
                      (program.behaviour == Blob::kDepthResolveRefract || program.behaviour == Blob::kDepthResolveAny);
    double a = 0.0, b = 0.0;
    if (linear)
    {
        if (!hasRecord || !std::isfinite(r.F(0)) || !std::isfinite(r.F(4)))
            return false;
        a = r.F(0);
        b = r.F(4);
    }
    // The covered pixels: the viewport within the scissor, the depth target and the source.
    const D3D12_VIEWPORT& vp = entry.viewport;
    const D3D12_RECT& sc = entry.scissor;
    // A pixel is covered when its centre is inside: a left edge of 0.5 rounds to pixel 0, one of
    // 0.6 to pixel 1. The right and bottom edges round alike and are exclusive, so viewports that
    // touch share no pixel.
    const int64_t left = std::max<int64_t>(int64_t(std::ceil(vp.TopLeftX - 0.5)), sc.left);
    const int64_t top = std::max<int64_t>(int64_t(std::ceil(vp.TopLeftY - 0.5)), sc.top);
    int64_t right = std::min<int64_t>(int64_t(std::ceil(vp.TopLeftX + vp.Width - 0.5)), sc.right);
    int64_t bottom = std::min<int64_t>(int64_t(std::ceil(vp.TopLeftY + vp.Height - 0.5)), sc.bottom);
    // Source and target are addressed by the same x and y, without scaling, so the smaller of the
    // two bounds the loop.
    right = std::min<int64_t>({right, targets.depthLayout.width, source.layout.width});
    bottom = std::min<int64_t>({bottom, targets.depthLayout.height, source.layout.height});
    if (mask)
    {
        right = std::min<int64_t>(right, targets.colorLayout.width);
        bottom = std::min<int64_t>(bottom, targets.colorLayout.height);
    }
    ResolveRows rows{program, targets,
                     source,  linear,
                     mask,    a,
                     b,       std::max<int64_t>(left, 0),
                     right,   mask ? ColorTexelBytes(targets.colorFormat) : 0};
    // The rows are shared among the job threads, as the triangle drawer's are.
    RunRowBands(std::max<int64_t>(top, 0), bottom, &ResolveRows::Band, &rows);
    // An empty rectangle also ends here: the draw was run, it just covered nothing.
    return true;
}
} // namespace D3D12Internal

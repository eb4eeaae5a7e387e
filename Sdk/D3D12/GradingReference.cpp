// The bloom chain's and the colour-key grading's reference behaviours (see GradingReference.h).
#include "GradingReference.h"
#include "ScreenPassParts.h"

namespace D3D12Internal
{
namespace
{
using namespace ScreenPass;
using Blob = D3D12ShaderBlob::Behaviour;

// Byte offsets into the blit record; the three weights are consecutive floats, at kWeightsAt, + 4
// and + 8.
constexpr uint32_t kWeightsAt = 0, kStrengthAt = 60, kWidthAt = 64, kThresholdAt = 68;
constexpr UINT kBloomSlot = 1, kFirstKeySlot = 7, kSecondKeySlot = 8;

// The arithmetic a pixel runs. The composite behaviours share one mode and differ only in
// keyCount.
enum class Mode : uint8_t
{
    Bright,
    Downsample,
    Upsample,
    Composite,
    Grade,
};

// Alpha is left as it is: only the three colour channels index the key volumes.
FloatQuad Clamped(FloatQuad c)
{
    for (int i = 0; i < 3; ++i)
        c[i] = Saturate(c[i]);
    return c;
}

// A key's table at a graded colour: each texel holds the colour of its centre.
FloatQuad LookUp(const VolumeSource& key, const FloatQuad& g)
{
    return key.Sample(g[0], g[1], g[2]);
}

// Shades one pixel of any mode. DrawGradingPass fills the public fields before the drawer runs;
// Shade only reads them.
class GradingPixels final : public PixelProgram
{
public:
    GradingPixels(Mode mode, const ViewportUV& uv) : m_mode(mode), m_uv(uv) {}

    TextureSource source, bloom;
    VolumeSource keys[2];
    // Must not be 0 when Graded is called: anything but 1 takes its two-key branch there.
    uint32_t keyCount = 0; // 0, 1 (w0 key0 + w1 g) or 2 (w0 key0 + w1 key1 + w2 g)
    float weights[3] = {1.0f, 0.0f, 0.0f};
    float exposure = 1.0f, strength = 0.0f, width = 0.0f, threshold = 0.0f;

    // Each mode sets alpha itself, because the scaling by exposure, strength or width also
    // multiplies the fourth channel.
    bool Shade(const float*, int64_t x, int64_t y, float out[4]) const override
    {
        FloatQuad c = {0.0f, 0.0f, 0.0f, 0.0f};
        switch (m_mode)
        {
        case Mode::Bright:
            c = BrightPart(AreaMean(x, y) * exposure);
            break;
        case Mode::Downsample:
            c = AreaMean(x, y);
            break;
        case Mode::Upsample:
            c = bloom.Sample(m_uv.U(x), m_uv.V(y)) * width + source.Sample(m_uv.U(x), m_uv.V(y));
            c[3] = 1.0f;
            break;
        case Mode::Composite:
        {
            const FloatQuad scene = source.Sample(m_uv.U(x), m_uv.V(y));
            // Alpha is overwritten with the scene's before grading, and Graded carries it through,
            // so neither exposure nor bloom changes it.
            c = scene * exposure + bloom.Sample(m_uv.U(x), m_uv.V(y)) * strength;
            c[3] = scene[3];
            if (keyCount > 0)
                c = Graded(c);
            break;
        }
        case Mode::Grade:
        {
            c = source.Sample(m_uv.U(x), m_uv.V(y));
            // Kept aside because the multiplication by exposure below scales alpha too.
            const float alpha = c[3];
            c = Graded(c * exposure);
            c[3] = alpha;
            break;
        }
        }
        std::memcpy(out, &c, sizeof c);
        return true;
    }

private:
    // The mean of the source texels whose centres lie in the pixel's footprint (the nearest
    // one when none does: a level larger than the source).
    FloatQuad AreaMean(int64_t x, int64_t y) const
    {
        if (!source.present)
            return FloatQuad{0.0f, 0.0f, 0.0f, 0.0f};
        int64_t from[2], to[2];
        const double sizes[2] = {double(source.layout.width), double(source.layout.height)};
        // The pixel's left and top edges as fractions of the viewport; `steps` is one pixel's
        // extent in the same unit.
        const double starts[2] = {(double(x) - m_uv.x0) / m_uv.width, (double(y) - m_uv.y0) / m_uv.height};
        const double steps[2] = {1.0 / m_uv.width, 1.0 / m_uv.height};
        for (int i = 0; i < 2; ++i)
        {
            const double a = starts[i] * sizes[i], b = (starts[i] + steps[i]) * sizes[i];
            // Texel i has its centre at i + 0.5, so it counts when a <= i + 0.5 < b. The range is
            // half open, so neighbouring pixels never share a texel. With a source 4 wide and a
            // viewport 2 wide, pixel 1 has a = 2 and b = 4, giving from = 2 and to = 4: texels 2
            // and 3.
            from[i] = int64_t(std::ceil(a - 0.5));
            to[i] = int64_t(std::ceil(b - 0.5));
            // No centre inside: take the texel under the footprint's middle, which also keeps the
            // divisor below from being 0. With a source 2 wide and a viewport 4 wide, pixel 0
            // covers 0 to 0.5, both bounds come out 0, and the middle 0.25 selects texel 0.
            if (to[i] <= from[i])
            {
                from[i] = int64_t(std::floor((a + b) * 0.5));
                to[i] = from[i] + 1;
            }
        }
        FloatQuad sum = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int64_t j = from[1]; j < to[1]; ++j)
            for (int64_t i = from[0]; i < to[0]; ++i)
                sum += source.Texel(i, j);
        FloatQuad mean = sum / float((to[0] - from[0]) * (to[1] - from[1]));
        mean[3] = 1.0f;
        return mean;
    }

    // Only near-white light blooms: the measure is the colour's least channel.
    FloatQuad BrightPart(FloatQuad c) const
    {
        const float measure = std::min({c[0], c[1], c[2]});
        // Scaling all channels alike keeps the hue. With a threshold of 0.6, (0.9, 0.8, 1.0) has
        // the measure 0.8 and the scale 0.25, giving (0.225, 0.2, 0.25). The second test prevents
        // a division by zero when the threshold is negative.
        const float scale = measure > threshold && measure > 0.0f ? (measure - threshold) / measure : 0.0f;
        c *= scale;
        c[3] = 1.0f;
        return c;
    }

    // The last weight in use always belongs to the ungraded colour g: weights[1] with one key,
    // weights[2] with two. Alpha comes from c, since the weighted sum mixes the keys' alpha into
    // it.
    FloatQuad Graded(const FloatQuad& c) const
    {
        const FloatQuad g = Clamped(c);
        FloatQuad out = LookUp(keys[0], g) * weights[0];
        if (keyCount == 1)
            out += g * weights[1];
        else
            out += LookUp(keys[1], g) * weights[1] + g * weights[2];
        out[3] = c[3];
        return out;
    }

    Mode m_mode;
    // A reference, so the ViewportUV must outlive this object; DrawGradingPass declares it first
    // for that.
    const ViewportUV& m_uv;
};

// Texture `slot` filtered as the shaders' linear clamped sampler filters it.
TextureSource Bilinear(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, UINT slot)
{
    TextureSource texture = FindTexture(program, entry, slot);
    texture.linear = true;
    texture.address[0] = texture.address[1] = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    return texture;
}

// Texture 0 at texel centres, as the point sampler reads it.
TextureSource Point(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry)
{
    TextureSource texture = FindTexture(program, entry, 0);
    texture.linear = false;
    texture.address[0] = texture.address[1] = D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    return texture;
}

// Every texel of the level 0 in every channel (a missing level is black too).
bool IsBlack(const TextureSource& texture)
{
    if (!texture.present)
        return true;
    if (texture.blocks != D3D12BlockFormats::Kind::None)
    {
        // The channels the block format has: one for BC4, two for BC5, all four otherwise.
        const UINT channels = texture.blocks == D3D12BlockFormats::Kind::BC4   ? 1
                              : texture.blocks == D3D12BlockFormats::Kind::BC5 ? 2
                                                                               : 4;
        for (uint32_t y = 0; y < texture.layout.height; ++y)
            for (uint32_t x = 0; x < texture.layout.width; ++x)
            {
                uint8_t texel[4];
                texture.BlockTexel(x, y, texel);
                for (UINT c = 0; c < channels; ++c)
                    if (texel[c] != 0)
                        return false;
            }
        return true;
    }
    // Only the bytes that hold texels are tested, while rows are stepped by the layout's own
    // stride, which may differ.
    const uint64_t rowBytes = uint64_t(texture.layout.width) * texture.texelBytes;
    for (uint32_t y = 0; y < texture.layout.height; ++y)
    {
        const uint8_t* row = texture.bytes + uint64_t(y) * texture.layout.rowBytes;
        for (uint64_t i = 0; i < rowBytes; ++i)
            if (row[i] != 0)
                return false;
    }
    return true;
}

// Expects a value that passed IsGradingBehaviour; whatever has no case of its own runs as a
// composite.
Mode ModeOf(uint8_t behaviour)
{
    switch (behaviour)
    {
    case Blob::kBloomBright:
        return Mode::Bright;
    case Blob::kBloomDownsample:
        return Mode::Downsample;
    case Blob::kBloomUpsample:
        return Mode::Upsample;
    case Blob::kColorKeyGrade:
        return Mode::Grade;
    default:
        return Mode::Composite;
    }
}
} // namespace

// Relies on the grading behaviours having consecutive ids from kBloomBright to kColorKeyGrade.
// Another id placed between them would be accepted here and drawn as a composite by ModeOf.
bool IsGradingBehaviour(uint8_t behaviour)
{
    return behaviour >= Blob::kBloomBright && behaviour <= Blob::kColorKeyGrade;
}

// Checks everything that can refuse the draw first, then binds the inputs, then either copies rows
// or shades the whole viewport.
bool DrawGradingPass(const RasterProgram& program, const D3D12Test::DrawLogEntry& entry, const Raster::Targets& targets)
{
    if (!IsGradingBehaviour(program.behaviour))
        return false;
    const ViewportUV uv(entry.viewport);
    if (!uv.Usable())
        return false;
    const Mode mode = ModeOf(program.behaviour);
    GradingPixels pixels(mode, uv);
    // Downsample reads no constants, so its draw must not fail for want of a record; the field
    // defaults stay.
    if (mode != Mode::Downsample)
    {
        Record r;
        if (!r.Read(entry, kBlitBytes))
            return false;
        const float values[7] = {r.F(kWeightsAt),  r.F(kWeightsAt + 4), r.F(kWeightsAt + 8), r.F(kExposureAt),
                                 r.F(kStrengthAt), r.F(kWidthAt),       r.F(kThresholdAt)};
        // All seven are checked, even those the mode does not use. Finite values also matter to
        // the black-bloom shortcut below: strength times 0 is 0 only if strength is finite.
        for (float value : values)
            if (!std::isfinite(value))
                return false;
        std::copy(values, values + 3, pixels.weights);
        pixels.exposure = values[3];
        pixels.strength = values[4];
        pixels.width = values[5];
        pixels.threshold = values[6];
    }
    const bool resampled = mode == Mode::Bright || mode == Mode::Downsample || mode == Mode::Upsample;
    pixels.source = resampled ? Bilinear(program, entry, 0) : Point(program, entry);
    pixels.bloom = Bilinear(program, entry, kBloomSlot);
    // The key count comes from the behaviour, as the mode no longer tells the composites apart. A
    // plain composite keeps 0 and never samples the volumes bound below.
    if (program.behaviour == Blob::kBloomCompositeOneKey)
        pixels.keyCount = 1;
    else if (program.behaviour == Blob::kBloomCompositeTwoKeys || mode == Mode::Grade)
        pixels.keyCount = 2;
    pixels.keys[0] = FindVolume(program, entry, kFirstKeySlot);
    pixels.keys[1] = FindVolume(program, entry, kSecondKeySlot);
    // A frame with nothing above the threshold composites the scene alone: without a key at
    // unit exposure those are its rows as they are (the same pixels, a copy's cost).
    if (mode == Mode::Composite && IsBlack(pixels.bloom))
    {
        // An empty source is not present and samples as 0, so if the copy is not possible the draw
        // below gives the same picture without filtering a black level.
        pixels.bloom = TextureSource{};
        if (pixels.keyCount == 0 && pixels.exposure == 1.0f && CopyRows(program, entry, pixels.source, targets))
            return true;
    }
    TriangleDrawer drawer(program, entry, targets, pixels, 0);
    DrawWholeViewport(drawer);
    return true;
}
} // namespace D3D12Internal

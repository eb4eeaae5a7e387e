/*
 * Every pass takes the same path: a public method fills a Pass, Begin opens a command set on the
 * stream and returns its constant block, the method writes values at fixed offsets, and Finish
 * draws the quad and submits the set. m_bOpen carries from Begin to Finish whether a set was
 * opened, so the two must be called as a pair, one pass at a time. Without a stream from Create
 * the passes draw nothing. The bloom textures belong to a separate chain that RenderBloom only
 * reads, working down its levels, back up, and then into the destination.
 */
#include "Graphics/Scene/Blitter.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Types/Math/MersenneTwister.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr Graphics::MultiGpuWord kStateWord = 0x100;
constexpr uint32_t kQuadIndexBuffer = 1;
constexpr uint32_t kTextureSlots = 10;

// These numbers go to Draw as the method index, so they have to agree with shader set 12 and
// cannot be renumbered here alone.
enum Method : uint16_t
{
    kCopy = 0,
    kSubrect = 1,
    kSubrectUnitExposure = 2,
    kToSRGB = 3,
    kToLinear = 4,
    kFirstDownsample = 5,
    kDownsample = 6,
    kUpsample = 7,
    kComposite = 8,
    kOneKey = 11,
    kTwoKeys = 12,
    kCompositeOneKey = 13,
    kCompositeTwoKeys = 14,
};

// Offsets of the constant block.
constexpr size_t kWeights = 0, kSourceRect = 16, kDestinationRect = 32, kTexelSize = 48, kExposure = 56, kStrength = 60,
                 kWidth = 64, kThreshold = 68, kOutputScale = 72, kGrainFlag = 76, kGrainStrength = 80,
                 kGrainOffset = 84;

// Nothing checks the range: offset plus four bytes a value must stay within the 96-byte block. The
// last field, the grain offset, ends at 84 + 8 = 92.
void Put(uint8_t* block, size_t offset, const float* values, size_t count)
{
    std::memcpy(block + offset, values, count * sizeof(float));
}
void Put(uint8_t* block, size_t offset, float value)
{
    Put(block, offset, &value, 1);
}
void PutUnitWeights(uint8_t* block)
{
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    Put(block, kWeights, ones, 4);
}
// Fills offsets 56 to 71 in one copy, which relies on the four fields lying side by side in this
// order. Strength comes before width here, while RenderBloom takes width first.
void PutBloom(uint8_t* block, float exposure, float strength, float width, float threshold)
{
    const float values[4] = {exposure, strength, width, threshold};
    Put(block, kExposure, values, 4);
}

// [0, 1): the top 24 bits, which a float holds exactly.
float UnitInterval(uint32_t bits)
{
    // Dropping the low 8 bits keeps the result below 1: 0xFFFFFFFF gives 16777215 / 16777216,
    // whereas converting all 32 bits would round up to exactly 1.
    return static_cast<float>(bits >> 8) * (1.0f / 16777216.0f);
}

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

void TextureSize(uint16_t texture, float out[2])
{
    Graphics::TextureRecord record;
    // A failed lookup goes on with a default record, so nothing the call may have written is used.
    if (!Graphics::Renderer::GetTextureRecord(texture, record))
        record = Graphics::TextureRecord{};
    out[0] = static_cast<float>(record.width);
    out[1] = static_cast<float>(record.height);
}

// A handle with no record divides by 1, not 0.
void DivisorSize(uint16_t texture, float out[2])
{
    TextureSize(texture, out);
    out[0] = out[0] > 0.0f ? out[0] : 1.0f;
    out[1] = out[1] > 0.0f ? out[1] : 1.0f;
}
} // namespace

// Forgets the handles without releasing them; Release calls it once the textures have been given
// back.
void BloomMipChain::Clear()
{
    created = 0;
    std::fill(std::begin(down), std::end(down), uint16_t(0));
    std::fill(std::begin(up), std::end(up), uint16_t(0));
}

bool BloomMipChain::Create(uint32_t width, uint32_t height)
{
    // Creating over a finished chain would overwrite its handles and leave their textures with no
    // owner.
    if (created)
        return false;
    Graphics::RenderTextureDesc desc;
    // For 1920 x 1080 the levels are 480 x 270, 240 x 135, 120 x 67, 60 x 33 and 30 x 16. The last
    // level is the size shifted right by 6 in all, so each side needs at least 64 pixels to keep
    // one there.
    desc.width = width >> 2;
    desc.height = height >> 2;
    desc.format = kFormat;
    bool all = true;
    for (uint32_t i = 0; i < kLevels; ++i)
    {
        down[i] = Graphics::Renderer::CreateRenderTexture(desc, "Bloom Mip Chain", 0);
        up[i] = Graphics::Renderer::CreateRenderTexture(desc, "Bloom Mip Chain", 0);
        // A failure does not stop the loop; Release afterwards skips the zero handles and frees
        // the rest.
        all = all && down[i] != 0 && up[i] != 0;
        desc.width >>= 1;
        desc.height >>= 1;
    }
    if (all)
    {
        created = 1;
        return true;
    }
    Release();
    return false;
}

void BloomMipChain::Release()
{
    // Does not look at created, so it also cleans up a half-made chain. The test i-- > 0 visits 4
    // down to 0 without the unsigned index wrapping inside the body.
    for (uint32_t i = kLevels; i-- > 0;)
    {
        if (down[i] != 0)
            Graphics::Renderer::ReleaseTexture(down[i]);
        if (up[i] != 0)
            Graphics::Renderer::ReleaseTexture(up[i]);
    }
    Clear();
}

bool Blitter::Create(uint32_t commandSets, uint32_t worker)
{
    // Makes a second Create start afresh instead of losing the stream and handles already held.
    Destroy();
    Graphics::CommandStreamDesc desc = {};
    // Each pass uses one command set, one state record, one draw and at most 96 constant bytes, so
    // the budgets all scale with commandSets. One RenderBloom call alone takes 5 + 4 + 1 = 10.
    desc.extraRanges = commandSets;
    desc.nodeDraws = commandSets;
    desc.nodeConstantBudget = commandSets * kConstantBytes;
    desc.uploadSpace = commandSets * kConstantBytes;
    desc.commandSets = commandSets;
    desc.dispatchRecords = commandSets;
    desc.stateRecords = commandSets;
    desc.dispatchDescs = commandSets;
    m_pStream = Graphics::CommandStream::Create(desc, worker);
    m_uInstance = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, kShaderSet);
    m_uShaderSet = m_uInstance != 0 ? Graphics::Renderer::CreateHandleSet(kShaderSet, m_uInstance, nullptr, 0) : 0;
    // On false, whatever was made is kept until Destroy or the next Create, and Destroy tests each
    // handle by itself.
    return m_pStream != nullptr && m_uShaderSet != 0;
}

void Blitter::Destroy()
{
    if (m_pStream != nullptr)
        Graphics::CommandStream::Destroy(m_pStream);
    // The handle set was made from the shader package instance, so it is released first.
    if (m_uShaderSet != 0)
        Graphics::Renderer::ReleaseHandleSet(m_uShaderSet);
    if (m_uInstance != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(m_uInstance);
    m_pStream = nullptr;
    m_uShaderSet = m_uInstance = 0;
}

uint8_t* Blitter::Begin(const Pass& pass, bool constants)
{
    // Cleared before anything can fail, so a refused pass cannot leave Finish working on an
    // earlier state.
    m_bOpen = false;
    if (m_pStream == nullptr)
        return nullptr;
    Graphics::CommandSetDesc desc = {};
    desc.pipelineTemplate = kPassKind;
    desc.targetCount = 1;
    // Points into the caller's Pass, which therefore has to live at least until the set is begun.
    desc.targets = &pass.destination;
    desc.flags = pass.flags;
    desc.multiGpu = kStateWord;
    desc.splitOverlap = 0;
    if (m_pStream->BeginCommandSet(desc, pass.name) == Graphics::kNoRecord)
        return nullptr;
    m_bOpen = true;
    // Size 0 keeps the last pass's block from carrying over to this draw.
    uint8_t* block = m_pStream->AllocateConstantData(constants ? kConstantBytes : 0);
    // Null has two meanings to the caller, no constants asked for or no set opened; Finish tells
    // them apart by m_bOpen, not by the block.
    return constants ? block : nullptr;
}

void Blitter::Finish(const Pass& pass)
{
    if (!m_bOpen)
        return;
    m_bOpen = false;
    Graphics::DrawState draw = {};
    draw.shaderPackage = kShaderSet;
    draw.primitiveType = 0;
    // Two triangles make up the quad.
    draw.primitiveCount = 2;
    draw.indexBuffer = kQuadIndexBuffer;
    draw.textureCount = kTextureSlots;
    // The byte count comes from Pass::textures, so that array, kTextureSlots and the draw's own
    // texture array must stay in step.
    std::memcpy(draw.textures, pass.textures, sizeof pass.textures);
    const uint32_t state = m_pStream->AddStateRecord(draw);
    // The renderer finds a draw's package through its shader package instance.
    m_pStream->Draw(state, m_uInstance, pass.method);
    const uint32_t set = m_pStream->EndCommandSet();
    // A set that could not be closed yields no record and is not submitted.
    if (set != Graphics::kNoRecord)
        m_pStream->Submit(set);
}

void Blitter::Blit(uint16_t destination, uint16_t source)
{
    Pass pass{"Fullscreen Blit", kCopy, destination};
    pass.textures[0] = source;
    // The pattern all the passes follow: a null block skips only the constants, and Finish is
    // called regardless.
    if (uint8_t* block = Begin(pass, true))
        PutUnitWeights(block);
    Finish(pass);
}

void Blitter::BlitToSRGB(uint16_t destination, uint16_t source, float exposure)
{
    Pass pass{"Fullscreen Blit To sRGB", kToSRGB, destination};
    pass.textures[0] = source;
    if (uint8_t* block = Begin(pass, true))
    {
        PutUnitWeights(block);
        Put(block, kExposure, exposure);
    }
    Finish(pass);
}

void Blitter::BlitToLinear(uint16_t destination, uint16_t source, float exposure, bool filmGrain, uint16_t grainTexture,
                           const float grainOffset[2], uint32_t power)
{
    Pass pass{"Fullscreen Blit To Linear", kToLinear, destination};
    pass.textures[0] = source;
    pass.textures[9] = filmGrain ? grainTexture : 0;
    if (uint8_t* block = Begin(pass, true))
    {
        PutUnitWeights(block);
        Put(block, kExposure, exposure);
        // The power is an exponent of two: 0 leaves the scale at 1, and 3 gives 8.
        Put(block, kOutputScale, static_cast<float>(std::pow(2.0, static_cast<double>(power))));
        const uint32_t flag = filmGrain ? 1u : 0u;
        // The flag is stored as an integer, so its bits are copied directly; going through Put
        // would turn 1 into the bit pattern of 1.0f.
        std::memcpy(block + kGrainFlag, &flag, sizeof flag);
        // The offset is optional; with null, its eight bytes are left unwritten.
        if (grainOffset != nullptr)
            Put(block, kGrainOffset, grainOffset, 2);
    }
    Finish(pass);
}

void Blitter::SubrectPass(uint16_t method, uint16_t destination, uint16_t source, const float destinationRect[4],
                          const float sourceRect[4])
{
    float destinationSize[2], sourceSize[2];
    DivisorSize(destination, destinationSize);
    DivisorSize(source, sourceSize);
    Pass pass{"Subrect Blit", method, destination};
    pass.textures[0] = source;
    // A rectangle that reaches or passes every edge counts as whole. On a 1280 x 720 target, (0,
    // 0, 1280, 720) gets the flag, while (0, 0, 640, 720) goes out with flags 0.
    const bool whole = destinationRect[0] <= 0.0f && destinationRect[2] >= destinationSize[0] &&
                       destinationRect[1] <= 0.0f && destinationRect[3] >= destinationSize[1];
    pass.flags = whole ? kWholeTargetFlag : 0u;
    if (uint8_t* block = Begin(pass, true))
    {
        PutUnitWeights(block);
        float rect[4];
        // i % 2 picks width for the x entries and height for the y entries, turning pixels into
        // fractions: (320, 180, 960, 540) of 1280 x 720 becomes (0.25, 0.25, 0.75, 0.75).
        for (int i = 0; i < 4; ++i)
            rect[i] = sourceRect[i] / sourceSize[i % 2];
        Put(block, kSourceRect, rect, 4);
        for (int i = 0; i < 4; ++i)
            rect[i] = destinationRect[i] / destinationSize[i % 2];
        Put(block, kDestinationRect, rect, 4);
        if (method == kSubrectUnitExposure)
            Put(block, kExposure, 1.0f);
    }
    Finish(pass);
}

void Blitter::SubrectBlit(uint16_t destination, uint16_t source, const float destinationRect[4],
                          const float sourceRect[4])
{
    SubrectPass(kSubrect, destination, source, destinationRect, sourceRect);
}

void Blitter::SubrectBlitUnitExposure(uint16_t destination, uint16_t source, const float destinationRect[4],
                                      const float sourceRect[4])
{
    SubrectPass(kSubrectUnitExposure, destination, source, destinationRect, sourceRect);
}

void Blitter::RenderBloom(uint16_t destination, uint16_t scene, uint32_t keyCount, const uint16_t* keyTextures,
                          const float* keyWeights, float exposure, float bloomWidth, float bloomStrength,
                          float bloomThreshold, bool bloomOnly, const BloomMipChain* chain, uint16_t grainTexture,
                          float grainStrength)
{
    // A null chain is read as one whose handles are all 0, which spares the loops below a separate
    // null test.
    static const BloomMipChain kEmpty;
    const BloomMipChain& levels = chain ? *chain : kEmpty;
    for (uint32_t i = 0; i < BloomMipChain::kLevels; ++i)
    {
        Pass pass{"Bloom Downsample", i == 0 ? kFirstDownsample : kDownsample, levels.down[i]};
        // Each level reads the one drawn just before it, so the passes must run from the largest
        // down.
        pass.textures[0] = i == 0 ? scene : levels.down[i - 1];
        // Only the first downsample takes a constant block; for the other four Begin returns null
        // and the body is skipped, though they are still drawn.
        if (uint8_t* block = Begin(pass, i == 0))
        {
            PutUnitWeights(block);
            PutBloom(block, exposure, bloomStrength, bloomWidth, bloomThreshold);
        }
        Finish(pass);
    }
    // Runs i = 3, 2, 1, 0, so each pass can read the upsampled level made by the one before.
    for (uint32_t i = BloomMipChain::kLevels - 1; i-- > 0;)
    {
        Pass pass{"Bloom Upsample", kUpsample, levels.up[i]};
        pass.textures[0] = levels.down[i + 1];
        // The first upsample, i = 3, has no earlier result to add, as up[4] is never drawn to;
        // black takes its place.
        pass.textures[1] = i == BloomMipChain::kLevels - 2 ? kBuiltInBlack : levels.up[i + 1];
        if (uint8_t* block = Begin(pass, true))
        {
            PutUnitWeights(block);
            float size[2];
            TextureSize(levels.down[i + 1], size);
            // The slot receives the size in pixels, not its reciprocal.
            Put(block, kTexelSize, size, 2);
            PutBloom(block, exposure, bloomStrength, bloomWidth, bloomThreshold);
        }
        Finish(pass);
    }

    const bool keys = keyTextures != nullptr && keyWeights != nullptr;
    Pass pass{"Fullscreen Blit To sRGB", kComposite, destination};
    // Kept when no key applies. That includes a count above 2, which takes the plain composite
    // here, while ApplyColorKeys would use the first two keys.
    float weights[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    if (keys && keyCount == 1)
    {
        pass.method = kCompositeOneKey;
        // One key fills both slots. A weight of 0.7 gives 0.7 for the key and 0.3 for the
        // remainder.
        pass.textures[7] = pass.textures[8] = keyTextures[0];
        const float a = keyWeights[0];
        weights[0] = Clamp01(a);
        weights[1] = Clamp01(1.0f - a);
        weights[2] = 0.0f;
    }
    else if (keys && keyCount == 2)
    {
        pass.method = kCompositeTwoKeys;
        pass.textures[7] = keyTextures[0];
        pass.textures[8] = keyTextures[1];
        const float a = keyWeights[0], b = keyWeights[1];
        weights[0] = Clamp01(a);
        weights[1] = Clamp01(b);
        // What the two keys leave over: 0.5 and 0.3 leave 0.2, and a sum above 1 leaves 0.
        weights[2] = Clamp01(1.0f - (a + b));
    }
    // Showing the bloom alone only swaps this texture; the size written below still comes from the
    // scene.
    pass.textures[0] = bloomOnly ? kBuiltInBlack : scene;
    pass.textures[1] = levels.up[0];
    pass.textures[9] = grainStrength > 0.0f ? grainTexture : kBuiltInBlack;
    if (uint8_t* block = Begin(pass, true))
    {
        Put(block, kWeights, weights, 4);
        float size[2];
        TextureSize(scene, size);
        Put(block, kTexelSize, size, 2);
        PutBloom(block, exposure, bloomStrength, bloomWidth, bloomThreshold);
        Put(block, kGrainStrength, grainStrength);
        // The grain moves every frame. Without grain (black and of no strength) its offset
        // changes nothing, and the frame's generator is a few hundred dependent steps.
        float offset[2] = {0.0f, 0.0f};
        if (grainStrength > 0.0f)
        {
            uint32_t words[2];
            // The words depend only on the frame counter, so repeating the pass within a frame
            // gives the same grain position.
            Math::MersenneTwister::FirstOutputs(Graphics::Renderer::GetFrameCounter(), words, 2);
            const float r1 = UnitInterval(words[0]), r2 = UnitInterval(words[1]);
            // The second word drives x and the first y. The offset is in pixels of the scene: 0.25
            // across a width of 1920 is 480.
            offset[0] = r2 * size[0];
            offset[1] = r1 * size[1];
        }
        Put(block, kGrainOffset, offset, 2);
    }
    Finish(pass);
}

void Blitter::ApplyColorKeys(uint16_t destination, uint16_t source, uint32_t keyCount, const uint16_t* keyTextures,
                             const float* keyWeights, float exposure)
{
    if (keyCount == 0 || keyTextures == nullptr || keyWeights == nullptr)
    {
        BlitToSRGB(destination, source, exposure);
        return;
    }
    const float a = keyWeights[0];
    const bool two = keyCount >= 2;
    Pass pass{two ? "ColorKey Bend" : "ColorKey", two ? kTwoKeys : kOneKey, destination};
    pass.textures[0] = source;
    pass.textures[7] = keyTextures[0];
    // With one key, the second slot gets a built-in texture instead of the same key twice, as the
    // bloom composite does.
    pass.textures[8] = two ? keyTextures[1] : kBuiltInNoColorKey;
    float weights[4] = {Clamp01(a), Clamp01(1.0f - a), 0.0f, 0.0f};
    if (two)
    {
        const float b = keyWeights[1];
        // With two keys the weights are stored as given, unlike the clamped ones of RenderBloom;
        // only the remainder is held at 0 or above, so 0.8 and 0.6 leave 0.
        weights[0] = a;
        weights[1] = b;
        weights[2] = std::max(0.0f, 1.0f - (a + b));
    }
    if (uint8_t* block = Begin(pass, true))
    {
        Put(block, kWeights, weights, 4);
        Put(block, kExposure, exposure);
    }
    Finish(pass);
}

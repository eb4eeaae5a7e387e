#pragma once
// Small full-screen passes on a stream of their own: copies (whole or a sub-rectangle), the
// linear and sRGB conversions with exposure, the bloom chain and the colour-key grading of the
// final image. Every pass is one command set of shader set 12 drawing the renderer's built-in
// quad, submitted at once; the passes differ in method, textures and a 96-byte constant block.
#include <cstdint>

namespace Graphics
{
class CommandStream;
}

// The ten render textures of the bloom chain: level i of both arrays is (width >> 2) >> i by
// (height >> 2) >> i of the screen size given at creation. Either fully made or empty.
struct BloomMipChain
{
    static constexpr uint32_t kLevels = 5;
    static constexpr uint32_t kFormat = 26;

    uint8_t created = 0;
    uint16_t down[kLevels] = {};
    uint16_t up[kLevels] = {};

    void Clear();
    // False, changing nothing, when already made; false and empty when a texture cannot be made.
    bool Create(uint32_t width, uint32_t height);
    void Release();
};

class Blitter
{
public:
    static constexpr uint16_t kShaderSet = 12;
    static constexpr uint16_t kPassKind = 25;
    static constexpr uint32_t kWholeTargetFlag = 0x80;
    static constexpr uint16_t kConstantBytes = 96;
    static constexpr uint16_t kBuiltInBlack = 1;
    static constexpr uint16_t kBuiltInNoColorKey = 7;

    // Room for commandSets passes a frame; false when the stream or the handle set cannot be made.
    bool Create(uint32_t commandSets, uint32_t worker = 0);
    void Destroy();

    void Blit(uint16_t destination, uint16_t source);
    void BlitToLinear(uint16_t destination, uint16_t source, float exposure, bool filmGrain, uint16_t grainTexture,
                      const float grainOffset[2], uint32_t power);
    void BlitToSRGB(uint16_t destination, uint16_t source, float exposure);
    // Rectangles in pixels (x0, y0, x1, y1).
    void SubrectBlit(uint16_t destination, uint16_t source, const float destinationRect[4], const float sourceRect[4]);
    void SubrectBlitUnitExposure(uint16_t destination, uint16_t source, const float destinationRect[4],
                                 const float sourceRect[4]);
    // Five downsamples, four upsamples and the composite into destination, graded by up to two keys.
    void RenderBloom(uint16_t destination, uint16_t scene, uint32_t keyCount, const uint16_t* keyTextures,
                     const float* keyWeights, float exposure, float bloomWidth, float bloomStrength,
                     float bloomThreshold, bool bloomOnly, const BloomMipChain* chain, uint16_t grainTexture,
                     float grainStrength);
    // No key: exactly the sRGB blit.
    void ApplyColorKeys(uint16_t destination, uint16_t source, uint32_t keyCount, const uint16_t* keyTextures,
                        const float* keyWeights, float exposure);

    Graphics::CommandStream* GetStream() const { return m_pStream; }
    uint16_t GetHandleSet() const { return m_uShaderSet; }

private:
    struct Pass
    {
        const char* name;
        uint16_t method;
        uint16_t destination;
        uint32_t flags = kWholeTargetFlag;
        uint16_t textures[10] = {};
    };
    // Opens the pass's set and returns its constants (null when none are asked for or the
    // stream refused the set); Finish draws and submits it.
    uint8_t* Begin(const Pass& pass, bool constants);
    void Finish(const Pass& pass);
    void SubrectPass(uint16_t method, uint16_t destination, uint16_t source, const float destinationRect[4],
                     const float sourceRect[4]);

    Graphics::CommandStream* m_pStream = nullptr;
    uint16_t m_uShaderSet = 0;
    uint16_t m_uInstance = 0;
    bool m_bOpen = false;
};

#pragma once
// Texture-space subsurface scattering of leader skin: the unwrapped skin is drawn into a
// 1,024-square target, blurred by a sum of Gaussians of a diffusion profile and accumulated
// into a half-resolution texture that the main pass reads.
#include <cstdint>

namespace Graphics
{
class CommandStream;
}

struct LeaderSkinRenderer
{
    static constexpr uint32_t kSize = 1024;
    static constexpr uint32_t kAccumulationSize = 512;
    static constexpr uint32_t kMaxSteps = 16;
    static constexpr uint16_t kInitialKind = 28;
    static constexpr uint16_t kBlurWidthKind = 30;
    static constexpr uint16_t kAccumulateKind = 29;
    static constexpr uint16_t kInitialMethod = 26;
    static constexpr uint16_t kBlurWidthMethod = 27;

    enum Operation : uint8_t
    {
        kBlur = 0,
        kHorizontalBlur = 1,
        kVerticalBlur = 2,
        kAccumulate = 3,
        kEnd = 5,
    };
    struct Gaussian
    {
        float variance;
        float red, green, blue;
    };
    static const Gaussian kProfile[7];

    struct Step
    {
        Operation operation = kEnd;
        uint8_t source = 0;
        uint8_t target = 0;
        uint8_t gaussian = 0;
        uint16_t kind = 0;
        uint16_t method = 0;
        uint32_t fullState = 0;
        uint32_t quarterState = 0;
        float constants[4] = {}; // StepConstants, worked out when the program is built
    };

    uint16_t skinTargets[2] = {};
    uint16_t blurWidth = 0;
    uint16_t accumulation = 0;
    uint32_t fullQuad = 0;
    uint32_t quarterQuad = 0;
    uint32_t quadIndices = 0;
    Step steps[kMaxSteps] = {};
    uint32_t stepCount = 0;
    uint32_t writtenTextures = 0;
    uint32_t programType = 0;
    uint16_t instance = 0;
    uint16_t handleSet = 0;
    Graphics::CommandStream* stream = nullptr;
    uint16_t constantSet = 0;

    bool Create();
    void Destroy();
    // The texture-space program of a type (0 is the one the renderer runs).
    bool BuildProgram(uint32_t type);
    // Clears skin targets 0 and 1 (the frame's step 6).
    void ClearTargets();
    // The blur width (or accumulate weights) of a step: four floats.
    void StepConstants(const Step& step, float out[4]) const;
    void Run();
};

#pragma once
// Turns the scene's depth buffer, multisampled or not, into a single-sample depth target: a
// plain resolve, one that also writes linear depth, or one that also writes the water's
// refraction input. Each resolve is one full-screen command set, submitted at once.
#include <cstdint>

namespace Graphics
{
class CommandStream;
}

namespace Lighting
{
enum class DepthResolvePass : uint8_t
{
    LinearDepth,
    PlainDepth,
    LinearDepthRefract,
};

class DepthResolver
{
public:
    static constexpr uint16_t kMultisampledSet = 9;
    static constexpr uint16_t kSingleSampleSet = 10;
    // The shader packages of the two sets (DepthResolveMultisampled, DepthResolveSingleSample).
    static constexpr uint16_t kMultisampledPackage = 78;
    static constexpr uint16_t kSingleSamplePackage = 79;
    // The refraction variant's pipeline: the linear depth with the mask into its colour target's
    // alpha, the colour kept (the plain and linear ones draw on kind 21, depth alone).
    static constexpr uint16_t kRefractKind = 100;
    static constexpr uint32_t kConstantBytes = 80;

    // The shader set of a sample count (0 counts as 1) and the method of a pass on it.
    static uint16_t ShaderSetFor(uint32_t samples);
    static uint16_t MethodFor(DepthResolvePass pass, uint32_t samples);

    void Clear();
    // A stream for commandSets resolves a frame; false when it cannot be made.
    bool Create(uint32_t commandSets);
    void Destroy();

    void ResolveLinearDepth(uint16_t depthTarget, uint16_t sourceDepth, float nearClip, float farClip,
                            uint32_t samples);
    void ResolveLinearDepthRefract(uint16_t depthTarget, uint16_t colourTarget, uint16_t sourceDepth,
                                   const float targetSize[2], float nearClip, float farClip, uint32_t samples,
                                   const float matrix[16]);
    void ResolveDepth(uint16_t depthTarget, uint16_t sourceDepth, uint32_t samples);

    Graphics::CommandStream* GetStream() const { return m_pStream; }
    uint16_t GetMultisampledHandleSet() const { return m_uMsaaSet; }
    uint16_t GetSingleSampleHandleSet() const { return m_uSingleSet; }
    uint16_t GetMultisampledInstance() const { return m_uMsaaInstance; }
    uint16_t GetSingleSampleInstance() const { return m_uSingleInstance; }

private:
    // Opens the pass's set and takes its constants (null for none), which the caller fills
    // before Finish records the quad.
    uint8_t* Begin(DepthResolvePass pass, uint16_t depthTarget, uint16_t colourTarget, uint16_t constantBytes);
    void Finish(DepthResolvePass pass, uint16_t sourceDepth, uint32_t samples);

    Graphics::CommandStream* m_pStream = nullptr;
    uint16_t m_uMsaaSet = 0;
    uint16_t m_uSingleSet = 0;
    uint16_t m_uMsaaInstance = 0;
    uint16_t m_uSingleInstance = 0;
};
} // namespace Lighting

/*
 * Draws a depth texture into a depth target as two triangles, taking the shader package from the
 * sample count and the method from the pass and the sample count. Create makes the stream and both
 * shader sets and has to come first, since a resolve without a stream returns at once. Each public
 * resolve opens a set through Begin, fills the constants it got, and lets Finish draw, close and
 * submit. All of them share one stream, so a resolve also does nothing while a set is already open
 * on it.
 */
#include "Graphics/Scene/Lighting/DepthResolver.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"

#include <cstring>

namespace Lighting
{
namespace
{
constexpr uint16_t kResolveKind = 21;
constexpr uint32_t kResolveFlags = 0x40;
constexpr Graphics::MultiGpuWord kResolveMultiGpu = 0x301;
constexpr uint32_t kQuadIndexBuffer = 1;

// Methods by pass for 1, 2, 4, 8 and 16 samples; every other count has method 12.
constexpr uint16_t kMethods[3][5] = {{0, 0, 1, 2, 3}, {1, 4, 5, 6, 7}, {2, 8, 9, 10, 11}};

uint32_t Samples(uint32_t samples)
{
    return samples < 1 ? 1 : samples;
}

// The handle set goes before the package instance it was made from. Both references end at 0, so a
// second call does nothing.
void ReleaseSet(uint16_t& handleSet, uint16_t& instance)
{
    if (handleSet != 0)
        Graphics::Renderer::ReleaseHandleSet(handleSet);
    if (instance != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(instance);
    handleSet = instance = 0;
}

void MakeSet(uint16_t tag, uint16_t package, uint16_t& handleSet, uint16_t& instance)
{
    // A failed instance leaves the handle set at 0 too, and ReleaseSet skips both.
    instance = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, package);
    handleSet = instance != 0 ? Graphics::Renderer::CreateHandleSet(tag, instance, nullptr, 0) : 0;
}
} // namespace

uint16_t DepthResolver::ShaderSetFor(uint32_t samples)
{
    // Counts 0 and 1 give set 10; any other, even 3, gives set 9.
    return Samples(samples) == 1 ? kSingleSampleSet : kMultisampledSet;
}

uint16_t DepthResolver::MethodFor(DepthResolvePass pass, uint32_t samples)
{
    // The pass value is the row, so the rows must keep the order of DepthResolvePass. PlainDepth
    // is 1, so at 4 samples it takes row 1, column 2: method 5. A method number means something
    // only together with its set, as 0 to 2 occur in both.
    const uint16_t* row = kMethods[static_cast<uint32_t>(pass)];
    switch (Samples(samples))
    {
    case 1:
        return row[0];
    case 2:
        return row[1];
    case 4:
        return row[2];
    case 8:
        return row[3];
    case 16:
        return row[4];
    default:
        return 12;
    }
}

// Forgets the handles without releasing them, so on a resolver that still owns resources Destroy
// has to run first.
void DepthResolver::Clear()
{
    m_pStream = nullptr;
    m_uMsaaSet = m_uSingleSet = 0;
    m_uMsaaInstance = m_uSingleInstance = 0;
}

bool DepthResolver::Create(uint32_t commandSets)
{
    // Makes a repeated Create release the earlier stream and sets before their handles are
    // overwritten.
    Destroy();
    Graphics::CommandStreamDesc desc = {};
    desc.extraRanges = commandSets;
    desc.nodeDraws = commandSets;
    // Each resolve may take a full constant block: 4 command sets need 320 bytes.
    desc.nodeConstantBudget = commandSets * kConstantBytes;
    desc.uploadSpace = commandSets;
    desc.commandSets = commandSets;
    desc.dispatchRecords = commandSets;
    desc.stateRecords = commandSets;
    desc.dispatchDescs = commandSets;
    m_pStream = Graphics::CommandStream::Create(desc, 0);
    MakeSet(kMultisampledSet, kMultisampledPackage, m_uMsaaSet, m_uMsaaInstance);
    MakeSet(kSingleSampleSet, kSingleSamplePackage, m_uSingleSet, m_uSingleInstance);
    // Only the stream decides the result; a shader set that failed shows as 0 in its getter.
    return m_pStream != nullptr;
}

void DepthResolver::Destroy()
{
    if (m_pStream != nullptr)
        Graphics::CommandStream::Destroy(m_pStream);
    m_pStream = nullptr;
    ReleaseSet(m_uMsaaSet, m_uMsaaInstance);
    ReleaseSet(m_uSingleSet, m_uSingleInstance);
}

uint8_t* DepthResolver::Begin(DepthResolvePass pass, uint16_t depthTarget, uint16_t colourTarget,
                              uint16_t constantBytes)
{
    const bool refract = pass == DepthResolvePass::LinearDepthRefract;
    Graphics::CommandSetDesc desc = {};
    desc.pipelineTemplate = refract ? kRefractKind : kResolveKind;
    desc.targetCount = refract ? 1 : 0;
    // Points at this function's own parameter, so the description must not be used after Begin
    // returns.
    desc.targets = refract ? &colourTarget : nullptr;
    desc.depthTarget = depthTarget;
    desc.flags = kResolveFlags;
    desc.multiGpu = kResolveMultiGpu;
    desc.splitOverlap = 0;
    const char* name = refract ? "Linear Depth Resolve+Refract" : "Linear Depth Resolve";
    if (m_pStream->BeginCommandSet(desc, name) == Graphics::kNoRecord)
        return nullptr;
    uint8_t* constants = constantBytes ? m_pStream->AllocateConstantData(constantBytes) : nullptr;
    // Reached both when the pass wants no constants and when the allocation failed; either way the
    // caller gets null and the draw can still go ahead.
    if (constants == nullptr)
        m_pStream->AllocateConstantData(0);
    return constants;
}

void DepthResolver::Finish(DepthResolvePass pass, uint16_t sourceDepth, uint32_t samples)
{
    // Package, instance and method all follow from the same sample count, so they have to be
    // chosen together.
    const bool single = ShaderSetFor(samples) == kSingleSampleSet;
    Graphics::DrawState draw = {};
    draw.shaderPackage = single ? kSingleSamplePackage : kMultisampledPackage;
    draw.primitiveType = 0;
    draw.primitiveCount = 2;
    draw.indexBuffer = kQuadIndexBuffer;
    draw.textureCount = 1;
    draw.textures[0] = sourceDepth;
    const uint32_t state = m_pStream->AddStateRecord(draw);
    // The draw names the set's package instance, which the translator reads the package from.
    m_pStream->Draw(state, single ? m_uSingleInstance : m_uMsaaInstance, MethodFor(pass, samples));
    // The set is closed even if it yields no record, because a set left open would make every
    // later resolve return early.
    const uint32_t set = m_pStream->EndCommandSet();
    if (set != Graphics::kNoRecord)
        m_pStream->Submit(set);
}

namespace
{
void WriteClipRange(uint8_t* constants, float nearClip, float farClip)
{
    const float range[2] = {(farClip + nearClip) / (2.0f * nearClip), (farClip - nearClip) / (2.0f * nearClip)};
    std::memcpy(constants, range, sizeof range);
}
} // namespace

void DepthResolver::ResolveLinearDepth(uint16_t depthTarget, uint16_t sourceDepth, float nearClip, float farClip,
                                       uint32_t samples)
{
    if (m_pStream == nullptr || m_pStream->IsSetOpen())
        return;
    uint8_t* constants = Begin(DepthResolvePass::LinearDepth, depthTarget, 0, kConstantBytes);
    // Null from Begin may mean no constants or no set, so the stream is asked instead. The check
    // before Begin ruled out a set opened by someone else.
    if (!m_pStream->IsSetOpen())
        return;
    if (constants != nullptr)
        WriteClipRange(constants, nearClip, farClip);
    Finish(DepthResolvePass::LinearDepth, sourceDepth, samples);
}

void DepthResolver::ResolveLinearDepthRefract(uint16_t depthTarget, uint16_t colourTarget, uint16_t sourceDepth,
                                              const float targetSize[2], float nearClip, float farClip,
                                              uint32_t samples, const float matrix[16])
{
    if (m_pStream == nullptr || m_pStream->IsSetOpen())
        return;
    uint8_t* constants = Begin(DepthResolvePass::LinearDepthRefract, depthTarget, colourTarget, kConstantBytes);
    if (!m_pStream->IsSetOpen())
        return;
    if (constants != nullptr)
    {
        // The 80-byte block holds the clip range at bytes 0 to 7, the half texel at 8 to 15 and
        // the matrix at 16 to 79.
        WriteClipRange(constants, nearClip, farClip);
        // Half a texel, for the multisampled source only.
        if (Samples(samples) > 1 && targetSize != nullptr)
        {
            const float halfTexel[2] = {0.5f / targetSize[0], 0.5f / targetSize[1]};
            std::memcpy(constants + 8, halfTexel, sizeof halfTexel);
        }
        if (matrix != nullptr)
            std::memcpy(constants + 16, matrix, 64);
    }
    Finish(DepthResolvePass::LinearDepthRefract, sourceDepth, samples);
}

void DepthResolver::ResolveDepth(uint16_t depthTarget, uint16_t sourceDepth, uint32_t samples)
{
    if (m_pStream == nullptr || m_pStream->IsSetOpen())
        return;
    // Asks for no constants, so the null result carries no news and is ignored.
    Begin(DepthResolvePass::PlainDepth, depthTarget, 0, 0);
    if (!m_pStream->IsSetOpen())
        return;
    Finish(DepthResolvePass::PlainDepth, sourceDepth, samples);
}
} // namespace Lighting

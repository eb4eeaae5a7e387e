/*
 * Blurs a skin image in texture space with successively wider Gaussians and adds each result,
 * weighted per colour channel, into one accumulation texture. Create makes the targets, quads,
 * constants and command stream, then has BuildProgram turn a fixed list of steps into state blocks
 * that Run replays. Within a frame ClearTargets comes first, then the skin has to be drawn into
 * target 0, then Run. The state blocks hold texture and buffer handles, so they have to be rebuilt
 * whenever those resources are remade.
 */
#include "Graphics/Scene/LeaderScreen/LeaderSkinRenderer.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/LeaderScreen/LeaderQuads.h"

#include <cmath>
#include <cstring>

// Variance in mm^2, then the red, green and blue weights; the last row weighs everything fully.
const LeaderSkinRenderer::Gaussian LeaderSkinRenderer::kProfile[7] = {
    {0.0064f, 0.233f, 0.455f, 0.649f}, {0.0484f, 0.100f, 0.336f, 0.344f}, {0.187f, 0.118f, 0.198f, 0.0f},
    {0.567f, 0.113f, 0.007f, 0.007f},  {1.99f, 0.368f, 0.004f, 0.0f},     {7.41f, 0.078f, 0.0f, 0.0f},
    {1.0f, 1.0f, 1.0f, 1.0f},
};

namespace
{
constexpr uint16_t kShaderSet = 14;
constexpr uint32_t kQuadFormat = 21;
constexpr uint32_t kSkinFormat = 24;
constexpr uint32_t kBlurWidthFormat = 34;
constexpr uint32_t kAccumulationFormat = 10;
// A step's method is this number plus the value of its operation: 29 for the horizontal blur, 30
// for the vertical, 31 for accumulating. Renumbering Operation therefore changes the method a step
// draws with.
constexpr uint16_t kFirstStepMethod = 28;

uint16_t Target(uint32_t size, uint32_t format, const char* name)
{
    Graphics::RenderTextureDesc desc;
    desc.width = desc.height = size;
    desc.mipCount = LeaderQuads::FullMipCount(size);
    desc.format = format;
    return Graphics::Renderer::CreateRenderTexture(desc, name, 0);
}

// Zeroes the caller's handle, so a second release does nothing and Destroy can run on a half-made
// renderer.
void ReleaseTexture(uint16_t& texture)
{
    if (texture != 0)
        Graphics::Renderer::ReleaseTexture(texture);
    texture = 0;
}

void ReleaseVertices(uint32_t& buffer)
{
    if (buffer != 0)
        Graphics::Renderer::ReleaseVertexBuffer(buffer);
    buffer = 0;
}
} // namespace

bool LeaderSkinRenderer::Create()
{
    // Starting from Destroy lets Create be called again without leaking the earlier handles.
    Destroy();
    skinTargets[0] = Target(kSize, kSkinFormat, "Skin Render Target");
    skinTargets[1] = Target(kSize, kSkinFormat, "Skin Render Target");
    blurWidth = Target(kSize, kBlurWidthFormat, "Skin Blur Width Render Target");
    accumulation = Target(kAccumulationSize, kAccumulationFormat, "Skin Accum Render Target");
    const float full[16] = {-1, 1, 0, 0, 1, 1, 1, 0, 1, -1, 1, 1, -1, -1, 0, 1};
    // Each vertex is x, y, u, v. This quad covers x -1 to 0 and y 0 to 1, the top-left quarter,
    // with u and v from 0 to 0.5, so texels keep the places they have under the full quad.
    const float quarter[16] = {-1, 1, 0, 0, 0, 1, 0.5f, 0, 0, 0, 0.5f, 0.5f, -1, 0, 0, 0.5f};
    fullQuad = LeaderQuads::CreateVertices(kQuadFormat, full, 4, 4);
    quarterQuad = LeaderQuads::CreateVertices(kQuadFormat, quarter, 4, 4);
    const uint16_t indices[6] = {0, 2, 1, 0, 3, 2};
    quadIndices = Graphics::Renderer::CreateIndexBuffer(0, 0, 6, indices, 0, 0);
    instance = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, kShaderSet);
    handleSet = instance != 0 ? Graphics::Renderer::CreateHandleSet(kShaderSet, instance, nullptr, 0) : 0;
    Graphics::CommandStreamDesc desc = {};
    desc.nodeDraws = 1024;
    desc.nodeConstantBudget = 32768;
    desc.commandSets = 2944;
    desc.stateRecords = 1;
    stream = Graphics::CommandStream::Create(desc, 0);
    constantSet = Graphics::Renderer::CreateConstantSet(2, 256);
    if (uint8_t* bytes = constantSet ? Graphics::Renderer::MapBuffer(constantSet) : nullptr)
    {
        const float size[2] = {float(kSize), float(kSize)};
        std::memcpy(bytes, size, sizeof size);
    }
    // BuildProgram copies the handles of the targets and quads, so it has to come after them. A
    // false return releases nothing: what was made stays until Destroy.
    return BuildProgram(0) && stream != nullptr && skinTargets[0] != 0 && accumulation != 0;
}

void LeaderSkinRenderer::Destroy()
{
    for (uint32_t i = 0; i < stepCount; ++i)
        for (uint32_t* state : {&steps[i].fullState, &steps[i].quarterState})
            if (*state != 0)
            {
                Graphics::Renderer::ReleaseStateBlock(*state);
                *state = 0;
            }
    stepCount = 0;
    ReleaseTexture(skinTargets[0]);
    ReleaseTexture(skinTargets[1]);
    ReleaseTexture(blurWidth);
    ReleaseTexture(accumulation);
    ReleaseVertices(fullQuad);
    ReleaseVertices(quarterQuad);
    if (quadIndices != 0)
        Graphics::Renderer::ReleaseIndexBuffer(quadIndices);
    quadIndices = 0;
    // The handle set was made over the instance, so it goes first.
    if (handleSet != 0)
        Graphics::Renderer::ReleaseHandleSet(handleSet);
    if (instance != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(instance);
    handleSet = instance = 0;
    if (constantSet != 0)
        Graphics::Renderer::ReleaseConstantSet(constantSet);
    constantSet = 0;
    if (stream != nullptr)
        Graphics::CommandStream::Destroy(stream);
    stream = nullptr;
}

// Lays the steps out as a ping-pong: target 0 is accumulated as it stands, then each of five
// Gaussians blurs 0 into 1 horizontally and 1 back into 0 vertically, and 0 is accumulated again.
// That makes 1 + 5 * 3 = 16 steps, exactly kMaxSteps, so one more row needs a larger limit. The
// type changes only the blur widths, not the list.
bool LeaderSkinRenderer::BuildProgram(uint32_t type)
{
    struct Row
    {
        Operation operation;
        uint8_t source, target, gaussian;
    };
    Row rows[kMaxSteps];
    uint32_t count = 0;
    rows[count++] = {kAccumulate, 0, 0, 0};
    for (uint8_t g = 1; g <= 5; ++g)
    {
        rows[count++] = {kHorizontalBlur, 0, 1, g};
        rows[count++] = {kVerticalBlur, 1, 0, g};
        rows[count++] = {kAccumulate, 0, 0, g};
    }
    for (uint32_t i = 0; i < stepCount; ++i)
        for (uint32_t state : {steps[i].fullState, steps[i].quarterState})
            if (state != 0)
                Graphics::Renderer::ReleaseStateBlock(state);
    stepCount = 0;
    // Has to be set before the loop, because StepConstants reads it for each step.
    programType = type;
    writtenTextures = 2;
    bool complete = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Counted before its blocks are made, so a step whose creation failed is still visited by
        // Destroy.
        Step& step = steps[stepCount++];
        step = Step{};
        step.operation = rows[i].operation;
        step.source = rows[i].source;
        step.target = rows[i].target;
        step.gaussian = rows[i].gaussian;
        step.kind = step.operation == kAccumulate ? kAccumulateKind : kInitialKind;
        step.method = uint16_t(kFirstStepMethod + step.operation);
        Graphics::DrawState draw = {};
        draw.shaderPackage = kShaderSet;
        draw.primitiveCount = 2;
        draw.indexBuffer = quadIndices;
        draw.textureCount = 25;
        draw.textures[4] = skinTargets[step.source & 1];
        draw.textures[5] = blurWidth;
        draw.vertexBuffer = fullQuad;
        step.fullState = Graphics::Renderer::CreateStateBlock(draw);
        StepConstants(step, step.constants);
        // The second block differs from the first only in its vertices. Run draws the full one,
        // which is why the result depends on that one.
        draw.vertexBuffer = quarterQuad;
        step.quarterState = Graphics::Renderer::CreateStateBlock(draw);
        complete = complete && step.fullState != 0;
    }
    return complete;
}

void LeaderSkinRenderer::ClearTargets()
{
    if (stream == nullptr)
        return;
    const float zero[4] = {};
    // Target 0 is cleared only here; Run leaves it alone because it holds the skin by then.
    for (uint16_t target : skinTargets)
        if (target != 0)
        {
            const uint32_t set = stream->ClearRT(target, zero);
            if (set != Graphics::kNoRecord)
                stream->Submit(set);
        }
}

void LeaderSkinRenderer::StepConstants(const Step& step, float out[4]) const
{
    const Gaussian& g = kProfile[step.gaussian < 7 ? step.gaussian : 6];
    if (step.operation == kAccumulate)
    {
        out[0] = 1.0f;
        out[1] = g.red;
        out[2] = g.green;
        out[3] = g.blue;
        return;
    }
    // Each blur adds what the previous Gaussian lacks: variances of successive blurs sum.
    float variance = g.variance;
    // Gaussian 1 gets 0.0484 - 0.0064 = 0.042, whose root, about 0.205, is the blur width.
    // Gaussian 0 has no predecessor, and type 3 keeps the whole variances.
    if (programType != 3 && step.gaussian > 0 && step.gaussian < 7)
        variance -= kProfile[step.gaussian - 1].variance;
    // Row 6 shows why the clamp is there: 1.0 - 7.41 is negative, and its root would be NaN.
    out[0] = std::sqrt(variance > 0.0f ? variance : 0.0f);
    out[1] = out[2] = out[3] = 0.0f;
}

void LeaderSkinRenderer::Run()
{
    if (stream == nullptr)
        return;
    const float zero[4] = {};
    // Target 0 is left out because the first step reads the skin from it. The accumulation has to
    // start at zero, or the last frame's sum would remain under the new one.
    const uint16_t clears[2] = {accumulation, skinTargets[1]};
    for (uint32_t i = 0; i < writtenTextures && i < 2; ++i)
        if (clears[i] != 0)
        {
            const uint32_t set = stream->ClearRT(clears[i], zero);
            if (set != Graphics::kNoRecord)
                stream->Submit(set);
        }
    for (uint32_t i = 0; i < stepCount; ++i)
    {
        const Step& step = steps[i];
        // An accumulate step ignores its target field, which BuildProgram leaves at 0.
        const uint16_t target = step.operation == kAccumulate ? accumulation : skinTargets[step.target & 1];
        if (stream->BeginCommandSet(step.kind, 1, &target, 0, nullptr, 0, "Skin Pass", 0) == Graphics::kNoRecord)
            continue;
        stream->SetResource(0, constantSet);
        if (uint8_t* bytes = stream->AllocateConstantData(16))
        {
            std::memcpy(bytes, step.constants, sizeof step.constants);
            stream->Draw(step.fullState, instance, step.method);
        }
        // An opened set is closed and submitted even when no constant memory was left and its draw
        // was skipped.
        const uint32_t set = stream->EndCommandSet();
        if (set != Graphics::kNoRecord)
            stream->Submit(set);
    }
    if (accumulation != 0)
    {
        // Mips come after the last step, so the smaller levels are made from the complete sum.
        const uint32_t set = stream->GenerateMips(accumulation);
        if (set != Graphics::kNoRecord)
            stream->Submit(set);
    }
}

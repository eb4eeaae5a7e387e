/*
 * Fills a screen-sized texture with ambient occlusion, using quad draws recorded on a command
 * stream of its own. Run generates into first, filters from first into second and then back into
 * first, so a reader finds the result in first whether or not the filter is on. Create has to come
 * before Run, which does nothing while there is no stream. Resize replaces just the two targets,
 * and Destroy can be repeated because it zeroes the handles it releases.
 */
#include "Graphics/Scene/LeaderScreen/LeaderAO.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Types/Math/TinyMT.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint16_t kShaderSet = 1;
constexpr uint16_t kBuiltInQuadBuffer = 1;
constexpr uint32_t kNormalsSize = 5;
constexpr uint32_t kNormalsFormat = 24;
constexpr uint32_t kPersistentBytes = 112;
// Two 64-byte matrices and three floats take 140 bytes, rounded up here to a multiple of 16.
constexpr uint16_t kDrawBytes = 144;

uint16_t Target(uint32_t width, uint32_t height, const char* name)
{
    Graphics::RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.format = LeaderAO::kFormat;
    return Graphics::Renderer::CreateRenderTexture(desc, name, 0);
}

// Jittered unit directions packed as 10:10:10:2.
uint16_t RandomNormals()
{
    Graphics::TextureResourceDesc desc;
    desc.width = kNormalsSize;
    desc.height = kNormalsSize;
    desc.format = kNormalsFormat;
    const uint16_t texture = Graphics::Renderer::CreateTextureFromDesc(desc);
    if (texture == 0)
        return 0;
    // The constant seed gives the same texels each time the texture is created.
    Math::TinyMT random(0);
    uint32_t texels[kNormalsSize * kNormalsSize];
    for (uint32_t& texel : texels)
    {
        const float angle = 6.2831853f * random.NextFloat();
        const float x = 0.5f + 0.5f * std::cos(angle), y = 0.5f + 0.5f * std::sin(angle);
        const float z = random.NextFloat();
        // x and y are moved from -1..1 to 0..1 before scaling, while z is used as drawn. An angle
        // of 0 gives x = 1.0 and y = 0.5, stored as 1023 and 511; the top two bits are set to 3.
        texel = uint32_t(x * 1023.0f) | uint32_t(y * 1023.0f) << 10 | uint32_t(z * 1023.0f) << 20 | 3u << 30;
    }
    Graphics::Renderer::WriteTextureRegion(texture, 0, 0, kNormalsSize, kNormalsSize,
                                           reinterpret_cast<const uint8_t*>(texels), kNormalsSize * 4);
    return texture;
}

void Release(uint16_t& texture)
{
    if (texture != 0)
        Graphics::Renderer::ReleaseTexture(texture);
    texture = 0;
}
} // namespace

bool LeaderAO::Create(uint32_t w, uint32_t h)
{
    Destroy();
    width = w;
    height = h;
    first = Target(w, h, "LeaderAO1");
    second = Target(w, h, "LeaderAO2");
    randomNormals = RandomNormals();
    Graphics::CommandStreamDesc desc = {};
    // Run records at most one draw, one command set and one state record for each of its three
    // passes, and these limits match that.
    desc.nodeDraws = 3;
    desc.nodeConstantBudget = 1344;
    desc.commandSets = 3;
    desc.stateRecords = 3;
    stream = Graphics::CommandStream::Create(desc, 0);
    instance = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, kShaderSet);
    handleSet = instance != 0 ? Graphics::Renderer::CreateHandleSet(kShaderSet, instance, nullptr, 0) : 0;
    constantSet = Graphics::Renderer::CreateConstantSet(2, kPersistentBytes);
    enabled = true;
    filterEnabled = true;
    // Success depends on the targets and the stream alone. After a failure the handles that were
    // made stay in the object until Destroy or the next Create.
    return first != 0 && second != 0 && stream != nullptr;
}

// The noise texture, stream and constant set do not depend on the size and are kept. The two
// target handles are replaced, so a copy of first taken earlier is stale after this call.
bool LeaderAO::Resize(uint32_t w, uint32_t h)
{
    Release(first);
    Release(second);
    width = w;
    height = h;
    first = Target(w, h, "LeaderAO1");
    second = Target(w, h, "LeaderAO2");
    return first != 0 && second != 0;
}

void LeaderAO::Destroy()
{
    // The handle set was created from the instance, so it goes first.
    if (handleSet != 0)
        Graphics::Renderer::ReleaseHandleSet(handleSet);
    if (instance != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(instance);
    handleSet = instance = 0;
    if (stream != nullptr)
        Graphics::CommandStream::Destroy(stream);
    stream = nullptr;
    Release(first);
    Release(second);
    Release(randomNormals);
    if (constantSet != 0)
        Graphics::Renderer::ReleaseConstantSet(constantSet);
    constantSet = 0;
}

void LeaderAO::Run(uint16_t depthView, const ZhqMatrixRow& projection, const ZhqMatrixRow& inverseProjection,
                   const float params[3])
{
    if (stream == nullptr)
        return;
    if (!enabled)
    {
        // Clearing the result to 1 lets its readers sample it as usual with occlusion off.
        const float white[4] = {1, 1, 1, 1};
        const uint32_t set = stream->ClearRT(first, white);
        if (set != Graphics::kNoRecord)
            stream->Submit(set);
        return;
    }
    if (uint8_t* bytes = constantSet ? Graphics::Renderer::MapBuffer(constantSet) : nullptr)
    {
        std::memset(bytes, 0, kPersistentBytes);
        // Only the first two values live in this set; params[2] travels with the generating draw
        // below.
        std::memcpy(bytes + 64, params, 2 * sizeof(float));
    }
    struct Pass
    {
        const char* name;
        uint16_t target;
        uint16_t source; // slot 2
        uint16_t method;
        bool constants;
    };
    // The two targets alternate so that no pass reads the texture it writes. With one pass or with
    // three, the last write lands in first.
    const Pass passes[3] = {{"LeaderAOGen", first, 0, kGenerateMethod, true},
                            {"LeaderAODeinterleave1", second, first, kFirstFilterMethod, false},
                            {"LeaderAODeinterleave2", first, second, kSecondFilterMethod, false}};
    const uint32_t count = filterEnabled ? 3 : 1;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Pass& pass = passes[i];
        Graphics::DrawState draw = {};
        draw.shaderPackage = kShaderSet;
        draw.primitiveCount = 2;
        draw.indexBuffer = kBuiltInQuadBuffer;
        draw.vertexBuffer = kBuiltInQuadBuffer;
        draw.textureCount = 5;
        draw.textures[2] = pass.source;
        draw.textures[3] = depthView;
        draw.textures[4] = randomNormals;
        const uint32_t state = stream->AddStateRecord(draw);
        if (stream->BeginCommandSet(kPassKind, 1, &pass.target, 0, nullptr, 0, pass.name, kSetFlags) ==
            Graphics::kNoRecord)
            continue;
        stream->SetResource(0, constantSet);
        // When the constants cannot be allocated the draw is dropped, but the set is already open
        // and still has to be ended.
        bool draws = true;
        if (pass.constants)
        {
            uint8_t* bytes = stream->AllocateConstantData(kDrawBytes);
            draws = bytes != nullptr;
            if (bytes != nullptr)
            {
                const float tail[3] = {params[2], float(width), float(height)};
                std::memcpy(bytes, &projection, 64);
                std::memcpy(bytes + 64, &inverseProjection, 64);
                std::memcpy(bytes + 128, tail, sizeof tail);
            }
        }
        if (draws)
            stream->Draw(state, instance, pass.method);
        const uint32_t set = stream->EndCommandSet();
        if (set != Graphics::kNoRecord)
            stream->Submit(set);
    }
}

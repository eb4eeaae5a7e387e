/*
 * Draws a movie texture as a full-screen quad through a command stream of its own. Init makes the
 * stream and shader instance, Blit records and submits one command set per call, and Release gives
 * both back. Without a running resource manager the blitter still counts as initialized, and Blit
 * then only updates its counters.
 */
#include "Movie/MovieBlitter.h"

#include "Graphics/CommandStream.h"
#include "Graphics/D3D12/ResourceManagerStartup.h"
#include "Graphics/Renderer.h"

#include <string>

namespace
{
// Names the package both for the instance made in Init and for the draw state in Blit, so the two
// must agree.
constexpr uint16_t kBlitShaderSet = 70;
constexpr uint16_t kBlitPipeline = 90;

} // namespace

bool MovieBlitter::Viewport(int32_t mode, float movieWidth, float movieHeight, float targetWidth, float targetHeight,
                            float viewport[4])
{
    if (mode != kFit && mode != kStretch)
        return false;
    viewport[0] = 0.0f;
    viewport[1] = 0.0f;
    viewport[2] = targetWidth;
    viewport[3] = targetHeight;
    // Written as "not greater than 0" so that NaN heights are caught too; the movie then fills the
    // target and no division by zero happens.
    if (mode == kStretch || !(movieHeight > 0.0f) || !(targetHeight > 0.0f))
        return true;
    const float movie = movieWidth / movieHeight;
    const float target = targetWidth / targetHeight;
    // A wider target gets bars left and right, a narrower one above and below. A 640 x 360 movie
    // on 1024 x 768 becomes 576 high, so its top is at 96.
    if (target > movie)
    {
        const float x = (targetWidth - movie * targetHeight) * 0.5f;
        viewport[0] = x;
        viewport[2] = targetWidth - 2.0f * x;
    }
    else if (target < movie)
    {
        const float y = (targetHeight - targetWidth / movie) * 0.5f;
        viewport[1] = y;
        viewport[3] = targetHeight - 2.0f * y;
    }
    return true;
}

void MovieBlitter::Init(uint32_t capacity, uint32_t workerIndex)
{
    // A second Init would otherwise lose the first stream and shader instance.
    Release();
    Graphics::CommandStreamDesc desc{};
    desc.nodeDraws = capacity;
    desc.commandSets = capacity;
    desc.stateRecords = capacity;
    if (Graphics::IsResourceManagerStarted())
    {
        m_pStream = Graphics::CommandStream::Create(desc, workerIndex);
        m_uShaderSet = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, kBlitShaderSet);
    }
    m_bInitialized = true;
}

void MovieBlitter::Blit(uint16_t target, uint16_t movieTexture, int32_t mode)
{
    if (movieTexture == 0 || (mode != kFit && mode != kStretch))
        return;
    ++m_uBlits;
    m_uLastMovieTexture = movieTexture;
    m_iLastMode = mode;
    Graphics::TextureRecord movie;
    if (!m_pStream || !m_uShaderSet || !Graphics::Renderer::GetTextureRecord(movieTexture, movie))
        return;
    float width = float(Graphics::Renderer::GetBackBufferWidth());
    float height = float(Graphics::Renderer::GetBackBufferHeight());
    const uint16_t drawTarget = target ? target : Graphics::Renderer::GetBackBuffer();
    if (Graphics::TextureRecord record; target && Graphics::Renderer::GetTextureRecord(target, record))
    {
        width = float(record.width);
        height = float(record.height);
    }
    // Viewport writes the first four values only; the last two stay 0 and 1.
    float viewport[6] = {0, 0, 0, 0, 0, 1};
    Viewport(mode, float(movie.width), float(movie.height), width, height, viewport);
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (m_pStream->BeginCommandSet(kBlitPipeline, 1, &drawTarget, 0, viewport, 0, "MovieBlit",
                                   Graphics::kSetClearTargets) == Graphics::kNoRecord)
        return;
    // The quad covers just the viewport, so the bars of a fitted movie come from this black clear.
    m_pStream->SetClearValues(Graphics::kSetClearTargets, black, 1.0f, 0);
    Graphics::DrawState state{};
    state.shaderPackage = kBlitShaderSet;
    state.primitiveCount = 2;
    // The full-screen quad's indices; the pass's vertex shader makes its corners without a
    // vertex buffer, as the screen passes' do.
    state.indexBuffer = 1;
    state.textureCount = 1;
    state.textures[0] = movieTexture;
    m_pStream->Draw(m_pStream->AddStateRecord(state), m_uShaderSet, 0);
    const uint32_t set = m_pStream->EndCommandSet();
    if (set != Graphics::kNoRecord)
        m_pStream->Submit(set);
}

void MovieBlitter::Release()
{
    if (!m_bInitialized)
        return;
    // With the resource manager gone there is nothing to hand back to, so the members are only
    // reset. The blit counters survive.
    if (Graphics::IsResourceManagerStarted())
    {
        if (m_uShaderSet)
            Graphics::Renderer::ReleaseShaderPackageInstance(m_uShaderSet);
        if (m_pStream)
            Graphics::CommandStream::Destroy(m_pStream);
    }
    m_pStream = nullptr;
    m_uShaderSet = 0;
    m_bInitialized = false;
}

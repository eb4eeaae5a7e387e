#pragma once
// Draws a movie's texture onto a target (the back buffer for 0): fitted with black bars, or
// stretched over the whole target.
#include <cstdint>

namespace Graphics
{
class CommandStream;
}

class MovieBlitter
{
public:
    static constexpr int32_t kFit = 0;
    static constexpr int32_t kStretch = 1;

    // The stream holds `capacity` sets, draws and state records.
    void Init(uint32_t capacity, uint32_t workerIndex);
    // Nothing for texture 0 or another mode.
    void Blit(uint16_t target, uint16_t movieTexture, int32_t mode);
    void Release();
    bool IsInitialized() const { return m_bInitialized; }
    Graphics::CommandStream* GetStream() const { return m_pStream; }
    // The blits asked for (a movie texture and a known mode) and the last one's texture and mode.
    uint32_t GetBlitCount() const { return m_uBlits; }
    uint16_t GetLastMovieTexture() const { return m_uLastMovieTexture; }
    int32_t GetLastMode() const { return m_iLastMode; }

    // Left, top, width, height of a movie of that size on the target; false for another mode.
    static bool Viewport(int32_t mode, float movieWidth, float movieHeight, float targetWidth, float targetHeight,
                         float viewport[4]);

private:
    Graphics::CommandStream* m_pStream = nullptr;
    uint16_t m_uShaderSet = 0;
    bool m_bInitialized = false;
    uint32_t m_uBlits = 0;
    uint16_t m_uLastMovieTexture = 0;
    int32_t m_iLastMode = kFit;
};

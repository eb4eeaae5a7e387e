#pragma once
// The sky: the "SkyBox" art's texture drawn at the far plane wherever the projected map
// rectangle leaves the screen uncovered. Normally a frame of eight quads around the rectangle,
// so pixels of the map are never touched; one full-screen quad when the rectangle is a sliver
// or lies wholly off screen.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/ArtDefs/AssetLibrary.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Graphics
{
class CommandStream;
}
namespace AssetObjects
{
class ArtDefSet;
}
namespace BLP
{
class PackageEntryRef;
}
struct RenderView;

// What one frame of the sky draws, worked out before anything is recorded.
struct SkyFrame
{
    bool fullScreen = false;
    float vertices[16][2] = {}; // clip x, y; rows bottom outward to top outward
};

class SkyRenderer
{
public:
    static constexpr uint32_t kConstantBytes = 336;
    static constexpr uint16_t kShaderSet = 20;
    static constexpr uint16_t kPipelineKind = 75;
    static constexpr uint16_t kHandleSetTag = 20;
    static constexpr uint32_t kFrameIndexCount = 48;
    static const uint16_t kFrameIndices[kFrameIndexCount];

    // The projected rectangle of centre (cx, cy) and size (w, h) at height 0, and whether it
    // asks for the full-screen quad.
    static SkyFrame BuildFrame(const ZhqMatrixRow& viewProjection, float cx, float cy, float w, float h);

    // Room for count sets a frame; false when the stream or a resource cannot be made.
    bool Create(uint32_t count);
    void Release();
    void Draw(const ZhqMatrixRow& view, const ZhqMatrixRow& projection, const float centre[3], const float size[2],
              uint16_t colourTarget, uint16_t depthTarget, uint16_t texture, uint16_t viewResource, uint32_t drawKey);
    void DrawFullScreen(const ZhqMatrixRow& view, const ZhqMatrixRow& projection, uint16_t colourTarget,
                        uint16_t depthTarget, uint16_t texture, uint16_t viewResource, uint32_t drawKey);

    Graphics::CommandStream* GetStream() const { return m_pStream; }
    uint16_t GetHandleSet() const { return m_uHandleSet; }
    uint32_t GetIndexBuffer() const { return m_uIndexBuffer; }

private:
    void Record(const ZhqMatrixRow& view, const ZhqMatrixRow& projection, const SkyFrame* frame, uint16_t colourTarget,
                uint16_t depthTarget, uint16_t texture, uint16_t viewResource, uint32_t drawKey);

    uint16_t m_uHandleSet = 0;
    uint16_t m_uInstance = 0;
    Graphics::CommandStream* m_pStream = nullptr;
    uint32_t m_uIndexBuffer = 0;
};

// Takes the texture of a "SkyBoxTexture" entry for the sky to own, made at once when its
// package has not made it: its handle, 0 when the entry does not resolve. Replaceable for tests.
using SkyTextureLoader = uint16_t (*)(const BLP::PackageEntryRef* entry);

class Sky final : public IArtDefConsumer
{
public:
    // The renderer's shared slot that every world-view pass binds its view resource at.
    static constexpr uint16_t kViewResourceSlot = 1;
    static constexpr uint16_t kDrawKeyBase = 0x0301;

    static Sky& Get();

    // Also registers the package registry the art's "SkyBoxTexture" entries load into.
    void Setup();
    void Shutdown();
    // Reads "SkyBox" / "SkyPlane" / "SkyBoxTexture"; missing art keeps the current texture.
    void OnArtLoaded(const AssetObjects::ArtDefSet& set);
    void Configure(AssetObjects::ArtDefSet& set) override { OnArtLoaded(set); }
    void Render(const RenderView& view, const uint16_t* viewResource);

    bool IsEnabled() const { return m_bEnabled != 0; }
    uint16_t GetTexture() const { return m_uTexture; }
    SkyRenderer& GetRenderer() { return m_Renderer; }
    AssetLibrary& GetLibrary() { return m_Library; }
    static void SetTextureLoader(SkyTextureLoader loader);

private:
    SkyRenderer m_Renderer;
    uint8_t m_bEnabled = 0;
    AssetLibrary m_Library{"SkyBoxTexture"};
    uint16_t m_uTexture = 0;
};

#pragma once
// The outline of every visible hex, drawn into the overlay target while the grid is shown: one
// instanced ring a hex, 128 hexes a draw, each with its cube coordinates and a colour (the art
// tint on water plots, black elsewhere). The ring's twelve vertices come from the vertex number.
#include "Graphics/Common/ProgramHandleSet.h"
#include "Graphics/WorldView/Overlays/Overlay.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

class PlotVisibilityMap;
namespace AssetObjects
{
class ValueSet;
}

class HexGridOverlay final : public Overlay
{
public:
    static constexpr uint16_t kPass = 47;
    static constexpr uint16_t kProgram = 13;
    static constexpr uint16_t kHandleSetTag = 13;
    static constexpr uint32_t kHexesPerDraw = 128;
    static constexpr uint32_t kIndicesPerHex = 36;
    static constexpr uint32_t kConstantBytes = 4096;
    // The fog byte's terrain-class bits: a water plot.
    static constexpr uint8_t kTintedBits = 0x0C;

    // The texture an element's "StaticTexture" entry stands for; 0 when it does not resolve.
    using TextureResolver = uint16_t (*)(const AssetObjects::ValueSet& fields);
    static void SetTextureResolver(TextureResolver resolver);

    HexGridOverlay() = default;
    ~HexGridOverlay() override;

    const char* GetName() const override { return "HexGrid"; }
    Graphics::CommandStream* CreateCommandStream() override;
    uint32_t Render(const OverlayRenderContext& context) override;
    void ConfigureArt(const AssetObjects::ArtDefCollection& collection) override;

    void Init();
    void Load();
    void Create(int32_t width, int32_t height, const ZhqMatrixRow& hexToWorld, const ZhqMatrixRow& worldToHex,
                uint16_t heightTexture, const PlotVisibilityMap* fowMap);
    void Shutdown() { m_Created = false; }

    bool IsLoaded() const { return m_Loaded; }
    bool IsCreated() const { return m_Created; }
    uint32_t GetIndexBuffer() const { return m_IndexBuffer; }
    uint16_t GetGridTexture() const { return m_GridTexture; }
    const float* GetTint() const { return m_Tint; }
    // The 36 indices of one hex's ring.
    static const uint16_t* RingPattern();

private:
    void Release();

    bool m_Loaded = false;
    bool m_Created = false;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    ZhqMatrixRow m_HexToWorld{};
    ZhqMatrixRow m_WorldToHex{};
    uint32_t m_IndexBuffer = 0;
    Graphics::ProgramHandleSet m_Program;
    uint16_t m_HeightTexture = 0;
    uint16_t m_GridTexture = 0;
    const PlotVisibilityMap* m_FowMap = nullptr;
    float m_Tint[3] = {0.0f, 0.0f, 0.0f};
};

#pragma once
// What the strategic view does when the art manager reports a finished load pass of its art.
// Each listener holds plain bindings to what it changes; a load binds them once the map is
// filled and a game's release clears them, so a reload between games touches nothing.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"

class ArtDefManager;
class FOWStratContext;

namespace StrategicView
{
class StrategicViewState;
class SpriteBuilder;
class StrategicViewPropertiesConsumer;
class StrategicViewSpriteConsumer;
class StrategicViewTerrainBlendConsumer;
class StrategicViewTerrainBlendCornersConsumer;
class IStrategicViewTerrainArt;
struct StrategicViewWater;
struct StrategicViewOverlay;

// Water's four coast colours and the overlay's six line colours, as a load sets them.
void StrategicView_ApplyPropertyColours(const StrategicViewPropertiesConsumer& art, StrategicViewWater& water,
                                        StrategicViewOverlay& overlay);

class StrategicViewPropertiesListener final : public IArtDefListener
{
public:
    void Bind(const StrategicViewPropertiesConsumer* art, StrategicViewWater* water, StrategicViewOverlay* overlay)
    {
        m_pArt = art;
        m_pWater = water;
        m_pOverlay = overlay;
    }
    void OnArtDefsChanged(uint32_t workerIndex) override;

private:
    const StrategicViewPropertiesConsumer* m_pArt = nullptr;
    StrategicViewWater* m_pWater = nullptr;
    StrategicViewOverlay* m_pOverlay = nullptr;
};

class StrategicViewSpriteListener final : public IArtDefListener
{
public:
    void Bind(const StrategicViewSpriteConsumer* art, SpriteBuilder* sprites)
    {
        m_pArt = art;
        m_pSprites = sprites;
    }
    void OnArtDefsChanged(uint32_t workerIndex) override;

private:
    const StrategicViewSpriteConsumer* m_pArt = nullptr;
    SpriteBuilder* m_pSprites = nullptr;
};

class StrategicViewTerrainTypeListener final : public IArtDefListener
{
public:
    void Bind(StrategicViewState* state, const IStrategicViewTerrainArt* art)
    {
        m_pState = state;
        m_pArt = art;
    }
    void OnArtDefsChanged(uint32_t workerIndex) override;

private:
    StrategicViewState* m_pState = nullptr;
    const IStrategicViewTerrainArt* m_pArt = nullptr;
};

class StrategicViewTerrainBlendListener final : public IArtDefListener
{
public:
    void Bind(StrategicViewState* state, const StrategicViewTerrainBlendConsumer* blends,
              const StrategicViewTerrainBlendCornersConsumer* corners)
    {
        m_pState = state;
        m_pBlends = blends;
        m_pCorners = corners;
    }
    void OnArtDefsChanged(uint32_t workerIndex) override;

private:
    StrategicViewState* m_pState = nullptr;
    const StrategicViewTerrainBlendConsumer* m_pBlends = nullptr;
    const StrategicViewTerrainBlendCornersConsumer* m_pCorners = nullptr;
};

// "Overlay" is read by the overlay builder each frame: nothing to redo.
class StrategicViewOverlayListener final : public IArtDefListener
{
public:
    void OnArtDefsChanged(uint32_t) override {}
};

// The strategic fog places its decorations again after a "FOW" reload (nothing before a map).
class StrategicViewFogListener final : public IArtDefListener
{
public:
    void Bind(FOWStratContext* fog) { m_pFog = fog; }
    void OnArtDefsChanged(uint32_t workerIndex) override;

private:
    FOWStratContext* m_pFog = nullptr;
};

struct StrategicViewListeners
{
    StrategicViewPropertiesListener properties;
    StrategicViewSpriteListener sprites;
    StrategicViewTerrainTypeListener terrainTypes;
    StrategicViewTerrainBlendListener blends;
    StrategicViewOverlayListener overlay;
    StrategicViewFogListener fog;

    // Registered after the consumers, in this order, each for its consumer's name.
    void Register(ArtDefManager& manager);
    void Unbind();
};
} // namespace StrategicView

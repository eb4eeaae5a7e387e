/*
 * Applies reloaded art again to the structures that took it earlier: colours go to the water and
 * overlay, definitions to the sprites, and terrain and blend art to the run state, while the fog
 * is rebuilt. Register ties each listener to one art name, and OnArtDefsChanged then does its work
 * only if its bindings are set. Unbind therefore silences the listeners without taking them off
 * the manager.
 */
#include "Graphics/WorldView/StrategicView/StrategicViewListeners.h"

#include "Graphics/WorldView/StrategicView/Draw/FOWStratContext.h"
#include "Graphics/WorldView/StrategicView/StrategicViewArtReload.h"
#include "Graphics/WorldView/StrategicView/StrategicViewState.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewBlendConsumers.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewProperties.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"

namespace StrategicView
{
namespace
{
ZhqVector4 Vector(const float colour[4])
{
    return {colour[0], colour[1], colour[2], colour[3]};
}
} // namespace

void StrategicView_ApplyPropertyColours(const StrategicViewPropertiesConsumer& art, StrategicViewWater& water,
                                        StrategicViewOverlay& overlay)
{
    const StrategicViewProperties& p = art.Get();
    // The slot is 2 for water plus 1 for revealed, so the revealed water colour lands in slot 2 +
    // 1 = 3.
    water.m_aColors[0] = Vector(p.coastlineBankVisible);
    water.m_aColors[1] = Vector(p.coastlineBankRevealed);
    water.m_aColors[2] = Vector(p.coastlineWaterVisible);
    water.m_aColors[3] = Vector(p.coastlineWaterRevealed);
    overlay.m_aColors[kColourHexGrid] = Vector(p.hexGridColour);
    overlay.m_aColors[kColourFogLine] = Vector(p.fogOfWarLineColour);
    overlay.m_aColors[kColourMovementRange] = Vector(p.movementRangeBorderColour);
    overlay.m_aColors[kColourAttackRange] = Vector(p.attackRangeBorderColour);
    overlay.m_aColors[kColourNationalPark] = Vector(p.nationalParkBorderColour);
    overlay.m_aColors[kColourGreatPeople] = Vector(p.greatPeopleBorderColour);
}

void StrategicViewPropertiesListener::OnArtDefsChanged(uint32_t)
{
    // All three are needed because the call below turns the pointers into references.
    if (m_pArt && m_pWater && m_pOverlay)
        StrategicView_ApplyPropertyColours(*m_pArt, *m_pWater, *m_pOverlay);
}

void StrategicViewSpriteListener::OnArtDefsChanged(uint32_t)
{
    if (m_pArt && m_pSprites)
        m_pSprites->ResolveArt(*m_pArt);
}

void StrategicViewTerrainTypeListener::OnArtDefsChanged(uint32_t)
{
    if (m_pState && m_pArt)
        StrategicView_ReresolveTerrainArt(*m_pState, *m_pArt);
}

void StrategicViewTerrainBlendListener::OnArtDefsChanged(uint32_t)
{
    // Blends and corners are reassigned in one call, so a reload of either passes the current art
    // of both.
    if (m_pState && m_pBlends && m_pCorners)
        StrategicView_ReassignBlendArt(*m_pState, m_pBlends->Blends(), m_pCorners->Corners());
}

void StrategicViewFogListener::OnArtDefsChanged(uint32_t)
{
    if (m_pFog)
        m_pFog->Rebuild();
}

// The manager is given addresses of this struct's own members, so the struct must stay in place
// while the manager can still call them.
void StrategicViewListeners::Register(ArtDefManager& manager)
{
    manager.RegisterListener("StrategicView_Properties", &properties);
    manager.RegisterListener("StrategicView_Sprite", &sprites);
    manager.RegisterListener("StrategicView_TerrainType", &terrainTypes);
    manager.RegisterListener("StrategicView_TerrainBlend", &blends);
    manager.RegisterListener("Overlay", &overlay);
    manager.RegisterListener("FOW", &fog);
}

// The listeners hold raw pointers, so this must run before the bound objects are destroyed.
void StrategicViewListeners::Unbind()
{
    properties.Bind(nullptr, nullptr, nullptr);
    sprites.Bind(nullptr, nullptr);
    terrainTypes.Bind(nullptr, nullptr);
    blends.Bind(nullptr, nullptr, nullptr);
    fog.Bind(nullptr);
}
} // namespace StrategicView

/*
 * Adapts the WorldViewWaves interface to a single CoastalWaveSystem, with most calls passed
 * straight through. Create does more: it fills the water query from the record, packs the world's
 * x extent into a WaveMapInfo and hands both to the system. Callers get the object only as a
 * WorldViewWaves, owned by the returned unique_ptr.
 */
#include "Graphics/WorldView/Terrain/CoastalWaves/WorldViewWaves.h"

#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSettings.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"
#include "Graphics/WorldView/Terrain/WaterPlotWaveQuery.h"

namespace CoastalWaves
{
namespace
{
// The system, its water query and its art consumer, made and destroyed in this order.
class WavesFace final : public WorldViewWaves
{
public:
    IArtDefConsumer& Art() override { return m_Art; }
    bool Load() override { return m_System.Load(); }
    void Create(const WorldViewWavesCreateRecord& record) override
    {
        // Set before m_System.Create, which is given this query's address and so may find it
        // already describing the new map.
        m_Water.Set(record.waterPlots, record.worldToHex, record.mapWidth, record.wraps);
        WaveMapInfo map;
        map.worldMinX = record.worldMinX;
        map.worldMaxX = record.worldMaxX;
        map.worldWidth = record.worldWidth;
        m_System.Create(record.lines, &m_Water, record.effects, record.blockers, 0, map);
    }
    void Update(float elapsed) override { m_System.Update(elapsed); }
    void Render(const RenderView& view, const uint16_t* viewConstants) override
    {
        // Requested on every render, ahead of the draw, so states cleared by OptionsChanged are
        // asked for again here.
        m_System.CreateDrawStates(0, 0);
        m_System.Render(view, viewConstants);
    }
    void OptionsChanged() override { m_System.ClearDrawStates(); }
    void Shutdown() override { m_System.Shutdown(); }
    void Unload() override { m_System.Init(); }
    void SetEnabled(bool enabled) override { m_System.SetEnabled(enabled); }
    bool IsEnabled() const override { return m_System.IsEnabled(); }
    void SetCrashEffects(bool on) override { m_System.SetCrashEffects(on); }
    bool GetCrashEffects() const override { return m_System.GetCrashEffects(); }
    CoastalWaveSystem& System() override { return m_System; }

private:
    CoastalWaveSystem m_System;
    WaterPlotWaveQuery m_Water;
    // Declared after m_System, since its initializer uses that member.
    WaveSettingsConsumer m_Art{m_System};
};
} // namespace

std::unique_ptr<WorldViewWaves> MakeWorldViewWaves()
{
    return std::make_unique<WavesFace>();
}
} // namespace CoastalWaves

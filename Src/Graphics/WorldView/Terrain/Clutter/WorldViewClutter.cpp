/*
 * Puts the clutter art, the patch system and the plot grid behind the one WorldViewClutter
 * interface. Load registers the art and connects it to the system, and Create then sizes the
 * system and the grid for a map. Edits to a plot's slots go to the grid, which passes their
 * effects on to the system, while visibility, detail and frame updates go straight to the system.
 * Shutdown undoes Create and Unload undoes Load.
 */
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"

#include "Graphics/WorldView/Terrain/Clutter/ClutterDefinitions.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterPlotGrid.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"

namespace
{
// The art, the system and the plot grid, made and destroyed in this order.
class ClutterFace final : public WorldViewClutter
{
public:
    IArtDefConsumer& Art() override { return m_Definitions; }
    ModelDrawSettingsHolder& ArtDrawSettings() override { return m_Definitions; }
    IArtDefListener& ArtListener() override { return m_System; }
    void Load(const ClutterServices& services, uint8_t detail) override
    {
        m_Definitions.RegisterModelLibrary();
        m_System.Init();
        // The caller's services are const, so a copy is made to add the definitions owned here. A
        // definitions pointer set by the caller is replaced.
        ClutterServices withArt = services;
        withArt.definitions = &m_Definitions;
        m_System.Load(withArt);
        m_System.SetDetail(detail);
    }
    void Create(const ClutterCreateInfo& info, int32_t width, int32_t height, bool wrapX) override
    {
        m_System.Create(info);
        m_Plots.Init(width, height, wrapX, &m_System);
    }
    void Update(float frameTime) override { m_System.Update(frameTime); }
    void Shutdown() override
    {
        // The system drops its patches before the grid drops the slots that point at them.
        m_System.Shutdown();
        m_Plots.Shutdown();
    }
    void Unload() override
    {
        m_Definitions.UnregisterModelLibrary();
        m_System.Release();
    }

    void OnPlotVisibilityChanged(int32_t x, int32_t y, uint8_t visibility, float duration, float delay) override
    {
        m_System.OnPlotVisibilityChanged(x, y, visibility, duration, delay);
    }
    void OnLocalPlayerChanged(uint8_t visibility) override { m_System.OnLocalPlayerChanged(visibility); }
    void SetDetail(uint8_t detail) override { m_System.SetDetail(detail); }
    void RebuildAll() override { m_System.RebuildAll(); }

    // Coordinates are passed on as they are; the grid does the wrapping and the range checks.
    uint32_t GetClutter(int64_t x, int64_t y, int32_t slot) const override { return m_Plots.GetClutter(x, y, slot); }
    void AddClutter(int64_t x, int64_t y, uint32_t setId, int32_t slot, bool enabled) override
    {
        m_Plots.AddClutter(x, y, setId, slot, enabled);
    }
    void RemoveClutter(int64_t x, int64_t y, int32_t slot) override { m_Plots.RemoveClutter(x, y, slot); }
    void SetSuppressed(int64_t x, int64_t y, int32_t slot, bool on) override { m_Plots.SetSuppressed(x, y, slot, on); }
    void SetEnabled(int64_t x, int64_t y, int32_t slot, bool on) override { m_Plots.SetEnabled(x, y, slot, on); }
    void LogInstances() const override { m_Plots.LogInstances(); }

    ClutterSystem& System() override { return m_System; }
    ClutterDefinitions& Definitions() override { return m_Definitions; }
    ClutterPlotGrid& Plots() override { return m_Plots; }

private:
    // Members are destroyed in reverse order: the grid goes before the system it points to, and
    // the system before the definitions it was given. Reordering them would break that.
    ClutterDefinitions m_Definitions;
    ClutterSystem m_System;
    ClutterPlotGrid m_Plots;
};
} // namespace

std::unique_ptr<WorldViewClutter> MakeWorldViewClutter()
{
    return std::make_unique<ClutterFace>();
}

#pragma once
// The clutter as the world view's core drives it: the core reaches the clutter system, its
// "Clutter" art and the plots' clutter layers only through this face (MakeWorldViewClutter), in
// its art, load, create, event, frame, shutdown and unload steps and its console commands.
#include <cstdint>
#include <memory>

class ClutterDefinitions;
class ClutterPlotGrid;
class ClutterSystem;
class IArtDefConsumer;
class IArtDefListener;
class ModelDrawSettingsHolder;
struct ClutterCreateInfo;
struct ClutterServices;

class WorldViewClutter
{
public:
    virtual ~WorldViewClutter() = default;
    // The "Clutter" art: its consumer and the draw settings it shares; the listener to it.
    virtual IArtDefConsumer& Art() = 0;
    virtual ModelDrawSettingsHolder& ArtDrawSettings() = 0;
    virtual IArtDefListener& ArtListener() = 0;
    // The art's model library, then the system from the services (their definitions are the
    // face's own art) at the detail level.
    virtual void Load(const ClutterServices& services, uint8_t detail) = 0;
    // The system for the new map, then its plot grid.
    virtual void Create(const ClutterCreateInfo& info, int32_t width, int32_t height, bool wrapX) = 0;
    virtual void Update(float frameTime) = 0;
    // The system, then its plot grid.
    virtual void Shutdown() = 0;
    // On unload: the art's model library, then the system's resources.
    virtual void Unload() = 0;

    virtual void OnPlotVisibilityChanged(int32_t x, int32_t y, uint8_t visibility, float duration, float delay) = 0;
    virtual void OnLocalPlayerChanged(uint8_t visibility) = 0;
    // The console's "clutterdetail" and "rebuild clutter".
    virtual void SetDetail(uint8_t detail) = 0;
    virtual void RebuildAll() = 0;

    // The plots' clutter layers (slot: the layer).
    virtual uint32_t GetClutter(int64_t x, int64_t y, int32_t slot) const = 0;
    virtual void AddClutter(int64_t x, int64_t y, uint32_t setId, int32_t slot, bool enabled) = 0;
    virtual void RemoveClutter(int64_t x, int64_t y, int32_t slot) = 0;
    virtual void SetSuppressed(int64_t x, int64_t y, int32_t slot, bool on) = 0;
    virtual void SetEnabled(int64_t x, int64_t y, int32_t slot, bool on) = 0;
    virtual void LogInstances() const = 0;

    // What is behind the face, for tests and benchmarks.
    virtual ClutterSystem& System() = 0;
    virtual ClutterDefinitions& Definitions() = 0;
    virtual ClutterPlotGrid& Plots() = 0;
};

std::unique_ptr<WorldViewClutter> MakeWorldViewClutter();

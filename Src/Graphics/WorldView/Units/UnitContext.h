#pragma once
// Stand-in for the world view's unit context, until the unit visuals land: the units it holds
// are given by id with the name hash of their preview camera, and a unit built into a preview
// slot adds a model vis to the slot's model vis system whose record is the unit's id (it has no
// art to add instances with yet).
#include "Graphics/WorldView/Map/StandInSystem.h"

#include <cstdint>
#include <vector>

namespace Graphics
{
class ModelVisSystem;

class UnitContext
{
public:
    void AddUnit(uint64_t unitId, uint32_t previewCameraHash);
    void RemoveUnit(uint64_t unitId);
    // A held unit goes into the system and sets the camera name hash; otherwise nothing
    // happens. False when the unit is not held.
    bool AddUnitToPreview(uint32_t worker, ModelVisSystem& models, uint32_t& cameraNameHash, uint64_t unitId) const;
    // The unit ids of the system's preview vises, in pool order.
    static std::vector<uint64_t> PreviewUnits(ModelVisSystem& models);

    // The world view's unit context: created per game, updated each frame and released;
    // each call is recorded in the stand-in trace as "UnitContext ...". A unit's visual sits
    // at the position given with SetUnitPosition.
    void Create();
    void Update(uint32_t worker, float elapsed);
    void Release();
    void SetUnitPosition(uint64_t unitId, float x, float y, float z);
    bool GetUnitVisPosition(float out[3], uint64_t unitId) const;

    // The event handlers' calls, traced with their arguments. A unit added to the map is held
    // (true when it was not held before).
    bool AddUnit(uint32_t worker, uint64_t unitId, uint64_t plotKey, const int32_t fields[7]);
    void RemoveUnit(uint32_t worker, uint64_t unitId, int32_t mode);
    void SetUnitVisible(uint32_t worker, uint64_t unitId, bool visible) const { Trace("SetUnitVisible", {worker, unitId, visible}); }
    void SetUnitDamage(uint32_t worker, uint64_t unitId, int32_t damage) const { Trace("SetUnitDamage", {worker, unitId, damage}); }
    void SetUnitInFormation(uint32_t worker, uint64_t unitId, bool on) const
    {
        Trace("SetUnitInFormation", {worker, unitId, on});
    }
    void SetUnitCharges(uint32_t worker, uint64_t unitId, int32_t first, int32_t second) const
    {
        Trace("SetUnitCharges", {worker, unitId, first, second});
    }
    // The states by their interned names' ids.
    void PlayUnitState(uint32_t worker, uint64_t unitId, int32_t state, int32_t a, int32_t next, int32_t b) const
    {
        Trace("PlayUnitState", {worker, unitId, state, a, next, b});
    }
    void SetPlotDistrict(uint32_t district, uint64_t plotKey, int32_t percent, int32_t value) const
    {
        Trace("SetPlotDistrict", {district, plotKey, percent, value});
    }
    void SetPlotWonderProgress(uint64_t plotKey, int32_t progress, int32_t third) const
    {
        Trace("SetPlotWonderProgress", {plotKey, progress, third});
    }
    void SetPlotWonder(uint64_t plotKey, bool on) const { Trace("SetPlotWonder", {plotKey, on}); }
    void ResetVisibility(uint32_t worker, bool visible) const { Trace("ResetVisibility", {worker, visible}); }
    void SetSelectedUnit(uint64_t unitId, bool selected) const { Trace("SetSelectedUnit", {unitId, selected}); }
    void SetUnitSimPosition(uint32_t worker, uint64_t unitId, float x, float y) const
    {
        Trace("SetUnitSimPosition", {worker, unitId, x, y});
    }
    void RelayoutPlot(uint64_t unitId) const { Trace("RelayoutPlot", {unitId}); }
    // Bit 0 of the hide mask: units sharing it fade out while a wonder is revealed.
    void BeginWonderReveal();
    void EndWonderReveal();
    uint32_t hideMask = 0;

private:
    static void Trace(const char* what, std::initializer_list<WorldViewStandIn::TraceArg> args)
    {
        WorldViewStandIn::Trace("UnitContext", what, args);
    }
    struct Unit
    {
        uint64_t id;
        uint32_t cameraHash;
        float position[3];
    };
    std::vector<Unit> m_Units;
};
} // namespace Graphics

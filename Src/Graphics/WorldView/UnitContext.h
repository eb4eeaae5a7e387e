#pragma once
// Stand-in for the world view's unit context, until the unit visuals land: the units it holds
// are given by id with the name hash of their preview camera, and a unit built into a preview
// slot adds its id to the slot's model set.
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
    // A held unit goes into the model set and sets the camera name hash; otherwise nothing
    // happens. False when the unit is not held.
    bool AddUnitToPreview(uint32_t worker, ModelVisSystem& models, uint32_t& cameraNameHash, uint64_t unitId) const;

    // The world view's unit context: created per game, updated each frame and released;
    // each call is recorded in the stand-in trace as "UnitContext ...". A unit's visual sits
    // at the position given with SetUnitPosition.
    void Create();
    void Update(uint32_t worker, float elapsed);
    void Release();
    void SetUnitPosition(uint64_t unitId, float x, float y, float z);
    bool GetUnitVisPosition(float out[3], uint64_t unitId) const;

private:
    struct Unit
    {
        uint64_t id;
        uint32_t cameraHash;
        float position[3];
    };
    std::vector<Unit> m_Units;
};
} // namespace Graphics

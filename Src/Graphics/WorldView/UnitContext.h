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

private:
    struct Unit
    {
        uint64_t id;
        uint32_t cameraHash;
    };
    std::vector<Unit> m_Units;
};
} // namespace Graphics

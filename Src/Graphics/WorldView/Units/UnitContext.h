#pragma once
// The world view's unit system: one UnitVisual per unit on the map with its member models,
// built from the "Units" art, driven by the world view's life cycle, its game-event handlers
// and its frame update, and posted to the world's model vis system. Everything runs on the
// main thread; the member-model callbacks on the model workers only append records to their
// worker's instruction cache, which the update replays.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/WorldView/Units/UnitModelPosts.h"
#include "Graphics/WorldView/Units/UnitSimTriggerData.h"
#include "Graphics/WorldView/Units/UnitVisual.h"
#include "Graphics/WorldView/Units/UnitVisualCallbacks.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class UnitArtDefinitions;
struct UnitSimulationRecord;
struct UnitFrameStep;
class UnitSimulationAccess;
struct UnitCombatRecord;
struct CullingVolumeSet;
struct RenderView;
struct WorldGrid;
namespace Graphics
{
class ModelVisSystem;
class VisualEffectSystem;
} // namespace Graphics

// The map record the unit system keeps: hex axes and origin of the plot-to-world transform,
// the world-to-hex matrix and the map size.
struct UnitMapTransforms
{
    ZhqMatrixRow hexToWorld = ZhqMatrixRow::Identity();
    ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
    int32_t width = 0;
    int32_t height = 0;
    bool wrapsX = false;

    static UnitMapTransforms FromGrid(const WorldGrid& grid, int32_t width, int32_t height, bool wrapsX);
};

// The terrain height under a world point and the map's water height; units stand on the
// higher of the two. Without heightAt both are 0; without waterHeight the water is at 0.
struct UnitHeightSampler
{
    const void* object = nullptr;
    float (*heightAt)(const void* object, float x, float y) = nullptr;
    float (*waterHeight)(const void* object) = nullptr;
};

// A member's current animation as its model plays it.
struct UnitAnimationTimes
{
    float elapsed = 0.0f;
    float duration = 0.0f;
};

namespace Graphics
{
class UnitContext final : public IArtDefListener
{
public:
    UnitContext();
    ~UnitContext() override;
    UnitContext(const UnitContext&) = delete;
    UnitContext& operator=(const UnitContext&) = delete;

    // ---- life cycle ----
    // Destroys every visual and forgets the art, the vis system and the effect system.
    void Init();
    // The effect system plays what the members' triggers play and draws the shots their
    // transfers launch (none: they play nothing).
    void Load(UnitArtDefinitions* art, ModelVisSystem* vis, VisualEffectSystem* effects = nullptr);
    // Per game: the map, the height sampler and the game's eras in their order (era type
    // hashes), read once; clears the selection and the serials and builds empty plot cells.
    void Create(const UnitMapTransforms& map, const UnitHeightSampler& heights, std::vector<uint32_t> eraOrder);
    void Shutdown();
    // The frame step: art rebind, the culling volumes from the view (kept when null), member
    // updates, instance posts, removals, replays.
    void Update(uint32_t worker, float elapsed, const RenderView* view = nullptr);
    // Raises the trigger records the models queued since the last replay (the update ends with one).
    void ReplayCaches();
    // How member models are read: by default the "Unit" library's entries.
    void SetModelReader(const UnitModelReader& reader);
    // Raises the art-changed flag, handled by the next update.
    void OnArtDefsChanged(uint32_t workerIndex) override;

    // ---- entry points of the game events ----
    // The name hash of the art type in use, or -1 when refused (an id on the list, including
    // one still playing out its removal; no art type and no "UNIT_WARRIOR").
    int64_t AddUnit(uint32_t worker, uint64_t id, uint64_t plotKey, uint32_t primaryType, uint32_t secondaryType,
                    int32_t damage, uint32_t culture, uint32_t era, int32_t charges, uint32_t formationClass);
    // With play death and a model, the first call lets the visual play out; a second takes it
    // off at once.
    void RemoveUnit(uint32_t worker, uint64_t id, bool playDeath);
    void SetVisible(uint32_t worker, uint64_t id, bool visible);
    void SetAllVisible(uint32_t worker, bool visible);
    void SetCharges(uint32_t worker, uint64_t id, int32_t charges, int32_t referenceCharges);
    void SetFormationState(uint32_t worker, uint64_t id, int32_t value);
    // Damage in 0..100 kills members (a unit showing charges counts them instead); values
    // outside are clamped.
    void SetDamage(uint32_t worker, uint64_t id, int32_t damage);
    // Embarking swaps in a visual of the embarked art under a temporary id and fades the old one.
    void SetFormationClass(uint32_t worker, uint64_t id, uint32_t formationClass);
    // An id no visual has (the player kept, the high word a complement of 256..1279); the id
    // itself when all 1024 are taken.
    uint64_t MakeTemporaryId(uint64_t id) const;

    // ---- animation states and activities (UnitAnimation.cpp) ----
    // The living members (member -1: all) play the state, then the next one (null: none).
    void PlayAnimationOnUnit(uint32_t worker, uint64_t id, const char* state, const char* next, int32_t member = -1,
                             bool keepOffset = false);
    // Members from the last to the first (index -1) or one; nothing out of range or without a
    // model. With onlyWhenNoNext and no next, a member busy with a chain gets the state queued.
    void PlayAnimation(uint32_t worker, UnitVisual& unit, const std::string& state, int32_t index,
                       const std::string& next, bool keepOffset, bool includeDead, bool onlyWhenNoNext);
    // Ignored on a circling unit unless it ends the circling.
    void SetActivity(uint32_t worker, uint64_t id, uint32_t activity);
    // Selecting recomputes the top units of the new and the old selection's plots.
    void SetSelected(uint64_t id, bool selected);

    // ---- the simulation's callback table (UnitVisualCallbacks.cpp) ----
    // Lays the members out along path 0 of the record: one path per member, marching in a
    // loosened formation through the inner points and ending in the unit's own. False without
    // a model, a formation or paths.
    bool PlaceCombatFormation(uint32_t worker, uint64_t id, UnitCombatRecord& record);
    // Registered with the simulation from Create to Shutdown.
    const UnitVisualCallbacks& GetSimulationCallbacks() const { return m_SimulationCallbacks; }

    // ---- movement and plots (UnitMovement.cpp) ----
    // Airborne members of a circling unit orbit it on rings; true when a member moved.
    bool UpdateCircling(uint32_t worker, UnitVisual& unit, float elapsed, uint32_t memberMask);
    void MoveUnit(uint32_t worker, uint64_t id, float x, float y);
    void SetMemberPosition(UnitVisual& unit, uint32_t member, ZhqVector2 p);
    void SetMemberPoint(UnitVisual& unit, uint32_t member, ZhqVector3 p);
    void OnUnitPlotChanged(ZhqVector2 now, ZhqVector2 before);
    // The shown unit of the plot: driven first, then moving, recent selection, display level,
    // later creation.
    void UpdatePlotTopUnit(ZhqVector2 p);
    bool IsHiddenOnPlot(ZhqVector2 p, uint64_t id) const;
    void RecomputePlotOfUnit(uint64_t id);
    void SetPlotDistrict(uint32_t district, uint64_t plotKey, int32_t progress, int32_t threshold);
    void SetPlotWonderProgress(uint64_t plotKey, int32_t progress, int32_t threshold);
    void SetPlotWonderFlag(uint64_t plotKey, bool on);
    void BeginWonderReveal() { m_RevealBits |= 1u, m_WakeAll = true; }
    void EndWonderReveal() { m_RevealBits &= ~1u, m_WakeAll = true; }
    uint32_t GetRevealBits() const { return m_RevealBits; }

    // ---- queries ----
    // The unit's position; (0, 0) when no visual has the id.
    ZhqVector2 GetVisPosition(uint64_t id) const;
    const UnitVisual* Find(uint64_t id) const;
    const std::vector<std::unique_ptr<UnitVisual>>& Units() const { return m_Units; }
    const UnitPlotCell& GetPlotCell(int32_t x, int32_t y) const;
    // The plot under a world point (any value: NaN and huge ones give a plot off the map).
    void WorldToPlot(float x, float y, int32_t& plotX, int32_t& plotY) const;
    ZhqVector2 PlotToWorld(int32_t x, int32_t y) const;
    const UnitMapTransforms& GetMap() const { return m_Map; }
    uint64_t GetSelectedUnit() const { return m_SelectedUnit; }
    uint32_t GetInstanceUpdatesPosted() const { return m_InstanceUpdates; }

    // ---- the unit previewer ----
    // A one-member model of the unit in the preview's own vis system; the camera hash is the
    // art type's. False when no visual with members has the id.
    bool AddUnitToPreview(uint32_t worker, ModelVisSystem& models, uint32_t& cameraNameHash, uint64_t id) const;
    // The unit ids of the system's unit vises, in pool order.
    static std::vector<uint64_t> PreviewUnits(ModelVisSystem& models);

    // ---- hit locations (UnitHitPoints.cpp) ----
    // Fills the member type's hit locations from the body's model data, once per type.
    void BuildHitPoints(const UnitVisual& unit, uint32_t member, const void* modelData);
    // A hit location toward the target as an offset from the member's position, turned with
    // it; (0, 0, 12) for a member out of range or a type without hit locations.
    ZhqVector3 PickHitPoint(const UnitVisual& unit, uint32_t member, const ZhqVector3& target);

    // ---- the builders (UnitVisualBuild.cpp), public for the simulation's callbacks ----
    void InitMembers(UnitVisual& unit);
    void ChooseMemberVariation(UnitMemberVisual& member, const UnitArtType& type, uint32_t culture);
    bool RefreshMemberVariation(UnitMemberVisual& member, const UnitArtType& type, uint32_t culture);
    void RebindArt(uint32_t worker);

    // ---- formations, damage and charges (UnitFormationDamage.cpp) ----
    // Every member on its formation point; false without a formation.
    bool LayoutFormation(UnitVisual& unit);
    // 2D formation points turned by heading + a quarter turn and moved to the origin.
    static void RotateFormationPoints(float heading, ZhqVector2 origin, int32_t count, const ZhqVector2* points,
                                      ZhqVector2* out);
    void ApplyDamage(uint32_t worker, UnitVisual& unit, int32_t oldDamage, int32_t newDamage);
    void ApplyCharges(uint32_t worker, UnitVisual& unit, int32_t charges, int32_t referenceCharges);
    void AssignFormationSlots(UnitVisual& unit, bool mirror, bool flip, std::vector<ZhqVector3>* positions);
    // Where members stand: the terrain height at the point, or the water height where that is
    // higher (0 without a sampler).
    float GroundHeight(float x, float y) const;
    float TerrainHeight(float x, float y) const;
    float WaterHeight() const;
    // The member's current animation (the state last requested for it) as its model plays it:
    // false when the model has no such state (or no model is there); a request the vis system
    // has not applied yet counts as just started.
    bool CurrentAnimation(const UnitVisual& unit, uint32_t index, UnitAnimationTimes& out) const;
    // The world-view clock the next-state deadlines run on.
    double GetClock() const { return m_Clock; }

private:
    friend struct UnitVisualCallbackSlots;
    // The unit, put on the next update's list: whoever changes a unit finds it here.
    UnitVisual* FindMutable(uint64_t id);
    void Wake(const UnitVisual& unit) const;
    // One unit's step of the frame in two parts: where it stands (its record, paths and
    // circling), then, once every unit has moved, what of it shows. The second is false once
    // the unit is settled and nothing of it is pending.
    void MoveUnitForFrame(uint32_t worker, UnitVisual& unit, const UnitSimulationAccess& simulation, float elapsed,
                          std::vector<uint64_t>& removals, UnitFrameStep& step);
    bool ShowUnitForFrame(uint32_t worker, UnitVisual& unit, const UnitFrameStep& step);
    size_t IndexOf(uint64_t id) const;
    void TakeOff(size_t index);
    UnitPlotCell* WritableCell(uint64_t plotKey);
    const UnitPlotCell& CellAt(int32_t x, int32_t y) const; // without settling the top units
    void CreateVis(uint32_t worker, UnitVisual& unit);
    void DestroyVis(uint32_t worker, UnitVisual& unit);
    void SetupMemberModels(uint32_t worker, UnitVisual& unit);
    void SetupMemberModel(uint32_t worker, UnitVisual& unit, uint32_t member);
    // One tint slot per attachment of the member with the most.
    void PostAttachmentTints(uint32_t worker, UnitVisual& unit);
    // A member's variation (k -1), attachment choice or colour (of attachment k) moved by delta.
    void ChangeMemberCounter(uint32_t worker, uint64_t id, int32_t member, int32_t k, int32_t delta, int which);
    void RequestState(uint32_t worker, UnitVisual& unit, uint32_t index, const std::string& state,
                      const std::string& next, bool keepOffset);
    // True while the current animation of a removing unit's member plays.
    bool StepNextState(uint32_t worker, UnitVisual& unit, uint32_t index);
    bool ShownBefore(const UnitVisual& candidate, bool candidateDriven, bool candidateMoving, const UnitVisual& best,
                     bool bestDriven, bool bestMoving) const;
    void FlushPlotTopUnits() const;
    static uint64_t PackPlot(int32_t x, int32_t y)
    {
        return static_cast<uint32_t>(x) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
    }
    float FlyingHeightOf(const UnitVisual& unit) const;
    // Next states, hiding rules and fades; true when some member can be seen.
    bool UpdateMembers(uint32_t worker, UnitVisual& unit, const UnitSimulationRecord& record, float elapsed);
    // Members along their combat paths; the mask of the members that have arrived.
    uint32_t StepPaths(uint32_t worker, UnitVisual& unit, const UnitSimulationRecord& record, float elapsed);
    void PostMemberAlpha(uint32_t worker, UnitVisual& unit, float alpha, uint32_t member);
    void Publish();
    const UnitArtType* ResolveType(uint32_t primary, uint32_t secondary, uint32_t formationClass, uint32_t& culture,
                                   uint32_t& era, uint32_t& baseTypeHash) const;

    UnitArtDefinitions* m_pArt = nullptr;
    ModelVisSystem* m_pVis = nullptr;
    UnitMapTransforms m_Map;
    UnitHeightSampler m_Heights;
    std::vector<uint32_t> m_EraOrder;
    std::vector<std::unique_ptr<UnitVisual>> m_Units;
    std::vector<UnitPlotCell> m_Cells;
    UnitVisualCallbacks m_SimulationCallbacks;
    mutable std::vector<uint64_t> m_StalePlots; // plots whose top unit is recomputed at the next read
    UnitPlotCell m_OutOfRange;
    uint64_t m_SelectedUnit = 0;
    uint32_t m_CreationSerial = 0;
    uint32_t m_SelectionSerial = 0;
    uint32_t m_RevealBits = 0;
    uint32_t m_InstanceUpdates = 0;
    double m_Clock = 0.0;
    bool m_ArtChanged = false;
    size_t m_LastHitPoint = 0; // the last pick, shared by every member
    std::mutex m_HitLock;      // picks come from the model workers' impact triggers
    std::unique_ptr<UnitCallbackContext> m_pCallbacks;
    UnitModelCache m_ModelCache;
    UnitModelReader m_Reader;
    std::unique_ptr<UnitModelPosts> m_pPosts;
    std::unique_ptr<CullingVolumeSet> m_pCulling;
    bool m_HasCulling = false;
    // The units the next update visits; every unit when something they all read changed.
    mutable std::vector<UnitVisual*> m_Active;
    std::vector<UnitFrameStep> m_FrameSteps; // the frame's first parts, kept for the next frame
    bool m_WakeAll = true;
    bool m_LastQuick = false;
};
} // namespace Graphics

#pragma once
// The table of operations the unit simulation calls on the unit visuals: 24 slots of (context,
// function), the context the unit system in every slot. The unit system fills it when a game
// is created and registers it with the simulation, which calls a slot on every registered
// table until one answers; a slot whose context and function are both null is skipped.
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <string>
#include <vector>

struct UnitMovementType;
struct UnitCombatRecord;
namespace Graphics
{
class UnitContext;
}

// What slot 8 tells of a member.
struct UnitMemberQuery
{
    std::string animation;
    int32_t state = 0;
    float animationTimes[2] = {}; // the current animation's duration and elapsed time
    ZhqVector3 position;
    float heading = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    uint32_t memberTypeHash = 0;
    uint32_t weaponImpactHash = 0;
    uint32_t materialTypeHash = 0;
    uint32_t artTypeHash = 0;
    int32_t formationSlot = 0;
};

// What slot 9 tells of a member, for debugging.
struct UnitMemberDescription
{
    std::string artType;
    std::string memberType;
    std::string culture;
    std::string variation;
    std::vector<std::string> attachments; // asset, tint, point of each
};

struct UnitVisualCallbacks
{
    static constexpr uint32_t kSlotCount = 24;
    using Function = void (*)();
    struct Slot
    {
        void* context = nullptr;
        Function function = nullptr;
    };
    Slot slots[kSlotCount];

    // The slots' signatures, by slot.
    using MovementParameters = bool (*)(void*, uint64_t id, int32_t index, UnitMovementType& out);           // 0
    using PlaceCombatFormation = bool (*)(void*, uint32_t worker, uint64_t id, UnitCombatRecord& record);    // 1
    using PlayAnimation = void (*)(void*, uint32_t worker, uint64_t id, int32_t member, const char* state);  // 2
    using SetPosition = void (*)(void*, uint32_t worker, uint64_t id, int32_t c, ZhqVector2 p);              // 3
    using SetPoint = void (*)(void*, uint32_t worker, uint64_t id, int32_t c, ZhqVector3 p);                 // 4
    using SetHeading = void (*)(void*, uint32_t worker, uint64_t id, int32_t c, float angle);                // 5
    using SetPitchRoll = void (*)(void*, uint64_t id, int32_t member, float pitch, float roll);              // 6
    using SetMemberState = void (*)(void*, uint64_t id, int32_t member, int32_t state);                      // 7
    using QueryMember = bool (*)(void*, uint32_t worker, uint64_t id, int32_t member, UnitMemberQuery& out); // 8
    using DescribeMember = bool (*)(void*, uint64_t id, int32_t member, UnitMemberDescription& out);         // 9
    using ChangeVariation = void (*)(void*, uint32_t worker, uint64_t id, int32_t member, int32_t delta);    // 10
    using ChangeAttachment = void (*)(void*, uint32_t worker, uint64_t id, int32_t member, int32_t k,
                                      int32_t delta);                                    // 11, 12
    using MemberCount = int32_t (*)(void*, uint64_t id);                                 // 13
    using FormationState = void (*)(void*, uint32_t worker, uint64_t id, int32_t value); // 14
    using Activity = void (*)(void*, uint32_t worker, uint64_t id, uint32_t activity);   // 15
    using AssignSlots = void (*)(void*, uint32_t worker, uint64_t id, bool mirror, bool flip,
                                 std::vector<ZhqVector3>* out);                                               // 16
    using MemberTarget = void (*)(void*, uint64_t id, int32_t member, uint64_t target, int32_t targetMember); // 17
    using SpawnCopy = uint64_t (*)(void*, uint32_t worker, uint64_t id, uint64_t plot, uint32_t artType, int32_t damage,
                                   uint32_t culture, uint32_t era, int32_t charges);          // 18
    using RemoveVisual = void (*)(void*, uint32_t worker, uint64_t id);                       // 19
    using FormationClass = void (*)(void*, uint32_t worker, uint64_t id, uint32_t classHash); // 20
    using HitPoint = ZhqVector3 (*)(void*, uint64_t id, int32_t member, ZhqVector3 target);   // 21
    using GroundHeight = float (*)(void*, ZhqVector2 p, float& waterHeight);                  // 22
    using PointInView = bool (*)(void*, ZhqVector3 p);                                        // 23

    template <class Fn> Fn Get(uint32_t slot) const { return reinterpret_cast<Fn>(slots[slot].function); }
    void* Context(uint32_t slot) const { return slots[slot].context; }
};

// Every slot, with the unit system as context.
void FillUnitVisualCallbacks(UnitVisualCallbacks& table, Graphics::UnitContext& context);

/*
 * Gives scripts functions that read and change how units and their members are shown in the
 * simulation, by filling a table the caller has left on top of the Lua stack. A call first turns
 * argument 1 into the simulation's unit key, then converts its other arguments and forwards them
 * to the simulation system. Calls that change something also pass the current worker's index. When
 * argument 1 is not a unit, setters do nothing and getters answer zero or no value. No state is
 * kept here between calls.
 */
#include "App/Scripting/Libraries/SimUnitSystemFunctions.h"

#include "App/GameCoreSupport/Host/GameCore_DataQuery.h"
#include "App/Simulation/SimUnitSystem.h"
#include "GameCore/GameCore_Hash.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/NumberConversion.h"
#include "Types/String/Global.h"

#include <cmath>
#include <iterator>
#include <numbers>

namespace
{
namespace Sim = AppSimulation::SimUnitSystem;

// Scripts carry a unit as the gameplay library marks it, its reference packed high to low
// (owner << 48 | type << 32 | id); the simulation keys a unit by the reference's record
// layout, as the game-core events carry it (owner | type << 16 | id << 32).
uint64_t UnitKeyOf(uint64_t objectId)
{
    // Owner 2, type 5 and id 7 arrive as 0x0002000500000007 and leave as 0x0000000700050002. The
    // masks keep each part within its own bits.
    const uint64_t owner = (objectId >> 48) & 0xFFFFu;
    const uint64_t type = (objectId >> 32) & 0xFFFFu;
    const uint64_t id = objectId & 0xFFFFFFFFu;
    return owner | (type << 16) | (id << 32);
}

// The unit argument's simulation key; false when argument 1 is not a unit.
bool ReadUnit(lua_State* state, uint64_t& id)
{
    // The query is held only long enough to read its id and is released once on the success path.
    // On failure the id is left untouched, so callers use it only after a true result.
    GameCore::GameDataQuery* query = GameCore::GetGameDataQuery(state, 1);
    if (!query)
        return false;
    id = UnitKeyOf(query->GetId());
    query->Release();
    return true;
}

// A negative index becomes 0, because the simulation functions take an unsigned one; a caller
// without a worker index therefore shares index 0.
uint32_t Worker()
{
    const int32_t worker = Platform::JobManager::GetWorkerIndex();
    return worker > 0 ? static_cast<uint32_t>(worker) : 0u;
}

// lua_tonumber gives 0 for a missing or non-numeric argument, so such calls go on with 0 and raise
// no Lua error. Real behaves the same way.
int32_t Integer(lua_State* state, int index)
{
    return Platform::TruncateToInt32(lua_tonumber(state, index));
}

float Real(lua_State* state, int index)
{
    return Platform::NarrowToFloat(lua_tonumber(state, index));
}

// Interned in the string palette, null for a missing text.
const char* StateName(lua_State* state, int index)
{
    // Only strings and numbers count as a name; a number is turned into a string in its own stack
    // slot. Anything else, nil included, gives null.
    const char* text = lua_type(state, index) == LUA_TSTRING || lua_type(state, index) == LUA_TNUMBER
                           ? lua_tostring(state, index)
                           : nullptr;
    return text ? String::Global(text).c_str() : nullptr;
}

// Expects the table on top of the stack; once the value is pushed the table is at -2. Setting nil
// in a fresh table leaves the key absent.
void SetText(lua_State* state, const char* field, const char* text)
{
    if (text)
        lua_pushstring(state, text);
    else
        lua_pushnil(state);
    lua_setfield(state, -2, field);
}

// An empty text reads as nil, as a missing one did.
void SetText(lua_State* state, const char* field, const std::string& text)
{
    SetText(state, field, text.empty() ? nullptr : text.c_str());
}

void SetNumber(lua_State* state, const char* field, double value)
{
    lua_pushnumber(state, value);
    lua_setfield(state, -2, field);
}

int SetAnimationState(lua_State* state)
{
    uint64_t id = 0;
    if (!ReadUnit(state, id))
        return 0;
    const char* name = StateName(state, 2);
    // With fewer than three arguments the member is -1. An explicit nil as the third argument
    // still counts, and reads as 0.
    const int32_t member = lua_gettop(state) >= 3 ? Integer(state, 3) : -1;
    if (member == AppSimulation::kSimWholeUnit)
        Sim::SetAnimationState(Worker(), id, name);
    else
        Sim::SetMemberAnimationState(Worker(), id, member, name);
    return 0;
}

// A first argument that is not a unit ends the call before the formation is looked at.
int SetVisFormation(lua_State* state)
{
    uint64_t id = 0;
    if (!ReadUnit(state, id))
        return 0;
    // A name passes as its hash, bit for bit; nothing means the default formation.
    int32_t formation = 0;
    // The exact type is tested because lua_isnumber would also accept a string such as "12", which
    // has to be hashed like other names. A value of another type, such as a table, leaves the
    // formation at 0.
    if (lua_isnoneornil(state, 2))
        formation = -1;
    else if (lua_type(state, 2) == LUA_TNUMBER)
        formation = Integer(state, 2);
    else if (lua_type(state, 2) == LUA_TSTRING)
        formation = static_cast<int32_t>(GameCore::MakeHash(lua_tostring(state, 2)));
    Sim::SetFormation(Worker(), id, formation);
    return 0;
}

// 0 stands for a heading of zero as well as for no unit, an unknown unit or a heading that is not
// finite. FindUnit is asked only after the key was read.
int GetVisHeading(lua_State* state)
{
    uint64_t id = 0;
    const AppSimulation::SimUnit* unit = ReadUnit(state, id) ? Sim::FindUnit(id) : nullptr;
    lua_pushnumber(state, unit != nullptr && std::isfinite(unit->Heading) ? unit->Heading : 0.0);
    return 1;
}

// One of six directions of a turn; a heading that is not finite gives 0.
int GetVisHexHeading(lua_State* state)
{
    uint64_t id = 0;
    const AppSimulation::SimUnit* unit = ReadUnit(state, id) ? Sim::FindUnit(id) : nullptr;
    int32_t direction = 0;
    if (unit != nullptr && std::isfinite(unit->Heading))
    {
        constexpr double kTurn = 2.0 * std::numbers::pi;
        // fmod keeps the sign of the heading, so a negative rest gets one turn added. A heading of
        // -1.0 becomes about 5.28, times 6 / 6.28 about 5.05, which is direction 5. Fractions are
        // dropped, not rounded: 1.0 gives about 0.95 and so direction 0.
        double heading = std::fmod(double(unit->Heading), kTurn);
        if (heading < 0.0)
            heading += kTurn;
        direction = Platform::TruncateToInt32(heading * (6.0 / kTurn));
        if (direction > 5) // a heading a rounding step short of a whole turn
            direction = 5;
    }
    lua_pushnumber(state, direction);
    return 1;
}

int SetVisHexHeading(lua_State* state)
{
    uint64_t id = 0;
    // The order matters: ReadUnit fills the key that FindUnit then looks up. A missing direction
    // does nothing instead of turning the unit to 0.
    if (lua_gettop(state) < 2 || !ReadUnit(state, id) || Sim::FindUnit(id) == nullptr)
        return 0;
    // The remainder keeps the sign in C++, so negative directions are lifted into 0 to 5: 7
    // becomes 1, and -1 becomes 5. The result is multiplied by a sixth of a turn in radians, about
    // 5.236 for direction 5.
    int32_t direction = Integer(state, 2) % 6;
    if (direction < 0)
        direction += 6;
    Sim::SetHexHeading(Worker(), id, float(direction) * 1.0471976f);
    return 0;
}

// Takes the member before the name, the reverse of SetAnimationState, and passes the member on
// without the whole-unit test made there.
int SetVisMemberAnimationState(lua_State* state)
{
    uint64_t id = 0;
    if (ReadUnit(state, id))
        Sim::SetMemberAnimationState(Worker(), id, Integer(state, 2), StateName(state, 3));
    return 0;
}

int SetVisMemberHeading(lua_State* state)
{
    uint64_t id = 0;
    if (ReadUnit(state, id))
        Sim::SetMemberHeading(Worker(), id, Integer(state, 2), Real(state, 3));
    return 0;
}

// Pitch comes before roll; one left out is sent as 0, so it is set and not kept as it was.
int SetVisMemberPitchRoll(lua_State* state)
{
    uint64_t id = 0;
    if (ReadUnit(state, id))
        Sim::SetMemberPitchRoll(Worker(), id, Integer(state, 2), Real(state, 3), Real(state, 4));
    return 0;
}

int SetVisMemberDamage(lua_State* state)
{
    uint64_t id = 0;
    if (ReadUnit(state, id))
        Sim::SetMemberDamage(Worker(), id, Integer(state, 2), Integer(state, 3));
    return 0;
}

// Returns no value when the unit or the member is not found, so scripts test for nil before
// reading fields.
int GetVisMemberState(lua_State* state)
{
    uint64_t id = 0;
    AppSimulation::SimMemberState member;
    if (!ReadUnit(state, id) || !Sim::GetMemberState(Worker(), id, Integer(state, 2), member))
        return 0;
    lua_createtable(state, 0, 12);
    SetText(state, "AnimState", member.AnimState);
    SetNumber(state, "DamageState", member.DamageState);
    SetNumber(state, "Duration", member.Duration);
    SetNumber(state, "Elapsed", member.Elapsed);
    SetNumber(state, "x", member.X);
    SetNumber(state, "y", member.Y);
    SetNumber(state, "z", member.Z);
    SetNumber(state, "Heading", member.Heading);
    SetNumber(state, "Pitch", member.Pitch);
    SetNumber(state, "Roll", member.Roll);
    // Complete needs a duration other than zero that has been reached: duration 2 with 2 elapsed
    // gives 1, duration 0 always gives 0. The flags are numbers, and 0 counts as true in Lua, so
    // scripts must compare them with 1.
    SetNumber(state, "IsComplete", member.Duration != 0.0f && member.Duration <= member.Elapsed ? 1 : 0);
    // Damage of 99 is still alive, 100 is dead.
    SetNumber(state, "IsDead", member.DamageState > 99 ? 1 : 0);
    return 1;
}

int GetVisMemberArtState(lua_State* state)
{
    uint64_t id = 0;
    AppSimulation::SimMemberArtState art;
    if (!ReadUnit(state, id) || !Sim::GetMemberArtState(Worker(), id, Integer(state, 2), art))
        return 0;
    lua_createtable(state, 0, 5);
    SetText(state, "UnitType", art.UnitType);
    SetText(state, "Type", art.Type);
    SetText(state, "Culture", art.Culture);
    SetText(state, "Variation", art.Variation);
    // The list is built on top of the outer table and attached to it at the end. A member without
    // attachments gets an empty table, not nil, so scripts can loop over it directly.
    lua_createtable(state, int(art.Attachments.size()), 0);
    int position = 1;
    for (const AppSimulation::SimMemberAttachment& attachment : art.Attachments)
    {
        lua_createtable(state, 0, 3);
        SetText(state, "Name", attachment.Name);
        SetText(state, "Point", attachment.Point);
        SetText(state, "TintColor", attachment.TintColor);
        // Storing pops the attachment's table and leaves the list on top for the next pass.
        lua_rawseti(state, -2, position++);
    }
    lua_setfield(state, -2, "Attachments");
    return 1;
}

// Answers 0 when the argument is not a unit, so a script's loop over the members simply does not
// run.
int GetVisMemberCount(lua_State* state)
{
    uint64_t id = 0;
    lua_pushnumber(state, ReadUnit(state, id) ? Sim::GetMemberCount(Worker(), id) : 0);
    return 1;
}

// The integers after the unit go on in script order without a range check here; a missing one
// arrives as 0. The two attachment functions below work the same way, with one integer more.
int ChangeVisMemberArtVariation(lua_State* state)
{
    uint64_t id = 0;
    if (ReadUnit(state, id))
        Sim::ChangeMemberArtVariation(Worker(), id, Integer(state, 2), Integer(state, 3));
    return 0;
}

int ChangeVisMemberArtAttachment(lua_State* state)
{
    uint64_t id = 0;
    if (ReadUnit(state, id))
        Sim::ChangeMemberArtAttachment(Worker(), id, Integer(state, 2), Integer(state, 3), Integer(state, 4));
    return 0;
}

int ChangeVisMemberArtAttachmentTint(lua_State* state)
{
    uint64_t id = 0;
    if (ReadUnit(state, id))
        Sim::ChangeMemberArtAttachmentTint(Worker(), id, Integer(state, 2), Integer(state, 3), Integer(state, 4));
    return 0;
}

struct SimUnitRow
{
    const char* field;
    lua_CFunction function;
};

// Each field here must be unique within the table being filled, since a repeated one would replace
// the earlier function.
constexpr SimUnitRow kSimUnitFunctions[] = {
    {"SetAnimationState", &LuaSystem::Guarded<SetAnimationState>},
    {"SetVisFormation", &LuaSystem::Guarded<SetVisFormation>},
    {"GetVisHeading", &LuaSystem::Guarded<GetVisHeading>},
    {"GetVisHexHeading", &LuaSystem::Guarded<GetVisHexHeading>},
    {"SetVisHexHeading", &LuaSystem::Guarded<SetVisHexHeading>},
    {"SetVisMemberAnimationState", &LuaSystem::Guarded<SetVisMemberAnimationState>},
    {"SetVisMemberHeading", &LuaSystem::Guarded<SetVisMemberHeading>},
    {"SetVisMemberPitchRoll", &LuaSystem::Guarded<SetVisMemberPitchRoll>},
    {"SetVisMemberDamage", &LuaSystem::Guarded<SetVisMemberDamage>},
    {"GetVisMemberState", &LuaSystem::Guarded<GetVisMemberState>},
    {"GetVisMemberArtState", &LuaSystem::Guarded<GetVisMemberArtState>},
    {"GetVisMemberCount", &LuaSystem::Guarded<GetVisMemberCount>},
    {"ChangeVisMemberArtVariation", &LuaSystem::Guarded<ChangeVisMemberArtVariation>},
    {"ChangeVisMemberArtAttachment", &LuaSystem::Guarded<ChangeVisMemberArtAttachment>},
    {"ChangeVisMemberArtAttachmentTint", &LuaSystem::Guarded<ChangeVisMemberArtAttachmentTint>},
};
} // namespace

namespace SimUnitSystem
{
// The target table must be on top of the stack, and it is there again afterwards. Existing entries
// with other names stay, while equal names are replaced.
void RegisterLuaFunctions(lua_State* state)
{
    for (const SimUnitRow& row : kSimUnitFunctions)
    {
        // Every closure gets the same name "func", so that name does not tell the functions apart;
        // the field does.
        LuaVM::PushNamedCClosure(state, row.function, "func", 0);
        lua_setfield(state, -2, row.field);
    }
}
} // namespace SimUnitSystem

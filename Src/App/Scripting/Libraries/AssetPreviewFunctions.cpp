/*
 * Script functions read their arguments from the Lua stack, convert them and forward the call to
 * the world view's generic object system; no instance is kept here. Ids reach scripts as Lua
 * numbers and come back through one conversion that turns unusable values into kNoId. The only
 * mutable state here is the flag that limits the cap message. Registration puts the guarded
 * functions into a table that the caller must already have on top of the stack.
 */
#include "App/Scripting/Libraries/AssetPreviewFunctions.h"

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCore_DataQuery.h"
#include "Graphics/WorldView/Landmarks/GenericObjectSystem.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Log.h"
#include "Platform/NumberConversion.h"
#include "Platform/TextHash.h"

#include <cmath>
#include <initializer_list>

namespace
{
// A script loop must not exhaust memory: creation stops at this many live instances.
constexpr int32_t kMaxInstances = 65536;
bool g_bCapLogged = false; // one log line each time the cap is reached

// Clamped rather than cast, because casting an out-of-range double to int32_t is undefined in C++.
int32_t Integer(lua_State* state, int index)
{
    return Platform::ClampToInt32(lua_tonumber(state, index));
}

bool AllFinite(std::initializer_list<float> values)
{
    for (float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

// Callers check the result with AllFinite before using it as a coordinate, scale or angle, since a
// script can pass infinity or NaN.
float Real(lua_State* state, int index)
{
    return Platform::NarrowToFloat(lua_tonumber(state, index));
}

// The column and row of a plot at the index; false when the value is not a plot.
bool ReadPlot(lua_State* state, int index, int32_t& column, int32_t& row)
{
    return GameCore::GetPlotPositionFromLua(state, index, column, row);
}

GenericObjectSystem& Objects()
{
    return WorldView_GetGenericObjectSystem();
}

// Ids and indices from numbers: negative, NaN and huge values name nothing.
uint64_t Id(lua_State* state, int index)
{
    const double value = lua_tonumber(state, index);
    // NaN fails the first comparison. The upper bound is 2^53, below which a double holds every
    // integer exactly, so an id handed out as a number comes back unchanged. Fractions are cut
    // off: 3.7 names id 3.
    return value >= 0.0 && value < 9007199254740992.0 ? static_cast<uint64_t>(value) : GenericObjectSystem::kNoId;
}

// Leaves one new table on the stack. Each lua_setfield pops the value just pushed, so index -2 is
// the table every time.
void PushInstanceInfo(lua_State* state, const GenericObject& record)
{
    // Seven slots are reserved: id and type, plus the five entries of the array below. Keep the
    // number in step when adding a field.
    lua_createtable(state, 0, 7);
    lua_pushnumber(state, static_cast<double>(record.id));
    lua_setfield(state, -2, "id");
    lua_pushstring(state, Objects().GetAssetNameByHash(record.asset).c_str());
    lua_setfield(state, -2, "type");
    const struct
    {
        const char* field;
        float value;
    } numbers[] = {{"x", record.position[0]},
                   {"y", record.position[1]},
                   {"z", record.position[2]},
                   {"orientation", record.orientation},
                   {"scale", record.scale}};
    for (const auto& number : numbers)
    {
        lua_pushnumber(state, number.value);
        lua_setfield(state, -2, number.field);
    }
}

// True when another instance may be made; the first refusal after the cap is reached logs.
bool BelowCap()
{
    if (Objects().GetInstanceCount() < kMaxInstances)
    {
        // The message is armed again here, on the next creation attempt below the cap, not at the
        // moment an instance is destroyed.
        g_bCapLogged = false;
        return true;
    }
    if (!g_bCapLogged)
        Platform::LogLinePrintf(u"Lua.log", "AssetPreview.Create: %d instances exist, no more are created",
                                kMaxInstances);
    g_bCapLogged = true;
    return false;
}

// -1 when nothing is created: a coordinate that is not finite, or the cap reached.
int Create(lua_State* state)
{
    const char* name = lua_tostring(state, 1);
    // A missing name becomes asset 0 and is still passed on to the object system.
    const uint32_t asset = name ? Platform::HashString(name) : 0;
    int32_t column = 0, row = 0;
    uint64_t id = GenericObjectSystem::kNoId;
    const bool atPlot = ReadPlot(state, 2, column, row);
    // The arguments choose the form: name and plot, name with x and y, or name with x, y and z. A
    // plot in second place wins over the argument count.
    const bool with3D = lua_gettop(state) >= 4;
    const float x = Real(state, 2), y = Real(state, 3), z = with3D ? Real(state, 4) : 0.0f;
    // With a plot, x and y do not matter, so the finite check is skipped. Coordinates are tested
    // before the cap, so a call refused for its coordinates neither logs nor touches the flag.
    if (!atPlot && !AllFinite({x, y, z}))
        id = GenericObjectSystem::kNoId;
    else if (!BelowCap())
        id = GenericObjectSystem::kNoId;
    else if (atPlot)
        id = Objects().CreateInstanceAtPlot(asset, column, row);
    else if (!with3D)
        id = Objects().CreateInstanceOnGround(asset, x, y);
    else
        id = Objects().CreateInstance(asset, x, y, z);
    // Id turns -1 back into kNoId, so a script that passes on the result of a failed Create names
    // no instance.
    lua_pushnumber(state, id == GenericObjectSystem::kNoId ? -1.0 : static_cast<double>(id));
    return 1;
}

int Destroy(lua_State* state)
{
    Objects().DestroyInstance(0, Id(state, 1));
    return 0;
}

int DestroyAt(lua_State* state)
{
    int32_t column = 0, row = 0;
    // A value that is not a plot destroys nothing.
    if (ReadPlot(state, 1, column, row))
        Objects().DestroyInstancesAt(0, column, row);
    return 0;
}

int DestroyAll(lua_State*)
{
    Objects().DestroyAllInstances(0);
    return 0;
}

int GetAssetCount(lua_State* state)
{
    lua_pushnumber(state, Objects().GetAssetCount());
    return 1;
}

int GetAssetName(lua_State* state)
{
    const int32_t index = Integer(state, 1);
    // Negative indices are caught before the cast, which would turn -1 into 4294967295. The name
    // only has to last until lua_pushstring has made Lua's own copy.
    lua_pushstring(state, index < 0 ? "" : Objects().GetAssetName(static_cast<uint32_t>(index)).c_str());
    return 1;
}

int GetInstanceCount(lua_State* state)
{
    lua_pushnumber(state, Objects().GetInstanceCount());
    return 1;
}

// Only an index from 0 below the count reads an instance.
int GetInstanceInfoByIndex(lua_State* state)
{
    GenericObject record;
    const int32_t index = Integer(state, 1);
    // The object system checks the upper end of the range. On a miss the function returns no
    // value, so the script reads nil instead of an empty table.
    if (index < 0 || !Objects().GetInstanceByIndex(static_cast<uint32_t>(index), record))
        return 0;
    PushInstanceInfo(state, record);
    return 1;
}

int GetInstanceInfoByID(lua_State* state)
{
    GenericObject record;
    // An id that Id rejected arrives as kNoId and takes the same path as an id that is not found.
    if (!Objects().FindInstance(Id(state, 1), record))
        return 0;
    PushInstanceInfo(state, record);
    return 1;
}

// The setters ignore values that are not finite.
int SetInstancePosition(lua_State* state)
{
    const float x = Real(state, 2), y = Real(state, 3);
    // Without a fourth argument the ground form is used. An explicit nil in fourth place still
    // counts as an argument, so it selects the full position with z read as 0.
    if (lua_gettop(state) < 4)
    {
        if (AllFinite({x, y}))
            Objects().SetInstancePositionOnGround(Id(state, 1), x, y);
    }
    else if (const float z = Real(state, 4); AllFinite({x, y, z}))
        Objects().SetInstancePosition(Id(state, 1), x, y, z);
    return 0;
}

int SetInstanceScale(lua_State* state)
{
    if (const float scale = Real(state, 2); AllFinite({scale}))
        Objects().SetInstanceScale(Id(state, 1), scale);
    return 0;
}

int SetInstanceOrientation(lua_State* state)
{
    // The angle is passed on as given; no range is enforced and no unit converted here.
    if (const float angle = Real(state, 2); AllFinite({angle}))
        Objects().SetInstanceOrientation(Id(state, 1), angle);
    return 0;
}

struct PreviewRow
{
    const char* field;
    lua_CFunction function;
};

// The wrapped function is a template argument, so each row gets its own plain lua_CFunction and
// needs no upvalue to find its target.
constexpr PreviewRow kPreviewFunctions[] = {
    {"Create", &LuaSystem::Guarded<Create>},
    {"Destroy", &LuaSystem::Guarded<Destroy>},
    {"DestroyAt", &LuaSystem::Guarded<DestroyAt>},
    {"DestroyAll", &LuaSystem::Guarded<DestroyAll>},
    {"GetAssetCount", &LuaSystem::Guarded<GetAssetCount>},
    {"GetAssetName", &LuaSystem::Guarded<GetAssetName>},
    {"GetInstanceCount", &LuaSystem::Guarded<GetInstanceCount>},
    {"GetInstanceInfoByIndex", &LuaSystem::Guarded<GetInstanceInfoByIndex>},
    {"GetInstanceInfoByID", &LuaSystem::Guarded<GetInstanceInfoByID>},
    {"SetInstancePosition", &LuaSystem::Guarded<SetInstancePosition>},
    {"SetInstanceScale", &LuaSystem::Guarded<SetInstanceScale>},
    {"SetInstanceOrientation", &LuaSystem::Guarded<SetInstanceOrientation>},
};
} // namespace

namespace AssetPreview
{
void RegisterLuaFunctions(lua_State* state)
{
    for (const PreviewRow& row : kPreviewFunctions)
    {
        LuaVM::PushNamedCClosure(state, row.function, "func", 0);
        // Pops the closure, which leaves the table on top for the next row and, at the end, for
        // the caller.
        lua_setfield(state, -2, row.field);
    }
}
} // namespace AssetPreview

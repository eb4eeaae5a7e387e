#include "App/Scripting/Libraries/AssetPreviewFunctions.h"

#include "App/GameCoreSupport/GameCore_DataQueryStandIn.h"
#include "App/GameCoreSupport/GameCore_Interfaces.h"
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

float Real(lua_State* state, int index)
{
    return Platform::NarrowToFloat(lua_tonumber(state, index));
}

// The plot key of a plot at the index; false when the value is not a plot.
bool ReadPlot(lua_State* state, int index, uint64_t& key)
{
    GameCore::GameDataQuery* query = GameCore::GetPlotDataQuery(state, index);
    if (!query)
        return false;
    key = query->GetId();
    query->Release();
    return true;
}

void PushInstanceInfo(lua_State* state, const GenericObjectSystem::InstanceRecord& record)
{
    lua_createtable(state, 0, 7);
    lua_pushnumber(state, record.id);
    lua_setfield(state, -2, "id");
    lua_pushstring(state, GenericObjectSystem::GetAssetNameByHash(record.assetHash));
    lua_setfield(state, -2, "type");
    const struct
    {
        const char* field;
        float value;
    } numbers[] = {{"x", record.x},
                   {"y", record.y},
                   {"z", record.z},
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
    if (GenericObjectSystem::GetInstanceCount() < kMaxInstances)
    {
        g_bCapLogged = false;
        return true;
    }
    if (!g_bCapLogged)
        Platform::LogLinePrintf(u"Lua.log", "AssetPreview.Create: %d instances exist, no more are created", kMaxInstances);
    g_bCapLogged = true;
    return false;
}

// -1 when nothing is created: a coordinate that is not finite, or the cap reached.
int Create(lua_State* state)
{
    const char* name = lua_tostring(state, 1);
    const uint32_t asset = name ? Platform::HashString(name) : 0;
    uint64_t plot = 0;
    int32_t id = -1;
    const bool atPlot = ReadPlot(state, 2, plot);
    const bool with3D = lua_gettop(state) >= 4;
    const float x = Real(state, 2), y = Real(state, 3), z = with3D ? Real(state, 4) : 0.0f;
    if (!atPlot && !AllFinite({x, y, z}))
        id = -1;
    else if (!BelowCap())
        id = -1;
    else if (atPlot)
        id = GenericObjectSystem::CreateAtPlot(plot, asset);
    else if (!with3D)
        id = GenericObjectSystem::CreateAt2D(x, y, asset);
    else
        id = GenericObjectSystem::CreateAt(x, y, z, asset);
    lua_pushnumber(state, id);
    return 1;
}

int Destroy(lua_State* state)
{
    GenericObjectSystem::Destroy(Integer(state, 1));
    return 0;
}

int DestroyAt(lua_State* state)
{
    uint64_t plot = 0;
    if (ReadPlot(state, 1, plot))
        GenericObjectSystem::DestroyAtPlot(plot);
    return 0;
}

int DestroyAll(lua_State*)
{
    GenericObjectSystem::DestroyAll();
    return 0;
}

int GetAssetCount(lua_State* state)
{
    lua_pushnumber(state, GenericObjectSystem::GetAssetCount());
    return 1;
}

int GetAssetName(lua_State* state)
{
    lua_pushstring(state, GenericObjectSystem::GetAssetName(Integer(state, 1)));
    return 1;
}

int GetInstanceCount(lua_State* state)
{
    lua_pushnumber(state, GenericObjectSystem::GetInstanceCount());
    return 1;
}

// Only an index from 0 below the count reads an instance.
int GetInstanceInfoByIndex(lua_State* state)
{
    GenericObjectSystem::InstanceRecord record;
    if (!GenericObjectSystem::GetInstance(Integer(state, 1), record))
        return 0;
    PushInstanceInfo(state, record);
    return 1;
}

int GetInstanceInfoByID(lua_State* state)
{
    GenericObjectSystem::InstanceRecord record;
    if (!GenericObjectSystem::FindInstance(Integer(state, 1), record))
        return 0;
    PushInstanceInfo(state, record);
    return 1;
}

// The setters ignore values that are not finite.
int SetInstancePosition(lua_State* state)
{
    const float x = Real(state, 2), y = Real(state, 3);
    if (lua_gettop(state) < 4)
    {
        if (AllFinite({x, y}))
            GenericObjectSystem::SetInstancePosition2D(Integer(state, 1), x, y);
    }
    else if (const float z = Real(state, 4); AllFinite({x, y, z}))
        GenericObjectSystem::SetInstancePosition(Integer(state, 1), x, y, z);
    return 0;
}

int SetInstanceScale(lua_State* state)
{
    if (const float scale = Real(state, 2); AllFinite({scale}))
        GenericObjectSystem::SetInstanceScale(Integer(state, 1), scale);
    return 0;
}

int SetInstanceOrientation(lua_State* state)
{
    if (const float angle = Real(state, 2); AllFinite({angle}))
        GenericObjectSystem::SetInstanceOrientation(Integer(state, 1), angle);
    return 0;
}

struct PreviewRow
{
    const char* field;
    lua_CFunction function;
};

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
    // Plots are placed on the current map's grid.
    GenericObjectSystem::SetPlotLocator(&GameCore::PlotIndexToXY);
    for (const PreviewRow& row : kPreviewFunctions)
    {
        LuaVM::PushNamedCClosure(state, row.function, "func", 0);
        lua_setfield(state, -2, row.field);
    }
}
} // namespace AssetPreview

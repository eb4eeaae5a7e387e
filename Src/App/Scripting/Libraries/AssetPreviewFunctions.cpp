#include "App/Scripting/Libraries/AssetPreviewFunctions.h"

#include "App/GameCoreSupport/GameCore_DataQueryStandIn.h"
#include "App/GameCoreSupport/GameCore_Interfaces.h"
#include "Graphics/WorldView/Landmarks/GenericObjectSystem.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"
#include "Platform/TextHash.h"

namespace
{
int32_t Integer(lua_State* state, int index)
{
    return Platform::TruncateToInt32(lua_tonumber(state, index));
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

int Create(lua_State* state)
{
    const char* name = lua_tostring(state, 1);
    const uint32_t asset = name ? Platform::HashString(name) : 0;
    uint64_t plot = 0;
    int32_t id = 0;
    if (ReadPlot(state, 2, plot))
        id = GenericObjectSystem::CreateAtPlot(plot, asset);
    else if (lua_gettop(state) < 4)
        id = GenericObjectSystem::CreateAt2D(Real(state, 2), Real(state, 3), asset);
    else
        id = GenericObjectSystem::CreateAt(Real(state, 2), Real(state, 3), Real(state, 4), asset);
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

int SetInstancePosition(lua_State* state)
{
    if (lua_gettop(state) < 4)
        GenericObjectSystem::SetInstancePosition2D(Integer(state, 1), Real(state, 2), Real(state, 3));
    else
        GenericObjectSystem::SetInstancePosition(Integer(state, 1), Real(state, 2), Real(state, 3),
                                                 Real(state, 4));
    return 0;
}

int SetInstanceScale(lua_State* state)
{
    GenericObjectSystem::SetInstanceScale(Integer(state, 1), Real(state, 2));
    return 0;
}

int SetInstanceOrientation(lua_State* state)
{
    GenericObjectSystem::SetInstanceOrientation(Integer(state, 1), Real(state, 2));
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

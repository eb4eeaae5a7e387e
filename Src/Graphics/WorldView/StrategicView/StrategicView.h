#pragma once
// Stand-in for the strategic view, replaced by the strategic view subsystem: every entry
// records its call in Platform::StandInTrace.
#include <cstdint>

struct RenderView;
struct GraphicsOptions;
struct WorldViewCreateInfo;
struct WorldViewSystems;
class ArtDefManager;
struct lua_State;

// The strategic view's Lua functions, which its Lua binding installs: a table of at most
// 1024 rows {name, -1, call thunk, argument-signature printer}, appended to at start-up.
struct StrategicViewLuaFunction
{
    const char* name = nullptr;
    int32_t upvalue = -1;
    int (*call)(lua_State* state) = nullptr;
    // Writes the arguments the function takes, cut to the capacity.
    void (*printSignature)(char* buffer, uint32_t capacity) = nullptr;
};

class StrategicViewLuaTable
{
public:
    static constexpr uint32_t kCapacity = 1024;
    // False, and the row left out, once the table is full.
    bool Append(const StrategicViewLuaFunction& row);
    uint32_t GetCount() const { return m_uCount; }
    const StrategicViewLuaFunction* GetRows() const { return m_Rows; }
    // The row of the name, or null.
    const StrategicViewLuaFunction* Find(const char* name) const;

private:
    StrategicViewLuaFunction m_Rows[kCapacity];
    uint32_t m_uCount = 0;
};

StrategicViewLuaTable& StrategicView_GetLuaFunctions();
// Appends the reference-map functions ("StrategicView_ClearReferenceMap",
// "StrategicView_GetReferenceMapAlpha", "StrategicView_SetReferenceMap",
// "StrategicView_SetReferenceMapAlpha"), each only while the table has room.
void StrategicView_RegisterLuaFunctions(StrategicViewLuaTable& table);

// The renderer resources the strategic view draws with.
struct StrategicViewScene
{
    static constexpr uint32_t kVertexCount = 8192;
    static constexpr uint32_t kVertexUsage = 2;
    static constexpr uint32_t kVertexFormat = 30;

    uint32_t vertexBuffer = 0;
    uint32_t vertexCount = 0;
    uint32_t vertexUsage = 0;
    uint32_t vertexFormat = 0;

    // Creates the scene's renderer resources and its vertex buffer (a fresh id per call).
    void Init();
    void Release();
};

// Program lifetime, with the fog, the plot visibility, the sky box and the lighting.
void StrategicView_Load(uint32_t worker, const GraphicsOptions* settings, const WorldViewSystems& systems);
void StrategicView_Unload();
// Registers the strategic view's eight art consumers (Art/), "Overlay" last.
void StrategicView_RegisterArtDefConsumers(ArtDefManager& manager);
// Once per game.
void StrategicView_Create(uint32_t worker, const WorldViewCreateInfo& info);

void StrategicView_Update(bool gridShown);
void StrategicView_Prepare(StrategicViewScene& scene, const RenderView& view, const float parchment[4]);
void StrategicView_Render(uint32_t worker, const RenderView& view, StrategicViewScene& scene);
void StrategicView_Shutdown();

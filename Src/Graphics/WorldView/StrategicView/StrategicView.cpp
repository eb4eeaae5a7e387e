/*
 * Answers the strategic view's entry points and keeps the table of its script functions. Most
 * entry points ignore their arguments and only record the call in the platform trace; the art
 * registration instead passes the shared consumers on to the manager. A scene gets its vertex
 * buffer number and layout constants in Init and returns to its default state in Release. The
 * script side is one table for the whole program: registration appends rows to a table, and Find
 * looks them up by name.
 */
#include "Graphics/WorldView/StrategicView/StrategicView.h"

#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewArtConsumers.h"
#include "Platform/StandInTrace.h"

#include <atomic>
#include <cstring>
#include <iterator>

namespace
{
// Counts from 1, so the first scene gets number 1. The atomic increment gives concurrent Init
// calls different numbers, and constinit has the counter ready before any dynamic initialisation
// runs.
constinit std::atomic<uint32_t> s_uNextVertexBuffer{1};
}

// Each call draws a new number, so a second Init on the same scene replaces its old one.
void StrategicViewScene::Init()
{
    vertexBuffer = s_uNextVertexBuffer.fetch_add(1);
    vertexCount = kVertexCount;
    vertexUsage = kVertexUsage;
    vertexFormat = kVertexFormat;
    Platform::StandInTrace::Record("StrategicViewScene", "Init");
}

// Puts every field back to its default. The buffer number is not handed back to the counter, so a
// later Init gets a new one.
void StrategicViewScene::Release()
{
    *this = StrategicViewScene{};
    Platform::StandInTrace::Record("StrategicViewScene", "Release");
}

void StrategicView_Load(uint32_t worker, const GraphicsOptions* settings, const WorldViewSystems& systems)
{
    (void)worker;
    (void)settings;
    (void)systems;
    Platform::StandInTrace::Record("StrategicView", "Load");
}

void StrategicView_Unload()
{
    Platform::StandInTrace::Record("StrategicView", "Unload");
}

void StrategicView_RegisterArtDefConsumers(ArtDefManager& manager)
{
    StrategicView::RegisterArtConsumers(manager, StrategicView::GetArtConsumers());
}

void StrategicView_Create(uint32_t worker, const WorldViewCreateInfo& info)
{
    (void)worker;
    (void)info;
    Platform::StandInTrace::Record("StrategicView", "Create");
}

void StrategicView_Update(bool gridShown)
{
    (void)gridShown;
    Platform::StandInTrace::Record("StrategicView", "Update");
}

void StrategicView_Prepare(StrategicViewScene& scene, const RenderView& view, const float parchment[4])
{
    (void)scene;
    (void)view;
    (void)parchment;
    Platform::StandInTrace::Record("StrategicView", "Prepare");
}

void StrategicView_Render(uint32_t worker, const RenderView& view, StrategicViewScene& scene)
{
    (void)worker;
    (void)view;
    (void)scene;
    Platform::StandInTrace::Record("StrategicView", "Render");
}

void StrategicView_Shutdown()
{
    Platform::StandInTrace::Record("StrategicView", "Shutdown");
}

// Returns false and leaves the table unchanged when it is full. Names are not compared, so a
// repeated name takes another row.
bool StrategicViewLuaTable::Append(const StrategicViewLuaFunction& row)
{
    if (m_uCount >= kCapacity)
        return false;
    m_Rows[m_uCount++] = row;
    return true;
}

// Searches from the front, so the earliest row wins among equal names. The null checks on both
// names are needed because strcmp must not be given a null pointer.
const StrategicViewLuaFunction* StrategicViewLuaTable::Find(const char* name) const
{
    if (!name)
        return nullptr;
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_Rows[i].name && std::strcmp(m_Rows[i].name, name) == 0)
            return &m_Rows[i];
    return nullptr;
}

// The table is built on the first call, which makes it usable from other static initialisers. The
// language guards that construction against concurrent first calls, but not later appends.
StrategicViewLuaTable& StrategicView_GetLuaFunctions()
{
    static StrategicViewLuaTable table;
    return table;
}

namespace
{
// The reference map itself comes with the strategic view: until then each call is recorded
// and returns no values.
template <const char* kName> int ReferenceMapCall(lua_State*)
{
    // The name is a template argument, so each function in the table records its own name without
    // touching the Lua state. Returning 0 tells Lua that there are no results on the stack.
    Platform::StandInTrace::Record("StrategicView", kName);
    return 0;
}

// Their arguments are the strategic view's to describe; until then the signature is empty.
void PrintNoSignature(char* buffer, uint32_t capacity)
{
    if (buffer && capacity > 0)
        buffer[0] = '\0';
}

// Named arrays are needed because a string literal cannot be a template argument, while the
// address of an array with static storage can.
constexpr char kClear[] = "StrategicView_ClearReferenceMap";
constexpr char kGetAlpha[] = "StrategicView_GetReferenceMapAlpha";
constexpr char kSet[] = "StrategicView_SetReferenceMap";
constexpr char kSetAlpha[] = "StrategicView_SetReferenceMapAlpha";
} // namespace

// Adds four rows on each call. Append's result is not looked at, so rows that no longer fit are
// dropped silently.
void StrategicView_RegisterLuaFunctions(StrategicViewLuaTable& table)
{
    const StrategicViewLuaFunction rows[] = {
        {kClear, -1, &ReferenceMapCall<kClear>, &PrintNoSignature},
        {kGetAlpha, -1, &ReferenceMapCall<kGetAlpha>, &PrintNoSignature},
        {kSet, -1, &ReferenceMapCall<kSet>, &PrintNoSignature},
        {kSetAlpha, -1, &ReferenceMapCall<kSetAlpha>, &PrintNoSignature},
    };
    for (const StrategicViewLuaFunction& row : rows)
        table.Append(row);
}

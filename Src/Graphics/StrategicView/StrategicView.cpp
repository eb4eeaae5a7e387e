/*
 * Records strategic view calls by name in a trace and ignores the arguments of its load, create,
 * update, prepare and render steps. Two operations do more: a scene's Init fills in its vertex
 * buffer description, and the registration step passes consumer names to the art definition
 * manager.
 */
#include "Graphics/StrategicView/StrategicView.h"

#include "Graphics/ArtDefManager.h"
#include "Platform/StandInTrace.h"

#include <atomic>

namespace
{
// Starts at 1 so that an initialised scene differs from the default of 0. Being atomic, it gives
// scenes initialised at the same time different numbers.
constinit std::atomic<uint32_t> s_uNextVertexBuffer{1};
}

void StrategicViewScene::Init()
{
    vertexBuffer = s_uNextVertexBuffer.fetch_add(1);
    vertexCount = kVertexCount;
    vertexUsage = kVertexUsage;
    vertexFormat = kVertexFormat;
    Platform::StandInTrace::Record("StrategicViewScene", "Init");
}

// Returns the scene to its defaults, but the counter does not step back: a scene that got 1
// receives a higher number on its next Init.
void StrategicViewScene::Release()
{
    *this = StrategicViewScene{};
    Platform::StandInTrace::Record("StrategicViewScene", "Release");
}

void StrategicView_Load(uint32_t worker, const RenderSettings* settings, const WorldViewSystems& systems)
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
    // Only names are passed here, without a consumer object to configure.
    for (const char* name : {"StrategicView_Properties", "StrategicView_Sprite", "StrategicView_Route",
                             "StrategicView_TerrainType", "StrategicView_TerrainBlendCorners",
                             "StrategicView_TerrainBlend", "StrategicView_Translate", "Overlay"})
        manager.RegisterConsumer(name);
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

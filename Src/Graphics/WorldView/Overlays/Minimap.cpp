/*
 * Keeps three pieces of file-wide state: the test width, the rectangle framed last and the image
 * control. Framing reads the width and stores its result for the look-at getter, while the load,
 * create, render, unload and shutdown steps leave only a trace record.
 */
#include "Graphics/WorldView/Overlays/Minimap.h"

#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/ArtDefStandIns.h"
#include "Platform/StandInTrace.h"

#include <atomic>

namespace
{
// Relaxed access is enough because the width stands alone and publishes no other data.
std::atomic<float> g_fFramedWidth{0.0f};
ZhqVector4 g_LookAt{0.0f, 0.0f, 0.0f, 0.0f};
} // namespace

ZhqVector4 Minimap_BuildFrameData(const ZhqVector4& rectangle)
{
    ZhqVector4 framed = rectangle;
    const float width = g_fFramedWidth.load(std::memory_order_relaxed);
    // Only x and z change: x 10, z 30 and width 40 give centre 20, so x becomes 0 and z becomes
    // 40.
    if (width > 0.0f)
    {
        const float centre = (rectangle.x + rectangle.z) * 0.5f;
        framed.x = centre - width * 0.5f;
        framed.z = centre + width * 0.5f;
    }
    g_LookAt = framed;
    return framed;
}

void Minimap_Render(const void* renderView, const WorldGrid& grid, const float parchmentTransform[4])
{
    (void)renderView;
    (void)grid;
    (void)parchmentTransform;
    Platform::StandInTrace::Record("Minimap", "Render");
}

ZhqVector4 Minimap_GetLookAtRectangle()
{
    return g_LookAt;
}

void Minimap_SetFramedWidthForTests(float width)
{
    g_fFramedWidth.store(width, std::memory_order_relaxed);
}

void Minimap_Load(const GraphicsOptions* settings)
{
    (void)settings;
    Platform::StandInTrace::Record("Minimap", "Load");
}

void Minimap_Unload()
{
    Platform::StandInTrace::Record("Minimap", "Unload");
}

void Minimap_RegisterArtDefConsumers(ArtDefManager& manager)
{
    // Static, so the pointer given to the manager stays valid after this function returns.
    static StandInArtDefConsumer consumer;
    manager.RegisterConsumer("Minimap", &consumer, 1);
}

void Minimap_Create(const WorldGrid& grid, const WorldViewCreateInfo& info)
{
    (void)grid;
    (void)info;
    Platform::StandInTrace::Record("Minimap", "Create");
}

void Minimap_Shutdown()
{
    Platform::StandInTrace::Record("Minimap", "Shutdown");
}

namespace
{
void*& MinimapImageControl()
{
    static void* control = nullptr;
    return control;
}
} // namespace

void Minimap_SetImageControl(void* control)
{
    MinimapImageControl() = control;
}

void* Minimap_GetImageControl()
{
    return MinimapImageControl();
}

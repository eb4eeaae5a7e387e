#pragma once
// What the overlay frame asks of every world-view overlay.
#include <cstdint>

namespace Graphics
{
class CommandStream;
}
namespace AssetObjects
{
class ArtDefCollection;
}

struct OverlayRenderContext;

class Overlay
{
public:
    virtual ~Overlay() = default;
    virtual const char* GetName() const = 0;
    // Owned by the caller.
    virtual Graphics::CommandStream* CreateCommandStream() = 0;
    // Records this overlay's draws for one map copy; returns the command set it closed.
    virtual uint32_t Render(const OverlayRenderContext& context) = 0;
    // The "Overlay" elements of the "Overlays" art, at every art configuration.
    virtual void ConfigureArt(const AssetObjects::ArtDefCollection& collection) = 0;
};

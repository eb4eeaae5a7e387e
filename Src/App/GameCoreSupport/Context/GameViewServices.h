#pragma once
// What the UI tables and the serializer use of the game view: its camera and grid, the render
// view selection, the screen/world/hex conversions and ending the running game. The game
// view state implements it; ApplicationServices::GetGameView hands it out.
#include "Types/Math/ZhqVector.h"

#include <cstdint>

// The scene's, declared only: the face does not make its users build against the scene.
class GameCamera;
struct WorldGrid;

namespace App
{
class GameViewServices
{
public:
    // Render view selection.
    static constexpr int32_t kWorldView = 0;
    static constexpr int32_t kStrategicView = 1;

    // Ends the running game; nothing when none is running.
    virtual void Shutdown() = 0;

    // Queries of the UI layer (only while the game view is current).
    virtual ZhqVector3 ScreenToWorld(float x, float y) const = 0;
    virtual ZhqVector3 WrapWorldPosition(float x, float y) const = 0;
    virtual TZhqInt2 WorldToHex(const ZhqVector3& world) const = 0;
    virtual int32_t GetHexDirectionAt(const ZhqVector3& world) const = 0;

    virtual int32_t GetRenderViewSelection() const = 0;
    // A game runs in the view (from its world-view set-up to its shut-down).
    virtual bool IsGameRunning() const = 0;
    virtual bool IsMarketingModeOn() const = 0;
    virtual const WorldGrid& GetWorldGrid() const = 0;
    virtual GameCamera& GetCamera() = 0;

protected:
    ~GameViewServices() = default;
};
} // namespace App

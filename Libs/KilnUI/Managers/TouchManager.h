#pragma once
// The touch manager: at most two tracked touch points (UI pixels) turned into the pointer the UI
// works with, a few gestures (two-finger drag, pinch, long single-finger move, double tap), the
// touch tooltip point and the script queries. Owned by the UI manager, which feeds it every
// pointer record before the rest of its input walk.
#include <cstdint>

#include "Types/Math/ZhqVector.h"

struct lua_State;

namespace KilnUI
{
class KilnUI_UIManager;
struct InputStruct;

struct TouchPoint
{
    int32_t id;
    int32_t x;
    int32_t y;
};

// The process-wide touch tables; the touch manager writes them, other UI code reads them.
struct TouchPoints
{
    TouchPoint current[2];
    TouchPoint start[2];
    int32_t count;
    float pinchStartDistance;
    float pinchDelta;
    int32_t holdMoveCount;
};
TouchPoints& GetTouchPoints();

class TouchManager
{
public:
    // Gesture bits (the values scripts know from the Gestures table).
    static constexpr uint32_t kStarted = 0x2;
    static constexpr uint32_t kDragging = 0x10;
    static constexpr uint32_t kStretching = 0x20;
    static constexpr uint32_t kHolding = 0x40;
    static constexpr uint32_t kToolTipValid = 0x80;
    static constexpr uint32_t kAnyExtra = 0x100;
    static constexpr uint32_t kAny = 0x120;
    static constexpr int64_t kDoubleTapMs = 500;
    static constexpr int32_t kHoldMoves = 50;

    // Milliseconds since 1970-01-01 UTC; tests fix it.
    using Clock = int64_t (*)();

    explicit TouchManager(KilnUI_UIManager* manager = nullptr, Clock clock = nullptr);
    ~TouchManager();
    TouchManager(const TouchManager&) = delete;
    TouchManager& operator=(const TouchManager&) = delete;

    // The table updates, called before ProcessInput for each pointer record.
    void OnTouchDown(int32_t id, int32_t x, int32_t y);
    void OnTouchMove(int32_t id, int32_t x, int32_t y);
    void OnTouchUp(int32_t id);
    // Gesture recognition and the pointer; true when the record is consumed.
    bool ProcessInput(const InputStruct& input);
    // Drops every point and the transient gestures.
    void Reset();

    void SetAppFocus(bool focus);
    void Shutdown() { Reset(); }
    bool HasAppFocus() const { return m_bFocus; }

    uint32_t GetTouchPointCount() const;
    int32_t GetTouchPointIDByIndex(uint32_t index) const;
    bool IsAnyGestureStarted() const { return (m_uGestureFlags & kStarted) != 0; }
    bool WasAnyGestureStarted() const { return (m_uPreviousGestureFlags & kStarted) != 0; }
    bool IsInAnyGesture() const { return (m_uGestureFlags & kAny) != 0; }
    bool WasInAnyGesture() const { return (m_uPreviousGestureFlags & kAny) != 0; }
    bool IsInGesture(uint32_t mask) const { return (m_uGestureFlags & mask) != 0; }
    bool WasInGesture(uint32_t mask) const { return (m_uPreviousGestureFlags & mask) != 0; }

    bool GetTouchPointLocation(int32_t id, int32_t& x, int32_t& y) const;
    // Distance and angle (radians, counter-clockwise on screen) since the point went down.
    bool GetTouchPointDeltaFromStart(int32_t id, float& distance, float& angle) const;
    // The point whose angle has the largest magnitude (the first on a tie), with its distance.
    bool GetTouchPointMaxDeltaFromStart(float& distance, float& angle) const;
    ZhqVector2 GetToolTipPoint() const { return m_ToolTipPoint; }
    float GetGestureDistance(int32_t gesture) const;
    float GetGestureStartDistanceThreshold(int32_t gesture) const;
    void SetGestureStartDistanceThreshold(int32_t gesture, float value);
    uint32_t GetGestureFlags() const { return m_uGestureFlags; }
    uint32_t GetPreviousGestureFlags() const { return m_uPreviousGestureFlags; }
    // The application's start-up choices: the boolean setting (false by default) and extra
    // gesture bits that recognition never clears.
    void SetAppSetting(bool on) { m_bAppSetting = on; }
    bool GetAppSetting() const { return m_bAppSetting; }
    void AddGestureFlags(uint32_t bits) { m_uGestureFlags |= bits; }
    void SetClock(Clock clock);

    // The raw Lua functions (self first).
    static int lGetGestureDistance(lua_State* state);
    static int lGetGestureStartDistanceThreshold(lua_State* state);
    static int lGetToolTipPoint(lua_State* state);
    static int lGetTouchPointDeltaFromStart(lua_State* state);
    static int lGetTouchPointLocation(lua_State* state);
    static int lGetTouchPointMaxDeltaFromStart(lua_State* state);
    static int lIsInGesture(lua_State* state);
    static int lSetGestureStartDistanceThreshold(lua_State* state);
    static int lWasInGesture(lua_State* state);

private:
    float NormalizedDistance() const;
    void MovePointerTo(float x, float y);

    KilnUI_UIManager* m_pManager;
    Clock m_pfnClock;
    int64_t m_iLastDownTime = 0;
    int64_t m_iPreviousDownTime = 0;
    uint32_t m_uGestureFlags = 9;
    float m_fDragStartThreshold = 9.0f;
    float m_fStretchStartThreshold = 0.1f;
    uint32_t m_uPreviousGestureFlags = 0;
    ZhqVector2 m_ToolTipPoint{0.0f, 0.0f};
    bool m_bFocus = true;
    bool m_bAppSetting = false;
};

// Registers the manager's Lua type (once).
void RegisterTouchManagerLuaType();
} // namespace KilnUI

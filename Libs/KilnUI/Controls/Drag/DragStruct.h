#pragma once
// The record of one drag event, built on the stack and handed to the native handler and the
// Lua callback; valid only during the call. Scripts read whole numbers (truncated toward zero),
// so the normalised values read 0 until a whole width or height is reached.
#include <cstdint>

namespace KilnUI
{
class DragControl;

enum DragKind : uint8_t
{
    DRAG_DOWN = 0,
    DRAG_DRAG = 1,
    DRAG_DROP = 2,
};

struct DragStruct
{
    float CoordX = 0.0f, CoordY = 0.0f;             // event point less the press origin
    float NormalX = 0.0f, NormalY = 0.0f;           // coord / the control's size
    float DeltaX = 0.0f, DeltaY = 0.0f;             // previous pointer position less the event point
    float NormalDeltaX = 0.0f, NormalDeltaY = 0.0f; // delta / the control's size
    float StartX = 0.0f, StartY = 0.0f;             // the grab point within the control
    DragControl* Control = nullptr;
    uint8_t Flags = DRAG_DOWN; // the DragKind
    const char* ID = "";

    DragControl* GetControl() const { return Control; }
    int32_t GetCoordX() const;
    int32_t GetCoordY() const;
    int32_t GetDeltaX() const;
    int32_t GetDeltaY() const;
    uint32_t GetFlags() const { return Flags; }
    const char* GetID() const { return ID; }
    int32_t GetNormalDeltaX() const;
    int32_t GetNormalDeltaY() const;
    int32_t GetNormalX() const;
    int32_t GetNormalY() const;
    int32_t GetStartX() const;
    int32_t GetStartY() const;
    bool IsDown() const { return Flags == DRAG_DOWN; }
    bool IsDrag() const { return (Flags & 1) != 0; }
    bool IsDrop() const { return (Flags & 2) != 0; }
};
} // namespace KilnUI

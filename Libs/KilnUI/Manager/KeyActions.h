#pragma once
// Keys to actions: per key code an action byte without modifier and one per modifier entry
// (up to four modifier keys, each with a mask), the action remembered from a key's down for
// its up, and 16 action strings. An action with bit 7 set names an action string, which is
// queued as console input.
#include <cstdint>

namespace KilnUI
{
struct InputStruct;

class KeyActionTable
{
public:
    static constexpr uint32_t kMaxModifiers = 4;
    static constexpr uint32_t kNumKeys = 256; // key codes at or above it have no actions
    static constexpr uint32_t kNumActionStrings = 16;
    static constexpr uint32_t kMaxActionStringBytes = 128;
    static constexpr uint8_t kStringAction = 0x80;

    // False when four modifiers are there already.
    bool AddModifier(uint32_t keyCode, uint8_t mask);
    // modifier -1: the action without modifier; 0 to 3: with that modifier entry held.
    void SetAction(uint32_t keyCode, int32_t modifier, uint8_t action);
    // The action string of an index (0 to 15) as a string-palette id; -1 clears it.
    void SetActionString(uint32_t index, int32_t paletteId);
    void Clear();

    // Key down (kinds 0 and 4) and key up (1 and 5) get their action written into the record;
    // other kinds pass unchanged.
    void Translate(InputStruct& input);

    uint8_t GetModifierState() const { return m_uModifierState; }
    // The string index an action names: its low seven bits, at most 15.
    static uint32_t ActionStringIndex(uint8_t action);

private:
    struct Modifier
    {
        uint32_t keyCode;
        uint8_t mask;
    };
    void QueueActionString(uint8_t action) const;

    Modifier m_Modifiers[kMaxModifiers] = {};
    uint32_t m_uModifierCount = 0;
    uint8_t m_uModifierState = 0;
    uint8_t m_Actions[kNumKeys][1 + kMaxModifiers] = {};
    uint8_t m_Remembered[kNumKeys] = {};
    int32_t m_ActionStrings[kNumActionStrings] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};
// The UI's table (one UI per process), used by the key input translation; main thread only.
KeyActionTable& GetKeyActionTable();
} // namespace KilnUI

#pragma once
// One input event as the UI sees it (copied by value): pointer position or key code, touch
// identifier or wheel and horizontal delta, vertical delta, normalised position and delta,
// message type and the modifier and button bits. Readable from Lua through const getters.
#include <cstdint>
#include <cstring>

namespace KilnUI
{
struct InputStruct
{
    // Flag bits.
    static constexpr uint8_t kHoverResend = 0x01;
    static constexpr uint8_t kShift = 0x04;
    static constexpr uint8_t kControl = 0x08;
    static constexpr uint8_t kAlt = 0x10;
    static constexpr uint8_t kLeftButton = 0x20;
    static constexpr uint8_t kRightButton = 0x40;
    static constexpr uint8_t kMiddleButton = 0x80;

    uint32_t m_uWord0 = 0; // x and y (16 bits each), or the key code
    uint32_t m_uWord1 = 0; // touch identifier, or wheel delta and dx (16 bits each)
    int16_t m_iDY = 0;
    uint16_t m_uAfterDY = 0; // analog records: dy and this form the second float
    float m_fNormalizedX = 0.0f;
    float m_fNormalizedY = 0.0f;
    float m_fNormalizedDX = 0.0f;
    float m_fNormalizedDY = 0.0f;
    uint8_t m_uMessageType = 0;
    uint8_t m_uFlags = 0;
    uint8_t m_uCharacter = 0; // key records: the character the key gives (US layout), or 0
    uint8_t m_uAction = 0;    // key records: the bound action (KeyActionTable::Translate), or 0

    static InputStruct Key(uint8_t type, uint32_t key, uint8_t flags = 0);
    static InputStruct Pointer(uint8_t type, int16_t x, int16_t y, uint8_t flags = 0);
    void SetWheel(int16_t wheel, int16_t dx);
    // Analog records: two floats in the second and third 32-bit words.
    void SetAnalog(float first, float second);
    float GetAnalogFirst() const;
    float GetAnalogSecond() const;

    int32_t GetX() const { return Half(m_uWord0, 0); }
    int32_t GetY() const { return Half(m_uWord0, 1); }
    uint32_t GetKey() const { return m_uWord0; }
    int32_t GetTouchID() const
    {
        int32_t id;
        std::memcpy(&id, &m_uWord1, sizeof id);
        return id;
    }
    int32_t GetWheel() const { return Half(m_uWord1, 0); }
    int32_t GetMouseDX() const { return Half(m_uWord1, 1); }
    int32_t GetMouseDY() const { return m_iDY; }
    uint32_t GetMessageType() const { return m_uMessageType; }
    uint32_t GetFlags() const { return m_uFlags; }
    bool IsShiftDown() const { return (m_uFlags & kShift) != 0; }
    bool IsControlDown() const { return (m_uFlags & kControl) != 0; }
    bool IsAltDown() const { return (m_uFlags & kAlt) != 0; }
    bool IsLButtonDown() const { return (m_uFlags & kLeftButton) != 0; }
    bool IsRButtonDown() const { return (m_uFlags & kRightButton) != 0; }
    bool IsMButtonDown() const { return (m_uFlags & kMiddleButton) != 0; }
    bool IsAnyButtonDown() const { return m_uFlags >= 32; }
    uint32_t GetCharacter() const { return m_uCharacter; }

private:
    static int32_t Half(uint32_t word, int which)
    {
        int16_t halves[2];
        std::memcpy(halves, &word, sizeof halves);
        return halves[which];
    }
};

// Registers the record's Lua type (once).
void RegisterInputStructLuaType();
} // namespace KilnUI

#pragma once
// A gesture: a key or mouse button together with the control, shift and alt modifiers.
// Gestures take effect on release; the input bindings compare them with Equals.
#include <cstdint>
#include <string>

namespace App
{
class InputGesture
{
public:
    virtual ~InputGesture() = default;
    virtual uint32_t GetKind() const = 0;
    virtual int32_t GetDeviceId() const { return 0; }
    // Localized text, built on the first request and kept.
    virtual const char* GetDisplayString() = 0;
    // Same kind, same key or button, same three modifiers; false for null.
    virtual bool Equals(const InputGesture* other) const = 0;
};

class KeyboardGesture final : public InputGesture
{
public:
    static constexpr uint32_t kKind = 0x6902C7A5;

    KeyboardGesture(int32_t key, bool control, bool shift, bool alt)
        : m_iKey(key), m_bControl(control), m_bShift(shift), m_bAlt(alt)
    {
    }
    uint32_t GetKind() const override { return kKind; }
    const char* GetDisplayString() override;
    bool Equals(const InputGesture* other) const override;

    int32_t GetKey() const { return m_iKey; }
    bool HasControl() const { return m_bControl; }
    bool HasShift() const { return m_bShift; }
    bool HasAlt() const { return m_bAlt; }

private:
    int32_t m_iKey;
    bool m_bControl;
    bool m_bShift;
    bool m_bAlt;
    bool m_bDisplayBuilt = false;
    std::string m_Display;
};

class MouseGesture final : public InputGesture
{
public:
    static constexpr uint32_t kKind = 0xB5198FF3;

    // Buttons: 1 left, 2 right, 3 middle, 4 and 5 the extra buttons.
    MouseGesture(uint8_t button, bool control, bool shift, bool alt)
        : m_uButton(button), m_bControl(control), m_bShift(shift), m_bAlt(alt)
    {
    }
    uint32_t GetKind() const override { return kKind; }
    const char* GetDisplayString() override;
    bool Equals(const InputGesture* other) const override;

    uint8_t GetButton() const { return m_uButton; }
    bool HasControl() const { return m_bControl; }
    bool HasShift() const { return m_bShift; }
    bool HasAlt() const { return m_bAlt; }

private:
    uint8_t m_uButton;
    bool m_bControl;
    bool m_bShift;
    bool m_bAlt;
    bool m_bDisplayBuilt = false;
    std::string m_Display;
};
} // namespace App

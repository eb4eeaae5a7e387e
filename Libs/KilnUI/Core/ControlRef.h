#pragma once
// A checked handle to a control that another control found at build time (a list box's
// container, a tab control's pages): scripts may destroy the part at any time, and a pooled
// control's memory is soon another control's. The handle gives the control while it lives
// and null once it is destroyed or being destroyed, told apart from a later control at the
// same address by its serial.
#include <cstdint>

namespace KilnUI
{
class ControlBase;

// Whether `control` is still the control that had `serial`.
bool IsSameLiveControl(const ControlBase* control, uint32_t serial);
// Logs once per owner and part that the part is gone and the call does nothing.
void LogPartGone(const ControlBase* owner, const char* part, bool& logged);

template <typename T> class ControlRef
{
public:
    ControlRef() = default;
    explicit ControlRef(T* control) { Reset(control); }
    void Reset(T* control = nullptr)
    {
        m_pControl = control;
        m_uSerial = control ? Base(control)->GetSerial() : 0;
        m_bLogged = false;
    }
    // The control, or null when none was set or it is gone.
    T* Get() const { return IsSameLiveControl(Base(m_pControl), m_uSerial) ? m_pControl : nullptr; }
    // As Get, and a part that was set but is gone is logged once for `owner`.
    T* Use(const ControlBase* owner, const char* part)
    {
        T* control = Get();
        if (!control && m_pControl)
            LogPartGone(owner, part, m_bLogged);
        return control;
    }
    // Compares addresses only (a lookup by identity, never followed).
    bool Holds(const ControlBase* control) const { return control && Base(m_pControl) == control; }

private:
    static const ControlBase* Base(const T* control) { return control; }

    T* m_pControl = nullptr;
    uint32_t m_uSerial = 0;
    bool m_bLogged = false;
};
} // namespace KilnUI

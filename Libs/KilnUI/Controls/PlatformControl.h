#pragma once
// "Platform": a container whose attributes and children are built only when its Type names a
// platform family the program belongs to; otherwise it stays empty.
#include "KilnUI/Core/ControlBase.h"

namespace KilnUI
{
class PlatformControl : public ControlBase
{
public:
    // Platform bits.
    static constexpr uint32_t kNone = 1;
    static constexpr uint32_t kWin32 = 2;
    static constexpr uint32_t kWin64 = 4;
    static constexpr uint32_t kOsx = 8;
    static constexpr uint32_t kIos = 16;
    static constexpr uint32_t kLinux = 32;

    // An object from the class's cache, null when no memory is left.
    static PlatformControl* Create();
    PlatformControl();
    void DestroyControl() override;
    void ExposeSelf(Lua::Table& table) override;
    // No Lua type of its own: a table holding only CData.
    void PushSelf(lua_State* state) override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    uint32_t GetMemSize() override;

    // The mask a Type value names (its first token against the keywords), 0 for none.
    static uint32_t MaskOfType(const char* type);
    uint32_t GetPlatformMask() const { return m_uPlatformMask; }
    uint32_t GetRunningPlatform() const { return m_uRunningPlatform; }

private:
    uint32_t m_uPlatformMask = kNone;
    // The layouts' parts for 64-bit Windows are the ones built, on every system we run on.
    uint32_t m_uRunningPlatform = kWin64;
};
} // namespace KilnUI

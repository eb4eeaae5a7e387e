#pragma once
// The check box ("CheckBox"): a box (a textured button) and a label (a text button) side by
// side, a check image over the box while checked (and an optional one while unchecked). A
// left click toggles the state and calls the check handler, then the click callbacks.
#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Controls/Button/TextButtonControl.h"

namespace KilnUI
{
class CheckBoxControl : public ButtonControlBase
{
public:
    static constexpr uint8_t kTypeCode = 13;
    // Check flags (own word).
    enum CheckFlags : uint32_t
    {
        CHECKED = 0x1,
        NO_STATE_CHANGE = 0x2,
        BOX_ON_LEFT = 0x4,
        HAS_UNCHECK_IMAGE = 0x8,
        USE_SELECTED_TEXTURES = 0x10,
        ALLOW_CLICK_OFF = 0x20, // radio buttons
    };
    static constexpr const char* kDefaultCheckTexture = "../../Assets/KilnUI_Assets/ControlArt/Buttons/CheckMark.dds";

    // An object from the class's cache, null when no memory is left.
    static CheckBoxControl* Create();
    CheckBoxControl();
    ~CheckBoxControl() override;
    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    uint32_t GetMemSize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    bool TestHit(const ZhqVector2& point, const ZhqVector2& position) override;
    bool ClipTestHit(const ZhqVector2& point, const ZhqVector2& position, const ZhqVector4& clip) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    void GetCompoundChildren(Types::List<const ControlBase*>& list) const override;
    void CompoundChildUpdated(ControlBase* child) override;
    bool ProcessMouseInput(const InputStruct& input, bool hit, const ZhqVector2& parentOrigin) override;
    void DoCallback(int32_t kind) override;
    void SetVisState(int32_t state) override;

    virtual void UpdateLayout();
    virtual void SetCheck(bool checked);
    void SetAndCall(bool checked);
    bool IsChecked() { return (m_uCheckFlags & CHECKED) != 0; }
    uint32_t GetCheckFlags() const { return m_uCheckFlags; }
    ButtonControl* GetButton() { return &m_Box; }
    TextButtonControl* GetTextButton() { return &m_Label; }
    void RegisterCheckHandler(const Lua::Function& handler) { m_CheckHandler = handler; }
    void SetNativeCheckHandler(const ButtonCallback& handler) { m_NativeCheckHandler = handler; }
    void SetCheckColor(uint32_t color);
    void SetUnCheckColor(uint32_t color);
    bool SetCheckTexture(const char* name);
    bool SetUnCheckTexture(const char* name);
    void SetCheckTextureOffsetVal(float x, float y);
    void SetUnCheckTextureOffsetVal(float x, float y);
    UIQuad* GetCheckImage() const { return m_pCheck; }
    UIQuad* GetUnCheckImage() const { return m_pUnCheck; }

    static int lSetCheckColor(lua_State* state);
    static int lSetUnCheckColor(lua_State* state);

protected:
    // Reads the check box's attributes (after the caller's own), then the base's.
    void BuildCheckBoxFromXML(const XML::Element& element, ContextBase* context);

    uint32_t m_uCheckFlags = 0;

private:
    bool SetImageTexture(UIQuad*& image, const char* name);
    void RenderImages(Graphics::CommandStream* stream, const ZhqVector2& origin, float alpha, float scaleX,
                      float scaleY, const AABB* clip);

    Lua::Function m_CheckHandler;
    ButtonCallback m_NativeCheckHandler;
    UIQuad* m_pCheck = nullptr;
    UIQuad* m_pUnCheck = nullptr;
    ButtonControl m_Box;
    TextButtonControl m_Label;
    ZhqVector2 m_CheckSize{32.0f, 32.0f};
    ZhqVector2 m_CheckOffset;
    ZhqVector2 m_UnCheckSize{32.0f, 32.0f};
    ZhqVector2 m_UnCheckOffset;
    ZhqVector2 m_TextOffset;
};
} // namespace KilnUI

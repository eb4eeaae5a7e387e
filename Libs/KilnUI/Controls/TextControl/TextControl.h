#pragma once
// The text label ("Label") and the text part of every control that shows text: its text,
// font, colours, width mode and attributes; the layout (TextLayout) runs whenever any of them
// changes and leaves positioned runs and icon placements that drawing only replays.
#include <cstdint>
#include <string>
#include <string_view>

#include "KilnUI/Controls/TextControl/TextLayout.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/UIString.h"

namespace KilnUI
{
struct UITextureInfo;

class TextControl : public ControlBase
{
public:
    // Text flags (own word: the base's flag word is full).
    enum TextFlags : uint32_t
    {
        COLORS_GIVEN = 0x1,
        STYLE_GIVEN = 0x2,
        RAW_TEXT = 0x4,
        REDUCE_WIDTH = 0x8,
        TRUNCATE_WIDTH = 0x10,
        TRUNCATE_HEIGHT = 0x20,
        WRAP = 0x40,
        ALIGN_RIGHT = 0x80,
        ALIGN_CENTRE = 0x100,
        FORCE_NON_IME = 0x200,
        FORCE_IME = 0x400,
        OBSCURED = 0x800,
        SMALL_CAPS_EVERY_WORD = 0x1000,
        WIDTH_RELATIVE = 0x2000,
    };
    static constexpr uint8_t kDefaultFontSize = 18;
    // The base's layout bit of a width relative to the parent.
    static constexpr uint32_t kBaseRelativeWidth = 0x100;

    // The font used when no other can be found (a path or a name the UI manager redirects).
    static void SetDefaultFont(const char* name);
    // The same from a wide path (at most 260 characters kept).
    static void SetDefaultFont(const char16_t* name);
    static std::string GetDefaultFont();
    // Font icons: the layout asks this lookup (the UI manager's icon table) for "[ICON_name]".
    using IconLookup = const TextIcon* (*)(const char* upperName, uint32_t length);
    static void SetIconLookup(IconLookup lookup);
    // Registers a font-icon atlas and gives its index (the same index for a texture of the same
    // name); null gives 0. UninitStaticData destroys the atlas quads.
    static uint32_t AddFontIcon(UITextureInfo* texture);
    static uint32_t GetFontIconAtlasCount();
    static void UninitStaticData();

    explicit TextControl(std::string name);
    TextControl();
    ~TextControl() override;
    // A label from the "TextControl" cache (layouts), null when no memory is left.
    static TextControl* Create();
    // The control when it is a label, else null (null stays null).
    static TextControl* Cast(ControlBase* control)
    {
        return control && control->GetType() == TYPE_TEXT ? static_cast<TextControl*>(control) : nullptr;
    }
    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    void PerspectiveRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                           const ZhqVector3& eye, const float& depth) override;
    uint32_t GetMemSize() override;
    void CalculateSize() override;
    void SetColor(uint32_t color) override;
    void SetColorSet(const char* name) override;

    // Reads the text attributes; also used by controls that embed a label.
    void BuildCoreFromXML(const XML::Element& element, ContextBase* context);

    void SetText(const char* text);
    // Null when there is no text (Lua sees nil).
    const char* GetTextChars() const { return HasText() ? m_pText->GetText() : nullptr; }
    // A copy of the text (empty without text); GetTextView reads it in place.
    std::string GetText() const { return std::string(GetTextView()); }
    std::string_view GetTextView() const
    {
        return m_pText ? std::string_view(m_pText->GetText(), m_pText->GetLength()) : std::string_view();
    }
    bool HasText() const { return m_pText && m_pText->GetLength() != 0; }
    void SetFont(const char* name, uint8_t size);
    void SetFontSize(int32_t size);
    int32_t GetFontSize() const { return m_uFontSize; }
    uint32_t GetFont() const { return m_uFace; }
    uint8_t GetFontStyle() const { return m_uStyle; }
    // The drawing style by name (an unknown name gives none) or by value; either marks the
    // style as the label's own. No relayout: the style does not change the layout.
    void SetFontStyle(const char* name);
    void SetFontStyle(uint8_t style);
    // Drops the text, its runs and its icon placements.
    void Release();
    void SetColor(uint32_t color, int32_t index);
    void SetColorSet(const ColorSet& set);
    const ColorSet& GetColors() const { return m_Colors; }
    void SetWrapWidth(float width);
    void SetTruncateWidth(float width);
    void SetReduceWidth(float width);
    void SetTruncateHeight(float height);
    void SetParseTags(bool raw);
    void SetTextObscured(bool obscured);
    bool IsTextObscured() const { return (m_uTextFlags & OBSCURED) != 0; }
    void SetForceIME(bool value);
    void SetForceNonIME(bool value);
    void SetAlignment(char letter);
    // Turns the drawn text by `degrees` (no relayout).
    void Rotate(float degrees);
    const float* GetRotation() const { return m_Rotation; }
    uint32_t GetTextFlags() const { return m_uTextFlags; }
    // A "full" or "parent" width value, or a parent-relative "Size" width of the base: the
    // width limit follows the nearest ancestor that does not size itself to its content.
    bool IsWidthRelative() const { return (m_uTextFlags & WIDTH_RELATIVE) || (m_uLayoutFlags & kBaseRelativeWidth); }
    float GetWidthLimit() const { return m_fWidthLimit; }
    uint32_t GetRows() const { return m_uRows; }
    int32_t GetRowCount() { return static_cast<int32_t>(m_uRows); }
    int32_t GetStringSize(const char* text);
    // Lays the text out; true when it did (initialised, with text).
    bool RebuildText();
    const TextLayoutResult& GetLayout() const { return m_Layout; }

    // Lua: SetText and SetString (text; nil or nothing clears).
    static int lSetText(lua_State* state);
    static int lLocalizeAndSetText(lua_State* state);
    static int lSetColor(lua_State* state);
    static int lSetColorByName(lua_State* state);
    static int lSetFontByName(lua_State* state);
    static int lSetFontSize(lua_State* state);

private:
    void ApplyWidth(const char* value, uint32_t mode);
    void SetWidthMode(uint32_t mode, float width);
    void Relayout();
    void SubmitBlocks(Graphics::CommandStream* stream, const ZhqVector2& origin, bool clip, const AABB* box,
                      float alpha, float valueA, float valueB);
    void OnTextSystemUpdate(const void* record);

    std::string m_Name;
    // The text in a pooled string of the smallest class that holds it; null without text.
    UIStringBase* m_pText = nullptr;
    std::string m_FontName;
    TextLayoutResult m_Layout;
    ColorSet m_Colors{0xFFFFFFFFu, 0x000000FFu, 0};
    float m_Rotation[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    uint32_t m_uTextFlags = 0;
    uint32_t m_uFace = kTextNoFace;
    uint32_t m_uRows = 0;
    float m_fWidthLimit = 0.0f;
    float m_fWidthOffset = 0.0f;
    float m_fTruncateHeight = 0.0f;
    int32_t m_iSmallCapsLeading = 0;
    int16_t m_sLeadingOffset = 0;
    int16_t m_sKerning = 0;
    uint8_t m_uStyle = 0;
    uint8_t m_uFontSize = 0;
    uint8_t m_uSmallCapsSize = 0;
    bool m_bListening = false;
};

// Registers the label's Lua type (once).
void RegisterTextControlLuaType();
} // namespace KilnUI

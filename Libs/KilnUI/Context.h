#pragma once
// Stand-ins for the text control and the tutorial manager, replaced by the text controls
// and the UI managers work: the label keeps its text (and records it in the stand-in trace),
// the tutorial manager records its state. The real contexts come with this header.
#include <cstdint>
#include <string>

#include "KilnUI/Contexts/LuaContext.h"
#include "KilnUI/Core/ControlBase.h"

namespace KilnUI
{
class TextControl : public ControlBase
{
public:
    static void SetDefaultFont(const char* name);
    static std::string GetDefaultFont();

    explicit TextControl(std::string name);
    TextControl();
    // A label from the "TextControl" cache (layouts), null when no memory is left.
    static TextControl* Create();
    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    // Reads "String" (through the manager's Localize) besides the base attributes.
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void SetText(const char* text);
    const char* GetTextChars() const { return m_Text.c_str(); }
    // Lua: SetText and SetString (text; nil clears).
    static int lSetText(lua_State* state);
    void SetFontSize(int32_t size);
    const std::string& GetText() const { return m_Text; }
    int32_t GetFontSize() const { return m_iFontSize; }

private:
    std::string m_Name;
    std::string m_Text;
    int32_t m_iFontSize = 0;
};

// Registers the label's Lua type (once).
void RegisterTextControlLuaType();

class TutorialManager
{
public:
    void SetState(int32_t state);
    int32_t GetState() const { return m_iState; }
    // Set while the input walk is inside a highlighted control's subtree.
    bool insideHighlight = false;
    // Takes no input yet.
    bool ProcessInput(const InputStruct& input)
    {
        (void)input;
        return false;
    }

private:
    int32_t m_iState = 0;
};
} // namespace KilnUI

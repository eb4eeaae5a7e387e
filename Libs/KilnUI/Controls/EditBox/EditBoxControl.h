#pragma once
// "EditBox": a single-line text entry. It holds UTF-8 text, a caret on a character boundary and
// a whole-text mark, and edits the text from the characters and keys the UI manager routes to
// the one box holding keyboard focus. Edit mode keeps a restore point (Escape goes back to it)
// and commits when focus goes.
#include "KilnUI/Controls/ColorBox/ColorBoxControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/ControlBase.h"
#include "LuaSystem/Lua/Function.h"
#include <string>

namespace KilnUI
{
class EditBoxControl : public ControlBase
{
public:
    static constexpr uint8_t kTypeCode = 24;
    // Typed text never grows past this many bytes; SetText cuts there (at a character start).
    static constexpr uint32_t kMaxTextBytes = 512;
    static constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
    static constexpr uint32_t kDefaultCaretColor = 0xFFBEFFFFu;
    static constexpr uint32_t kDefaultHighlightColor = 0x635A5A5Au;
    // Gap between the box and the number pad shown under (or over) it.
    static constexpr float kNumpadGap = 3.0f;
    // Key codes the box reacts to (the "Keys" table's numbers).
    enum Key : int32_t
    {
        KEY_HOME = 78,
        KEY_DELETE = 80,
        KEY_END = 81,
        KEY_LEFT = 83,
        KEY_RIGHT = 85,
        KEY_OEM_3 = 93,
        KEY_TAB = 101,
        KEY_RETURN = 102,
        KEY_ESCAPE = 103,
        KEY_BACK = 104,
    };
    enum EditFlags : uint32_t
    {
        HAS_FOCUS = 0x1,
        CARET_VISIBLE = 0x2,
        NUMBER_INPUT = 0x4,
        EDIT_MODE = 0x8,
        KEEP_FOCUS = 0x10,
        ALL_SELECTED = 0x20,
        OBSCURE = 0x40,
    };
    struct CommitRecord
    {
        EditBoxControl* m_pControl;
        void* m_pReserved;
        const char* m_pText;
    };
    struct KeyRecord
    {
        EditBoxControl* m_pControl;
        void* m_pReserved;
        int32_t m_iKey;
    };
    using CommitFunction = void (*)(void* object, const CommitRecord* record);
    // The box ignores the result; a caller such as a console reads whether the key was its own.
    using KeyFunction = bool (*)(void* object, const KeyRecord* record);
    // Told of each change of the text and of each typed character (its UTF-8 text).
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void OnStringChanged(EditBoxControl&) {}
        virtual void OnCharTyped(EditBoxControl&, const std::string&) {}
        virtual void OnCommit(EditBoxControl&, bool /*final*/) {}
        virtual void OnFocusTaken(EditBoxControl&) {}
    };

    static EditBoxControl* Create();
    EditBoxControl();
    ~EditBoxControl() override;
    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Initialize() override;
    void Render(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha, const float& scaleX,
                const float& scaleY) override;
    void ClipRender(Graphics::CommandStream* stream, const ZhqVector2& position, const float& alpha,
                    const float& scaleX, const float& scaleY, const AABB& clip) override;
    uint32_t GetMemSize() override;
    // The colour of the shown text.
    void SetColor(uint32_t color) override;
    void GetCompoundChildren(Types::List<const ControlBase*>& list) const override;
    bool IsCompoundChild(const ControlBase* child) const override;

    // Keyboard input from the router; true when the box consumes it.
    virtual bool HandleCharacter(uint16_t character);
    virtual bool HandleKeyDown(int32_t keyCode, bool alreadyDown);
    virtual bool HandleKeyUp(int32_t keyCode);

    bool HasFocus() const override { return (m_uEditFlags & HAS_FOCUS) != 0; }
    void LostFocus() override;
    void TakeFocus() override;
    int32_t GetFocusStop() const override { return m_iFocusStop; }
    void Update(float dt) override;
    bool ProcessInput(const InputStruct& input, const ZhqVector2& position) override;
    void TestDropFocus() override;
    void DropFocus();

    void SetText(const char* text);
    void ClearString();
    const std::string& GetText() const { return m_Text; }
    uint32_t GetCaretIndex() const { return m_uCaretIndex; }
    float GetCaretX() const { return m_fCaretX; }
    float GetScrollX() const { return m_fScrollX; }
    uint32_t GetEditFlags() const { return m_uEditFlags; }
    void SetEditFlag(uint32_t flag, bool on) { m_uEditFlags = on ? (m_uEditFlags | flag) : (m_uEditFlags & ~flag); }
    void SetNumberInput(bool on) { SetEditFlag(NUMBER_INPUT, on); }
    bool GetNumberInput() const { return (m_uEditFlags & NUMBER_INPUT) != 0; }
    // "MaxLength": 1..127 limits the characters (buffer 4n+1), 0 refuses all, more is no limit.
    void ApplyMaxLength(int64_t n);
    // Taken only when 4n+1 fits the buffer.
    void SetMaxCharacters(uint32_t n);
    uint32_t GetMaxCharacters() const { return m_uMaxCharacters; }
    uint32_t GetBufferSize() const { return m_uBufferSize; }
    void SetFocusStop(int32_t stop) { m_iFocusStop = stop; }
    // Toggles the whole-text mark (a double click on a focused box).
    void ToggleAllSelected();
    void SetCommitHandler(void* object, CommitFunction function)
    {
        m_pCommitObject = object;
        m_pfnCommit = function;
    }
    void SetKeyHandler(void* object, KeyFunction function)
    {
        m_pKeyObject = object;
        m_pfnKey = function;
    }
    void SetListener(Listener* listener) { m_pListener = listener; }
    // Script callbacks. RegisterCallback also reports every typed character (final false).
    void RegisterCallback(const Lua::Function& callback);
    void RegisterCommitCallback(const Lua::Function& callback);
    void RegisterCharCallback(const Lua::Function& callback) { m_CharCallback = callback; }
    void RegisterHasFocusCallback(const Lua::Function& callback) { m_HasFocusCallback = callback; }
    void RegisterStringChangedCallback(const Lua::Function& callback) { m_StringChangedCallback = callback; }
    int32_t GetVoid1() { return m_iVoid1; }
    int32_t GetVoid2() { return m_iVoid2; }
    void SetVoid1(int32_t value) { m_iVoid1 = value; }
    void SetVoid2(int32_t value) { m_iVoid2 = value; }
    void SetVoids(int32_t void1, int32_t void2)
    {
        m_iVoid1 = void1;
        m_iVoid2 = void2;
    }
    bool HasFocusForScripts() const { return HasFocus(); }
    void TakeFocusForScripts() { TakeFocus(); }
    // The text as scripts read it: each "{" written as "\{" (never two backslashes).
    std::string GetEscapedText() const;
    // Lua: GetText and LocalizeAndSetText read their own arguments.
    static int lGetText(lua_State* state);
    static int lLocalizeAndSetText(lua_State* state);
    // The parts, brought up to date first.
    TextControl& GetTextDisplay()
    {
        SyncParts();
        return m_TextDisplay;
    }
    const ColorBoxControl& GetCaret()
    {
        SyncParts();
        return m_Caret;
    }
    const ColorBoxControl& GetHighlight()
    {
        SyncParts();
        return m_Highlight;
    }
    const ZhqVector2& GetParentOffset() const { return m_ParentOffset; }

    // Input-method composition: Begin saves the text, Update replaces what followed it,
    // the cursor moves by characters, End keeps the saved state.
    bool BeginComposition();
    bool UpdateComposition(const char16_t* text);
    bool SetCompositionCursor(uint32_t characterIndex);
    bool EndComposition();

protected:
    // The advance of one character in the display's font ('*' when obscured).
    virtual float CharacterAdvance(uint32_t codePoint);

private:
    // The parts know the box as their parent (anchoring inside it) but are no listed children.
    void AdoptPart(ControlBase* part);
    void ReadPartColor(const XML::Element& element, const char* name, ColorBoxControl& part);
    void SizeHighlight();
    void DrawParts(Graphics::CommandStream* stream, const ZhqVector2& origin, float alpha, float scaleX, float scaleY,
                   const AABB& partClip, const AABB& textClip);
    // The manager's number pad, for a number box; null otherwise.
    ControlBase* NumberPad() const;
    void ShowNumberPad();
    // Edits only mark the display and the caret; they take the text and their places here,
    // once before the next update, draw or look at them, so typing costs no layout per key.
    void SyncParts();
    bool InsertCodePoint(uint32_t codePoint);
    float TextWidth();
    void ApplyScrollRule();
    void PlaceCaret();
    void MoveEnd();
    void MoveLeft();
    void MoveRight();
    void TextChanged();
    void Commit(bool final);
    void RestoreBackup();
    // Pushes the box and calls `callback` with the given leading arguments and the box.
    void CallScript(const Lua::Function& callback, const char* first, const char* second, int flag);

    void* m_pCommitObject = nullptr;
    CommitFunction m_pfnCommit = nullptr;
    void* m_pKeyObject = nullptr;
    KeyFunction m_pfnKey = nullptr;
    Listener* m_pListener = nullptr;
    Lua::Function m_CommitCallback;
    Lua::Function m_CharCallback;
    Lua::Function m_HasFocusCallback;
    Lua::Function m_StringChangedCallback;
    bool m_bCallbackOnEveryChar = false;
    int32_t m_iVoid1 = 0;
    int32_t m_iVoid2 = 0;
    uint32_t m_uBufferSize = kMaxTextBytes;
    uint32_t m_uMaxCharacters = kNoLimit;
    std::string m_Text;
    std::string m_SavedText;
    float m_fCaretX = 0.0f;
    float m_fScrollX = 0.0f;
    uint32_t m_uCaretIndex = 0;
    float m_fBlinkTime = 0.0f;
    uint32_t m_uEditFlags = 0;
    int32_t m_iFocusStop = -1;
    // The parent offset of the click that gave focus: the drop test hits the box there.
    ZhqVector2 m_ParentOffset;
    // A high surrogate waiting for its low half.
    uint16_t m_uPendingHigh = 0;
    std::string m_Backup;
    float m_fBackupCaretX = 0.0f;
    float m_fBackupScrollX = 0.0f;
    uint32_t m_uBackupCaretIndex = 0;
    enum StaleParts : uint8_t
    {
        STALE_TEXT = 0x1,
        STALE_PLACE = 0x2,
    };
    uint8_t m_uStaleParts = 0;
    TextControl m_TextDisplay;
    ColorBoxControl m_Caret;
    ColorBoxControl m_Highlight;
};

// The EditBoxControl Lua type (once).
void RegisterEditBoxLuaType();
} // namespace KilnUI

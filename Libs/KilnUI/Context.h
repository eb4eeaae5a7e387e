#pragma once
// Stand-in for the UI contexts and controls, replaced by the UI framework and its controls:
// a context records its base name and its life (initialised, hidden, root, show handler)
// in the stand-in trace and builds nothing from its layout; control lookup answers a
// recording text control only for names that tests register.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "KilnUI/Core/ControlBase.h"

namespace KilnUI
{
class TextControl : public ControlBase
{
public:
    static void SetDefaultFont(const char* name);
    static std::string GetDefaultFont();

    explicit TextControl(std::string name) : m_Name(std::move(name)) { m_eType = TYPE_TEXT; }
    TextControl() { m_eType = TYPE_TEXT; }
    // A label from the "TextControl" cache (layouts), null when no memory is left.
    static TextControl* Create();
    void DestroyControl() override;
    void SetText(const char* text);
    void SetFontSize(int32_t size);
    const std::string& GetText() const { return m_Text; }
    int32_t GetFontSize() const { return m_iFontSize; }

private:
    std::string m_Name;
    std::string m_Text;
    int32_t m_iFontSize = 0;
};

class ContextBase
{
public:
    static constexpr uint32_t kFlagHidden = 0x4;
    static constexpr uint32_t kBaseNameCapacity = 260; // 259 characters

    ContextBase();
    virtual ~ContextBase();
    // The frame update of a root context (nothing to update yet).
    virtual void Update(float dt) { (void)dt; }
    // Draws the context's controls; a null stream means the context's own layer. The stand-in
    // has no controls, so nothing is drawn.
    virtual void Render(Graphics::CommandStream* stream, const ZhqVector2& offset, const float& alpha,
                        const float& valueA, const float& valueB)
    {
        (void)stream, (void)offset, (void)alpha, (void)valueA, (void)valueB;
    }

    // The layout's base name, cut to 259 characters.
    void SetBaseFileName(const char16_t* name);
    const std::u16string& GetBaseFileName() const { return m_BaseName; }
    // Builds the context from its layout and runs its script (here: only recorded).
    bool Initialize();
    void SetHide(bool hidden);
    bool IsHidden() const { return (flags & kFlagHidden) != 0; }
    void CallShowHandler();
    // Releases the context's contents before destruction.
    void Shutdown();
    // Destroys the context and returns its block to the UI manager.
    void DestroyControl();
    ControlBase* InternalLookUpControl(const char* name);

    bool IsInitialized() const { return m_bInitialized; }
    bool IsRoot() const { return m_bRoot; }
    void SetRoot(bool root) { m_bRoot = root; }
    uint32_t GetShowHandlerCalls() const { return m_uShowCalls; }
    // The base name as UTF-8, for traces and tests.
    std::string GetName() const;

    uint32_t flags = 0;

private:
    std::u16string m_BaseName;
    bool m_bInitialized = false;
    bool m_bRoot = false;
    uint32_t m_uShowCalls = 0;
    std::map<std::string, std::unique_ptr<TextControl>> m_Controls;
};

class LuaContext final : public ContextBase
{
public:
    // Sets the base name (cut to 259 characters) and initialises from it.
    bool SetBaseFileNameAndInitialize(const char16_t* name);
};

class TutorialManager
{
public:
    void SetState(int32_t state);
    int32_t GetState() const { return m_iState; }

private:
    int32_t m_iState = 0;
};
} // namespace KilnUI

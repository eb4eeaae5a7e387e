#pragma once
// A context whose behaviour is a Lua script: "<name>.xml" is its layout, "<name>.lua" its
// script, run in a script thread of its own that sees the context (ContextPtr), its named
// controls (Controls) and the UI manager. The script registers handlers that the context
// calls when it is shown, hidden, updated, refreshed, given input, told about application
// focus or shut down. A change to either file reloads the context.
#include "KilnUI/Contexts/ContextBase.h"
#include "LuaSystem/Lua/Function.h"
#include "LuaSystem/Lua/Table.h"

namespace LuaSystem
{
class LuaThread;
}

namespace KilnUI
{
class LuaContext : public ContextBase
{
public:
    // Handler bits of the state flags.
    static constexpr uint32_t HAS_UPDATE = 0x100000;
    static constexpr uint32_t HAS_REFRESH = 0x200000;
    static constexpr uint32_t HAS_POST_INIT = 0x400000;
    static constexpr uint32_t HAS_SHUTDOWN = 0x800000;
    static constexpr uint32_t HAS_INPUT = 0x1000000;
    static constexpr uint32_t HAS_SHOW = 0x2000000;
    static constexpr uint32_t HAS_HIDE = 0x4000000;
    static constexpr uint32_t HAS_INIT = 0x8000000;
    static constexpr uint32_t UNIFY_CLICK_AND_TAP = 0x10000000;

    // A Lua context from the "LuaContext" cache; null when none can be had.
    static LuaContext* Create();

    LuaContext();
    ~LuaContext() override;

    // ---- Overrides.
    void DestroyControl() override;
    void PushSelf(lua_State* state) override;
    void Initialize() override;
    void BuildFromXML(const XML::Element& element, ContextBase* context) override;
    void Update(float dt) override;
    bool ProcessInput(const InputStruct& input, const ZhqVector2& position) override;
    uint32_t GetMemSize() override;
    void Shutdown() override;
    void RegisterControlName(const char* name, ControlBase* control) override;
    void BuildCoreFromXML(const XML::Element& element, ContextBase* context) override;
    void CallShowHandler() override;
    void CallHideHandler() override;
    void CallAppRegainedFocusHandler() override;
    void CallAppLostFocusHandler() override;
    // Stores the base name (at most 259 characters) and initialises.
    virtual void InitializeFromFile(const char16_t* name);

    // ---- Lua methods (LuaContextMethods.cpp).
    ControlBase* BuildInstance(const char* name, Lua::Table table);
    ControlBase* BuildInstanceForControl(const char* name, Lua::Table table, ControlBase* parent);
    ControlBase* BuildInstanceForControlAtIndex(const char* name, Lua::Table table, ControlBase* parent, int32_t index);
    void CallParentShowHideHandler(bool hidden);
    void ClearRefreshHandler();
    void ClearRequestRefresh() { m_bRefreshRequested = false; }
    void ClearUpdate();
    bool IsHotLoad() const;
    void RequestRefresh() { m_bRefreshRequested = true; }
    // A script's Reload: the script calling it may be running in this context's thread, which
    // a reload ends, so the reload waits for the start of the context's next update.
    void ReloadFromScript() { m_bReloadRequested = true; }
    void SetAppLostFocusHandler(const Lua::Function& handler);
    void SetAppRegainedFocusHandler(const Lua::Function& handler);
    void SetHideHandler(const Lua::Function& handler);
    void SetInitHandler(const Lua::Function& handler);
    void SetPostInit(const Lua::Function& handler);
    void SetRefreshHandler(const Lua::Function& handler);
    void SetShowHandler(const Lua::Function& handler);
    void SetShowHideHandler(const Lua::Function& handler);
    void SetShutdown(const Lua::Function& handler);
    void SetUpdate(const Lua::Function& handler);
    void UnifyClickAndTap(bool on);
    static int lLoadNewContext(lua_State* state);
    static int lSetInputHandler(lua_State* state);
    static int lLookUpControl(lua_State* state);

    LuaSystem::LuaThread* GetThread() const { return m_pThread; }
    // Threads made for the context so far: a reload makes a new one, which may take the freed
    // one's address, so the address alone cannot tell a reload.
    uint32_t GetThreadGeneration() const { return m_nThreadGeneration; }
    const FileSystem::PathBuffer& GetScriptPath() const { return m_ScriptPath; }
    bool IsRefreshRequested() const { return m_bRefreshRequested; }

private:
    // Calls a handler protected under the Lua lock; false when it is missing, raised or gave
    // nil or false.
    static bool CallHandler(const Lua::Function& handler, std::initializer_list<Lua::Argument> arguments);
    bool CallInputHandler(const InputStruct& input);
    void ReleaseHandlers();
    void UnwatchScript();
    ControlBase* BuildInstanceInto(const char* name, Lua::Table& table, ControlBase* parent, int32_t index,
                                   bool atIndex);

    FileWatchDelegate m_ScriptFileWatch;
    LuaSystem::LuaThread* m_pThread = nullptr;
    uint32_t m_nThreadGeneration = 0;
    Lua::Function m_LuaUpdate;
    Lua::Function m_LuaRefresh;
    Lua::Function m_LuaShutdown;
    Lua::Function m_LuaInput;
    Lua::Function m_LuaShow;
    Lua::Function m_LuaHide;
    Lua::Function m_LuaPostInit;
    Lua::Function m_LuaInit;
    Lua::Function m_LuaShowHide;
    Lua::Function m_LuaAppLostFocus;
    Lua::Function m_LuaAppRegainedFocus;
    FileSystem::PathBuffer m_ScriptPath;
    bool m_bRefreshRequested = false;
    bool m_bReloadRequested = false;
    bool m_bRawInput = false;
    // The thread's Controls table, while the thread lives.
    Lua::Table m_Controls;
};

// Registers the Lua types of the contexts, the UI manager and the input record, and the
// global LookUpControl (once; from the start-up registration list).
void RegisterContextLuaTypes();
void RegisterUIManagerLuaType();
void RegisterIconManagerLuaType();
} // namespace KilnUI

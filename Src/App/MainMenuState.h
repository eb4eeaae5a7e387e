#pragma once
// The front end's view state: shows the "FrontEnd" UI context, whose scripts offer the main
// menu, game set-up and options; switches the audio to the front end, applies the user
// options again, limits frames to 14 ms, and quits on a confirmed close.
#include "App/FrontEndCalls.h"
#include "App/ViewState.h"

namespace KilnUI
{
class ContextBase;
}

namespace App
{
class Vlq6App;

class MainMenuState final : public ViewState
{
public:
    static constexpr int32_t kTickIntervalMs = 14;
    static constexpr const char16_t* kLayout = u"FrontEnd";

    explicit MainMenuState(Vlq6App& app);
    explicit MainMenuState(FrontEndCalls calls);
    ~MainMenuState() override;
    void Begin() override;
    void End() override;
    void PreAsyncSetup(const GameViewFrameInfo& frame) override { (void)frame; }
    void Tick(const GameViewFrameInfo& frame) override;

    void LoadFrontEnd();
    void UnloadContext();
    void ExecuteConsoleCommand(const void* consoleInput);
    void OnUserConfirmedClose(const void* data);
    void OnUserAcceptsWarning(const void* data);

    KilnUI::ContextBase* GetContext() const { return m_pContext; }
    bool IsQuitRequested() const { return m_bQuitRequested; }

private:
    void Listen(bool subscribe);

    FrontEndCalls m_Calls;
    KilnUI::ContextBase* m_pContext = nullptr;
    bool m_bQuitRequested = false;
    bool m_bListening = false;
};
} // namespace App

#pragma once
// The first view state: shows the init screen's UI context while the asynchronous
// initialisation runs, until the application moves on to the start-up state.
#include "App/ViewState.h"

namespace KilnUI
{
class ContextBase;
}

namespace App
{
class InitScreenState final : public ViewState
{
public:
    static constexpr const char16_t* kLayout = u"../../Assets/UI/FrontEnd/InitScreen";

    InitScreenState() = default;
    ~InitScreenState() override;
    void Begin() override;
    void End() override;
    void PreAsyncSetup(const GameViewFrameInfo& frame) override { (void)frame; }
    void Tick(const GameViewFrameInfo& frame) override { (void)frame; }

    void LoadContext();
    KilnUI::ContextBase* GetContext() const { return m_pContext; }

private:
    KilnUI::ContextBase* m_pContext = nullptr;
};
} // namespace App

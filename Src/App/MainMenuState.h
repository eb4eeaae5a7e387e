#pragma once
// Stand-in for the main menu, replaced by the front-end states: its Begin applies the user
// options again; nothing else happens until an event moves on.
#include "App/ViewState.h"

namespace App
{
class Vlq6App;

class MainMenuState final : public ViewState
{
public:
    explicit MainMenuState(Vlq6App& app) : m_App(app) {}
    void Begin() override;
    void End() override;
    void PreAsyncSetup(const GameViewFrameInfo& frame) override { (void)frame; }
    void Tick(const GameViewFrameInfo& frame) override { (void)frame; }

private:
    Vlq6App& m_App;
};
} // namespace App

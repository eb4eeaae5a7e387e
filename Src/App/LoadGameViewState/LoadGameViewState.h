#pragma once
// Stand-in for the load-game view state, replaced by the game-load state: there is no game
// to load, so its first tick reports LoadGameViewStateDone(0) and the application returns
// to the main menu. Its End sets the frame limiter to the application's tick interval.
#include "App/ViewState.h"

namespace App
{
class Vlq6App;

class LoadGameViewState final : public ViewState
{
public:
    explicit LoadGameViewState(Vlq6App& app) : m_App(app) {}
    void Begin() override;
    void End() override;
    void PreAsyncSetup(const GameViewFrameInfo& frame) override { (void)frame; }
    void Tick(const GameViewFrameInfo& frame) override;
    bool HasGameStarted() const { return false; }

private:
    Vlq6App& m_App;
    bool m_bReported = false;
};
} // namespace App

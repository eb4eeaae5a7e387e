#pragma once
// Stand-in for the init screen, replaced by the front-end states: shown while the
// asynchronous initialisation runs; it only marks its begin and end in "Profile.csv".
#include "App/ViewState.h"

namespace App
{
class InitScreenState final : public ViewState
{
public:
    void Begin() override;
    void End() override;
    void PreAsyncSetup(const GameViewFrameInfo& frame) override { (void)frame; }
    void Tick(const GameViewFrameInfo& frame) override { (void)frame; }
};
} // namespace App

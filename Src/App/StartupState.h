#pragma once
// Stand-in for the startup state, replaced by the front-end states: while it is current,
// accepting the end-user agreement moves on to the main menu (and saves the application
// options), and a close request is confirmed at once.
#include "App/ViewState.h"

namespace App
{
class Vlq6App;

class StartupState final : public ViewState
{
public:
    explicit StartupState(Vlq6App& app) : m_App(app) {}
    ~StartupState() override;
    void Begin() override;
    void End() override;
    void PreAsyncSetup(const GameViewFrameInfo& frame) override { (void)frame; }
    void Tick(const GameViewFrameInfo& frame) override { (void)frame; }

    void OnUserAcceptsEULA(const void* data);
    void OnUserRequestClose(const void* data);

private:
    void Unsubscribe();
    Vlq6App& m_App;
    bool m_bSubscribed = false;
};
} // namespace App

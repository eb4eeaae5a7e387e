#pragma once
// The sample game as the in-game tests play it: the messages the sample library plays, a frame
// of the game core as the application's frame runs it, and a game view over the game with its
// systems released in the order they need.
#include "GameCoreTestSupport.h"

#include "App/GameViewState/GameViewState.h"

#include <functional>
#include <memory>
#include <string>

namespace AppHost
{
class Config;
}

namespace GameCoreTest
{
// The switches set here are the sample's: GameCoreFixture clears them before and after a test.
class SampleMessagesFixture : public GameCoreFixture
{
protected:
    // Src/App/Tests/Fixtures/<name>.
    static std::string FixturePath(const std::string& name);
    // The sample library plays the messages of `path` once the game loads.
    static void PlayMessages(const std::string& path);
    // The same for `messages`, written as the file <home>/<name>.
    void PlayMessageText(const std::string& name, const std::string& messages) const;
    // The sample loaded and its game begun on the controller (Initialize, BeginGame); false when
    // the sample does not load.
    bool BeginSampleGame();
    // The game as player `player` sees it (its revealed plots are the ones seen).
    static void WatchAs(int player);
    // One frame: the controller's update with the game core's events held, the wait for the
    // library to go idle, then the events' publish on this thread.
    static void PlayFrame();
};

class GameViewFixture : public SampleMessagesFixture
{
protected:
    void TearDown() override;

    // The user options read by the configuration as at start-up, with what `set` changes of the
    // declared defaults.
    static void LoadUserOptions(const std::function<void(AppHost::Config&)>& set = nullptr);
    // A game view with both views, set up for the loaded game.
    void OpenGameView();
    // The view and the systems it left behind, each once: the strategic view, the world view, the
    // simulation's units, the plot visibility and the serial events waiting. TearDown does it if
    // a test's own tear-down has not.
    void CloseGameView();

    std::unique_ptr<App::GameViewState> m_pView;

private:
    bool m_bViewClosed = false;
};
} // namespace GameCoreTest

#pragma once
// The start-up view state: plays the logos, then the intro cinematic with optional
// subtitles, then shows the start-up screen on which the player accepts the end-user
// agreement, and finally asks the application for the main menu. A movie that cannot be
// opened counts as skipped. Under the automation harness it goes straight to the start-up
// screen and accepts the agreement itself after five seconds.
#include "App/FrontEndCalls.h"
#include "App/ViewState.h"
#include "Movie/MovieBlitter.h"
#include "Movie/Movie_API.h"

#include <cstdint>

namespace KilnUI
{
class ContextBase;
class TextControl;
} // namespace KilnUI
namespace MovieEvent
{
struct ClipFinishedData;
}

namespace App
{
class Vlq6App;

class StartupState final : public ViewState
{
public:
    static constexpr int32_t kSkipDelayFrames = 5;
    static constexpr float kAutomationAcceptSeconds = 5.0f;
    static constexpr int32_t kTickIntervalMs = 14;
    static constexpr int32_t kChineseSubtitleFontSize = 32;
    static constexpr const char16_t* kLogosMovie = u"../../Assets/logos.bk2";
    static constexpr const char16_t* kCinematicMovie = u"../../Assets/vlq6_cinematic.bk2";
    static constexpr const char16_t* kStartupScreen = u"../../Assets/UI/FrontEnd/StartupScreen";
    static constexpr const char16_t* kSubtitleContext = u"../../Assets/UI/SubtitleContext";

    explicit StartupState(Vlq6App& app);
    explicit StartupState(FrontEndCalls calls);
    ~StartupState() override;
    void Begin() override;
    void End() override;
    void PreAsyncSetup(const GameViewFrameInfo& frame) override { (void)frame; }
    void Tick(const GameViewFrameInfo& frame) override;
    bool HandleEvent(AppHost::HostEvent& event) override;

    void Advance();
    void OnClipFinished(const MovieEvent::ClipFinishedData* data);
    void OnUserAcceptsEULA(const void* data);
    void OnUserRequestClose(const void* data);
    void OnSubtitle(const char* text);

    void LoadStartupScreen();
    void UnloadStartupScreen();
    void LoadSubtitles();
    void UnloadSubtitles();

    int32_t GetPhase() const { return m_iPhase; }
    int32_t GetSkipDelay() const { return m_iSkipDelay; }
    bool IsMoviePlaying() const { return m_bMoviePlaying; }
    bool IsSkipRequested() const { return m_bSkipRequested; }
    bool IsSkippable() const { return m_bSkippable; }
    const MovieBlitter& GetBlitter() const { return m_Blitter; }
    uint32_t GetAudioObject() const { return m_iAudioObject; }
    uint16_t GetMovieTexture() const { return m_uMovieTexture; }
    KilnUI::ContextBase* GetStartupScreen() const { return m_pStartupScreen; }
    KilnUI::ContextBase* GetSubtitleContext() const { return m_pSubtitleContext; }

private:
    void Subscribe();
    void Unsubscribe();
    void ReleaseAudio();

    FrontEndCalls m_Calls;
    int32_t m_iSkipDelay = 0;
    bool m_bMoviePlaying = false;
    bool m_bSkipRequested = false;
    bool m_bSkippable = true;
    float m_fAutomationWait = 0.0f;
    bool m_bAutomation = false;
    int32_t m_iPhase = 0;
    uint32_t m_iAudioObject = 0xFFFFFFFFu; // LLAudio::kInvalidId
    uint16_t m_uMovieTexture = 0;
    MovieHandle* m_pMovie = nullptr;
    MovieBlitter m_Blitter;
    KilnUI::ContextBase* m_pStartupScreen = nullptr;
    KilnUI::ContextBase* m_pSubtitleContext = nullptr;
    KilnUI::TextControl* m_pSubtitleText = nullptr;
    bool m_bBanksLoaded = false;
    bool m_bSubscribed = false;
};
} // namespace App

#pragma once
// The view state that is current while a game is played: steps the gameplay library, tracks
// the cursor in hexes, keeps the plot visibility the library reports, rebuilds the frame's
// render view and draws the 3D world, the strategic view or the leader screen.
//
// Three layers of life: once per program (SetupGameView, SetupCamera; ShutdownWorldView at
// exit), once per game (SetupWorldView while the load-game state loads, Shutdown when the
// game ends) and once per activation (Begin, End and the frame calls while current).
#include "App/GameCoreSupport/Context/GameViewServices.h"
#include "App/ViewState.h"
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Scene/Blitter.h"
#include "Graphics/Scene/GameCamera.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/FogOfWar/FOWContext.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct GraphicsOptions;
struct WorldViewFrameOutput;
class ArtDefManager;

namespace Graphics
{
class CommandStream;
}

namespace KilnUI
{
class ContextBase;
}

namespace App
{
// The fog of war's background colour, as the art consumer "FOW" configures it from the
// "FOWConfig" collection (element "Default", RGB "BackgroundColor", 0..255 per channel);
// black until then.
// The "FOW" art consumer of the fog's background colour.
struct FOWBackgroundColor final : public IArtDefConsumer
{
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    void Configure(uint8_t red, uint8_t green, uint8_t blue);
    // "FOWConfig"/"Default"/"BackgroundColor", 0..255 a channel; black when missing.
    void Configure(AssetObjects::ArtDefSet& set) override;
};

class GameViewState final : public ViewState, public GameViewServices
{
public:
    // Set-up flags.
    static constexpr int32_t kSetupSkipLeaderQuality = 0x1;
    static constexpr int32_t kSetupWorldViewDisabled = 0x2;
    static constexpr int32_t kPostLoadFrames = 16;
    static constexpr int32_t kHexSize = 64;
    // Available views.
    static constexpr int32_t kStrategicOnly = 0;
    static constexpr int32_t kWorldOnly = 1;
    static constexpr int32_t kBothViews = 2;

    GameViewState();
    ~GameViewState() override;

    void Begin() override;
    void End() override;
    void PreAsyncSetup(const GameViewFrameInfo& frame) override;
    void Tick(const GameViewFrameInfo& frame) override;
    bool HandleEvent(AppHost::HostEvent& event) override;

    // Once per program.
    void SetupGameView(uint32_t workerIndex, float cameraLookAtTimeScale, GraphicsOptions* settings);
    // The last "-gameviewscript <file>" pair names the script Begin runs.
    void RunCommandLineScript(int32_t argumentCount, char** arguments);
    // Runs the script's lines through this state's, the camera's, the world view's and the
    // application's console handlers, as a typed line reaches them ("#" lines are comments).
    // A line "wait <frames>" holds the lines after it until that many frames of the settled
    // world have passed (AdvanceScript), so a script can change the scene between pictures.
    void RunScript();
    // One frame of the settled world: the held lines run once their wait is over.
    void AdvanceScript();
    bool IsScriptWaiting() const { return m_uScriptNext < m_ScriptLines.size(); }
    // Listener of the debug console's input (its word count and text).
    void ExecuteConsoleCommand(const void* record);
    // The systems' art consumers, then this state's own.
    void SetupCamera();
    void ShutdownWorldView();
    void OnGraphicsOptionsChanged(const GraphicsOptions* oldSettings, const GraphicsOptions* newSettings);
    // Around art reloads while this state is current.
    void OnBeginContentHotload();
    void OnEndContentHotload();

    // Once per game: the map's size and wrap come from the game's interface cache.
    void SetupWorldView(uint32_t workerIndex, int32_t setupFlags);
    void SetupWorldViewForMap(uint32_t workerIndex, int32_t setupFlags, int32_t width, int32_t height, bool wraps);
    // The in-game UI roots ("InGame" or "WorldBuilder", and "TutorialUIRoot"), hidden until
    // Begin; the start view from "AvailableViews" and [Gameplay] "StartInStrategicView".
    void CreateUIRoots();
    void DestroyUIRoots();
    // One frame of the load's last phase; true while frames remain.
    bool PostLoadStep(const GameViewFrameInfo& frame);
    // Ends the running game; nothing when none is running.
    void Shutdown() override;

    // Queries of the UI layer (only while this state is current).
    ZhqVector3 ScreenToWorld(float x, float y) const override;
    ZhqVector3 WrapWorldPosition(float x, float y) const override;
    TZhqInt2 WorldToHex(const ZhqVector3& world) const override;
    int32_t GetHexDirectionAt(const ZhqVector3& world) const override;
    // (x0, y0, x1, y1) of what the local player has revealed, with the map pins he sees.
    ZhqVector4 ComputeRevealedBounds() const;

    // The frame's step of the gameplay library: ends the synchronisation with the Game Core
    // thread, keeps the visibility cache current and tells the library when the host is ready.
    void UpdateGameCore(float frameTime);
    void UpdateVisibilityCache();
    void SetCacheCheck(bool on) { m_bCacheCheck = on; }
    bool IsCacheCheckOn() const { return m_bCacheCheck; }
    bool IsVisibilityCacheDirty() const { return m_bVisibilityCacheDirty; }

    void UpdateCursor();
    void UpdateRenderView(const GameViewFrameInfo& frame);

    // Event handlers (payload as queued).
    void OnShowLeaderScreen(const void* payload);
    void OnHideLeaderScreen(const void* payload);
    void RenderLeaderScreen(uint32_t worker);
    // The world frame's composite goes onto the back buffer with the game view's bloom chain.
    WorldViewFrameOutput WorldFrameOutput() const;
    void OnToggleGrid(const void* payload);
    void OnSetWorldRenderView(const void* payload);
    void OnBeginWonderReveal(const void* payload);
    void OnEndWonderReveal(const void* payload);
    void OnExitToMainMenu(const void* payload);
    void OnUserConfirmedClose(const void* payload);
    void OnResolutionChanged(const void* payload);
    void OnPlotVisibilityChanged(const void* payload);
    void OnLocalPlayerChanged(const void* payload);

    bool IsRunning() const { return m_bRunning; }
    bool IsGameRunning() const override { return m_bRunning; }
    bool IsQuitRequested() const { return m_bQuitRequested; }
    bool IsWorldViewDisabled() const { return (m_iSetupFlags & kSetupWorldViewDisabled) != 0; }
    int32_t GetRenderViewSelection() const override { return m_iRenderViewSelection.load(std::memory_order_relaxed); }
    int32_t GetAvailableViews() const { return m_iAvailableViews; }
    void SetAvailableViews(int32_t views) { m_iAvailableViews = views; }
    void SetUIOnlyRendering(bool on) { m_bUIOnlyRendering = on; }
    bool IsUIOnlyRendering() const { return m_bUIOnlyRendering; }
    bool IsLeaderScreenShown() const { return m_bLeaderScreenShown; }
    bool IsGridShown() const { return m_bGridShown; }
    bool IsMinimapShown() const { return m_bMinimapShown; }
    bool IsShadowClipOn() const { return m_bShadowClip; }
    bool IsMarketingModeOn() const override { return (m_iMarketingFlags & 1) != 0; }
    bool IsWrapOn() const { return m_bWraps; }
    TZhqInt2 GetLastCursorHex() const { return m_LastHex; }
    bool IsCursorOnMap() const { return m_bLastOnMap; }
    double GetTotalTime() const { return m_dTotalTime; }
    const WorldGrid& GetWorldGrid() const override { return m_Grid; }
    const RenderView& GetRenderView() const { return m_RenderView; }
    // The view constant block of the last render view.
    const SceneConstants& GetSceneConstants() const { return m_SceneConstants; }
    void BuildSceneConstants();
    GameCamera& GetCamera() override { return m_Camera; }
    FOWBackgroundColor& GetFogBackground() { return m_FogBackground; }
    const FOWSystem& GetFogSystem() const { return m_Fog; }
    FOWSystem& GetFogSystem() { return m_Fog; }
    const FOWContext& GetFogContext() const { return m_FogContext; }
    // The strategic view's render context: made at set-up unless only the 3D view exists.
    const StrategicView::StrategicViewRenderContext& GetStrategicContext() const { return m_StrategicContext; }
    const BloomMipChain& GetBloomChain() const { return m_BloomChain; }
    Graphics::CommandStream* GetCommandStream() const { return m_pCommandStream; }

private:
    friend struct GameViewConsole;
    void UnregisterArtConsumers(ArtDefManager& art);
    void SubscribeProgramListeners(bool subscribe);
    void SubscribeActivationListeners(bool subscribe);
    void LimitCameraToRevealedBounds();
    void CopyFogBackground();

    KilnUI::ContextBase* m_pInGameRoot = nullptr;
    KilnUI::ContextBase* m_pTutorialRoot = nullptr;

    // Cursor tracking.
    ZhqVector3 m_LastWorld = {0.0f, 0.0f, 0.0f};
    TZhqInt2 m_LastHex = {-1, -1};
    // The hex last computed, on the map or not: only a change of it is reported.
    TZhqInt2 m_LastComputedHex = {-1, -1};
    bool m_bLastOnMap = false;

    int32_t m_iSetupFlags = 0;
    int32_t m_iMarketingFlags = 0;
    double m_dTotalTime = 0.0;
    int32_t m_iVisibilityVersion = 0;
    WorldGrid m_Grid;
    RenderView m_RenderView;
    SceneConstants m_SceneConstants = {};
    GameCamera m_Camera;
    StrategicView::StrategicViewRenderContext m_StrategicContext;
    BloomMipChain m_BloomChain;
    FOWBackgroundColor m_FogBackground;
    FOWSystem m_Fog;
    FOWContext m_FogContext{m_Fog};
    Graphics::CommandStream* m_pCommandStream = nullptr;
    // The audio job reads it (its listener and the unit sounds follow the view) while the frame
    // changes it (a console line, a view request).
    std::atomic<int32_t> m_iRenderViewSelection{kStrategicView};
    // The view the frame's camera framed, taken as the frame starts: the frame draws that one,
    // so a switch during the tick (a console script's) shows from the next frame, with its camera.
    int32_t m_iFramedView = kStrategicView;
    int32_t m_iAvailableViews = kBothViews;

    bool m_bWraps = true;
    bool m_bWorldSettling = false;
    // The script's lines still to run from m_uScriptNext, after m_uScriptWait more frames.
    std::vector<std::string> m_ScriptLines;
    size_t m_uScriptNext = 0;
    uint32_t m_uScriptWait = 0;
    bool m_bLeaderScreenShown = false;
    double m_dTickSeconds = 0.0; // the game view's ticks, summed (the combats' fixed clock)
    bool m_bMinimapShown = true;
    bool m_bShadowClip = true;
    bool m_bQuitRequested = false;
    // Set and cleared by the main thread; the audio job asks whether the game runs.
    std::atomic<bool> m_bRunning{false};
    // The strategic view's event listeners were added for this state's game and not removed yet.
    bool m_bStrategicEventsSubscribed = false;
    bool m_bGridShown = true;
    bool m_bVisibilityCacheDirty = false;
    bool m_bCacheCheck = false;
    bool m_bPostLoadUpdatePending = false;
    bool m_bUIOnlyRendering = false;
    bool m_bProgramListeners = false;
    bool m_bActivationListeners = false;
    // One line per game for plots the library reports outside the map.
    bool m_bReportedOffMapPlot = false;
    bool m_bFirstViewLogged = false;
    // The free camera's placement whose view Renderer.log has.
    uint32_t m_uLoggedFreeCamPlacement = 0;
    // The wonder reveal's view last logged (its view-projection), empty while no reveal places the camera.
    std::string m_LoggedRevealView;
    int32_t m_iPostLoadFramesLeft = 0;
    char m_szLeaderName[256] = {};
};
} // namespace App

#pragma once
// Base of the application's view states (init screen, startup, main menu, load game, game
// view). The application drives a state only through these operations; each state may have
// a script of debug-console commands that it feeds to the console when it begins.
#include <cstdint>

namespace AppHost
{
struct HostEvent;
}

namespace App
{
// The render targets of one frame, as the application keeps them (16-bit renderer handles,
// 0 = none).
struct RenderTargetBlock
{
    int32_t colorFormat;
    int32_t depthFormat;
    int32_t width;
    int32_t height;
    int32_t msaaSamples;
    int32_t msaaQuality;
    float uiScale;
    uint16_t primaryColor;
    uint16_t primaryDepthBuffer;
    uint16_t primaryDepth;
    uint16_t auxColor;
    uint16_t auxDepthBuffer;
    uint16_t auxDepth;
    uint16_t splitScreenStaging;
    uint16_t backBuffer;
    uint64_t window;
};

// Handed to the current state's PreAsyncSetup and Tick once per frame.
struct GameViewFrameInfo
{
    float frameTime;       // seconds, after the time scales
    float aspectRatio;     // render width / render height
    float scaledFrameTime; // the doubly scaled time
    bool rendering;
    RenderTargetBlock targets;
};

class ViewState
{
public:
    static constexpr uint32_t kScriptNameCapacity = 260;
    static constexpr uint32_t kMaxCommandLength = 255; // a line this long or longer is refused
    static constexpr uint32_t kFlagOwnsUIContext = 0x2;

    ViewState();
    virtual ~ViewState();
    ViewState(const ViewState&) = delete;
    ViewState& operator=(const ViewState&) = delete;

    virtual void Begin();
    virtual void End();
    virtual void PreAsyncSetup(const GameViewFrameInfo& frame) = 0;
    virtual void Tick(const GameViewFrameInfo& frame) = 0;
    virtual bool HandleEvent(AppHost::HostEvent& event);
    virtual bool IsBusy();

    // Narrow name, converted to wide and cut to 259 characters.
    void SetScriptFile(const char* name);
    const char16_t* GetScriptFile() const { return m_pScriptName; }
    uint32_t GetScriptFileLength() const { return m_uScriptLength; }
    // Queues each line of the script file as a debug-console command.
    void RunScript();

    uint32_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint32_t flags) { m_uFlags = flags; }

    // Where RunScript's commands and error lines go: the application installs the UI's
    // console queue once the UI exists (tests install their own). Null: nowhere.
    struct ConsoleSink
    {
        void (*queueCommand)(const char* line, uint32_t length, void* user);
        void (*logLine)(const char* text, void* user);
        void* user;
    };
    static void SetConsoleSink(const ConsoleSink* sink);

protected:
    // Writes " , ****<name> Begin****" or "End" to "Profile.csv", as the game view does.
    static void WriteProfileMark(const char* stateName, const char* what);

private:
    uint32_t m_uState;
    char16_t* m_pScriptName;
    uint32_t m_uScriptLength;
    char16_t m_ScriptName[kScriptNameCapacity];
    uint32_t m_uFlags;
};
} // namespace App

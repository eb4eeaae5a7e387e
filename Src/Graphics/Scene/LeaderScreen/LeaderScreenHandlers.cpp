// The leader screen's console commands and its answer to resolution changes.
#include "Events/Events_Base.h"
#include "Graphics/Scene/LeaderScreen/LeaderScene.h"
#include "Graphics/Scene/LeaderScreen/LeaderScreenState.h"
#include "KilnUI/Events/UIEventPayloads.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Managers/UILog.h"

#include <strings.h>
#include <cstring>
#include <string>
#include <vector>

namespace LeaderScreenDetail
{
namespace
{
void OnConsoleInput(void*, const void* record)
{
    if (record == nullptr)
        return;
    const auto* input = static_cast<const UIEvent::UIE_DebugConsoleInputData*>(record);
    // The length is bounded by the field's size, so text that fills it without a terminator is not
    // read past its end. The string copy then supplies the terminator that the command parser
    // relies on.
    const std::string text(input->m_szText, strnlen(input->m_szText, sizeof input->m_szText));
    LeaderScreen_RunConsoleCommand(text.c_str());
}

void OnResolutionChanged(void*, const void* payload)
{
    if (payload == nullptr)
        return;
    State& state = GetState();
    const auto& resized = *static_cast<const LocalMachineEvent::ResolutionChanged::Data*>(payload);
    // The new size is stored and the layout marked as pending even when the sizes are not
    // positive; only the scene resize below is skipped then.
    state.resolution = resized;
    state.layoutPending = true;
    const int32_t width = resized.m_iWidth, height = resized.m_iHeight;
    // Must precede the unsigned casts below, where a width of -1 would turn into 4294967295.
    if (width <= 0 || height <= 0)
        return;
    LeaderFrameRecord frame;
    frame.detailLevel = DetailLevel(state.quality);
    LeaderScene_Resize(state.renderer, false, true, &frame, uint32_t(width), uint32_t(height), false);
}

// Subscribing and unsubscribing both build the listener here from the same null object and
// function, so no delegate has to be kept between the two calls.
Events::ListenerDelegate ConsoleListener()
{
    return Events::ListenerDelegate(nullptr, &OnConsoleInput);
}
Events::ListenerDelegate ResolutionListener()
{
    return Events::ListenerDelegate(nullptr, &OnResolutionChanged);
}
} // namespace

// The flag makes repeated calls harmless: a second call returns before adding the listeners again,
// which would otherwise run each handler twice per event.
void SubscribeHandlers()
{
    State& state = GetState();
    if (state.handlersSubscribed)
        return;
    Events::Subscribe<LocalMachineEvent::ResolutionChanged>(ResolutionListener());
    Events::Subscribe<UIEvent::DebugConsoleInput>(ConsoleListener());
    state.handlersSubscribed = true;
}

void UnsubscribeHandlers()
{
    State& state = GetState();
    if (!state.handlersSubscribed)
        return;
    Events::Unsubscribe<UIEvent::DebugConsoleInput>(ConsoleListener());
    Events::Unsubscribe<LocalMachineEvent::ResolutionChanged>(ResolutionListener());
    state.handlersSubscribed = false;
}
} // namespace LeaderScreenDetail

void LeaderScreen_RunConsoleCommand(const char* text)
{
    using namespace LeaderScreenDetail;
    if (text == nullptr)
        return;
    // Compared with the whole line and ignoring case, so "HELP" works but "help me" does not. The
    // commands below are matched word by word and are case-sensitive.
    if (strcasecmp(text, "help") == 0)
    {
        static constexpr const char* kRule = "----------------------------------------------------------------------";
        KilnUI::UILogF(nullptr, "%s", kRule);
        KilnUI::UILogF(nullptr, "%s", "Leader CONSOLE COMMANDS");
        KilnUI::UILogF(nullptr, "%s", kRule);
        KilnUI::UILogF(nullptr, "%s", "   colorkey             -- Change active color key");
        KilnUI::UILogF(nullptr, "%s", "   toggle leaderao      -- Toggle ambient occlusion for leaders");
        return;
    }
    std::vector<std::string> words;
    const std::string line(text);
    // Splits on spaces only, and runs of spaces yield no empty words. For "toggle  leaderao" the
    // words start at 0 and 8. After the last word, at becomes npos, the next search finds nothing
    // and the loop ends.
    for (size_t at = line.find_first_not_of(' '); at != std::string::npos; at = line.find_first_not_of(' ', at))
    {
        const size_t end = line.find(' ', at);
        words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    if (words.empty())
        return;
    LeaderSceneRenderer* renderer = GetState().renderer;
    // Without a second word the override is 0; otherwise it is the hash of the name exactly as
    // typed. Words after the second are ignored.
    if (words[0] == "colorkey")
        LeaderScene_SetColorKeyOverride(renderer, words.size() > 1 ? Hash(words[1].c_str()) : 0);
    else if (words[0] == "toggle" && words.size() > 1 && words[1] == "leaderao")
        LeaderScene_ToggleAmbientOcclusion(renderer);
}

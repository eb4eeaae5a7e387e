// The camera's debug console commands ("camera ..."), answered through the console print.
#include "Graphics/Scene/GameCamera.h"

#include "KilnUI/Events/UIEventPayloads.h"
#include "KilnUI/Managers/UILog.h"
#include "KilnUI/Manager/UIManager.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr const char* kRule = "----------------------------------------------------------------------";
constexpr const char* kHelpLines[] = {
    "    camera svtilt <degrees>    -- change strategic view skew",
    "    camera svtilt              -- show strategic view skew tilt",
    "    camera wvtilt              -- show worldview tilt",
    "    camera fov                 -- show fov",
    "    camera height              -- show height",
    "    camera zoom   [<percent>]  -- set/print current zoom level",
    "    camera hexmin [<number>]   -- set/print # hexes visible at zoom=0 (strat view)",
    "    camera hexmax [<number>]   -- set/print # hexes visible at zoom=1 (strat view)",
    "    camera reset               -- go back to initial state",
    "    camera debug               -- print lots of information to the log",
    "    camera config <name>       -- Apply a camera configuration",
    "    camera config              -- Print current config name",
    "    camera listconfigs         -- Print list of camera config names",
    "    camera free (noui)         -- Start flying around like a lunatic (w/out UI)",
};
static_assert(std::size(kHelpLines) == 14);
// Not in the help, like the other script helpers: placing the free camera and leaving it.
constexpr const char* kLookAtUsage =
    "    camera lookat <x> <y> <z> <x> <y> <z>  -- put the free cam at a point looking at another";
constexpr const char* kFreeCamInactive = "    Free cam is not active.";

// Matches the whole word without regard to case: "CAMERA Zoom" is accepted, a shortened "zoo" is
// not.
bool Is(const char* word, const char* name)
{
    return strcasecmp(word, name) == 0;
}

// A number argument; false (with a line) for text that gives no finite number.
bool ReadNumber(const char* text, float& out)
{
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    // An end still at the start means that no number was read. Text after a number is ignored, so
    // "12abc" gives 12. strtof also accepts "inf" and "nan" and turns an overflow such as 1e50
    // into infinity, which the second test refuses.
    if (end == text || !std::isfinite(value))
    {
        KilnUI::UILogF(nullptr, "    not a number: %s", text);
        return false;
    }
    // Written on success alone, so a refused argument leaves the caller's variable as it was.
    out = value;
    return true;
}
} // namespace

void GameCamera::PrintConsoleHelp() const
{
    KilnUI::UILogF(nullptr, "%s", kRule);
    KilnUI::UILogF(nullptr, "%s", "Camera CONSOLE COMMANDS");
    KilnUI::UILogF(nullptr, "%s", kRule);
    for (const char* line : kHelpLines)
        KilnUI::UILogF(nullptr, "%s", line);
}

// Listener for UIEvent::DebugConsoleInput: turns the typed line into words for RunConsoleCommand.
// The result is dropped, so a line that belongs to someone else passes silently.
void GameCamera::ExecuteConsoleCommand(const void* record)
{
    if (!record)
        return;
    // The text is read up to its terminator or to the size of the field, whichever comes first, so
    // a completely filled field is not overrun.
    const auto* input = static_cast<const UIEvent::UIE_DebugConsoleInputData*>(record);
    // Split here rather than through the shared word table, which the next line may have
    // replaced by the time this record is dispatched.
    const std::string text(input->m_szText, strnlen(input->m_szText, sizeof input->m_szText));
    std::vector<std::string> words;
    // Runs of spaces count as one separator and a tab stays inside its word: "camera  zoom 50"
    // gives three words. After the last word the position is npos, from which the next search
    // finds nothing, and the loop ends.
    for (size_t at = text.find_first_not_of(' '); at != std::string::npos; at = text.find_first_not_of(' ', at))
    {
        const size_t end = text.find(' ', at);
        words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    // These pointers borrow the characters held in words, so they are collected after that vector
    // has stopped growing; a reallocation would move the strings and could leave earlier pointers
    // dangling.
    std::vector<const char*> pointers;
    for (const std::string& word : words)
        pointers.push_back(word.c_str());
    RunConsoleCommand(pointers.data(), static_cast<uint32_t>(pointers.size()));
}

// Takes the words after "camera lookat": three numbers for the eye, then three for the point
// looked at. All six are read before anything moves, so one bad number leaves the free camera in
// place.
void GameCamera::RunLookAt(const char* const* numbers, uint32_t count)
{
    if (count != 6)
    {
        KilnUI::UILogF(nullptr, "%s", kLookAtUsage);
        return;
    }
    float v[6];
    for (uint32_t i = 0; i < 6; ++i)
        if (!ReadNumber(numbers[i], v[i]))
            return;
    if (!IsFreeCamActive())
    {
        KilnUI::UILogF(nullptr, "%s", kFreeCamInactive);
        return;
    }
    // The free camera is known to be active here, so false means that no view could be built from
    // the two points.
    if (!PlaceFreeCam(ZhqVector3{v[0], v[1], v[2]}, ZhqVector3{v[3], v[4], v[5]}))
    {
        KilnUI::UILogF(nullptr, "    Free cam has no view from there to there.");
        return;
    }
    KilnUI::UILogF(nullptr, "    Free cam at %.2f, %.2f, %.2f looking at %.2f, %.2f, %.2f.", double(v[0]), double(v[1]),
                   double(v[2]), double(v[3]), double(v[4]), double(v[5]));
}

// Returns true when the line was a camera command or "help", even if the command was refused or
// its argument unusable; false leaves the line to others. That covers a bare "camera" and an
// unknown second word.
bool GameCamera::RunConsoleCommand(const char* const* words, uint32_t count)
{
    if (count >= 1 && Is(words[0], "help"))
    {
        PrintConsoleHelp();
        return true;
    }
    if (count < 2 || !Is(words[0], "camera"))
        return false;
    AdoptConfigs();
    const char* command = words[1];
    const char* argument = count > 2 ? words[2] : nullptr;
    // Answered ahead of the lock test so that the state can be printed while the camera is
    // animating, which is when the ANIMATING word appears.
    if (Is(command, "debug"))
    {
        KilnUI::UILogF(nullptr,
                       "CAMERA:\nPosition: %.2f, %.2f.  Target: %.2f,%.2f\nZoom: %.2f.  Target: %.2f\n  %s %s\n"
                       "World bound: %.2f,%.2f -- %.2f,%.2f\n",
                       double(m_Focus.x), double(m_Focus.y), double(m_TargetFocus.x), double(m_TargetFocus.y),
                       double(m_fZoom), double(m_fTargetZoom),
                       (m_uMotion & kMotionTransition) ? "SETTING_POSITION" : "", IsLocked() ? "ANIMATING" : "",
                       double(m_Grid.boundsMin.x), double(m_Grid.boundsMin.y), double(m_Grid.boundsMax.x),
                       double(m_Grid.boundsMax.y));
        return true;
    }
    // From here on a locked camera refuses everything, including commands that just print a value
    // and "leave". The line still counts as handled.
    if (IsLocked())
    {
        KilnUI::UILogF(nullptr, "   CAMERA IS ANIMATING");
        return true;
    }
    if (Is(command, "free"))
    {
        KilnUI::UILogF(nullptr, "    Free cam activated.  Enjoy the ride...");
        EnterFreeCam();
        // The interface is hidden on request only; LeaveFreeCam shows it again.
        if (argument && Is(argument, "noui"))
            if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
                manager->HideAll(true);
        return true;
    }
    if (Is(command, "svtilt"))
    {
        // Without a readable argument the tilt stays and the line below simply reports it; the
        // other settings with an optional argument work the same way.
        float degrees = 0.0f;
        if (argument && ReadNumber(argument, degrees))
            m_fSvTilt = degrees;
        KilnUI::UILogF(nullptr, "    current svtilt is: %.2f degrees.", double(m_fSvTilt));
    }
    else if (Is(command, "wvtilt"))
    {
        KilnUI::UILogF(nullptr, "    current wvtilt is: %.2f degrees.", double(GetWorldTilt(m_fZoom)));
    }
    else if (Is(command, "fov"))
    {
        KilnUI::UILogF(nullptr, "    current fov is: %.2f degrees.", double(GetWorldFov(m_fZoom)));
    }
    else if (Is(command, "height"))
    {
        KilnUI::UILogF(nullptr, "    current height is: %.2f degrees.", double(GetHeight(m_fZoom)));
    }
    else if (Is(command, "zoom"))
    {
        // Percent becomes a fraction and goes to the target, while the printed level is the
        // current one: "camera zoom 75" at zoom 0.5 sets the target to 0.75 and prints 50.0%.
        float percent = 0.0f;
        if (argument && ReadNumber(argument, percent))
            m_fTargetZoom = percent * 0.01f;
        KilnUI::UILogF(nullptr, "    current zoom level is: %.1f%%", double(m_fZoom * 100.0f));
    }
    else if (Is(command, "hexmin") || Is(command, "hexmax"))
    {
        // Listed in the help; the hex counts come from the art alone.
    }
    else if (Is(command, "reset"))
    {
        // Zoom and orbit are set together with their targets, so no difference is left between
        // them. The focus is not touched.
        m_pCurrent = m_pDefault;
        m_fZoom = m_fTargetZoom = 0.5f;
        m_fTargetOrbit = m_fOrbit = 0.0f;
        m_fSvTilt = 40.0f;
        m_uState |= kStateChanged;
    }
    else if (Is(command, "config"))
    {
        // An unknown name keeps the current configuration, and the name printed next shows which
        // one is in force.
        if (argument)
            if (const CameraSettings* found = FindConfig(argument))
                m_pCurrent = found;
        if (m_pCurrent)
            KilnUI::UILogF(nullptr, "Current camera config: %s", m_pCurrent->name);
        else
            KilnUI::UILogF(nullptr, "   NO CAMERA CONFIG");
    }
    else if (Is(command, "listconfigs"))
    {
        for (uint32_t i = 0; i < GetConfigCount(); ++i)
            KilnUI::UILogF(nullptr, "%s", GetConfigAt(i)->name);
    }
    else if (Is(command, "lookat"))
    {
        // Skips "camera" and "lookat". The count is at least 2 by the test at the top, so the
        // unsigned subtraction cannot wrap.
        RunLookAt(words + 2, count - 2);
    }
    else if (Is(command, "leave"))
    {
        // Escape's way out, for scripts that have no keyboard.
        if (IsFreeCamActive())
        {
            LeaveFreeCam();
            KilnUI::UILogF(nullptr, "    Free cam ended.");
        }
        else
        {
            KilnUI::UILogF(nullptr, "%s", kFreeCamInactive);
        }
    }
    else
    {
        return false;
    }
    return true;
}

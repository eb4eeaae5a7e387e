// The harness's input mode: a Lua context from a content folder as the one root context, and
// host events replayed from a text file through the UI's input translation. It prints each
// line, the UI events delivered while it runs, the script's printed lines and the
// translation's result.
#include "UiHarness/UiHarness.h"

#include "AppHost/HostEvent.h"
#include "KilnUI/Contexts/LuaContext.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Input/KeyState.h"
#include "KilnUI/Input/TranslateAppInput.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "Platform/Log.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace UiHarness
{
namespace
{
namespace fs = std::filesystem;

// Widens char by char without decoding, so it expects ASCII text.
std::u16string WideText(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// A whole word as a 32-bit integer; false for anything else.
bool ParseInt(const std::string& word, int32_t& out)
{
    // Without this check an empty word would pass as 0: strtoll converts nothing and leaves end on
    // the terminator, which the test below accepts.
    if (word.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    // The whole word must be used up, so "12x" fails at the x. The range test catches values that
    // fit 64 bits but not 32, such as 4294967296.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Accepts 0 to 60 inclusive and leaves out untouched on failure. strtof also reads words such as
// "nan" and "inf", which the isfinite test turns away.
bool ParseSeconds(const std::string& word, float& out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value) || value < 0.0f || value > 60.0f)
        return false;
    out = value;
    return true;
}

// The largest record the replay builds.
union EventRecord
{
    // Type and size are written through this member, and the finished record is passed on through
    // it, so the other records need to begin with the same header.
    AppHost::HostEvent header;
    AppHost::HostEventChar character;
    AppHost::HostEventKeyDown keyDown;
    AppHost::HostEventKeyUp keyUp;
    AppHost::HostEventMouseWheel wheel;
    AppHost::HostEventMouseMove move;
    AppHost::HostEventMouseButton button;
    AppHost::HostEventPointer pointer;
    AppHost::HostEventPointerUp pointerUp;
};

// Record decides the stored size, which is that of the concrete event and not of the whole union.
template <typename Record> void Start(EventRecord& record, AppHost::HostEventType type)
{
    // Clearing comes first because it would wipe the header. It also means that fields a line does
    // not give are zero.
    std::memset(&record, 0, sizeof record);
    record.header.type = type;
    record.header.size = static_cast<int32_t>(sizeof(Record));
}

// One line to a host event; false when malformed.
bool BuildEvent(const std::vector<std::string>& words, EventRecord& record)
{
    using AppHost::HostEventType;
    // Needs at least one word; the replay loop skips blank lines before calling. Each form has a
    // fixed word count, so a missing or extra word falls through to the final false.
    const std::string& verb = words[0];
    const size_t count = words.size();
    int32_t a = 0, b = 0, c = 0;
    if (verb == "move" && count == 3 && ParseInt(words[1], a) && ParseInt(words[2], b))
    {
        Start<AppHost::HostEventMouseMove>(record, HostEventType::MouseMove);
        record.move.x = a;
        record.move.y = b;
        return true;
    }
    if (verb == "button" && count == 2 && ParseInt(words[1], a))
    {
        Start<AppHost::HostEventMouseButton>(record, HostEventType::MouseButton);
        record.button.action = a;
        return true;
    }
    if (verb == "wheel" && count == 3 && ParseInt(words[1], a) && ParseInt(words[2], b))
    {
        Start<AppHost::HostEventMouseWheel>(record, HostEventType::MouseWheel);
        // Any nonzero first number selects the horizontal wheel: "wheel 1 -120" gives horizontal
        // with a delta of -120.
        record.wheel.horizontal = a != 0;
        record.wheel.delta = b;
        return true;
    }
    if (verb == "key" && count == 3 && (words[1] == "down" || words[1] == "up") && ParseInt(words[2], a))
    {
        if (words[1] == "down")
        {
            Start<AppHost::HostEventKeyDown>(record, HostEventType::KeyDown);
            record.keyDown.keyCode = a;
        }
        else
        {
            Start<AppHost::HostEventKeyUp>(record, HostEventType::KeyUp);
            record.keyUp.keyCode = a;
        }
        return true;
    }
    // The value is a number, not a letter, and must fit one 16-bit unit: "char 65" sends A, while
    // "char 65536" is malformed.
    if (verb == "char" && count == 2 && ParseInt(words[1], a) && a >= 0 && a <= 0xFFFF)
    {
        Start<AppHost::HostEventChar>(record, HostEventType::Char);
        record.character.character = static_cast<uint16_t>(a);
        return true;
    }
    if (verb == "focus" && count == 2 && (words[1] == "0" || words[1] == "1"))
    {
        // These events have no fields of their own, so the bare header is the whole record and its
        // type carries the state.
        Start<AppHost::HostEvent>(record, words[1] == "1" ? HostEventType::Activated : HostEventType::Deactivated);
        return true;
    }
    // The pointer ID comes last: "touch down 10 20 3" is pointer 3 at x 10, y 20. The "up" form
    // below takes the ID alone.
    if (verb == "touch" && count == 5 && (words[1] == "down" || words[1] == "move") && ParseInt(words[2], a) &&
        ParseInt(words[3], b) && ParseInt(words[4], c))
    {
        Start<AppHost::HostEventPointer>(record,
                                         words[1] == "down" ? HostEventType::PointerDown : HostEventType::PointerMove);
        record.pointer.x = a;
        record.pointer.y = b;
        record.pointer.pointerId = c;
        return true;
    }
    if (verb == "touch" && count == 3 && words[1] == "up" && ParseInt(words[2], a))
    {
        Start<AppHost::HostEventPointerUp>(record, HostEventType::PointerUp);
        record.pointerUp.pointerId = a;
        return true;
    }
    return false;
}

// The replay's state for the event listeners: the text so far and the script log read so far.
struct Replay
{
    std::string text;
    fs::path log;
    std::string prefix; // "<context name>: ", the start of a printed line
    // Byte offset into the log up to which lines have been taken.
    size_t seen = 0;
};

// The listeners are plain functions subscribed with a null context, so they reach the replay
// through this one static object.
Replay& State()
{
    static Replay replay;
    return replay;
}

std::string& Output()
{
    return State().text;
}

// Appends the lines the script printed since the last call (other log lines are left out:
// they carry timings).
void TakePrintedLines()
{
    // Reads the whole log again on each call and uses only the part past seen. With seen at 100
    // and a file of 130 bytes, the last 30 are examined and seen becomes 130.
    Replay& replay = State();
    std::ifstream file(replay.log, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    if (all.size() <= replay.seen)
        return;
    std::istringstream added(all.substr(replay.seen));
    replay.seen = all.size();
    std::string line;
    // rfind with position 0 can match only at the start of the line, so this is a starts-with
    // test.
    while (std::getline(added, line))
        if (line.rfind(replay.prefix, 0) == 0)
            replay.text += line + "\n";
}

// Takes the script's lines first, so whatever it printed before this event stands above the event
// in the output.
void InputFields(const void* payload, const char* name)
{
    TakePrintedLines();
    KilnUI::InputStruct input;
    // Copied out of the payload's raw bytes, which avoids relying on their alignment.
    std::memcpy(&input, static_cast<const UIEvent::UIE_InputData*>(payload)->m_aRecord, sizeof input);
    // Key records (types 0 to 2) carry a code; the others a position.
    const uint32_t type = input.GetMessageType();
    const std::string fields = type <= 2 ? " key=" + std::to_string(input.GetKey())
                                         : " x=" + std::to_string(input.GetX()) + " y=" + std::to_string(input.GetY());
    Output() += std::string("event ") + name + " type=" + std::to_string(type) + fields +
                " flags=" + std::to_string(input.GetFlags()) + "\n";
}

void OnOrphan(void*, const void* payload)
{
    InputFields(payload, "15 OrphanUserInput");
}

void OnForcedUp(void*, const void* payload)
{
    InputFields(payload, "5 ForcedButtonUp");
}

void OnMouseOverWorld(void*, const void* payload)
{
    // This listener and the two below do not go through InputFields, so they take the printed
    // lines themselves to keep the order.
    TakePrintedLines();
    Output() += "event 9 MouseOverWorld state=" +
                std::to_string(static_cast<const UIEvent::UIE_MouseOverWorldData*>(payload)->m_uState) + "\n";
}

void OnSystemUpdate(void*, const void* payload)
{
    TakePrintedLines();
    Output() += "event 1 SystemUpdateUI kind=" +
                std::to_string(static_cast<const UIEvent::UIE_SystemUpdateUIData*>(payload)->m_iKind) + "\n";
}

void OnToggleDebug(void*, const void*)
{
    TakePrintedLines();
    Output() += "event 14 ToggleDebugUI\n";
}

// Splits on any run of whitespace, so a blank line gives an empty list and no word is ever empty.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// One log folder for every run of the process: the log sink keeps a bounded number of files
// open, known by their paths, so each run must not open new ones. Removed at exit.
struct LogFolderHolder
{
    fs::path path;
    LogFolderHolder()
    {
        std::string pattern = (fs::temp_directory_path() / "uiharness-input-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path = fs::path(pattern) / "Logs";
        std::error_code error;
        // The parent was just made and is empty, so a false result means failure and not a folder
        // that already existed. An empty path is how RunInput learns of it.
        if (!path.empty() && !fs::create_directories(path, error))
            path.clear();
    }
    ~LogFolderHolder()
    {
        std::error_code ignored;
        // The path names the Logs subfolder; its parent is the folder mkdtemp made, so that is
        // what has to go.
        if (!path.empty())
            fs::remove_all(path.parent_path(), ignored);
    }
};

// The folder is made on the first call, so a process whose runs all stop at the earlier input
// checks creates none.
LogFolderHolder& LogFolder()
{
    static LogFolderHolder folder;
    return folder;
}
} // namespace

int RunInput(const InputOptions& options, std::string& out)
{
    out.clear();
    std::ifstream events(options.eventsPath);
    if (!events)
    {
        out = "error: cannot read " + options.eventsPath + "\n";
        return 1;
    }
    if (!fs::is_directory(options.contentRoot))
    {
        out = "error: no content folder " + options.contentRoot + "\n";
        return 1;
    }
    const fs::path& logs = LogFolder().path;
    if (logs.empty())
    {
        out = "error: no temporary folder\n";
        return 1;
    }
    Platform::SetLogRoot(WideText(logs.string() + "/").c_str());
    const fs::path root = fs::absolute(options.contentRoot);

    int status = 0;
    // The state is static and outlives a run, so it is replaced before anything can append to it.
    State() = Replay{};
    State().log = logs / "Lua.log";
    State().prefix = options.name + ": ";
    // Earlier runs of this process wrote to the same files.
    std::error_code sizeError;
    // On the first run the log may not exist yet. The error_code form then reports that without
    // throwing, and reading starts at 0. Otherwise it starts at the present size, so lines from
    // earlier runs are not printed again.
    const uintmax_t written = fs::file_size(State().log, sizeError);
    State().seen = sizeError ? 0 : static_cast<size_t>(written);
    KilnUI::RegisterContextLuaTypes();
    // Done here and again at the end, so that keys a script file leaves held down do not affect
    // another run.
    KilnUI::ResetKeyStateForTests();
    {
        LuaSystem::LuaScriptSystem system(&LuaSystem::LuaAllocator, 110, 5);
        KilnUI::KilnUI_UIManager manager;
        KilnUI::KilnUI_UIManager::SetGlobal(&manager);
        manager.GetScreen().SetScreenSize(TZhqInt2{1280, 720}, 1.0f);
        manager.SetMouseInputOn(true);
        manager.AddContentRoot(WideText(root.string()).c_str());
        // Subscribed before the context is created, so events raised while it loads are recorded
        // too. The unsubscribe calls below build delegates from the same null context and
        // function, and the two lists must stay in step.
        Events::Subscribe<UIEvent::OrphanUserInput>(Events::ListenerDelegate(nullptr, &OnOrphan));
        Events::Subscribe<UIEvent::ForcedButtonUp>(Events::ListenerDelegate(nullptr, &OnForcedUp));
        Events::Subscribe<UIEvent::MouseOverWorld>(Events::ListenerDelegate(nullptr, &OnMouseOverWorld));
        Events::Subscribe<UIEvent::SystemUpdateUI>(Events::ListenerDelegate(nullptr, &OnSystemUpdate));
        Events::Subscribe<UIEvent::ToggleDebugUI>(Events::ListenerDelegate(nullptr, &OnToggleDebug));
        KilnUI::LuaContext* context = KilnUI::LuaContext::Create();
        if (!context)
        {
            Output() += "error: no context\n";
            status = 1;
        }
        else
        {
            manager.AddRootContext(context);
            {
                // The lock is held only for the load and is released before the replay starts.
                KilnUI::ScopedUILock ui;
                context->InitializeFromFile(WideText((root / options.name).string()).c_str());
            }
            // Puts lines printed during loading above the first replayed line.
            TakePrintedLines();
            std::string line;
            int32_t number = 0;
            while (std::getline(events, line))
            {
                // Counts every line, blank ones and # lines included, so the number in an error
                // message matches the file.
                ++number;
                const std::vector<std::string> words = Words(line);
                // The empty test must come first, as the second one reads the first character of
                // the first word.
                if (words.empty() || words[0][0] == '#')
                    continue;
                // Echoed before it runs, so the events and prints it causes appear beneath it.
                Output() += "> " + line + "\n";
                float seconds = 0.0f;
                EventRecord record;
                // A frame line with a bad time fails here and then in BuildEvent, which has no
                // such verb, so it ends as a malformed line.
                if (words[0] == "frame" && words.size() == 2 && ParseSeconds(words[1], seconds))
                {
                    KilnUI::ScopedUILock ui;
                    manager.Update(seconds);
                }
                else if (BuildEvent(words, record))
                {
                    const bool taken = KilnUI::TranslateAppInput(record.header);
                    // Takes the prints before the result is written, so the result closes the
                    // line's block. The continue then skips the call at the end of the loop, which
                    // serves frame lines.
                    TakePrintedLines();
                    Output() += std::string("result ") + (taken ? "1" : "0") + "\n";
                    continue;
                }
                else
                {
                    Output() += "error: line " + std::to_string(number) + ": " + line + "\n";
                    // A malformed line ends the replay but not the function: the teardown below
                    // still runs, and the output so far is returned with status 1.
                    status = 1;
                    break;
                }
                TakePrintedLines();
            }
            // Held to the end of this branch, so interrupts, removal, shutdown and destruction run
            // in this order under one lock.
            KilnUI::ScopedUILock ui;
            manager.PopAllInterrupts();
            manager.RemoveRootContext(context);
            context->Shutdown();
            context->DestroyControl();
        }
        // Outside the branch above, so it also runs when no context was created. The listeners
        // stay active during the teardown, and events raised there are still recorded.
        Events::Unsubscribe<UIEvent::OrphanUserInput>(Events::ListenerDelegate(nullptr, &OnOrphan));
        Events::Unsubscribe<UIEvent::ForcedButtonUp>(Events::ListenerDelegate(nullptr, &OnForcedUp));
        Events::Unsubscribe<UIEvent::MouseOverWorld>(Events::ListenerDelegate(nullptr, &OnMouseOverWorld));
        Events::Unsubscribe<UIEvent::SystemUpdateUI>(Events::ListenerDelegate(nullptr, &OnSystemUpdate));
        Events::Unsubscribe<UIEvent::ToggleDebugUI>(Events::ListenerDelegate(nullptr, &OnToggleDebug));
        // Cleared before the local manager is destroyed at the end of the block.
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
    }
    KilnUI::ResetClassCachesForTests();
    KilnUI::ResetKeyStateForTests();
    Platform::SetLogRoot(nullptr);
    // Copied out before the static text is cleared, since Output returns a reference to it.
    out = Output();
    Output().clear();
    return status;
}
} // namespace UiHarness

// The remote tuning tool's requests: "COMMAND:arguments", dispatched through one table.
// Commands after the listener-wide ones take "state:text" and run against one Lua state.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "App/Modding/AppModdingFramework.h"
#include "App/Tuner/GameCore_TunerScripts.h"
#include "App/Tuner/Tuner2Listener.h"
#include "App/Tuner/Tuner2LuaInspection.h"
#include "Events/Events_Base.h"
#include "Events/Systems/LocalMachinePayloads.h"
#include "LuaSystem/Console.h"
#include "LuaSystem/LuaLock.h"
#include "Platform/FileOps.h"
#include "Platform/TextHash.h"
#include "Platform/Utf.h"

// Handlers share one signature and get everything through Request. They answer by appending to the
// reply; one that appends nothing leaves it empty.
struct Tuner2Commands
{
    struct Request
    {
        Tuner2Listener& listener;
        TunerMessage& reply;
        int32_t tag;
        // Points into the request's payload, so it is valid only while that request is handled.
        const char* arguments;
        // State commands: the selected state index (-1 for none) and the text after it.
        int32_t state;
        bool closed;

        // The index was checked against m_States when the request was parsed; it is turned into a
        // pointer only when a handler asks.
        lua_State* LuaState() const { return state < 0 ? nullptr : listener.m_States[size_t(state)].state; }
    };
    using Handler = void (*)(Request&);
    struct Command
    {
        std::string_view name;
        Handler handler;
        bool takesState;
    };

    static void Lsq(Request& r)
    {
        // OnLuaStateReady adds to the state list under the same lock.
        LuaSystem::ScopedLock lock;
        r.listener.AppendStateList(r.reply);
    }

    static void App(Request& r)
    {
        r.listener.ClearQueries();
        AppendAppInfo(r.reply);
    }

    static void Close(Request& r)
    {
        r.listener.CloseByRequest();
        r.closed = true;
    }

    // Text without digits reads as 0 and so asks for node 0; a negative number asks for the roots.
    static void Tree(Request& r) { r.listener.AppendTree(std::atoi(r.arguments), r.reply); }

    static void StartTracker(Request& r)
    {
        const uint32_t index = uint32_t(std::atoi(r.arguments));
        // The index is not checked here: -1 becomes 4294967295, which AfterRequests skips as out
        // of range. New entries go to the front, so StopTracker meets the latest one first.
        r.listener.m_ActiveTrackers.insert(r.listener.m_ActiveTrackers.begin(), {index, r.tag});
    }

    static void StopTracker(Request& r)
    {
        auto& active = r.listener.m_ActiveTrackers;
        // Matched by tag, not by tracker index: a stop must carry the tag of its start request,
        // and it ends one entry per call.
        for (auto it = active.begin(); it != active.end(); ++it)
            if (it->tag == r.tag)
            {
                active.erase(it);
                return;
            }
    }

    static void Trackers(Request& r)
    {
        r.reply.AppendString("TrackerList");
        // A name's position in this list is the index that START_TRACKER takes.
        for (const auto& tracker : r.listener.m_Trackers)
            r.reply.AppendString(tracker.name);
    }

    static constexpr size_t kMaxPathLength = 259;

    // "UI:name" loads into a script context of its own, anything else joins the gameplay
    // tuner scripts. A name without an extension gets ".lua". Load errors reach the tool
    // through the script system's output, not the reply.
    static void LoadOne(std::string_view token)
    {
        const bool ownContext = token.substr(0, 3) == "UI:";
        if (ownContext)
            token.remove_prefix(3);
        std::u16string path = Platform::Utf8ToUtf16(std::string(token).c_str());
        if (path.size() > kMaxPathLength)
            path.resize(kMaxPathLength);
        const size_t folder = path.find_last_of(u"/\\");
        const size_t dot = path.find_last_of(u'.');
        // A dot inside a folder name does not count as an extension: "maps.v2/panel" gets ".lua",
        // "maps/panel.lua" stays as it is.
        if (dot == std::u16string::npos || (folder != std::u16string::npos && dot < folder) || dot + 1 == path.size())
        {
            path += u".lua";
            // The added extension can take a path that was within the limit past it, so the limit
            // is applied again.
            if (path.size() > kMaxPathLength)
                path.resize(kMaxPathLength);
        }
        if (path.empty())
            return;
        if (ownContext)
            GameCore::LoadTunerScript(path.c_str());
        else if (AppModdingFramework* modding = AppModdingFramework::GetInstance())
            modding->AddTunerScript(path.c_str());
    }

    static void Load(Request& r)
    {
        const std::string_view arguments(r.arguments);
        size_t start = 0;
        while (start <= arguments.size())
        {
            size_t end = arguments.find_first_of(",;", start);
            if (end == std::string_view::npos)
                end = arguments.size();
            // Empty pieces are skipped: "a,,UI:b" loads a, then UI:b.
            if (end > start)
                LoadOne(arguments.substr(start, end - start));
            start = end + 1;
        }
    }

    static uint32_t HashWideName(const char* text)
    {
        std::u16string wide = Platform::Utf8ToUtf16(text);
        if (wide.size() > 259)
            wide.resize(259);
        return Platform::HashWideNoCase(wide.c_str());
    }

    template <class Event> static bool QueueHash(uint32_t hash)
    {
        auto record = Events::Queue<Event>();
        if (!record)
            return false;
        record->m_uValue = hash;
        return true;
    }

    static void HotLoad(Request& r)
    {
        const char* colon = std::strchr(r.arguments, ':');
        if (!colon)
            return;
        const std::string_view kind(r.arguments, size_t(colon - r.arguments));
        const char* rest = colon + 1;
        // A full queue drops the event: say so instead of claiming it was queued.
        if (kind == "ARTDEF")
        {
            const bool queued = QueueHash<LocalMachineEvent::ArtDefHotload>(HashWideName(rest));
            r.reply.AppendString(queued ? "ArtDef reload queued" : "ArtDef reload dropped");
        }
        else if (kind == "UI")
        {
            // Hashed from the bytes as sent with HashString, unlike the other two kinds, which go
            // through HashWideName; whoever compares the hash has to use the matching function.
            const bool queued = QueueHash<LocalMachineEvent::UIBLPHotload>(Platform::HashString(rest));
            r.reply.AppendString(queued ? "UI reload queued" : "UI reload dropped");
        }
        else
        {
            // Every other kind lands here, with the name after one more colon: "BLP:x:Package"
            // hashes "Package". Without that colon the reply stays empty.
            const char* name = std::strchr(rest, ':');
            if (!name)
                return;
            const bool queued = QueueHash<LocalMachineEvent::BLPHotload>(HashWideName(name + 1));
            r.reply.AppendString(queued ? "BLP reload queued" : "BLP reload dropped");
        }
    }

    static constexpr size_t kCommandOutput = 2048;

    static void Cmd(Request& r)
    {
        lua_State* state = r.LuaState();
        if (!state)
        {
            r.reply.AppendString("ERR:Invalid Lua State");
            return;
        }
        // Zeroed so that the reply gets an empty string when the evaluation writes nothing.
        char output[kCommandOutput] = {};
        // AppendBytes adds no terminator, so "ERR:" and the text that follows arrive as one
        // string.
        if (!LuaSystem::EvaluateConsoleInput(state, r.arguments, output, sizeof output))
            r.reply.AppendBytes("ERR:", 4);
        r.reply.AppendString(output);
    }

    // Makes a table handler out of an inspection function at compile time. The state passed on is
    // null when the request selected none.
    template <Tuner2LuaInspection::Command command> static void Inspect(Request& r)
    {
        command(r.listener, r.LuaState(), r.arguments, r.tag, r.reply);
    }

    // Rows that take a state must stay last. HandleRequest cuts the state index off the arguments
    // at the first such row it passes, so a listener-wide command placed after CMD would lose its
    // first field: "HOTLOAD:UI:x" would reach its handler as "x".
    static constexpr Command kCommands[] = {
        {"LSQ", Lsq, false},
        {"APP", App, false},
        {"CLOSE", Close, false},
        {"TREE", Tree, false},
        {"STRACKERS", Trackers, false},
        {"START_TRACKER", StartTracker, false},
        {"STOP_TRACKER", StopTracker, false},
        {"LOAD", Load, false},
        {"HOTLOAD", HotLoad, false},
        {"CMD", Cmd, true},
        {"HELP", Inspect<Tuner2LuaInspection::Help>, true},
        {"HELPT", Inspect<Tuner2LuaInspection::HelpTyped>, true},
        {"VAL", Inspect<Tuner2LuaInspection::SetValue>, true},
        {"QRY", Inspect<Tuner2LuaInspection::Query>, true},
        {"KILLQRY", Inspect<Tuner2LuaInspection::KillQuery>, true},
        {"TABLE", Inspect<Tuner2LuaInspection::DumpTable>, true},
        {"LIST", Inspect<Tuner2LuaInspection::List>, true},
        {"LISTSEL", Inspect<Tuner2LuaInspection::ListSelect>, true},
        {"MLIST", Inspect<Tuner2LuaInspection::MultiList>, true},
    };
};

void AppendAppInfo(TunerMessage& reply)
{
    // Two terminated names packed together: 5 bytes, then 12, then 15 zeros. The whole 32 bytes
    // are sent, so the path starts at a fixed offset.
    char block[32] = {};
    std::memcpy(block, "Vlq6", 5);
    std::memcpy(block + 5, "Aurevant VI", 12);
    reply.AppendBytes(block, sizeof block);
    char path[260] = {};
    // On failure an empty string is sent, so the reply keeps its two parts.
    if (!Platform::GetFullPath("../Debug", path, sizeof path))
        path[0] = '\0';
    reply.AppendString(path);
}

// "CMD:2:print(1)" gives the name "CMD", state 2 and the text "print(1)". An unknown name leaves
// the reply empty and returns true; false comes only from CLOSE.
bool Tuner2Listener::HandleRequest(TunerMessage& request, TunerMessage& reply)
{
    const char* text = reinterpret_cast<const char*>(request.GetPayload());
    const char* colon = std::strchr(text, ':');
    if (!colon)
        return true;
    SetTunerActive(true);
    const std::string_view name(text, size_t(colon - text));
    Tuner2Commands::Request r{*this, reply, request.GetTag(), colon + 1, -1, false};
    bool stateParsed = false;
    for (const Tuner2Commands::Command& command : Tuner2Commands::kCommands)
    {
        // Done once per request: repeating it at each later row would strip another field from
        // text that has colons of its own, such as "1:a:b".
        if (command.takesState && !stateParsed)
        {
            stateParsed = true;
            if (const char* split = std::strchr(r.arguments, ':'))
            {
                const uint32_t index = uint32_t(std::atoi(r.arguments));
                // An index outside the list, including a negative one made huge by the cast,
                // leaves -1, and the handler sees a null state. The index is still removed from
                // the text.
                if (index < m_States.size())
                    r.state = int32_t(index);
                r.arguments = split + 1;
            }
        }
        if (command.name == name)
        {
            command.handler(r);
            break;
        }
    }
    return !r.closed;
}

/*
 * Keeps a process-wide list of script contexts keyed by bare file name. Loading closes the context
 * of the same name, then creates, names and initializes a new one, runs the file in it and lists
 * it only if the run succeeded. Unloading takes the entry off the list before its context closes.
 */
#include "App/Tuner/GameCore_TunerScripts.h"

#include <memory>
#include <vector>

#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "GameCore/GameContext.h"
#include "LuaSystem/LuaThread.h"
#include "Platform/Utf.h"
#include "Platform/WideString.h"

namespace GameCore
{
namespace
{
constexpr size_t kMaxNameLength = 259;
constexpr int32_t kTunerContextKind = 2;

struct TunerScript
{
    std::u16string name;
    std::unique_ptr<LuaSystem::LuaThread> context;
};

std::vector<TunerScript>& Scripts()
{
    static std::vector<TunerScript> scripts;
    return scripts;
}

// The file name without folders and extension, at most 259 units.
std::u16string ContextName(const char16_t* path)
{
    std::u16string name(path);
    const size_t slash = name.find_last_of(u"/\\");
    if (slash != std::u16string::npos)
        name.erase(0, slash + 1);
    // Folders are cut first, so a dot in a folder name is not taken for an extension. Only the
    // last extension goes: "ui/Panel.test.lua" becomes "Panel.test".
    const size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos)
        name.erase(dot);
    if (name.size() > kMaxNameLength)
    {
        size_t cut = kMaxNameLength;
        // A high surrogate in the last kept unit would lose its other half, so the name then ends
        // at 258 units.
        if (name[cut - 1] >= 0xD800 && name[cut - 1] <= 0xDBFF)
            --cut;
        name.resize(cut);
    }
    return name;
}
} // namespace

void LoadTunerScript(const char16_t* path)
{
    if (!path || !path[0])
        return;
    // Runs before anything can fail, so a reload that fails still leaves the old context closed.
    UnloadTunerScript(path);
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Get();
    if (!system)
        return;
    std::unique_ptr<LuaSystem::LuaThread> context(system->CreateContext(kTunerContextKind));
    if (!context || !context->GetThread())
        return;
    const std::u16string name = ContextName(path);
    context->SetStateName(Platform::Utf16ToUtf8(name).c_str());
    system->InitializeContext(context.get());
    // The loader reports a failure to "Lua.log"; the context then goes with its owner.
    if (!system->RunFile(context->GetThread(), path))
        return;
    // Read before the move below empties the pointer; the context is listed by the time it is
    // announced.
    lua_State* thread = context->GetThread();
    Scripts().push_back({name, std::move(context)});
    system->NotifyThreadReady(thread);
}

void UnloadTunerScript(const char16_t* path)
{
    if (!path || !path[0])
        return;
    const std::u16string name = ContextName(path);
    std::vector<TunerScript>& scripts = Scripts();
    for (auto it = scripts.begin(); it != scripts.end(); ++it)
        if (Platform::wcsicmp(it->name.c_str(), name.c_str()) == 0)
        {
            // Taken out of the list first: closing the context may run script code.
            std::unique_ptr<LuaSystem::LuaThread> context = std::move(it->context);
            // The context closes as the local goes out of scope on return. The erase invalidates
            // the iterator, so the loop must end here.
            scripts.erase(it);
            return;
        }
}

void UnloadAllTunerScripts()
{
    std::vector<TunerScript> scripts;
    // The shared list is already empty while the contexts close.
    scripts.swap(Scripts());
    for (TunerScript& script : scripts)
        script.context.reset();
}

void NotifyTunerEnabled()
{
    if (!IsGameContextActive())
        return;
    if (GameContext* context = GetGameContext())
    {
        context->IsTunerReady();
        context->Release();
    }
}

size_t GetTunerScriptCount()
{
    return Scripts().size();
}

std::string GetTunerScriptName(size_t index)
{
    return index < Scripts().size() ? Platform::Utf16ToUtf8(Scripts()[index].name) : std::string();
}
} // namespace GameCore

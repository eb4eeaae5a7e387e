#include "App/Automation/Automation.h"

#include "Platform/StandInTrace.h"

#include <atomic>
#include <map>
#include <mutex>

namespace Automation
{
namespace
{
std::atomic<bool> g_active{false};

struct Sets
{
    std::mutex lock;
    std::map<std::string, std::map<std::string, std::string>> parameters;
    std::map<std::string, std::vector<std::string>> scripts;
};

Sets& GetSets()
{
    static Sets* sets = new Sets; // outlives every caller, including static teardown
    return *sets;
}

void SetParameter(const char* set, const char* key, const std::string& value)
{
    Sets& sets = GetSets();
    std::lock_guard<std::mutex> guard(sets.lock);
    sets.parameters[set ? set : ""][key ? key : ""] = value;
}
} // namespace

void ClearParameterSet(const char* set)
{
    Sets& sets = GetSets();
    std::lock_guard<std::mutex> guard(sets.lock);
    sets.parameters.erase(set ? set : "");
}

void SetParameterText(const char* set, const char* key, const char* value)
{
    SetParameter(set, key, std::string("text:") + (value ? value : ""));
}

void SetParameterInt(const char* set, const char* key, int64_t value)
{
    SetParameter(set, key, "int:" + std::to_string(value));
}

void SetParameterBool(const char* set, const char* key, bool value)
{
    SetParameter(set, key, value ? "bool:true" : "bool:false");
}

std::string GetParameter(const char* set, const char* key)
{
    Sets& sets = GetSets();
    std::lock_guard<std::mutex> guard(sets.lock);
    const auto found = sets.parameters.find(set ? set : "");
    if (found == sets.parameters.end())
        return "";
    const auto entry = found->second.find(key ? key : "");
    return entry == found->second.end() ? "" : entry->second;
}

void AddScripts(const char* set, const char* scripts)
{
    Sets& sets = GetSets();
    std::lock_guard<std::mutex> guard(sets.lock);
    std::vector<std::string>& list = sets.scripts[set ? set : ""];
    std::string all = scripts ? scripts : "";
    size_t start = 0;
    while (start <= all.size())
    {
        size_t end = all.find(';', start);
        if (end == std::string::npos)
            end = all.size();
        std::string name = all.substr(start, end - start);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (!name.empty())
            list.push_back(name);
        start = end + 1;
    }
}

std::vector<std::string> GetScripts(const char* set)
{
    Sets& sets = GetSets();
    std::lock_guard<std::mutex> guard(sets.lock);
    const auto found = sets.scripts.find(set ? set : "");
    return found == sets.scripts.end() ? std::vector<std::string>() : found->second;
}

void Stop()
{
    g_active = false;
    Platform::StandInTrace::Record("Automation", "Stop");
}

bool IsActive()
{
    return g_active;
}

void SetActiveForTests(bool active)
{
    g_active = active;
}

void ParseCommandLine(int32_t argumentCount, char** arguments)
{
    (void)argumentCount;
    (void)arguments;
    Platform::StandInTrace::Record("Automation", "ParseCommandLine");
}

void OnAppUpdateComplete(float seconds)
{
    (void)seconds;
}

void Shutdown()
{
    Platform::StandInTrace::Record("Automation", "Shutdown");
}

void UnloadScripts()
{
    Platform::StandInTrace::Record("Automation", "UnloadScripts");
}

void OnPostGameInitialization(bool loaded)
{
    Platform::StandInTrace::Record("Automation", loaded ? "OnPostGameInitialization 1" : "OnPostGameInitialization 0");
}

void OnGameEnded()
{
    Platform::StandInTrace::Record("Automation", "OnGameEnded");
}

bool IsPaused()
{
    return false;
}

void RegisterLuaFunctions(lua_State* state)
{
    (void)state;
}
} // namespace Automation

/*
 * Looks up a named property of a mod, component or setting. The three getters differ only in the
 * procedure they pass to Read, which finds, binds, steps and resets the query.
 */
#include "Modding/PropertiesService.h"

#include "Database/Database.h"
#include "Modding/ProcedureCalls.h"

namespace Modding
{
bool PropertiesService::Initialize(IFramework* framework)
{
    m_framework = framework;
    return true;
}

bool PropertiesService::Shutdown()
{
    m_framework = nullptr;
    return true;
}

bool PropertiesService::Read(uint32_t procedure, uint32_t rowId, const char* name, std::string& value)
{
    if (!name)
        return false;
    Database::DatabaseQuery* query = FindProcedure(m_framework, static_cast<ModdingProcedure>(procedure));
    if (!query)
        return false;
    const bool found = BindRowId(query, 1, rowId) && query->BindText(2, name) && query->Step();
    // A recorded NULL still counts as found and gives an empty value. When nothing is found, value
    // is left alone.
    if (found && !ReadText(query, 0, value))
        value.clear();
    // Runs after the text was copied, and on failure too, so the shared query is free for the next
    // caller.
    query->Reset();
    return found;
}

bool PropertiesService::GetModProperty(uint32_t modRowId, const char* name, std::string& value)
{
    return Read(kGetModPropertyByModRowIdAndName, modRowId, name, value);
}

bool PropertiesService::GetComponentProperty(uint32_t componentRowId, const char* name, std::string& value)
{
    return Read(kGetComponentPropertyByComponentRowIdAndName, componentRowId, name, value);
}

bool PropertiesService::GetSettingProperty(uint32_t settingRowId, const char* name, std::string& value)
{
    return Read(kGetSettingPropertyBySettingRowIdAndName, settingRowId, name, value);
}
} // namespace Modding

#include "Modding/Framework.h"

#include "Platform/Log.h"
#include "Platform/StandInTrace.h"

#include <cstring>

namespace Modding
{
Framework* Framework::Create()
{
    Platform::StandInTrace::Record("Modding", "Create");
    return new Framework();
}

void Framework::Delete(Framework* framework)
{
    Platform::StandInTrace::Record("Modding", "Delete");
    delete framework;
}

void Framework::ListEnabledMods(std::vector<int64_t>& rowIds) const
{
    rowIds.clear();
    for (const Mod& mod : m_Mods)
        if (mod.enabled)
            rowIds.push_back(mod.rowId);
}

bool Framework::GetModIdByModRowId(int64_t rowId, std::string& modId) const
{
    for (const Mod& mod : m_Mods)
    {
        if (mod.rowId == rowId)
        {
            modId = mod.modId;
            return true;
        }
    }
    modId.clear();
    return false;
}

bool Framework::GetFirstModRowIdByModId(const char* modId, int64_t& rowId) const
{
    for (const Mod& mod : m_Mods)
    {
        if (modId && mod.modId == modId)
        {
            rowId = mod.rowId;
            return true;
        }
    }
    return false;
}

void Framework::AddModForTests(int64_t rowId, const char* modId, bool enabled)
{
    m_Mods.push_back(Mod{rowId, modId ? modId : "", enabled});
}

void Framework::ListModFiles(int64_t, std::vector<std::string>& paths) const
{
    paths.clear();
}

bool Framework::PathEndsWith(const char* path, const char* suffix)
{
    if (!path || !suffix)
        return false;
    size_t length = std::strlen(path), suffixLength = std::strlen(suffix);
    return suffixLength <= length && std::strcmp(path + length - suffixLength, suffix) == 0;
}

void Framework::Log(const char* text)
{
    Platform::LogLinePrintf(u"Modding.log", " %s\r\n", text ? text : "");
}
} // namespace Modding

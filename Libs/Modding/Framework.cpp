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

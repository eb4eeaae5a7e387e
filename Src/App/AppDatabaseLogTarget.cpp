#include "App/AppDatabaseLogTarget.h"

#include "Platform/Log.h"
#include "Platform/Time.h"

namespace App
{
void AppDatabaseLogTarget::Register(uint32_t id, const char* fileName, uint32_t mode, const char* header)
{
    if (!fileName)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    for (const Entry& entry : m_entries)
        if (entry.id == id)
            return;
    // Log file names are ASCII.
    std::u16string name;
    for (const char* p = fileName; *p; ++p)
        name += static_cast<char16_t>(static_cast<unsigned char>(*p));
    m_entries.push_back({id, name, mode});
    if (header)
        Platform::LogPrintf(name.c_str(), "%s\r\n", header);
}

bool AppDatabaseLogTarget::Write(uint32_t id, const char* line)
{
    std::u16string name;
    uint32_t mode = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const Entry* found = nullptr;
        for (const Entry& entry : m_entries)
            if (entry.id == id)
                found = &entry;
        if (!found)
            return false;
        name = found->fileName;
        mode = found->mode;
    }
    if (mode & 1)
        Platform::LogPrintf(name.c_str(), "[%.3f] %s\r\n", Platform::GetSeconds(), line ? line : "");
    else
        Platform::LogPrintf(name.c_str(), "%s\r\n", line ? line : "");
    return true;
}
} // namespace App

/*
 * Writes each message to the database log first, then to the framework if there is one: level 1 as
 * a warning, 2 as an error, others as plain messages.
 */
#include "Modding/DatabaseLogRelay.h"

#include "Modding/Interfaces.h"

#include <string>

namespace Modding
{
DatabaseLogRelay::DatabaseLogRelay(IFramework* framework) : m_framework(framework), m_databaseLog("Modding")
{
}

void DatabaseLogRelay::Log(const char* message, int32_t level)
{
    m_databaseLog.Log(message, level);
    if (!m_framework)
        return;
    const std::string text = std::string("Database: ") + (message ? message : "") + "\n";
    if (level == 1)
        m_framework->LogWarning(text.c_str());
    else if (level == 2)
        m_framework->LogError(text.c_str());
    else
        m_framework->LogMessage(text.c_str());
}
} // namespace Modding

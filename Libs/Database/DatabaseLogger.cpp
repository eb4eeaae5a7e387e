/*
 * Builds one log line per message and hands it to the installed target. Registration is tried only
 * at construction, while Log looks the target up each time.
 */
#include "Database/DatabaseLogger.h"

#include "Database/DatabaseLogTarget.h"

DatabaseLogger::DatabaseLogger(const char* name) : m_name(name ? name : "")
{
    if (DatabaseLogTarget* target = DatabaseLogTarget::Get())
        target->Register(kLogId, "Database.log", 5, nullptr);
}

DatabaseLogger::~DatabaseLogger() = default;

void DatabaseLogger::Log(const char* message, int32_t level)
{
    static const char* const kLevels[] = {"", " Warning", " ERROR"};
    // The level indexes kLevels, so it must be checked before the lookup.
    if (level < 0 || level > 2)
        return;
    DatabaseLogTarget* target = DatabaseLogTarget::Get();
    if (!target)
        return;
    std::string line;
    line.reserve(m_name.size() + 16 + (message ? 64 : 0));
    line += '[';
    line += m_name;
    line += ']';
    line += kLevels[level];
    line += ": ";
    line += message ? message : "";
    target->Write(kLogId, line.c_str());
}

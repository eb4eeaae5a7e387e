#pragma once
// The mods connection's logger: every database message goes to the framework's log as
// "Database: <message>" at its level, and to "Database.log" under the name "Modding" like the
// program's other connections. Once handed to Database::CreateConnection it belongs to the
// connection, also when the open fails.
#include "Database/DatabaseLogger.h"

namespace Modding
{
class IFramework;

class DatabaseLogRelay final : public Database::IDatabaseLogger
{
public:
    explicit DatabaseLogRelay(IFramework* framework);
    void Log(const char* message, int32_t level) override;

private:
    IFramework* m_framework;
    DatabaseLogger m_databaseLog;
};
} // namespace Modding

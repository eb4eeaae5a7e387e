#include "App/Modding/ModdingLogger.h"

#include "App/GameCoreSupport/Configuration/LogFile.h"
#include "App/GameCoreSupport/Configuration/LogFileSet.h"

namespace App
{
namespace
{
// Mode 5 as the database log has it: bit 0 is the time prefix.
constexpr uint32_t kLogMode = 5;
} // namespace

ModdingLogger::ModdingLogger()
{
    LogFileSet* set = LogFileSet::Get();
    set->Configure(kLogId, u"Modding.log", kLogMode, nullptr);
    set->SetFileEnabled(kLogId, true);
}

void ModdingLogger::Log(const char* text, int32_t level)
{
    static constexpr const char* kLevels[] = {"Status", "Warning", "ERROR"};
    if (level < 0 || level > 2)
        return;
    if (LogFile* file = LogFileSet::Get()->FindFile(kLogId))
        file->Printf("%s: %s", kLevels[level], text ? text : "");
}
} // namespace App

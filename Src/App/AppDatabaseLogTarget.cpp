/*
 * Passes the database layer's log calls to the shared log-file set, where Register must enable an
 * id before Write can find its file.
 */
#include "App/AppDatabaseLogTarget.h"

#include "App/GameCoreSupport/Configuration/LogFile.h"
#include "App/GameCoreSupport/Configuration/LogFileSet.h"
#include "Platform/Utf.h"

#include <string>

namespace App
{
void AppDatabaseLogTarget::Register(uint32_t id, const char* fileName, uint32_t mode, const char* header)
{
    if (!fileName)
        return;
    const std::u16string name = Platform::Utf8ToUtf16(fileName);
    LogFileSet* set = LogFileSet::Get();
    set->Configure(id, name.c_str(), mode, header);
    set->SetFileEnabled(id, true);
}

bool AppDatabaseLogTarget::Write(uint32_t id, const char* line)
{
    LogFile* file = LogFileSet::Get()->FindFile(id);
    if (!file || !file->IsEnabled())
        return false;
    // Passed as an argument so that percent signs in the line print unchanged; null prints as
    // empty text.
    file->Printf("%s", line ? line : "");
    return true;
}
} // namespace App

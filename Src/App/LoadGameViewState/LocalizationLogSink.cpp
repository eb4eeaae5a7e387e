/*
 * Writes each localization message as one line to a file of the application's log set, found anew
 * on each call, so a missing set or file just drops the message.
 */
#include "App/LoadGameViewState/LocalizationLogSink.h"

#include "App/GameCoreSupport/Configuration/LogFile.h"
#include "App/GameCoreSupport/Configuration/LogFileSet.h"

namespace App
{
LocalizationLogSink::LocalizationLogSink()
{
    if (LogFileSet* set = LogFileSet::Get())
    {
        set->Configure(kLogId, u"Localization.log", 5, nullptr);
        set->SetFileEnabled(kLogId, true);
    }
}

void LocalizationLogSink::LogMessage(const char* message, int32_t severity)
{
    static constexpr const char* kWords[] = {"Status", "Warning", "ERROR"};
    // This also keeps severity within the three entries of kWords.
    if (severity < 0 || severity > 2)
        return;
    LogFileSet* set = LogFileSet::Get();
    LogFile* file = set ? set->FindFile(kLogId) : nullptr;
    if (!file)
        return;
    file->Printf("%s: %s", kWords[severity], message ? message : "");
}
} // namespace App

#pragma once
// Where the localization library's messages go: "Localization.log" of the application's
// log-file set, as "<severity>: <message>".
#include "Localization/Localization.h"

#include <cstdint>

namespace App
{
class LocalizationLogSink final : public Localization::ILocalizationLogger
{
public:
    static constexpr uint32_t kLogId = 0x62C31771u;

    // Registers and enables the log when the log-file set exists.
    LocalizationLogSink();
    // Severity 0 "Status", 1 "Warning", 2 "ERROR"; any other writes nothing.
    void LogMessage(const char* message, int32_t severity) override;
};
} // namespace App

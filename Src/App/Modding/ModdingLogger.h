#pragma once
// The modding framework's logger: "Modding.log" in the log-file set, one "Status: ",
// "Warning: " or "ERROR: " line per message (the set adds the time prefix).
#include "Modding/Interfaces.h"

namespace App
{
class ModdingLogger final : public Modding::ILogger
{
public:
    // The name hash of "Modding.log".
    static constexpr uint32_t kLogId = 0xCB379E74;

    // Registers and enables "Modding.log" (time prefix, no header).
    ModdingLogger();
    // Levels 0, 1 and 2; any other level writes nothing, as does a log not in the set.
    void Log(const char* text, int32_t level) override;
};
} // namespace App

/*
 * Recognises a pushed telemetry configuration, strips its wrapper and hands the text to the
 * manager. Size and null checks come before the copy is made, so a refused push leaves the manager
 * untouched.
 */
#include "App/Online/Telemetry/PushedConfiguration.h"

#include "App/Online/Telemetry/Manager.h"
#include "App/Online/Telemetry/PlayerExperience.h"

#include <cstring>

namespace App::OmbrelLive::Telemetry
{
namespace
{
constexpr char kWrapOpen[] = "MULTI_LINE_STRING(";
// Without the terminating NUL: 18 characters.
constexpr size_t kWrapOpenLength = sizeof(kWrapOpen) - 1;
} // namespace

bool IsTelemetryConfigurationPath(const char* path)
{
    // A prefix match: a longer path that starts with the expected one is accepted too.
    return path && std::strncmp(path, kPushedConfigurationPath, std::strlen(kPushedConfigurationPath)) == 0;
}

std::string UnwrapPushedText(const char* bytes, size_t length)
{
    std::string text = bytes ? std::string(bytes, length) : std::string();
    if (text.size() >= kWrapOpenLength && text.compare(0, kWrapOpenLength, kWrapOpen) == 0)
    {
        // Blanked instead of erased, so the text keeps its length and every later character its
        // offset.
        text.replace(0, kWrapOpenLength, kWrapOpenLength, ' ');
        if (const size_t close = text.rfind(')'); close != std::string::npos)
            text[close] = close + 1 == text.size() ? '\0' : ' ';
    }
    return text;
}

bool LoadPushedConfiguration(Manager& manager, const void* bytes, uint32_t length, const char*& why)
{
    why = nullptr;
    if (length > kMaxPushedConfigurationBytes)
    {
        why = "larger than 1 MiB";
        return false;
    }
    if (!bytes && length != 0)
    {
        why = "no bytes";
        return false;
    }
    const std::string text = UnwrapPushedText(static_cast<const char*>(bytes), bytes ? length : 0);
    const bool loaded = manager.Initialize(text.data(), text.size());
    // Runs even after a failed load, so the choice is made from whatever the manager then holds.
    manager.SelectActiveRuleset(&PlayerExperience::CompareRulesets);
    if (!loaded)
        why = "did not load";
    return loaded;
}
} // namespace App::OmbrelLive::Telemetry

#pragma once
// A telemetry configuration pushed by the online service: service data, so its size is
// bounded and its wrapping undone inside a private copy.
#include <cstddef>
#include <cstdint>
#include <string>

namespace App::OmbrelLive::Telemetry
{
class Manager;

inline constexpr const char* kPushedConfigurationPath = "App/OmbrelLive/OnlineTelemetryConfiguration.xml";
inline constexpr uint32_t kMaxPushedConfigurationBytes = 1024 * 1024;

// Whether the push's path names the telemetry configuration.
bool IsTelemetryConfigurationPath(const char* path);
// The text with a leading "MULTI_LINE_STRING(" blanked and its last ")" made the end (a NUL
// when it is the last byte, else a blank).
std::string UnwrapPushedText(const char* bytes, size_t length);
// Loads the push over the built-in rulesets and selects the player's ruleset again. An
// oversized or missing text is ignored (false, and the reason in `why`).
bool LoadPushedConfiguration(Manager& manager, const void* bytes, uint32_t length, const char*& why);
} // namespace App::OmbrelLive::Telemetry

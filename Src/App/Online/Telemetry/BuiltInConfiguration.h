#pragma once
// The rulesets the program starts with, until the online service pushes others.
#include <cstddef>

namespace App::OmbrelLive::Telemetry
{
const char* BuiltInConfiguration();
// The text's length with its terminating NUL, as the manager is given it.
size_t BuiltInConfigurationLength();
} // namespace App::OmbrelLive::Telemetry

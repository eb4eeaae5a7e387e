#pragma once
// The program-wide objects that must exist before start-up touches them, created in a fixed
// order by Vlq6App::RegisterStatics and released in reverse by Vlq6App::ReleaseStatics
// (never in link order).
#include <cstdint>
#include <string>
#include <vector>

namespace App
{
// The names in creation order, and how many there are.
const char* GetStaticName(uint32_t index);
uint32_t GetStaticCount();
// Whether the named object is registered now.
bool IsStaticRegistered(const char* name);
// What registration and release did since the last call: "Register <name>", "Release <name>".
std::vector<std::string> TakeStaticsTrace();
} // namespace App

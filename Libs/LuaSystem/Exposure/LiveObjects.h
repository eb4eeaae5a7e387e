#pragma once
// Native objects currently exposed to scripts, with the exposed types each is registered
// under (one object may be exposed as several types). Instance getters accept a pointer from
// a script only when it is listed here under the expected type, so a table forged from the
// pointer of another type or of a destroyed object is never trusted. Owners register an
// object while it lives and remove it before destroying it; pushing registers nothing.
namespace LuaSystem::LiveObjects
{
void Register(const void* object, const char* typeName);
void Unregister(const void* object, const char* typeName);
// Removes every type of the object.
void UnregisterAll(const void* object);
bool IsLive(const void* object, const char* typeName);
} // namespace LuaSystem::LiveObjects

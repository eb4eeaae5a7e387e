#pragma once
// Loading and releasing shared libraries. Names ending in ".dll" load the ".so" of the same
// name; a bare name is looked for beside the executable first, then by the loader's normal
// search (never in the working folder).
namespace Platform
{

using ModuleHandle = void*;

ModuleHandle LoadLibraryA(const char* name);
ModuleHandle LoadLibraryW(const char16_t* name);
// An already loaded module, without adding a reference; null name gives the executable.
ModuleHandle GetModuleHandleA(const char* name);
void* GetProcAddress(ModuleHandle module, const char* name);
bool FreeLibrary(ModuleHandle module);

} // namespace Platform

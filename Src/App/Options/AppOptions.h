#pragma once
// The application's options files: the "AppOptions.txt" schema, and the common way every
// options file is located, loaded, overridden from the command line and written back.
// The options folder is passed in (the product folder under the user's documents).
#include <cstdint>
#include <string>

namespace AppHost
{
class Config;
struct MachineInfo;
} // namespace AppHost

namespace App
{
constexpr uint32_t kAppOptionsVersion = 15;
constexpr uint32_t kOptionsPathCapacity = 2048; // characters, terminator included

// Sets the version and adds the 37 entries. Defaults that depend on the machine come from
// the record (null: 1024 x 768, no touch).
void RegisterAppOptions(AppHost::Config& store, const AppHost::MachineInfo* machine);

// folder + "/" + file name, cut at 2,047 characters.
std::string BuildOptionsPath(const std::string& folder, const char* fileName);

// Load, command-line override for this run, save back. Creates the folder first. A file
// that exists but does not load is kept as "<name>.bak" before the defaults replace it.
// Nothing happens when the file name or the machine record is null. True when the file
// loaded.
bool LoadOptionsFile(AppHost::Config& store, const std::string& folder, const char* fileName,
                     const AppHost::MachineInfo* machine);

// Clamps the graphics entries to what the device can do (supplied by the renderer).
using GraphicsOptionsValidator = void (*)(AppHost::Config& store, void* userData);
// "GraphicsOptions.txt": load, override, validate, and save when asked.
bool LoadGraphicsOptions(AppHost::Config& store, const std::string& folder, const AppHost::MachineInfo* machine,
                         bool save, GraphicsOptionsValidator validator, void* userData);
bool LoadSoundOptions(AppHost::Config& store, const std::string& folder, const AppHost::MachineInfo* machine);

bool SaveOptionsFile(AppHost::Config& store, const std::string& folder, const char* fileName);
bool SaveAppOptions(AppHost::Config& store, const std::string& folder);
bool SaveSoundOptions(AppHost::Config& store, const std::string& folder);
} // namespace App

#pragma once
// What the host knows about the executable and the machine, and the common start-up and
// shut-down steps around the application's own initialisation.
#include "AppHost/AppHost.h"

#include <string>

namespace AppHost
{
// The running executable's version (configured at build time). Any other file has no
// version here: the record is cleared (changelist 1) and the result is false.
bool ReadFileVersion(FileVersion* record, const char16_t* path);
// The FileVersion text the executable carries: "major.minor.revision.build (changelist) (date)".
const char* GetFileVersionString();
// The decimal number after the first "(", 1 when there is none.
int32_t ParseChangelist(const char* fileVersionText);
// The executable's file name.
bool GetInternalName(std::string& out);
// The host name (cut to 15 characters) as eight upper-case hex digits of its name hash
// (32-bit FNV-1a, bytes sign-extended);
// out is left alone when the host name cannot be read.
void GetHostId(std::string& out);
// FNV-1a 64 over the application name, then the host id (bytes sign-extended), then the
// changelist and the UTC file time as whole 64-bit values.
uint64_t ComputeSessionHash(const char* applicationName, const char* hostId, int32_t changelist, uint64_t fileTime);
// Deletes the files of a folder, keeping sub-folders and their contents.
void ClearFolder(const char16_t* folder);
// The program's own folder below the documents folder: options, logs and dumps live there.
constexpr const char* kProductFolderBelowDocuments = "My Games/Aurevant VI";
// documents + "/" + kProductFolderBelowDocuments; empty without a documents folder.
std::string GetProductFolder(const MachineInfo& machine);
// True when path names a folder strictly below folder (after removing "." and ".."
// segments); the folder itself is not inside.
bool IsInsideFolder(const std::string& path, const std::string& folder);
// Keeps exactly one earlier run: empties "<logs>/Previous" and moves the files of the log
// folder into it (sub-folders stay). Acts only when the log folder lies inside the product
// folder, so a log folder pointed elsewhere never loses files; false when it did not act.
bool KeepPreviousRunLogs(const std::string& logFolder, const std::string& productFolder);
// Whether a bug collector is made: enabled, and either not a local build or local builds
// collected.
bool ShouldCollectBugs(const Settings& settings);
// The executable's path from /proc/self/exe; empty when it cannot be read.
std::string GetExecutablePath();

bool InitCommon(MachineInfo& machine, Settings& settings);
void ShutdownCommon();
void SendHardwareTelemetry(const MachineInfo& machine);
} // namespace AppHost

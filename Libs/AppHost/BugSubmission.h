#pragma once
// The pieces of a bug submission: the module list, the header document, the read-only mark,
// log attachments and the bug-helper program.
#include "AppHost/BugCollector.h"

#include <string>
#include <vector>

struct dl_phdr_info;

namespace AppHost
{
// Every loaded module that has a file (at most 1,024), the executable first.
void CollectModules(std::vector<ModuleRecord>& out);
// Fills out from one loaded image; false (out untouched) for an image without a file. A
// file name already in out is kept (the executable's entry names no file of its own).
bool ReadModuleRecord(const dl_phdr_info& image, ModuleRecord& out);

// The compact "header.json" document of a report (UTF-8).
std::string BuildHeader(const BugReport& report, uint64_t sessionHash, int64_t startTime);
// Writes "header.json" into folder (ending in '/') through "header.json.tmp" and a rename,
// then makes it read-only. On failure nothing named "header.json" is left by this call
// and false is returned.
bool WriteHeader(const std::u16string& folder, const std::string& document);
// Clears the write bits of a file; false when its mode cannot be read or set.
bool MarkReadOnly(const std::u16string& path);
// Attaches the log folder's files: with collection every "*.log" then every "*.csv" (not
// in sub-folders), without it only "Renderer.log" when it exists.
void AttachLogFiles(BugCollector& collector, int32_t id, bool collectLogs);
// Attaches one path, normalised ('\' to '/', repeated '/' collapsed).
void AttachLogFile(BugCollector& collector, int32_t id, const char16_t* path);

// The helper programs looked up, in order, in the executable's folder.
constexpr const char* kBugHelperPrograms[] = {"OmbrelBugReporter.exe", "bughelper_Win64_DX11_Release.exe"};
// Starts the first helper that starts, by absolute path, without arguments, in its own
// folder; logs the outcome to "Engine.log". True when one started.
bool StartBugHelper();
// Tests: look for the helpers in folder instead of the executable's folder (empty: back to
// the executable's folder).
void SetBugHelperFolderForTests(const std::string& folder);
} // namespace AppHost

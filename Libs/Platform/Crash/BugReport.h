#pragma once
// The bug-report service: a collection state and report callback registered by the program
// host, an option value passed with every report, and named bug properties. Crash reports go
// through ReportBug too. The gameplay library reads the state through EXP_GetBugState.
#include <cstdint>

namespace Platform
{
// Narrow texts are UTF-8; sourceFile, attachment, dumpFile and extraFiles are UTF-16.
// frames are return addresses. option is the value of SetBugReportOption.
using BugReportCallback = void (*)(const char* category, const char16_t* sourceFile, int32_t line, const char* summary,
                                   const char* description, const void* const* frames, uint32_t frameCount,
                                   const char16_t* attachment, const char16_t* dumpFile,
                                   const char16_t* const* extraFiles, uint32_t extraFileCount, int32_t option);

// state 0 turns collection off.
void SetBugState(int32_t state, BugReportCallback callback);
void SetBugReportOption(int32_t value);
// Calls the callback, under the report lock (so reports arrive one at a time), when the state
// is non-zero and a callback is set; does nothing while a debugger (tracer) is attached.
void ReportBug(const char* category, const char16_t* sourceFile, int32_t line, const char* summary,
               const char* description, const void* const* frames, uint32_t frameCount, const char16_t* attachment,
               const char16_t* dumpFile, const char16_t* const* extraFiles, uint32_t extraFileCount);

// Stores value under the key "#" + name. Null name or value does nothing.
void SetBugProperty(const char* name, const char* value);
// The value of exactly that key, or null. The text stays valid until that key is set again.
const char* GetBugProperty(const char* key);
} // namespace Platform

// The address of the bug state (an int32; 0 = collection off).
extern "C" __attribute__((visibility("default"))) int32_t* EXP_GetBugState();

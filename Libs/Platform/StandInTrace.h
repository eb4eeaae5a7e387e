#pragma once
// One call trace shared by the subsystems (the remaining stand-ins among them): each traced
// call appends a line, so tests can check the order in which the application drives them.
// Off in normal runs; tests switch it on with Enable, whole-program runs with the environment
// variable AUREVANT_STANDIN_TRACE=<file> (each line is then also appended to that file).
//
// The same place answers the test switches that make a subsystem or a platform layer fail:
// AUREVANT_TEST_FAIL=<name>[,<name>...] names the failures to inject (for example
// "store-init", "renderer-startup", "audio-start"); tests may also set them with
// SetTestFailure.
#include <string>
#include <vector>

namespace Platform
{
namespace StandInTrace
{
// Starts recording in memory (clearing what was recorded before).
void Enable();
void Disable();
bool IsEnabled();
// Appends "<who> <what>" as one line when recording.
void Record(const char* who, const char* what);
// The lines recorded so far; Take also clears them.
std::vector<std::string> Lines();
std::vector<std::string> Take();
} // namespace StandInTrace

// True when the named failure was requested (environment or SetTestFailure).
bool IsTestFailureRequested(const char* name);
void SetTestFailure(const char* name, bool on);
void ClearTestFailures();
} // namespace Platform

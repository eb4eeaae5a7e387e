#pragma once
// Per-area log files in one log folder (the log root), all text going through one
// replaceable, process-wide sink. The default sink keeps up to 32 log files open and
// appends to them; each file is truncated when it is opened. When all 32 are taken, a file
// left in an earlier log folder is closed to make room; a new file of the current folder
// that finds none is dropped, said once on stderr. A file is known
// by the path it is opened under, so every spelling of one name ("A.log", "/A.log",
// "\A.log") writes to one file at one position.
//
// Wide text is UTF-16: a caller that logs a char16_t string converts it to UTF-8 first and
// formats it with "%s" ("%ls" expects a 32-bit wchar_t here).
#include <cstdarg>
#include <cstdint>

namespace Platform
{

class File;

// (file name, text bytes, length in bytes, flag). The text is not zero-terminated for the
// sink's purposes. The flag is 1 on every call the program makes. Must be safe for
// concurrent calls.
using LogEventCallback = void (*)(const char16_t* name, const void* text, uint32_t length, uint32_t flag);

constexpr uint32_t kLogPathCapacity = 260; // characters of a log path buffer, terminator included
constexpr uint32_t kMaxLogFiles = 32;

void DefaultLogEventCallback(const char16_t* name, const void* text, uint32_t length, uint32_t flag);

// Stores the folder with '/' separators and a closing '/'; returns the stored length. An
// empty or null folder, or one longer than 258 characters, clears the root and returns 0:
// texts are then dropped until a root is set.
int32_t SetLogRoot(const char16_t* folder);

// Writes root + name into out (kLogPathCapacity characters) and returns its length; a
// leading separator of the name is skipped and '\' becomes '/'; a null name gives the root.
// With no root, a name with a ".." segment, or a result longer than 259 characters, out
// gets an empty string and the result is 0.
int32_t GetLogPath(char16_t* out, const char16_t* name);
// As GetLogPath with a UTF-8 name; 0 (and an empty out) when the name does not convert.
int32_t GetLogPathA(char16_t* out, const char* name);

// Opens root + name with the open-mode already stored in the file; 0 or 1.
int OpenLogFile(const char16_t* name, File& file);

void LogWrite(const char16_t* name, const char* text);
void LogWriteN(const char16_t* name, const char* text, uint32_t length);

// Formats and sends; returns the formatted length, 0 when nothing was sent.
int LogPrintf(const char16_t* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
int LogPrintfV(const char16_t* name, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

// Sends "[YYYY-MM-DD hh:mm:ss]\t" (local time) followed by the formatted message, in one
// send. Messages begin with a blank and end with "\r\n" by convention; nothing is added.
// Returns the length sent, 0 when nothing was sent.
int LogLinePrintf(const char16_t* name, const char* format, ...) __attribute__((format(printf, 2, 3)));
int LogLinePrintfV(const char16_t* name, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

} // namespace Platform

// Exported to the gameplay library (plain C names).
extern "C"
{
    __attribute__((visibility("default"))) int32_t EXP_GetLogPath(char16_t* out, const char16_t* name);
    __attribute__((visibility("default"))) int32_t EXP_SetLogRoot(const char16_t* folder);
    __attribute__((visibility("default"))) Platform::LogEventCallback EXP_GetLogEventCallback();
    // Null installs the default sink; returns the sink now installed.
    __attribute__((visibility("default"))) Platform::LogEventCallback
    EXP_SetLogEventCallback(Platform::LogEventCallback callback);
}

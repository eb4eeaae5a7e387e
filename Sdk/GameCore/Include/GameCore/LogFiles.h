#pragma once
// The program's shared log files, as the gameplay library reaches them (host services
// position 3). Both are the program's objects; the library calls them by position.
#include <cstdint>

#include "GameCore/InterfaceId.h"

namespace GameCore
{
inline constexpr InterfaceId kLogFileId{0x41EE9AE70A648083ull, 0x7311B840890930A1ull};
inline constexpr InterfaceId kLogFileSetId{0x464B33DC346455A5ull, 0xE894E94C493F8EB4ull};

// Flag bits of a log file.
enum LogFileFlags : uint32_t
{
    kLogFileTimePrefix = 1, // each written block starts with "[seconds.millis] "
};

// One log file in the Logs folder. Writes are whole under the file's own lock, from any
// thread.
class ILogFile : public IObject
{
public:
    // 2: formats and writes one block (a newline is added unless the text ends with one).
    virtual void Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    // 3, 4
    virtual void SetFlags(uint32_t flags) = 0;
    virtual uint32_t GetFlags() = 0;
    // 5, 6: set returns the old value.
    virtual bool IsEnabled() = 0;
    virtual bool SetEnabled(bool enabled) = 0;
    // 7, 8: stored for the library; set returns the old value.
    virtual uint32_t GetLevel() = 0;
    virtual uint32_t SetLevel(uint32_t level) = 0;
    // 9: text buffer capacity in characters.
    virtual void Reserve(uint32_t characters) = 0;
    // 10, 11: relative to the Logs folder; a new name closes an open file first.
    virtual const char16_t* GetFileName() = 0;
    virtual void SetFileName(const char16_t* name) = 0;
    // 12
    virtual void Close() = 0;
    // 13: opens (creating the file anew on the first open of the run); header may be null.
    virtual bool Open(const char* header) = 0;
    // 14: "Mon DD, YYYY :hh:mm:ss" in local time.
    virtual void WriteDate() = 0;
    // 15: 79 dashes.
    virtual void WriteSeparator() = 0;
    // 16: the text as it is, without prefix or newline.
    virtual void WriteRaw(const char* text) = 0;

protected:
    ~ILogFile() = default;
};

// The set of log files by 32-bit id. Files it returns belong to the set and stay valid while
// it lives; the caller adds no reference.
class ILogFileSet : public IObject
{
public:
    // 2
    virtual bool IsFileEnabled(uint32_t id) = 0;
    // 3, 4: the whole set; disabled, nothing is opened or written.
    virtual bool IsEnabled() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // 5: an absent id with true creates the entry enabled.
    virtual void SetFileEnabled(uint32_t id, bool enabled) = 0;
    // 6: an absent id with a level other than 0 creates the entry enabled.
    virtual void SetFileLevel(uint32_t id, uint32_t level) = 0;
    // 7: 0 when absent.
    virtual uint32_t GetFileLevel(uint32_t id) = 0;
    // 8: finds or creates the entry; a given name replaces the file name; enables it.
    virtual void Configure(uint32_t id, const char16_t* fileName, uint32_t flags, const char* header) = 0;
    // 9: the file of that name, opened; null for a null name.
    virtual ILogFile* Open(const char16_t* fileName, uint32_t flags, const char* header) = 0;
    // 10: the file of that id, opened; null when absent.
    virtual ILogFile* Find(uint32_t id) = 0;

protected:
    ~ILogFileSet() = default;
};
} // namespace GameCore

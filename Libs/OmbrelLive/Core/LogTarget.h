#pragma once
// Base of the log targets: level filter, line prefix, fixed-size formatting; a concrete target
// supplies Output. Also renders byte buffers as hex dumps.
#include "OmbrelLive/Core/CFormat.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace OmbrelLive
{
class ILogTarget
{
public:
    enum : int32_t
    {
        LOG_FILE_LINE = 1,
        LOG_STRIP_PATH = 2,
        LOG_TIME = 4,
        LOG_NEWLINE = 8,
        LOG_LEVEL = 16,
    };
    enum : uint32_t
    {
        HEX_HEADER = 1,
        HEX_OFFSETS = 2,
        HEX_ASCII = 4,
        HEX_NEWLINE = 8,
    };
    static constexpr size_t kLineSize = 4096;

    virtual ~ILogTarget();
    virtual size_t GetLevel();
    virtual size_t SetLevel(size_t newLevel);
    // Entries above GetLevel are dropped before any formatting.
    virtual void Log(const char* file, uint32_t line, size_t entryLevel, const char* format, va_list args)
        OMBRELLIVE_PRINTF_LIKE(5, 0);
    virtual void LogText(const char* file, uint32_t line, size_t entryLevel, const char* text);
    // No prefix, no line feed, no level filter.
    virtual void VPrint(const char* format, va_list args) OMBRELLIVE_PRINTF_LIKE(2, 0);
    virtual void Print(const char* format, ...) OMBRELLIVE_PRINTF_LIKE(2, 3);
    // One finished, zero-terminated line.
    virtual void Output(const char* text) = 0;
    virtual int32_t GetFlags();
    virtual int32_t SetFlags(int32_t newFlags);
    virtual void HexDump(std::string& out, const void* data, size_t length, size_t maxBytes, size_t bytesPerRow,
                         uint32_t options);

protected:
    int32_t flags = LOG_FILE_LINE | LOG_TIME | LOG_NEWLINE;
    size_t level = 0;

private:
    // Writes the prefix at the start of `buffer`; returns its length.
    size_t WritePrefix(char* buffer, const char* file, uint32_t line, size_t entryLevel) const;
    void Finish(char* buffer, size_t length, bool force);
};
} // namespace OmbrelLive

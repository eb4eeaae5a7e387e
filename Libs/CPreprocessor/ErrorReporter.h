#pragma once
// Where the preprocessor's errors and warnings go; file is a zero-terminated name, message a
// finished text. Reporting never fails a run: the caller decides what an error means.
#include <cstdint>

namespace CPreprocessor
{

class ErrorReporter
{
public:
    virtual void Error(const char* file, uint32_t line, const char* message) = 0;
    virtual void Warning(const char* file, uint32_t line, const char* message) = 0;

protected:
    ~ErrorReporter() = default;
};

} // namespace CPreprocessor

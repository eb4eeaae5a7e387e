#pragma once
// Where the CISL compiler reports: each operation takes the file, the line and the text.
namespace CISL
{

class MessageSink
{
public:
    virtual void InternalError(const char* file, int line, const char* text) = 0;
    virtual void Error(const char* file, int line, const char* text) = 0;
    virtual void Warning(const char* file, int line, const char* text) = 0;

protected:
    ~MessageSink() = default;
};

} // namespace CISL

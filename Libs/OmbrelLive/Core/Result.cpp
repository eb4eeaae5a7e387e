#include "OmbrelLive/Core/Result.h"

#include "OmbrelLive/Core/ErrorText.h"
#include "OmbrelLive/Core/Util.h"

namespace OmbrelLive
{
Result::Result(const char* text, bool isOk, int32_t errorCode) : ok(isOk), code(errorCode)
{
    message[0] = '\0';
    Util::SafeCopy(message, text, kMessageSize);
}

Result::Result(const Result& other) : ok(other.ok), code(other.code)
{
    Util::SafeCopy(message, other.message, kMessageSize);
}

Result& Result::operator=(const Result& other)
{
    if (this != &other)
    {
        ok = other.ok;
        code = other.code;
        Util::SafeCopy(message, other.message, kMessageSize);
    }
    return *this;
}

bool Result::Equals(const Result& other) const
{
    return ok == other.ok && code == other.code && Util::SafeCompare(message, other.message, kMessageSize) == 0;
}

Result Result::FormatWith(bool isOk, int32_t errorCode, const char* format, va_list args)
{
    Result result("", isOk, errorCode);
    result.message[kMessageSize - 1] = '\0';
    if (format)
        FormatInCLocale(result.message, kMessageSize, format, args);
    return result;
}

Result Result::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Result result = FormatWith(false, -1, format, args);
    va_end(args);
    return result;
}

Result Result::FormatSuccess(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Result result = FormatWith(true, 0, format, args);
    va_end(args);
    return result;
}

Result Result::FromError(int32_t errorCode, const char* context)
{
    Result result = kOK;
    if (errorCode != 0)
    {
        result.ok = false;
        result.code = errorCode;
        FormatErrorText(uint32_t(errorCode), context, result.message, kMessageSize);
    }
    return result;
}

Result Result::FromLastError(const char* context)
{
    return FromError(int32_t(GetLastErrorCode()), context);
}
} // namespace OmbrelLive

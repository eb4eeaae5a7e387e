#pragma once
// The status record every operation of the online client core returns by value.
#include "OmbrelLive/Core/CFormat.h"

#include <cstddef>
#include <cstdint>

namespace OmbrelLive
{
class Result
{
public:
    static constexpr size_t kMessageSize = 2048;

    static const Result kOK;
    static const Result kFailure;

    // Reads as kFailure, so a record nobody fills is a failure.
    constexpr Result() : Result("Failure", false, -1, LiteralTag{}) {}
    // The text is cut to 2,047 characters.
    Result(const char* text, bool ok, int32_t code);
    Result(const Result& other);
    Result& operator=(const Result& other);

    // Equal ok and code, and messages equal as far as the shorter one goes.
    bool Equals(const Result& other) const;

    // A failure (code -1) or success (code 0) record with the expansion, at most 2,047 characters.
    static Result Format(const char* format, ...) OMBRELLIVE_PRINTF_LIKE(1, 2);
    static Result FormatSuccess(const char* format, ...) OMBRELLIVE_PRINTF_LIKE(1, 2);
    // kOK for code 0; else the context, the system text of the code and "(0x%08x)".
    static Result FromError(int32_t code, const char* context);
    static Result FromLastError(const char* context);

    bool ok;
    int32_t code;
    char message[kMessageSize];

private:
    struct LiteralTag
    {
    };
    // Constant initialisation of the shared records, from a literal shorter than the array.
    constexpr Result(const char* literal, bool isOk, int32_t errorCode, LiteralTag)
        : ok(isOk), code(errorCode), message{}
    {
        for (size_t i = 0; literal[i]; ++i)
            message[i] = literal[i];
    }
    static Result FormatWith(bool isOk, int32_t errorCode, const char* format, va_list args)
        OMBRELLIVE_PRINTF_LIKE(3, 0);
};

// Constant-initialised: no code of the library can see them unfilled.
inline constexpr Result Result::kOK{"OK", true, 0, LiteralTag{}};
inline constexpr Result Result::kFailure{"Failure", false, -1, LiteralTag{}};
} // namespace OmbrelLive

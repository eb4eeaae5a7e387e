#pragma once
// The error fields of a response's "header" container: read, written, named and reported.
// A missing header, a missing key or a key of another type reads as the default.
#include <cstdint>

#include "Tamber/Framework/String.h"

namespace tamber {

class Container;

class ErrorCodes {
public:
    // 0 without a header or field; kMalformedCode when the header is no object or the field no
    // integer, so that a wrong-typed answer never reads as success.
    static int32_t getCode(Container& response);
    static int32_t getDetailCode(Container& response);
    // A "header" that is not an object, or a "code"/"detailedCode" of another type than integer.
    static bool hasMalformedCodes(Container& response);
    static constexpr int32_t kMalformedCode = -1;
    static string getDebugMessage(Container& response);
    static bool isWarning(Container& response);
    // "UNKNOWN" for a code outside the table.
    static const char* getName(int32_t code);

    // A code of 0 removes its key. The header is made when missing.
    static bool setCodes(Container& response, int32_t code, int32_t detailedCode);
    // Null texts and line -1 are left out; the line is stored as decimal text.
    static bool setDebugInfo(Container& response, const char* message, const char* file, int32_t line);
    // Empties the response first.
    static bool setError(Container& response, int32_t code, int32_t detailedCode, const char* message, const char* file,
                         int32_t line);
    // Keeps the server's fields under their "saved" keys before a client error is written over them.
    static bool saveCodes(Container& response);
    // One line at that level; false (nothing logged) when the level is off or there is no code.
    static bool report(int32_t level, const char* context, const char* message, Container& response);
};

} // namespace tamber

#include "Tamber/API/Legal/Legal.h"

namespace tamber {

int32_t Legal::GetText(int32_t requestId, uint32_t flags, const char* locale, const char* region, int32_t type,
                       int32_t startIndex, int32_t count, Container* result, Completion callback)
{
    lastRequest = Request{false, requestId, flags, string(locale), string(region), type, startIndex, count, result,
                          callback};
    ++requests;
    return answer;
}

int32_t Legal::GetManifest(int32_t requestId, uint32_t flags, const char* locale, const char* region,
                           Container* result, Completion callback)
{
    lastRequest = Request{true, requestId, flags, string(locale), string(region), 0, 0, 0, result, callback};
    ++requests;
    return answer;
}

} // namespace tamber

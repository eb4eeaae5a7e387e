/*
 * Keeps one process-wide atomic function pointer, set by setRefreshFunction and called by
 * refreshAccessToken.
 */
#include "Tamber/API/OAuth/OAuth.h"

#include <atomic>

namespace tamber {

namespace {

std::atomic<OAuth::RefreshFunction> g_refresh{nullptr};

} // namespace

bool OAuth::refreshAccessToken(int32_t tokenKind, const char* sessionId)
{
    // One load serves both the null test and the call, so a concurrent swap cannot come between
    // them.
    const RefreshFunction refresh = g_refresh.load();
    return refresh != nullptr && refresh(tokenKind, sessionId);
}

void OAuth::setRefreshFunction(RefreshFunction function)
{
    g_refresh.store(function);
}

} // namespace tamber

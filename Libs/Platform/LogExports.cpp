// The four log functions the gameplay library imports from the executable. The send path
// calls EXP_GetLogEventCallback, so any program that logs links this object in.
#include "Platform/Log.h"
#include "Platform/LogState.h"

extern "C"
{

    int32_t EXP_GetLogPath(char16_t* out, const char16_t* name)
    {
        return Platform::GetLogPath(out, name);
    }

    int32_t EXP_SetLogRoot(const char16_t* folder)
    {
        return Platform::SetLogRoot(folder);
    }

    Platform::LogEventCallback EXP_GetLogEventCallback()
    {
        Platform::SpinLockGuard lock(Platform::g_LogSpinWord);
        return Platform::g_LogEventCallback;
    }

    Platform::LogEventCallback EXP_SetLogEventCallback(Platform::LogEventCallback callback)
    {
        if (callback == nullptr)
            callback = &Platform::DefaultLogEventCallback;
        Platform::SpinLockGuard lock(Platform::g_LogSpinWord);
        Platform::g_LogEventCallback = callback;
        return callback;
    }

} // extern "C"

// Loaded by the module tests as "testmod.dll". Resolves EXP_GetLogPath from the executable
// that loads it, as the gameplay library does.
#include <cstdint>

extern "C" int32_t EXP_GetLogPath(char16_t* out, const char16_t* name);

extern "C" __attribute__((visibility("default"))) int32_t TestModule_Answer()
{
    return 42;
}

extern "C" __attribute__((visibility("default"))) int32_t TestModule_GetLogPath(char16_t* out, const char16_t* name)
{
    return EXP_GetLogPath(out, name);
}

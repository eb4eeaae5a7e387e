// Stands in for the gameplay library: a loaded module with its own copy of the string code,
// making engine strings of its own.
#include "Types/String/BasicT.h"

extern "C" __attribute__((visibility("default"))) const char* ProbeEmptyString()
{
    String::BasicT<char> s;
    return s.c_str();
}

extern "C" __attribute__((visibility("default"))) bool ProbeAssignAndFree()
{
    String::BasicT<char> s("made in the module");
    const bool ok = s.Length() == 18;
    s.Free();
    return ok && s.c_str() == EXP_GetEmptyBasicString();
}

// Stand-in of the COMMON family: the state before Common_Init.
#include "Tamber/CInterface/TamberC.h"

extern "C" int32_t Common_GetConnectionMode(bool* accepted, bool* anonymous)
{
    // No sign-on object yet: no terms accepted; the second byte keeps its starting value,
    // since no COMMON flags exist to clear it.
    if (accepted)
        *accepted = false;
    if (anonymous)
        *anonymous = true;
    return -5;
}

// Stand-in of the COMMON family: the state before Common_Init.
#include "Tamber/CInterface/TamberC.h"

extern "C" int32_t Common_GetConnectionMode(bool* accepted, bool* anonymous)
{
    if (accepted)
        *accepted = false;
    if (anonymous)
        *anonymous = false;
    return -5;
}

#include "AppHost/AppHost.h"

namespace AppHost
{
int32_t SplitCommandLine(char* text, char** tokens, int32_t maxCount)
{
    int32_t count = 0;
    if (!text || !tokens)
        return 0;
    char* p = text;
    while (count < maxCount)
    {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0')
            break;
        if (*p == '"')
        {
            ++p;
            tokens[count++] = p;
            while (*p && *p != '"')
                ++p;
        }
        else
        {
            tokens[count++] = p;
            while (*p && *p != ' ' && *p != '\t')
                ++p;
        }
        if (*p == '\0')
            break;
        *p++ = '\0';
    }
    return count;
}
} // namespace AppHost

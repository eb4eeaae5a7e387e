// A stand-in for the gameplay library: it imports the palette and job exports from the
// executable and interns through the executable's palette.
#include "Platform/Jobs/JobExports.h"
#include "Types/String/StringPalette.h"

#include <cstring>

extern "C" __attribute__((visibility("default"))) const void* const* PaletteModuleImports(int* count)
{
#define PALETTE_MODULE_IMPORT(result, name, parameters) reinterpret_cast<const void*>(&name),
    static const void* const imports[] = {reinterpret_cast<const void*>(&EXP_GetStringPalette),
                                          PLATFORM_JOB_EXPORTS(PALETTE_MODULE_IMPORT)};
#undef PALETTE_MODULE_IMPORT
    *count = static_cast<int>(sizeof(imports) / sizeof(imports[0]));
    return imports;
}

extern "C" __attribute__((visibility("default"))) const char* PaletteModuleIntern(const char* text)
{
    return EXP_GetStringPalette()->FindOrAdd(text, std::strlen(text))->Text();
}

// The process-wide palette and its export. Kept in one file, so any program that interns a
// name also links the export the gameplay library imports.
#include "Types/String/StringPalette.h"

namespace String
{

StringPalette* StringPalette::Get()
{
    // Never deleted: globals interned by anything, static destructors included, stay valid.
    static StringPalette* palette = new StringPalette;
    return palette;
}

} // namespace String

extern "C" String::StringPalette* EXP_GetStringPalette()
{
    return String::StringPalette::Get();
}

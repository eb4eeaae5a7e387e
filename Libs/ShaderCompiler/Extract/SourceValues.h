#pragma once
// Reading the texts of a definition body: ASCII-only case folding (never the locale),
// numbers in the C locale, and the location of a leaf.
#include "ShaderCompiler/Parser/ParseNode.h"

#include <cstdint>

namespace VYK
{

bool EqualsIgnoringCase(const char* a, const char* b);

// "true" or "false" in any case into 1 or 0; false for any other text.
bool ReadBoolean(const char* text, int32_t* value);

// A C integer literal (decimal, 0x hexadecimal, leading-0 octal); false when the text is
// not one or does not fit 64 bits.
bool ReadCInteger(const char* text, uint64_t* value);
// Decimal digits only.
bool ReadDecimal(const char* text, uint64_t* value);
// A decimal float, stored as float; false when the text is not one.
bool ReadFloat(const char* text, float* value);

struct SourcePlace
{
    const char* fileName;
    uint32_t line;
};

// The leaf's own token, or the fallback for a leaf without one (a negative number).
SourcePlace PlaceOf(const ParseLeaf* leaf, SourcePlace fallback);

} // namespace VYK

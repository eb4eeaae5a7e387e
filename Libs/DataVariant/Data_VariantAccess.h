#pragma once
// Small accessors that the game configuration and script bindings use on a variant cell.
#include "DataVariant/Data_TypedVariant.h"

// The value as a 32-bit float: 0 for arrays and for kinds without a number.
float AsFloat(const Data::TypedVariant& value);

namespace DataVariant
{
// Stores an owned heap copy of a non-empty text (terminator included) when the cell does
// not already own memory: element size 1, word = extra flags' high byte | (length + 1) |
// Owned | Array. Otherwise (or when the heap refuses) the cell is unchanged; returns whether
// the text was stored.
bool SetOwnedString(Data::Variant& cell, const char* text, uint32_t extraFlags = 0);
} // namespace DataVariant

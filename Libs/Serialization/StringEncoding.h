#pragma once
// The text encodings named in reflected string type names ("String::BasicT<%s, %s>"), with
// their enum table registered under "String::Encoding".
#include <cstdint>

#include "Serialization/Reflect.h"

namespace String
{
enum Encoding : int32_t
{
    ASCII = 0,
    UTF8 = 1,
    UTF16 = 2,
    UTF32 = 3,
    WIDE_CHAR = 4,
};
} // namespace String

AUREVANT_REFLECT_ENUM(String::Encoding, {String::ASCII, "String::ASCII"}, {String::UTF8, "String::UTF8"},
                      {String::UTF16, "String::UTF16"}, {String::UTF32, "String::UTF32"},
                      {String::WIDE_CHAR, "String::WIDE_CHAR"})

#pragma once
// Text helpers for attribute values: the UI tokenizer (" ,x|"), 7-bit attribute reads and
// the number parsers shared by every control class.
#include <cstddef>
#include <cstdint>

#include "Types/Math/ZhqVector.h"

namespace XML
{
class Element;
}

namespace KilnUI
{
inline constexpr const char* kUIDelimiters = " ,x|";
// Attribute values of this length or more are ignored.
inline constexpr size_t kMaxAttributeLength = 260;

struct UIToken
{
    const char* text;
    uint32_t length;
};

// Splits `text` (at most `length` bytes, stopping at a NUL) at any delimiter; runs of
// delimiters give no empty tokens. Returns the number of tokens stored (at most `max`).
uint32_t SplitUITokens(const char* text, size_t length, UIToken* out, uint32_t max,
                       const char* delimiters = kUIDelimiters);
uint32_t SplitUITokens(const char* text, UIToken* out, uint32_t max, const char* delimiters = kUIDelimiters);

// Decimal integer of a token, clamped to 64 bits; 0 without digits.
int64_t TokenToInt64(const UIToken& token);
// Decimal number of a token in the C locale; 0 without one.
float TokenToFloat(const UIToken& token);

// The attribute's value when it exists, is 7-bit text and shorter than the limit, copied
// with its terminator into `buffer` (of kMaxAttributeLength bytes). False otherwise.
bool ReadAttribute(const XML::Element& element, const char* name, char (&buffer)[kMaxAttributeLength]);
// True for a first character t, T or 1.
bool ParseBool(const char* text);

void ParseVector2(const char* text, ZhqVector2& out);
void ParseVector3(const char* text, ZhqVector3& out);
int32_t ParseInt(const char* text);
// Returns the layout bits for percent components (0x400 x, 0x800 y).
uint32_t ParseOffset(const char* text, ZhqVector2& out);
// Returns the layout bits 0x40/0x80 ("full") and 0x100/0x200 ("parent"); `parentRelative`
// receives the amount after "parent". `screen` is the size "full" and "parent" start from.
uint32_t ParseSize(const char* text, ZhqVector2& out, ZhqVector2& parentRelative, const ZhqVector2& screen);
// One size value: 0x40 for "full", 0x100 for "parent".
uint32_t ParseSizeComponent(const char* text, float& out, float& parentRelative, float screen);

// Copies `text` into a caller's record: the text field of `fieldSize` bytes (cut, terminator
// included) and the word count, and splits it at spaces into the shared word table.
void SplitWords(uint32_t& wordCount, char* textField, size_t fieldSize, const char* text);
inline constexpr uint32_t kMaxWords = 32;
inline constexpr uint32_t kWordLength = 256;
// Word i of the last SplitWords, "" past the end.
const char* GetWord(uint32_t index);
} // namespace KilnUI

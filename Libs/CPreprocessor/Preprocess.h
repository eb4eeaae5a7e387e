#pragma once
// One preprocessing run over a source text: comments and continuations, the directives
// (#define, #undef, #include, the #if family, #line, #pragma, #error), macro expansion,
// and every token text interned at the end. #if and #elif are not evaluated: they warn
// and count as taken.
#include <cstddef>
#include <cstdint>

namespace Platform
{
class Allocator;
}

namespace CPreprocessor
{

class ErrorReporter;
class IncludeHandler;
class MemoryPool;
struct TokenList;

// A name "X-Y" defines X: only the identifier at the start of the name counts.
struct PredefinedSymbol
{
    const char* m_pName;
    const char* m_pValue;
};

// True on success. The text is zero-terminated and changed in place. A null output list or
// string arena is replaced by one discarded at the end, so callers that keep the tokens pass
// both; a null allocator is the heap, a null reporter drops the messages. Handlers may be
// null (an #include of that form then fails); symbols may be null.
bool Preprocess(char* text, const char* fileName, TokenList* output, MemoryPool* strings,
                Platform::Allocator* allocator, ErrorReporter* reporter, IncludeHandler* angleHandler,
                IncludeHandler* quoteHandler, const PredefinedSymbol* symbols, uint32_t symbolCount);
// The same over a text of length bytes followed by a zero, such as a whole file: a zero byte
// among them is refused as an invalid character instead of ending the text unseen.
bool Preprocess(char* text, size_t length, const char* fileName, TokenList* output, MemoryPool* strings,
                Platform::Allocator* allocator, ErrorReporter* reporter, IncludeHandler* angleHandler,
                IncludeHandler* quoteHandler, const PredefinedSymbol* symbols, uint32_t symbolCount);

} // namespace CPreprocessor

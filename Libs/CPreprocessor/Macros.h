#pragma once
// The macro table: object-like and function-like macros found by exact name, newest first.
// Records come from the table's arena and are recycled through a free list by #undef.
#include "CPreprocessor/MemoryPool.h"
#include "CPreprocessor/TokenList.h"

#include <cstdint>

namespace CPreprocessor
{

inline constexpr uint32_t kMacroObject = 4;
inline constexpr uint32_t kMacroFunction = 2;
inline constexpr uint32_t kMacroVariadic = 1; // added to kMacroFunction

struct MacroParameter
{
    Token m_name; // a copy of the identifier of the parameter list
};

struct Macro
{
    bool m_bInExpansion;           // set while its own replacement is rescanned
    MacroParameter* m_pParameters; // named ones, then one for __VA_ARGS__ when variadic
    TokenList m_replacement;       // over the table's pool
    const char* m_pNameBegin;      // into the text that defined it
    const char* m_pNameEnd;
    Macro* m_pNext; // the next older macro
    uint32_t m_nKind;
    uint32_t m_nParameterCount; // named parameters only
    // The name index: every identifier of every text line is looked up, so names are found
    // by hash rather than by walking all macros.
    Macro* m_pNextInBucket; // the next older macro of the same bucket
    uint32_t m_nHash;       // 32-bit FNV-1a of the name

    bool IsFunctionLike() const { return (m_nKind & kMacroFunction) != 0; }
    bool IsVariadic() const { return m_nKind == (kMacroFunction | kMacroVariadic); }
    // __VA_ARGS__ of a variadic macro, else the first named parameter with the token's kind and
    // text; null when none.
    const MacroParameter* FindParameter(const Token& token) const;
    uint32_t ArgumentCount() const { return m_nParameterCount + (IsVariadic() ? 1 : 0); }
};

class MacroTable
{
public:
    void Init(Platform::Allocator* allocator);
    void Release();

    // A record from the free list, else from the arena, with its flag cleared and an empty
    // replacement; null when out of memory.
    Macro* AllocMacro();
    // Function-like: one parameter per identifier of the parameter list (its commas are
    // skipped), plus one when variadic. Null when out of memory (nothing is defined).
    Macro* Define(const Token& name, const TokenRange& parameters, const TokenRange& replacement, bool variadic);
    Macro* DefineObject(const char* nameBegin, const char* nameEnd, const TokenRange& replacement);
    Macro* Find(const char* nameBegin, const char* nameEnd) const;
    // Unlinks the newest macro of that name and recycles its record; false when there is none.
    bool Remove(const char* nameBegin, const char* nameEnd);

    Macro* m_pMacros = nullptr; // newest first
    Macro* m_pFree = nullptr;
    MemoryPool m_memory;
    TokenPool m_pool;
    Macro** m_ppBuckets = nullptr; // each chain newest first
    uint32_t m_nBucketCount = 0;   // a power of two
    uint32_t m_nMacroCount = 0;

private:
    Macro* Publish(Macro* macro, const TokenRange& replacement);
    bool GrowIndex();
};

} // namespace CPreprocessor

#include "CPreprocessor/Macros.h"

#include "CPreprocessor/TextOps.h"

namespace CPreprocessor
{

const MacroParameter* Macro::FindParameter(const Token& token) const
{
    if (IsVariadic() && token.IsIdentifier("__VA_ARGS__"))
        return &m_pParameters[m_nParameterCount];
    for (uint32_t i = 0; i < m_nParameterCount; ++i)
        if (m_pParameters[i].m_name.SameAs(token))
            return &m_pParameters[i];
    return nullptr;
}

void MacroTable::Init(Platform::Allocator* allocator)
{
    m_pMacros = nullptr;
    m_pFree = nullptr;
    m_memory.Init(allocator);
    m_pool.Init(allocator);
}

void MacroTable::Release()
{
    // Records and lists live in the arena and the pool: nothing to free one by one.
    m_pMacros = nullptr;
    m_pFree = nullptr;
    m_memory.Release();
    m_pool.Release();
}

Macro* MacroTable::AllocMacro()
{
    Macro* macro = m_pFree;
    if (macro)
        m_pFree = macro->m_pNext;
    else if (!(macro = static_cast<Macro*>(m_memory.Allocate(sizeof(Macro)))))
        return nullptr;
    *macro = Macro{};
    macro->m_replacement.Init(&m_pool);
    return macro;
}

Macro* MacroTable::Publish(Macro* macro, const TokenRange& replacement)
{
    if (!macro->m_replacement.AppendRange(replacement))
    {
        macro->m_replacement.Clear();
        macro->m_pNext = m_pFree;
        m_pFree = macro;
        return nullptr;
    }
    macro->m_pNext = m_pMacros;
    m_pMacros = macro;
    return macro;
}

Macro* MacroTable::Define(const Token& name, const TokenRange& parameters, const TokenRange& replacement,
                          bool variadic)
{
    uint32_t named = 0;
    for (TokenIterator it = parameters.m_begin; it != parameters.m_end; ++it)
        named += it->m_eKind == TokenKind::Identifier ? 1 : 0;
    const uint32_t records = named + (variadic ? 1 : 0);
    MacroParameter* parameterRecords = nullptr;
    if (records && !(parameterRecords = static_cast<MacroParameter*>(
                         m_memory.Allocate(uint64_t(sizeof(MacroParameter)) * records))))
        return nullptr;
    Macro* macro = AllocMacro();
    if (!macro)
        return nullptr;

    uint32_t index = 0;
    for (TokenIterator it = parameters.m_begin; it != parameters.m_end; ++it)
        if (it->m_eKind == TokenKind::Identifier)
            parameterRecords[index++].m_name = *it;
    if (variadic)
        parameterRecords[index].m_name = Token{TokenKind::None, nullptr, nullptr, nullptr, 0, 0};
    macro->m_pParameters = parameterRecords;
    macro->m_pNameBegin = name.m_pBegin;
    macro->m_pNameEnd = name.m_pEnd;
    macro->m_nKind = kMacroFunction | (variadic ? kMacroVariadic : 0);
    macro->m_nParameterCount = named;
    return Publish(macro, replacement);
}

Macro* MacroTable::DefineObject(const char* nameBegin, const char* nameEnd, const TokenRange& replacement)
{
    Macro* macro = AllocMacro();
    if (!macro)
        return nullptr;
    macro->m_pNameBegin = nameBegin;
    macro->m_pNameEnd = nameEnd;
    macro->m_nKind = kMacroObject;
    return Publish(macro, replacement);
}

Macro* MacroTable::Find(const char* nameBegin, const char* nameEnd) const
{
    for (Macro* macro = m_pMacros; macro; macro = macro->m_pNext)
        if (CompareRanges(macro->m_pNameBegin, macro->m_pNameEnd, nameBegin, nameEnd) == 0)
            return macro;
    return nullptr;
}

bool MacroTable::Remove(const char* nameBegin, const char* nameEnd)
{
    for (Macro** link = &m_pMacros; *link; link = &(*link)->m_pNext)
    {
        Macro* macro = *link;
        if (CompareRanges(macro->m_pNameBegin, macro->m_pNameEnd, nameBegin, nameEnd) != 0)
            continue;
        *link = macro->m_pNext;
        macro->m_replacement.Clear();
        macro->m_pNext = m_pFree;
        m_pFree = macro;
        return true;
    }
    return false;
}

} // namespace CPreprocessor

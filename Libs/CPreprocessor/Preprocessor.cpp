/*
 * Sets up and tears down the state that one run shares, and passes messages on to the reporter.
 * Init has to run before any expansion, as it makes the ParenIndex. It leaves the output list,
 * string arena, handlers and include cache to its caller.
 */
#include "CPreprocessor/Preprocessor.h"

#include "CPreprocessor/ParenIndex.h"

namespace CPreprocessor
{

void Preprocessor::Init(Platform::Allocator* allocator, ErrorReporter* reporter)
{
    m_pAllocator = allocator;
    m_pReporter = reporter;
    m_scratchArena.Init(allocator);
    m_scratchPool.Init(allocator);
    m_scratchText.Init(allocator);
    m_macros.Init(allocator);
    m_textTokens.Init(&m_scratchPool);
    m_directiveTokens.Init(&m_scratchPool);
    m_nPhysicalLine = 0;
    m_nLineOffset = 0;
    m_pFileName = "";
    m_nExpansionDepth = 0;
    m_nUseTokens = 0;
    m_nExpandedTokens = 0;
    m_bInRescan = false;
    m_arguments.clear();
    if (!m_pParens)
        m_pParens = new ParenIndex;
    m_pParens->Stop();
}

void Preprocessor::Release()
{
    m_includes.Release();
    // Both lists draw on m_scratchPool, so they are reset before the pool is released and keep no
    // tokens from it.
    m_textTokens.Init(&m_scratchPool);
    m_directiveTokens.Init(&m_scratchPool);
    m_macros.Release();
    m_scratchText.Release();
    m_scratchArena.Release();
    m_scratchPool.Release();
    m_arguments.clear();
    m_arguments.shrink_to_fit();
    delete m_pParens;
    m_pParens = nullptr;
}

void Preprocessor::Error(const char* file, uint32_t line, const char* message)
{
    if (m_pReporter)
        m_pReporter->Error(file ? file : "", line, message);
}

void Preprocessor::Warning(const char* file, uint32_t line, const char* message)
{
    if (m_pReporter)
        m_pReporter->Warning(file ? file : "", line, message);
}

} // namespace CPreprocessor

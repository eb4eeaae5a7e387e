#pragma once
// Every Vyk source of a compile through the C preprocessor, with the target's defines and
// the caller's, into one token list per file for the parser.
#include "CPreprocessor/ErrorReporter.h"
#include "CPreprocessor/MemoryPool.h"
#include "CPreprocessor/TokenList.h"
#include "ShaderCompiler/ShaderCompiler.h"

#include <cstdint>

namespace VYK
{

// The preprocessed tokens of one source file, over a pool of their own; empty when made,
// released when destroyed. The texts live in the compile's string arena.
struct SourceTokens
{
    SourceTokens()
    {
        pool.Init(nullptr);
        list.Init(&pool);
    }
    ~SourceTokens() { pool.Release(); }
    SourceTokens(const SourceTokens&) = delete;
    SourceTokens& operator=(const SourceTokens&) = delete;

    CPreprocessor::TokenPool pool;
    CPreprocessor::TokenList list;
};

// Preprocessor messages through the compiler's printers. Those add their own ERROR or
// WARNING after the place, so each message carries the word twice.
class PreprocessorErrorReporter final : public CPreprocessor::ErrorReporter
{
public:
    void Error(const char* file, uint32_t line, const char* message) override;
    void Warning(const char* file, uint32_t line, const char* message) override;
};

// The names a target defines, each as "1", in their order; at most three.
uint32_t TargetDefines(Target target, const char* (&names)[3]);

// 1 when any file failed, else 0. Every file is attempted; the list of each file that
// succeeded is complete. tokenLists holds one entry per file; strings receives the file
// names and every token text and must outlive the lists. With an intermediates folder each
// preprocessed file is also written there as "<base name>.i".
int PreprocessShaderFiles(const char* const* files, uint32_t fileCount, const char* const* includeFolders,
                          uint32_t includeFolderCount, const PoundDefine* defines, uint32_t defineCount, Target target,
                          SourceTokens* tokenLists, CPreprocessor::MemoryPool& strings,
                          const char* intermediatesFolder);

} // namespace VYK

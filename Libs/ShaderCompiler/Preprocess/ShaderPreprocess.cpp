/*
 * Turns each source file of a compile into a token list by way of the C preprocessor.
 * PreprocessShaderFiles builds one symbol list for the whole run, then reads each file into a
 * shared buffer and preprocesses it. When a folder is given, the tokens are also written back out
 * as text. A file that fails is printed and counted, and the loop goes on to the next one. The
 * preprocessor's own messages reach the compiler's printers through PreprocessorErrorReporter.
 */
#include "ShaderCompiler/Preprocess/ShaderPreprocess.h"

#include "CPreprocessor/IncludeHandler.h"
#include "CPreprocessor/Preprocess.h"
#include "CPreprocessor/TextOutput.h"
#include "Platform/Allocator.h"
#include "Platform/File.h"
#include "Platform/MemoryBuffer.h"
#include "ShaderCompiler/Diagnostics/DebugOutput.h"
#include "ShaderCompiler/Diagnostics/Messages.h"

#include <cstdio>
#include <iterator>
#include <vector>

namespace VYK
{
namespace
{

struct TargetDefineRow
{
    Target target;
    // Entries a row does not fill are null, and TargetDefines skips them.
    const char* names[3];
};

// Targets without a row (Xbox, PS3 and unknown values) define nothing.
constexpr TargetDefineRow kTargetDefines[] = {
    {TARGET_DX9, {"_DX", "_DX9"}},   {TARGET_DX11, {"_DX", "_DX11"}},
    {TARGET_DX12, {"_DX", "_DX12"}}, {TARGET_GLES2, {"_OPENGL", "_GLES", "_GLES2"}},
    {TARGET_MANTLE, {"_MANTLE"}},    {TARGET_OPENGL, {"_OPENGL"}},
    {TARGET_METAL, {"_METAL"}},
};

// One value per step that can fail, so the caller can print which one it was.
enum class ReadResult
{
    Ok,
    OpenFailed,
    ReadFailed,
    CloseFailed,
};

// The whole file into the buffer, zero-terminated. A short read is a failure.
ReadResult ReadSource(const char* path, Platform::MemoryBuffer& buffer)
{
    Platform::File file;
    file.m_uiOpenMode = Platform::FILE_MODE_READ;
    file.m_uiShareMode = Platform::FILE_SHARE_READ;
    if (Platform::OpenFileA(path, file) != Platform::IO_OK)
        return ReadResult::OpenFailed;
    const uint64_t size = file.m_uiSize;
    uint64_t read = 0;
    // The order matters: the first test keeps size + 1 from wrapping to 0, and the buffer must
    // have its new size before Data() is handed to the read.
    const bool complete = size < UINT64_MAX && buffer.ResizeDiscard(size + 1) &&
                          file.Read(0, size, buffer.Data(), &read) == Platform::IO_OK && read == size;
    // Closed whether or not the read succeeded. When both fail, the read failure is the one
    // returned.
    const bool closed = file.Close() == Platform::IO_OK;
    if (!complete)
        return ReadResult::ReadFailed;
    if (!closed)
        return ReadResult::CloseFailed;
    buffer.Data()[size] = 0;
    // The size includes the added zero: a 10-byte file gives 11, and the caller passes Size() - 1
    // to get 10 back.
    buffer.SetSize(size + 1);
    return ReadResult::Ok;
}

// A failure to build the text or get its buffer skips the output without a message and does not
// count against the file.
void WriteIntermediate(const char* folder, const char* file, const CPreprocessor::TokenList& tokens)
{
    CPreprocessor::TextOutput output;
    output.Init(nullptr);
    if (output.WriteTokenList(tokens))
    {
        // WriteDebugOutput is given no length, so the text needs room for a terminating zero. The
        // length is widened before the addition.
        Platform::MemoryBuffer text(Platform::GetDefaultAllocator(), uint64_t(output.m_nLength) + 1);
        if (text.Data())
        {
            output.CopyTo(reinterpret_cast<char*>(text.Data()));
            char base[kDebugPathSize - 2]; // room for ".i" in the name
            GetBaseName(base, file);
            char name[kDebugPathSize];
            std::snprintf(name, sizeof(name), "%s.i", base);
            WriteDebugOutput(folder, name, reinterpret_cast<const char*>(text.Data()));
        }
    }
    output.Release();
}

} // namespace

void PreprocessorErrorReporter::Error(const char* file, uint32_t line, const char* message)
{
    // The message goes in as an argument, so percent signs quoted from a source are not taken for
    // format directives.
    PrintError(file, line, "ERROR: %s", message);
}

void PreprocessorErrorReporter::Warning(const char* file, uint32_t line, const char* message)
{
    PrintWarning(file, line, "WARNING: %s", message);
}

// Entries of names past the returned count keep what the caller put there. TARGET_DX11 yields 2,
// with _DX before _DX11.
uint32_t TargetDefines(Target target, const char* (&names)[3])
{
    for (const TargetDefineRow& row : kTargetDefines)
        if (row.target == target)
        {
            uint32_t count = 0;
            for (const char* name : row.names)
                if (name)
                    names[count++] = name;
            return count;
        }
    return 0;
}

int PreprocessShaderFiles(const char* const* files, uint32_t fileCount, const char* const* includeFolders,
                          uint32_t includeFolderCount, const PoundDefine* defines, uint32_t defineCount, Target target,
                          SourceTokens* tokenLists, CPreprocessor::MemoryPool& strings, const char* intermediatesFolder)
{
    // The target's defines first: a later definition is found first, so the caller's win.
    std::vector<CPreprocessor::PredefinedSymbol> symbols;
    // Three is the most a target can add.
    symbols.reserve(3 + defineCount);
    const char* targetNames[3] = {};
    const uint32_t targetCount = TargetDefines(target, targetNames);
    for (uint32_t i = 0; i < targetCount; ++i)
        symbols.push_back({targetNames[i], "1"});
    // A null defines pointer means no caller defines, whatever the count says.
    for (uint32_t i = 0; defines && i < defineCount; ++i)
        symbols.push_back({defines[i].pSymbol, defines[i].pDefinition});

    CPreprocessor::DefaultIncludeHandler includes;
    includes.Init(includeFolders, includeFolderCount, true);
    PreprocessorErrorReporter reporter;
    // Each file overwrites the text of the one before, which works because the token texts live in
    // strings.
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);

    uint32_t failures = 0;
    for (uint32_t i = 0; i < fileCount; ++i)
    {
        // A null name is tried as an empty path, so it goes through the same open and error
        // handling as the others.
        const char* file = files[i] ? files[i] : "";
        switch (ReadSource(file, buffer))
        {
        case ReadResult::Ok:
            break;
        case ReadResult::OpenFailed:
            Printf("Error opening: %s\n", file);
            ++failures;
            // Moves on to the next file, as in the other failure cases; only Ok reaches the
            // preprocessor.
            continue;
        case ReadResult::ReadFailed:
            Printf("Error reading: %s\n", file);
            ++failures;
            continue;
        case ReadResult::CloseFailed:
            Printf("Error closing: %s\n", file);
            ++failures;
            continue;
        }
        // Indexed by the file's position, so a failed file keeps its entry and the later lists
        // still match their names.
        CPreprocessor::TokenList& tokens = tokenLists[i].list;
        // The file's own size: a zero byte in it is reported, not taken for its end.
        if (!CPreprocessor::Preprocess(reinterpret_cast<char*>(buffer.Data()), buffer.Size() - 1, file, &tokens,
                                       &strings, Platform::GetDefaultAllocator(), &reporter, &includes, &includes,
                                       symbols.data(), static_cast<uint32_t>(symbols.size())))
        {
            Printf("Error preprocessing: %s\n", file);
            ++failures;
            continue;
        }
        if (intermediatesFolder)
            WriteIntermediate(intermediatesFolder, file, tokens);
    }
    // Three failed files return 1 just as one does; the count itself is not passed on.
    return failures ? 1 : 0;
}

} // namespace VYK

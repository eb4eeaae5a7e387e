/*
 * Resolves an include name by building one candidate path after another in scratch and stopping at
 * the first that exists. That path stays in scratch for the caller, who can then pass it to
 * OpenFile. OpenFile reads the whole file into a block it allocates, and CloseFile frees that
 * block. Init keeps only the pointer to the folder list, so the list must stay valid while
 * FindFile is used.
 */
#include "CPreprocessor/IncludeHandler.h"

#include "CPreprocessor/TextOutput.h"
#include "Platform/Allocator.h"
#include "Platform/File.h"
#include "Platform/FileOps.h"
#include "Platform/Memory.h"
#include "Platform/MemoryBuffer.h"

#include <cstring>

namespace CPreprocessor
{

namespace
{
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool AppendWithSlashes(TextOutput& output, const char* begin, const char* end)
{
    for (const char* c = begin; c < end; ++c)
        if (!output.PushChar(*c == '\\' ? '/' : *c))
            return false;
    return true;
}

// "<folder>/<name>" into scratch; an empty folder gives the name alone, relative to the
// working folder, rather than a path from the root.
bool WriteCandidate(TextOutput& scratch, const char* folderBegin, const char* folderEnd, const char* nameBegin,
                    const char* nameEnd)
{
    scratch.Reset();
    if (folderBegin != folderEnd)
    {
        if (!AppendWithSlashes(scratch, folderBegin, folderEnd))
            return false;
        // Both "inc" and "inc/" with a.h give inc/a.h.
        if (!IsSeparator(folderEnd[-1]) && !scratch.PushChar('/'))
            return false;
    }
    return AppendWithSlashes(scratch, nameBegin, nameEnd);
}

bool CandidateExists(const TextOutput& scratch, Platform::MemoryBuffer& path)
{
    // The extra byte is for the terminating zero. The buffer serves all candidates of one search
    // and grows only for a longer path.
    if (path.Capacity() < uint64_t(scratch.m_nLength) + 1 && !path.ResizeDiscard(uint64_t(scratch.m_nLength) + 1))
        return false;
    scratch.CopyToKeep(reinterpret_cast<char*>(path.Data()));
    return Platform::FileExists(reinterpret_cast<const char*>(path.Data()));
}
} // namespace

void DefaultIncludeHandler::Init(const char* const* folders, uint32_t count, bool searchLocalFirst)
{
    m_ppFolders = folders;
    m_nFolderCount = folders ? count : 0;
    m_bSearchLocalFirst = searchLocalFirst ? 1 : 0;
}

bool DefaultIncludeHandler::FindFile(TextOutput& scratch, const char* nameBegin, const char* nameEnd,
                                     const char* includingFile)
{
    Platform::MemoryBuffer path(Platform::GetDefaultAllocator(), 260);
    if (m_bSearchLocalFirst)
    {
        const char* file = includingFile ? includingFile : "";
        const char* folderEnd = file;
        // Ends at the last separator: src/gfx/a.h leaves src/gfx, while a plain a.h leaves an
        // empty folder.
        for (const char* c = file; *c; ++c)
            if (IsSeparator(*c))
                folderEnd = c;
        // For /a.h the last separator is also the first character, which would look like an empty
        // folder and search the working folder instead.
        if (folderEnd == file && IsSeparator(*file))
            folderEnd = file + 1; // a file at the root
        if (WriteCandidate(scratch, file, folderEnd, nameBegin, nameEnd) && CandidateExists(scratch, path))
            return true;
    }
    for (uint32_t i = 0; i < m_nFolderCount; ++i)
    {
        // A null folder acts as an empty one, so the name is tried alone.
        const char* folder = m_ppFolders[i] ? m_ppFolders[i] : "";
        if (WriteCandidate(scratch, folder, folder + std::strlen(folder), nameBegin, nameEnd) &&
            CandidateExists(scratch, path))
            return true;
    }
    // Drops the last failed candidate, so that a miss leaves no path behind.
    scratch.Reset();
    return false;
}

char* DefaultIncludeHandler::OpenFile(const char* path, uint64_t& length)
{
    Platform::File file;
    file.m_uiOpenMode = Platform::FILE_MODE_READ;
    file.m_uiShareMode = Platform::FILE_SHARE_READ;
    if (Platform::OpenFileA(path, file) != Platform::IO_OK)
        return nullptr;
    const uint64_t size = file.m_uiSize;
    // At UINT64_MAX, size + 1 would wrap to 0, so that size counts as a failed read.
    char* text = size < UINT64_MAX ? static_cast<char*>(Platform::AllocateAligned(size + 1, 16)) : nullptr;
    uint64_t read = 0;
    const bool complete = text && file.Read(0, size, text, &read) == Platform::IO_OK && read == size;
    // Closed whether or not the read succeeded; a failed close discards the text too.
    const bool closed = file.Close() == Platform::IO_OK;
    if (!complete || !closed)
    {
        Platform::Free(text);
        return nullptr;
    }
    text[size] = 0;
    length = size;
    return text;
}

void DefaultIncludeHandler::CloseFile(const char*, char* text)
{
    Platform::Free(text);
}

} // namespace CPreprocessor

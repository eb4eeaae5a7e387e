#pragma once
// Where #include finds and reads its files. The preprocessor asks a handler to find a name,
// to open the path it found, and, at the end of the run, to close what it opened.
#include <cstdint>

namespace CPreprocessor
{

class TextOutput;

class IncludeHandler
{
public:
    // Finds the file named by [nameBegin, nameEnd) and leaves its full path in scratch.
    virtual bool FindFile(TextOutput& scratch, const char* nameBegin, const char* nameEnd,
                          const char* includingFile) = 0;
    // The whole file as a writable text followed by a zero, or null; length receives the
    // file's size, so that a zero byte inside the file is seen.
    virtual char* OpenFile(const char* path, uint64_t& length) = 0;
    virtual void CloseFile(const char* path, char* text) = 0;

protected:
    ~IncludeHandler() = default;
};

// Searches the including file's folder first (when asked), then the search folders in order.
// Folder and name are joined with '/'; a '\' in either counts as a separator, so sources
// written on another system still resolve. Names are matched as written (letter case too).
class DefaultIncludeHandler final : public IncludeHandler
{
public:
    void Init(const char* const* folders, uint32_t count, bool searchLocalFirst);

    bool FindFile(TextOutput& scratch, const char* nameBegin, const char* nameEnd, const char* includingFile) override;
    // A file that cannot be opened or read whole (a short read too) gives null.
    char* OpenFile(const char* path, uint64_t& length) override;
    void CloseFile(const char* path, char* text) override;

    const char* const* m_ppFolders = nullptr;
    uint32_t m_nFolderCount = 0;
    uint32_t m_bSearchLocalFirst = 0;
};

} // namespace CPreprocessor

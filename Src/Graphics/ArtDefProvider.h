#pragma once
// Stand-in for the art-definition provider, replaced by the art definitions and asset
// objects: set-up on the application root, loading guards, entry refresh, art loads,
// dependency files and shut-down all succeed and do nothing but trace.
#include <cstdint>
#include <string>
#include <vector>

// The art dependency (".dep") files a mod lists, to be resolved into art packages.
class ArtDefDependencies
{
public:
    void AddFile(const char16_t* path);
    uint32_t GetFileCount() const { return uint32_t(m_files.size()); }
    const std::u16string& GetFile(uint32_t index) const { return m_files[index]; }

private:
    std::vector<std::u16string> m_files;
};

class ArtDefProvider
{
public:
    // The process-wide provider (null before Setup and after Shutdown).
    static ArtDefProvider* Get();
    static bool Setup(const char* applicationRoot);
    static void Shutdown();

    // Held while art is (re)loaded; two kinds, as the hot loads use them.
    class LoadingGuard
    {
    public:
        enum Kind
        {
            kArtDefinitions = 0,
            kPackages = 1,
        };
        explicit LoadingGuard(Kind kind);
        ~LoadingGuard();
        LoadingGuard(const LoadingGuard&) = delete;
        LoadingGuard& operator=(const LoadingGuard&) = delete;

    private:
        Kind m_kind;
    };

    void RefreshEntries(const char* const* changedFiles, uint32_t count);
    // Loads art content from entries; errorText (may be null) receives an empty text.
    bool LoadArtContent(const void* entries, uint32_t count, char* errorText, uint32_t errorCapacity);
    // Reads ".dep" files into entries; the stand-in finds none.
    uint32_t ReadDependencyFiles(const char* const* paths, uint32_t count);
    // The packages the dependencies describe; the stand-in makes one per readable file
    // (ids counted from 1 over the process).
    std::vector<uint32_t> ResolveDependencies(const ArtDefDependencies& dependencies);
    // Offers a package; true when taken (the stand-in takes each one).
    bool AcceptPackage(uint32_t package);
};

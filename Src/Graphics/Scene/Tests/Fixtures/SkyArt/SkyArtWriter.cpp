// Writes the sky art package of our own (SkyArtPackage.h) to the file named: the build puts it
// in the run tree's base package folder.
#include "../SkyArtPackage.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: SkyArtWriter <package file>\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = SkyArt::PackageFile();
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr)
    {
        std::fprintf(stderr, "SkyArtWriter: cannot write %s\n", argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed)
    {
        std::fprintf(stderr, "SkyArtWriter: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

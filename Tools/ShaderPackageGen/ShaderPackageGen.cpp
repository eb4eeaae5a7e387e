// Stand-in for the shader compiler's package output (see ShaderPackageTable.h): writes the
// package of our own table to the path given.
//   ShaderPackageGen <output file>
#include "ShaderPackageTable.h"

#include "Platform/MemoryBuffer.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ShaderPackageGen <output file>\n");
        return 2;
    }
    Platform::MemoryBuffer buffer;
    const uint64_t size = ShaderPackageGen::BuildShaderPackage(buffer);
    if (size == 0)
    {
        std::fprintf(stderr, "ShaderPackageGen: the package could not be written\n");
        return 1;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file)
    {
        std::fprintf(stderr, "ShaderPackageGen: cannot open %s\n", argv[1]);
        return 1;
    }
    const bool written = std::fwrite(buffer.Data(), 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
    {
        std::fprintf(stderr, "ShaderPackageGen: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

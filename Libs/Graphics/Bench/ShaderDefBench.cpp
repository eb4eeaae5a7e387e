// Reading the shader package: the check and relocation of a 2 MiB package against a plain copy
// of its bytes.
#include "BestOf.h"

#include "Graphics/Vocabulary/ShaderDef.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"

#include <cstring>
#include <vector>

namespace
{
using namespace Graphics::Internal;

// 96 shader sets of 4 methods and 400 programs of five 1 KiB variants: about 2 MiB, most of
// it code, as a compiled package is.
struct BenchPackage
{
    std::vector<uint8_t> code = std::vector<uint8_t>(1024, 0x5A);
    std::vector<ShaderVariant> variants;
    std::vector<ShaderProgram> programs;
    UnalignedU32 ids[2] = {{0}, {1}};
    UnalignedU16 templates[2] = {{0}, {1}};
    UnalignedU32 formats[1] = {{0}};
    UnalignedU32 topologies[1] = {{0}};
    std::vector<ShaderMethod> methods;
    std::vector<ShaderPackage> packages;
    PipelineFormatConfig config = {{28, 0, 0, 0}, 0, 1, 45, 0};
    PipelineTemplate pipelineTemplates[2] = {};
    ShaderDefContents contents = {};

    BenchPackage()
    {
        variants.resize(5, ShaderVariant{code.data(), 1024, 3});
        programs.resize(400);
        for (ShaderProgram& program : programs)
        {
            program.variants = variants.data();
            program.variantCount = 5;
        }
        methods.resize(4, ShaderMethod{ids, templates, formats, topologies, 2, 3, 0, {0, 1, 0, 0, 0}, 2, 1, 1});
        packages.resize(96);
        for (uint32_t i = 0; i < packages.size(); ++i)
        {
            packages[i].methods = methods.data();
            packages[i].methodCount = 4;
            packages[i].index = i;
        }
        for (PipelineTemplate& t : pipelineTemplates)
        {
            t.configs = &config;
            t.configCount = 1;
        }
        contents.platform = kShaderDefTargetDX12;
        contents.programs = programs.data();
        contents.programCount = static_cast<uint32_t>(programs.size());
        contents.packages = packages.data();
        contents.packageCount = static_cast<uint32_t>(packages.size());
        contents.templates = pipelineTemplates;
        contents.templateCount = 2;
    }
};

void BM_ReadShaderDefAgainstMemcpy(benchmark::State& state)
{
    BenchPackage package;
    Platform::MemoryBuffer written;
    const uint64_t size = WriteShaderDef(written, package.contents);
    Platform::MemoryBuffer loaded;
    loaded.Reset(Platform::GetDefaultAllocator(), size);
    loaded.SetSize(size);
    bool ok = true;
    // The read relocates in place, so each round starts from a fresh copy; the baseline is that
    // copy alone. Reading may cost three copies: limit 1 + 3.
    GraphicsBench::CompareBestOf(
        state,
        [&] {
            std::memcpy(loaded.Data(), written.Data(), size);
            ShaderDefContents contents{};
            ok = ReadShaderDef(loaded, contents) && ok;
            benchmark::DoNotOptimize(contents);
        },
        "copy_and_read_us",
        [&] {
            std::memcpy(loaded.Data(), written.Data(), size);
            benchmark::DoNotOptimize(loaded.Data());
            benchmark::ClobberMemory();
        },
        "copy_us", 50, 4.0, "reading the package costs more than three copies of it");
    state.counters["bytes"] = static_cast<double>(size);
    if (!ok)
        state.SkipWithError("the package was refused");
}
BENCHMARK(BM_ReadShaderDefAgainstMemcpy)->Iterations(1)->Unit(benchmark::kMicrosecond);
} // namespace

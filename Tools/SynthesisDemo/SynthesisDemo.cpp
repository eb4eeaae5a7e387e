// Runs the fixture passes over a map of the given size and writes the ID and height grids as
// PGM images, and the synthesis's log lines to stdout.
//   SynthesisDemo --passes fixture --map 24x16 [--jobs N] [--out folder]

#include "DemoPasses.h"

#include "Synthesis/LogLines.h"
#include "Synthesis/Pipeline.h"

#include "Platform/Jobs/JobManager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
bool WritePgm(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& pixels)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::fprintf(file, "P5\n%d %d\n255\n", width, height);
    const bool written = std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
    return std::fclose(file) == 0 && written;
}

int Usage()
{
    std::fprintf(stderr, "usage: SynthesisDemo --passes fixture --map WxH [--jobs N] [--out folder]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::string passes = "fixture", out = ".";
    int width = 24, height = 16;
    unsigned jobs = 4;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (argument == "--passes")
            passes = value;
        else if (argument == "--map")
        {
            if (std::sscanf(value, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 || width > 4096 ||
                height > 4096)
                return Usage();
        }
        else if (argument == "--jobs")
            jobs = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
        else if (argument == "--out")
            out = value;
        else
            return Usage();
    }
    if (passes != "fixture")
        return Usage();

    Synthesis::Settings settings;
    settings.depth = 3;
    settings.minApron = {16, 16};
    settings.jobScratchBytes = 1u << 20;
    settings.gridSize = {width, height};
    settings.tileSize = {32, 32};
    settings.blockSize = {16, 16};
    for (ZhqMatrixRow& m : settings.matrices)
        m = ZhqMatrixRow::Identity();
    settings.minHeight = 0.0f;
    settings.maxHeight = 256.0f;
    settings.multithreaded = true;
    settings.jobCount = jobs;

    Platform::JobManager::Init(8);
    std::vector<uint8_t> mainBuffer(64u << 20), temporaryBuffer(4u << 20);
    Synthesis::LinearArena mainArena, temporaryArena;
    mainArena.Init(mainBuffer.data(), mainBuffer.size(), false);
    temporaryArena.Init(temporaryBuffer.data(), temporaryBuffer.size(), false);
    Synthesis::AllocatorRef main{&mainArena, 16, 61, 0}, temporary{&temporaryArena, 16, 61, 0};
    Synthesis::LogLines log;
    SynthesisDemo::IdPass ids;
    SynthesisDemo::HeightPass heights;
    Synthesis::MapPass* list[] = {&ids, &heights};
    const bool ran = Synthesis::SynthesizeTerrain(settings, Synthesis::Input(), {2, list}, main, temporary, log);
    Platform::JobManager::Shutdown();
    for (uint32_t i = 0; i < log.count; ++i)
        std::fputs(log.Line(i), stdout);
    log.Release();
    if (!ran)
        return 1;
    if (!WritePgm(out + "/ids.pgm", width, height, ids.image) ||
        !WritePgm(out + "/heights.pgm", width, height, heights.image))
    {
        std::fprintf(stderr, "SynthesisDemo: cannot write the images to %s\n", out.c_str());
        return 1;
    }
    return 0;
}

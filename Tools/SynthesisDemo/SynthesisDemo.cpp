// Runs the fixture passes over a map of the given size and writes the ID and height grids as
// PGM images, and the synthesis's log lines to stdout.
//   SynthesisDemo --passes fixture --map 24x16 [--jobs N] [--out folder]
//   SynthesisDemo --lines FILE.svg   (walked feature lines)
//   SynthesisDemo --mesh FILE.obj    (a terrain cell's meshes; counts per cell on stdout)
//   SynthesisDemo --structures DIR   (coast, ice and ridge graphs as SVG, height grids as PGM)

#include "DemoPasses.h"
#include "MeshDemo.h"
#include "StructureDemo.h"

#include "Synthesis/FeatureLineGraph.h"
#include "Synthesis/FeatureLineWalk.h"
#include "Synthesis/LogLines.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/PolylineBuffer.h"

#include "Platform/Jobs/JobManager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Expects one byte per cell in row order, so pixels should hold width * height bytes. Returns true
// only when the bytes were written in full and the file closed without error.
bool WritePgm(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& pixels)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // The 255 is the largest sample value, which makes each sample a single byte. The "wb" mode
    // above matters because text mode may alter bytes that look like line ends.
    std::fprintf(file, "P5\n%d %d\n255\n", width, height);
    const bool written = std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
    // The close comes first in the expression, so the file is closed even after a short write.
    // Buffered data may reach the disk only here, which is why its result counts too.
    return std::fclose(file) == 0 && written;
}

// Returns 2 so that main can tell a bad command line from a failed run, which returns 1.
int Usage()
{
    std::fprintf(stderr, "usage: SynthesisDemo --passes fixture --map WxH [--jobs N] [--out folder]\n"
                         "       SynthesisDemo --lines FILE.svg\n"
                         "       SynthesisDemo --mesh FILE.obj\n"
                         "       SynthesisDemo --structures FOLDER\n");
    return 2;
}

// A fixture graph (a branching line and a closed loop), refined three levels and walked into
// polylines, as SVG paths.
int WriteLines(const char* path)
{
    const Synthesis::AllocatorRef heap;
    Synthesis::FeatureLineGraph graph;
    if (!graph.Allocate(16, 3, heap))
        return 1;
    const auto add = [&graph](float x, float y) {
        Synthesis::FeatureLineNode node{};
        node.position[0] = x;
        node.position[1] = y;
        // Keeps the first three coordinates summing to zero: add(4, 1) stores 4, 1, -5.
        node.position[2] = -x - y;
        node.position[3] = 1.0f;
        node.prev = Synthesis::Links::kEmpty;
        for (uint32_t& link : node.next)
            link = Synthesis::Links::kEmpty;
        node.kind = 2;
        return graph.AddBlock(node);
    };
    const uint32_t line[] = {add(0, 0), add(4, 1), add(8, 0), add(12, 3), add(16, 2)};
    // Joins 0 to 1 up to 3 to 4. The last node's next link stays empty, so this line is open.
    for (int i = 0; i + 1 < 5; ++i)
        graph.NodeAt(line[i]).next[0] = Synthesis::Links::Make(line[i + 1], 1);
    const uint32_t branch[] = {add(8, 5), add(9, 9)};
    // line[2] already uses next[0] for line[3], so the branch is added through AddLink instead of
    // overwriting that slot.
    graph.AddLink(line[2], branch[0]);
    graph.NodeAt(branch[0]).next[0] = Synthesis::Links::Make(branch[1], 1);
    const uint32_t loop[] = {add(2, 10), add(6, 12), add(4, 15)};
    // The modulo closes the ring: 0 to 1, 1 to 2, then 2 back to 0.
    for (int i = 0; i < 3; ++i)
        graph.NodeAt(loop[i]).next[0] = Synthesis::Links::Make(loop[(i + 1) % 3], 1);
    // Only next links have been set by hand so far; this runs once they are all in place and
    // before the graph is refined.
    graph.LinkBack();
    // The five weights sum to 1: 0.625 + 2 * 0.25 - 2 * 0.0625.
    const Synthesis::LineFilter smooth{0, 5, {-0.0625f, 0.25f, 0.625f, 0.25f, -0.0625f}, 0.5f, 0.5f};
    for (int level = 0; level < 3; ++level)
        graph.Subdivide(smooth, smooth, {}, heap);

    Synthesis::PolylineWriter writer;
    ZhqMatrixRow toWorld = ZhqMatrixRow::Identity();
    // Rows 0 and 1 both have length 20 and stand 60 degrees apart (10 = 20 cos 60, 17.320508 = 20
    // sin 60). The zero third row drops the derived coordinate, leaving a flat drawing.
    toWorld.mRow0 = {20, 0, 0, 0};
    toWorld.mRow1 = {10, 17.320508f, 0, 0};
    toWorld.mRow2 = {0, 0, 0, 0};
    writer.Init(&graph, nullptr, 0, toWorld);
    // The first of two identical walks. With no output set, it only leaves the totals in
    // writer.points and writer.lines, which size the buffer below. The second walk fills that
    // buffer, so the graph, filter and matrix must not change between them.
    Synthesis::WalkFeatureLines(writer, 0, &graph, 0, {}, heap);
    Synthesis::PolylineBuffer buffer;
    if (!buffer.Allocate(writer.points, 0, writer.lines, heap))
        return 1;
    writer.SetOutput(&buffer);
    Synthesis::WalkFeatureLines(writer, 0, &graph, 0, {}, heap);

    FILE* file = std::fopen(path, "w");
    if (!file)
        return 1;
    std::fprintf(
        file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"600\" height=\"400\" viewBox=\"-20 -20 600 400\">\n");
    for (uint32_t p = 0; p < buffer.polylineCount; ++p)
    {
        const Synthesis::PolylineRecord& record = buffer.polylines[p];
        std::fprintf(file, "  <path fill=\"none\" stroke=\"black\" d=\"");
        for (uint32_t i = 0; i < record.pointCount; ++i)
        {
            // All polylines share one point array; a record gives its first index and its count.
            // The first point is written with M and the rest with L.
            const float* point = buffer.Point(record.firstPoint + i);
            std::fprintf(file, "%s%.3f %.3f", i == 0 ? "M" : " L", point[0], point[1]);
        }
        std::fprintf(file, "\"/>\n");
    }
    std::fprintf(file, "</svg>\n");
    const bool written = std::fclose(file) == 0;
    buffer.Release(heap);
    graph.Release(heap);
    return written ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    // The three single-file modes match only with exactly one argument after the switch. With any
    // other count they fall through to the option loop, which does not know them and prints the
    // usage.
    if (argc == 3 && std::strcmp(argv[1], "--lines") == 0)
        return WriteLines(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--mesh") == 0)
        return SynthesisDemo::WriteMeshes(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--structures") == 0)
        return SynthesisDemo::WriteStructures(argv[2]);
    // With no arguments at all, these defaults run the fixture on a 24x16 map with 4 jobs and
    // write to the current folder.
    std::string passes = "fixture", out = ".";
    int width = 24, height = 16;
    unsigned jobs = 4;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // Options come in pairs, so a last word without a value is an error. The increment below
        // consumes the value, and the loop's own increment moves to the next option.
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (argument == "--passes")
            passes = value;
        else if (argument == "--map")
        {
            // Both numbers must parse and lie in 1 to 4096, so "24x16" passes while "24" and
            // "0x16" do not.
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

    // The job manager must be up before the synthesis, which is set to be multithreaded, and is
    // shut down as soon as it returns.
    Platform::JobManager::Init(8);
    // The vectors own the memory (64 MiB and 4 MiB) that the arenas hand out. They are declared
    // first, so they outlive the arenas.
    std::vector<uint8_t> mainBuffer(64u << 20), temporaryBuffer(4u << 20);
    Synthesis::LinearArena mainArena, temporaryArena;
    mainArena.Init(mainBuffer.data(), mainBuffer.size(), false);
    temporaryArena.Init(temporaryBuffer.data(), temporaryBuffer.size(), false);
    Synthesis::AllocatorRef main{&mainArena, 16, 61, 0}, temporary{&temporaryArena, 16, 61, 0};
    Synthesis::LogLines log;
    SynthesisDemo::IdPass ids;
    SynthesisDemo::HeightPass heights;
    // The count in {2, list} below must match this array.
    Synthesis::MapPass* list[] = {&ids, &heights};
    const bool ran = Synthesis::SynthesizeTerrain(settings, Synthesis::Input(), {2, list}, main, temporary, log);
    Platform::JobManager::Shutdown();
    // The log is printed before the result is checked, so a failed run still shows its lines.
    for (uint32_t i = 0; i < log.count; ++i)
        std::fputs(log.Line(i), stdout);
    log.Release();
    if (!ran)
        return 1;
    // The second image is not attempted when the first fails. The output folder has to exist
    // already, since opening a file does not create it.
    if (!WritePgm(out + "/ids.pgm", width, height, ids.image) ||
        !WritePgm(out + "/heights.pgm", width, height, heights.image))
    {
        std::fprintf(stderr, "SynthesisDemo: cannot write the images to %s\n", out.c_str());
        return 1;
    }
    return 0;
}

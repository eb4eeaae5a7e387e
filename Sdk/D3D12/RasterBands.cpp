// Bands of a batch's rows on the platform's job threads (see RasterCore.h). The bands only
// split the work: each pixel is drawn by one band, with the triangles in their order, so the
// picture is the same on any number of threads.
#include "RasterCore.h"

#include "Platform/Jobs/JobManager.h"

namespace D3D12Internal::Raster
{
namespace
{
// Bands per thread: a band that meets more triangles than another is evened out by the others.
constexpr int64_t kBandsPerThread = 4;
constexpr int64_t kMinBandRows = 8;

struct BandJob final : Platform::Job
{
    void (*band)(void*, int64_t, int64_t) = nullptr;
    void* context = nullptr;
    int64_t first = 0, last = 0;

    void Execute(int32_t) override { band(context, first, last); }
};

// The calling thread's set: the device runs lists under the queue lock, but a test may run
// a device of its own on another thread.
struct BandSet
{
    Platform::JobSet set;
    ~BandSet() { Platform::JobManager::DestroyJobSet(&set); }
};
// The calling thread's held draws (see HeldDraw).
struct HeldDraws
{
    std::vector<std::unique_ptr<HeldDraw>> draws;
    std::vector<std::shared_ptr<const RasterProgram>> programs;
    uint64_t pixels = 0;
    int64_t top = 0, bottom = 0;
};

// Enough held draws to share a frame's UI; more are drawn before the next is held.
constexpr size_t kMaxHeldDraws = 8192;

HeldDraws& Held()
{
    thread_local HeldDraws held;
    return held;
}

bool SameTargets(const Targets& a, const Targets& b)
{
    return a.color == b.color && a.colorFormat == b.colorFormat && a.colorLayout.rowBytes == b.colorLayout.rowBytes &&
           a.depth == b.depth;
}

void DrawHeldBand(void* context, int64_t first, int64_t last)
{
    for (const std::unique_ptr<HeldDraw>& draw : static_cast<HeldDraws*>(context)->draws)
        draw->Drawer().DrawHeldRows(first, last);
}
} // namespace

void HoldDraw(std::unique_ptr<HeldDraw> draw, std::shared_ptr<const RasterProgram> program)
{
    HeldDraws& held = Held();
    if (!held.draws.empty() && !SameTargets(held.draws.back()->DrawTargets(), draw->DrawTargets()))
        DrawHeldDraws();
    const TriangleDrawer& drawer = draw->Drawer();
    held.top = held.draws.empty() ? drawer.Top() : std::min(held.top, drawer.Top());
    held.bottom = held.draws.empty() ? drawer.Bottom() : std::max(held.bottom, drawer.Bottom());
    held.pixels += drawer.Pixels();
    held.draws.push_back(std::move(draw));
    if (held.programs.empty() || held.programs.back() != program)
        held.programs.push_back(std::move(program));
    if (held.draws.size() >= kMaxHeldDraws)
        DrawHeldDraws();
}

void DrawHeldDraws()
{
    HeldDraws& held = Held();
    if (held.draws.empty())
        return;
    if (held.pixels >= TriangleDrawer::kSharedPixels && held.bottom - held.top > 1 && RasterThreadCount() > 1)
        RunRowBands(held.top, held.bottom, &DrawHeldBand, &held);
    else
        DrawHeldBand(&held, held.top, held.bottom);
    held.draws.clear();
    held.programs.clear();
    held.pixels = 0;
}

int32_t RasterThreadCount()
{
    return Platform::JobManager::IsRunning() ? Platform::JobManager::GetThreadCount() : 1;
}

void RunRowBands(int64_t top, int64_t bottom, void (*band)(void* context, int64_t first, int64_t last), void* context)
{
    const int64_t rows = bottom - top;
    const int64_t bands = std::clamp<int64_t>(rows / kMinBandRows, 1, RasterThreadCount() * kBandsPerThread);
    if (bands <= 1)
    {
        band(context, top, bottom);
        return;
    }
    thread_local BandSet jobs;
    thread_local std::vector<BandJob> records;
    thread_local std::vector<Platform::Job*> pointers;
    records.resize(size_t(bands));
    pointers.resize(size_t(bands));
    for (int64_t i = 0; i < bands; ++i)
    {
        BandJob& job = records[size_t(i)];
        job.band = band;
        job.context = context;
        job.first = top + rows * i / bands;
        job.last = top + rows * (i + 1) / bands;
        pointers[size_t(i)] = &job;
    }
    static const Platform::JobDescriptor kDescriptor{"D3D12 raster band", 0};
    Platform::JobManager::AddJobs(pointers.data(), int32_t(bands), &jobs.set, kDescriptor);
    Platform::JobManager::Wait(&jobs.set);
}
} // namespace D3D12Internal::Raster

// Presented frames as numbered PNG files, when AUREVANT_PRESENT_PNG names a folder or a test
// asks (D3D12Test::SetPresentImageFolder). A folder that cannot be made or written gives one
// line on stderr and no files; presenting goes on either way. Present only takes the frame's
// pixels; one writer thread encodes and writes the files in frame order, a few frames behind
// at most (present waits for it beyond that), and every taken frame is written before the
// process ends or the folder changes. A frame equal to the one before is the same file again.
#include "Internal.h"
#include "PresentImages.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace D3D12Internal
{
namespace
{
// Frames waiting for the writer; present waits while this many are queued.
constexpr size_t kMaxQueuedFrames = 4;

struct Frame
{
    std::string path;
    std::vector<uint8_t> rgb;
    UINT width = 0, height = 0;
};

struct PresentImages
{
    std::mutex lock;
    std::condition_variable changed;
    bool chosen = false;   // folder settled (from the environment or a test)
    std::string folder;    // empty: no files
    uint64_t taken = 0;    // frames of this folder handed to the writer
    uint64_t written = 0;  // files of this folder so far
    bool reported = false; // the folder's problem was logged
    std::deque<Frame> queue;
    bool busy = false; // the writer holds a frame
    bool stopping = false;
    std::thread writer;
    // The writer's own: the last frame's pixels and file bytes.
    std::vector<uint8_t> lastRgb;
    std::vector<uint8_t> lastFile;

    ~PresentImages() { Stop(); }
    void Stop();
    void Drain(std::unique_lock<std::mutex>& guard)
    {
        changed.wait(guard, [this] { return queue.empty() && !busy; });
    }
};

PresentImages& Images()
{
    static PresentImages images;
    return images;
}

uint8_t Byte(float value)
{
    return uint8_t(std::floor(std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f) * 255.0f + 0.5f));
}

// One row of the buffer as 8-bit R, G, B; false for a format without a conversion.
bool ConvertRow(DXGI_FORMAT format, const uint8_t* in, UINT width, uint8_t* out)
{
    switch (uint32_t(format))
    {
    case 28:
    case 29:
        for (UINT x = 0; x < width; ++x, in += 4, out += 3)
        {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
        return true;
    case 87:
    case 91:
        for (UINT x = 0; x < width; ++x, in += 4, out += 3)
        {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        return true;
    case 24:
        for (UINT x = 0; x < width; ++x, in += 4, out += 3)
        {
            uint32_t bits;
            std::memcpy(&bits, in, 4);
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t(((bits >> (10 * c)) & 0x3FF) >> 2);
        }
        return true;
    case 10:
        for (UINT x = 0; x < width; ++x, in += 8, out += 3)
        {
            for (int c = 0; c < 3; ++c)
            {
                uint16_t half;
                std::memcpy(&half, in + 2 * c, 2);
                out[c] = Byte(HalfToFloat(half));
            }
        }
        return true;
    case 2:
        for (UINT x = 0; x < width; ++x, in += 16, out += 3)
        {
            float rgba[4];
            std::memcpy(rgba, in, 16);
            for (int c = 0; c < 3; ++c)
                out[c] = Byte(rgba[c]);
        }
        return true;
    default:
        return false;
    }
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp)
{
}

// libpng reports errors by jumping back into Encode; no object with a destructor lives
// between the setjmp and the calls that may jump.
bool Encode(std::vector<uint8_t>& out, const uint8_t* rgb, UINT width, UINT height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, &AppendBytes, &NoFlush);
    // Fast over small: a frame is written every present. UI frames are runs of one colour,
    // which run-length matching finds at once.
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (UINT y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgb + size_t(y) * width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void Report(PresentImages& images, const std::string& problem)
{
    if (images.reported)
        return;
    images.reported = true;
    std::fprintf(stderr, "Presented frames are not written as PNG to \"%s\": %s\n", images.folder.c_str(),
                 problem.c_str());
}

// The writer thread: one frame at a time, in the order they were taken.
void WriteFrames(PresentImages* images)
{
    std::unique_lock<std::mutex> guard(images->lock);
    for (;;)
    {
        images->changed.wait(guard, [images] { return images->stopping || !images->queue.empty(); });
        if (images->queue.empty())
            return;
        Frame frame = std::move(images->queue.front());
        images->queue.pop_front();
        images->busy = true;
        images->changed.notify_all();
        guard.unlock();
        bool encoded = true;
        if (frame.rgb != images->lastRgb || images->lastFile.empty())
        {
            images->lastFile.clear();
            encoded = Encode(images->lastFile, frame.rgb.data(), frame.width, frame.height);
            images->lastRgb = std::move(frame.rgb);
            if (!encoded)
                images->lastFile.clear();
        }
        bool stored = false;
        if (encoded)
        {
            if (std::FILE* file = std::fopen(frame.path.c_str(), "wb"))
            {
                const bool whole =
                    std::fwrite(images->lastFile.data(), 1, images->lastFile.size(), file) == images->lastFile.size();
                stored = std::fclose(file) == 0 && whole;
                if (!stored)
                    std::remove(frame.path.c_str());
            }
        }
        const int error = errno;
        guard.lock();
        images->busy = false;
        const std::string name = std::filesystem::path(frame.path).filename().string();
        if (stored)
            ++images->written;
        else if (!encoded)
            Report(*images, std::string("writing ") + name + " failed");
        else
            Report(*images, std::string("cannot create ") + name + ": " + std::strerror(error));
        images->changed.notify_all();
    }
}

void PresentImages::Stop()
{
    {
        std::unique_lock<std::mutex> guard(lock);
        stopping = true;
        changed.notify_all();
    }
    if (writer.joinable())
        writer.join();
}
} // namespace

void WritePresentedImage(Resource& buffer)
{
    PresentImages& images = Images();
    std::unique_lock<std::mutex> guard(images.lock);
    if (!images.chosen)
    {
        const char* folder = std::getenv("AUREVANT_PRESENT_PNG");
        images.folder = folder ? folder : "";
        images.chosen = true;
    }
    if (images.folder.empty() || images.reported || images.stopping)
        return;
    const D3D12_RESOURCE_DESC desc = buffer.GetDesc();
    SubresourceLayout layout{};
    if (!StoredSubresource(desc, 0, layout))
        return;
    Frame frame;
    frame.width = layout.width;
    frame.height = layout.height;
    frame.rgb.resize(size_t(layout.width) * layout.height * 3);
    const uint8_t* bytes = buffer.Bytes() + layout.offset;
    for (UINT y = 0; y < layout.height; ++y)
    {
        if (!ConvertRow(desc.Format, bytes + y * layout.rowBytes, layout.width,
                        frame.rgb.data() + size_t(y) * layout.width * 3))
        {
            Report(images, "buffers of format " + std::to_string(uint32_t(desc.Format)) + " have no conversion");
            return;
        }
    }
    if (images.taken == 0)
    {
        std::error_code error;
        std::filesystem::create_directories(images.folder, error);
        if (error || !std::filesystem::is_directory(images.folder, error))
        {
            Report(images, error ? error.message() : std::string("not a folder"));
            return;
        }
    }
    char name[32];
    std::snprintf(name, sizeof(name), "present-%06llu.png", (unsigned long long)(images.taken + 1));
    frame.path = images.folder + "/" + name;
    images.changed.wait(guard, [&images] { return images.queue.size() < kMaxQueuedFrames; });
    ++images.taken;
    images.queue.push_back(std::move(frame));
    if (!images.writer.joinable())
        images.writer = std::thread(&WriteFrames, &images);
    images.changed.notify_all();
}

void FlushPresentedImages()
{
    PresentImages& images = Images();
    std::unique_lock<std::mutex> guard(images.lock);
    images.Drain(guard);
}
} // namespace D3D12Internal

namespace
{
// The frames of the last folder are written first.
void ChooseFolder(const std::string& folder, bool chosen)
{
    D3D12Internal::PresentImages& images = D3D12Internal::Images();
    std::unique_lock<std::mutex> guard(images.lock);
    images.Drain(guard);
    images.folder = folder;
    images.chosen = chosen;
    images.taken = 0;
    images.written = 0;
    images.reported = false;
}
} // namespace

void D3D12Test::SetPresentImageFolder(const std::string& folder)
{
    ChooseFolder(folder, true);
}

void D3D12Test::ResetPresentImageFolder()
{
    ChooseFolder(std::string(), false);
}

uint64_t D3D12Test::GetPresentImageCount()
{
    D3D12Internal::PresentImages& images = D3D12Internal::Images();
    std::unique_lock<std::mutex> guard(images.lock);
    images.Drain(guard);
    return images.written;
}

// Presented frames as numbered PNG files, when AUREVANT_PRESENT_PNG names a folder or a test
// asks (D3D12Test::SetPresentImageFolder). A folder that cannot be made or written gives one
// line on stderr and no files; presenting goes on either way.
#include "Internal.h"
#include "PresentImages.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace D3D12Internal
{
namespace
{
struct PresentImages
{
    std::mutex lock;
    bool chosen = false;   // folder settled (from the environment or a test)
    std::string folder;    // empty: no files
    uint64_t written = 0;  // files of this folder so far
    bool reported = false; // the folder's problem was logged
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

// libpng reports errors by jumping back into WriteFile; no object with a destructor lives
// between the setjmp and the calls that may jump.
bool WriteFile(std::FILE* file, const uint8_t* rgb, UINT width, UINT height)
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
    png_init_io(png, file);
    // Fast over small: a frame is written every present.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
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
} // namespace

void WritePresentedImage(Resource& buffer)
{
    PresentImages& images = Images();
    std::lock_guard<std::mutex> guard(images.lock);
    if (!images.chosen)
    {
        const char* folder = std::getenv("AUREVANT_PRESENT_PNG");
        images.folder = folder ? folder : "";
        images.chosen = true;
    }
    if (images.folder.empty() || images.reported)
        return;
    const D3D12_RESOURCE_DESC desc = buffer.GetDesc();
    SubresourceLayout layout{};
    if (!StoredSubresource(desc, 0, layout))
        return;
    std::vector<uint8_t> rgb(size_t(layout.width) * layout.height * 3);
    const uint8_t* bytes = buffer.Bytes() + layout.offset;
    for (UINT y = 0; y < layout.height; ++y)
    {
        if (!ConvertRow(desc.Format, bytes + y * layout.rowBytes, layout.width, rgb.data() + size_t(y) * layout.width * 3))
        {
            Report(images, "buffers of format " + std::to_string(uint32_t(desc.Format)) + " have no conversion");
            return;
        }
    }
    std::error_code error;
    std::filesystem::create_directories(images.folder, error);
    if (error || !std::filesystem::is_directory(images.folder, error))
    {
        Report(images, error ? error.message() : std::string("not a folder"));
        return;
    }
    char name[32];
    std::snprintf(name, sizeof(name), "present-%06llu.png", (unsigned long long)(images.written + 1));
    const std::string path = images.folder + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        Report(images, std::string("cannot create ") + name + ": " + std::strerror(errno));
        return;
    }
    const bool written = WriteFile(file, rgb.data(), layout.width, layout.height);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        std::remove(path.c_str());
        Report(images, std::string("writing ") + name + " failed");
        return;
    }
    ++images.written;
}
} // namespace D3D12Internal

void D3D12Test::SetPresentImageFolder(const std::string& folder)
{
    D3D12Internal::PresentImages& images = D3D12Internal::Images();
    std::lock_guard<std::mutex> guard(images.lock);
    images.folder = folder;
    images.chosen = true;
    images.written = 0;
    images.reported = false;
}

void D3D12Test::ResetPresentImageFolder()
{
    D3D12Internal::PresentImages& images = D3D12Internal::Images();
    std::lock_guard<std::mutex> guard(images.lock);
    images.folder.clear();
    images.chosen = false;
    images.written = 0;
    images.reported = false;
}

uint64_t D3D12Test::GetPresentImageCount()
{
    D3D12Internal::PresentImages& images = D3D12Internal::Images();
    std::lock_guard<std::mutex> guard(images.lock);
    return images.written;
}

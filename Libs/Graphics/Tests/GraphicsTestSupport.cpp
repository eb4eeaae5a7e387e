/*
 * Collects lines sent to the renderer log in process-wide storage, which a RendererLogCapture
 * clears when it starts and fills through the log callback until it is destroyed. Since storage
 * and callback are shared, captures must not overlap: a second one would erase the first one's
 * lines, and its end would stop both.
 */
#include "GraphicsTestSupport.h"

#include <mutex>

#include "Platform/Log.h"

namespace GraphicsTest
{
namespace
{

std::mutex s_mutex;
std::vector<std::string> s_lines;

void Capture(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (name == nullptr || std::u16string(name) != u"Renderer.log")
        return;
    std::lock_guard<std::mutex> lock(s_mutex);
    // The length is passed on because the text arrives as a pointer and a size.
    s_lines.emplace_back(static_cast<const char*>(text), length);
}

} // namespace

RendererLogCapture::RendererLogCapture()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_lines.clear();
    EXP_SetLogEventCallback(&Capture);
}

RendererLogCapture::~RendererLogCapture()
{
    EXP_SetLogEventCallback(nullptr);
}

std::vector<std::string> RendererLogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return s_lines;
}

size_t RendererLogCapture::CountContaining(const std::string& text) const
{
    size_t count = 0;
    // Lines returns a copy made under the lock, so the search itself runs without holding it.
    for (const std::string& line : Lines())
        count += line.find(text) != std::string::npos;
    return count;
}

} // namespace GraphicsTest

#pragma once
// Captures the lines sent to "Renderer.log" while alive.
#include <string>
#include <vector>

namespace GraphicsTest
{

class RendererLogCapture
{
public:
    RendererLogCapture();
    ~RendererLogCapture();
    RendererLogCapture(const RendererLogCapture&) = delete;
    RendererLogCapture& operator=(const RendererLogCapture&) = delete;

    std::vector<std::string> Lines() const;
    size_t CountContaining(const std::string& text) const;
};

} // namespace GraphicsTest

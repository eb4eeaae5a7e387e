#pragma once
// The smallest and largest texel of a 256 x 256 noise image over a wrapped rectangle, from
// blocks of 4 x 4 texels up to the whole image: the visibility grid's table of settled answers
// asks it for the noise under every piece of a hex it settles.
#include <cstdint>
#include <vector>

class FOWNoiseRange
{
public:
    static constexpr uint32_t kSize = 256;

    // From a kSize x kSize image, index u + v * kSize.
    void Build(const uint8_t* noise);
    // Texels u0 .. u0 + width - 1 and v0 .. v0 + height - 1, both wrapping, widths 1 to kSize.
    // The range may be wider than the rectangle's own (whole blocks), never narrower.
    void Query(uint32_t u0, uint32_t width, uint32_t v0, uint32_t height, uint8_t& low, uint8_t& high) const;
    // Rectangles of one size read in one step: the range of every width x height rectangle
    // (up to kMaxWindow a side) of the image, by its first texel. Query reads them for
    // rectangles that fit inside; a size past kMaxWindow leaves none.
    static constexpr uint32_t kMaxWindow = 64;
    void BuildWindows(const uint8_t* noise, uint32_t width, uint32_t height);

private:
    // Level l holds blocks of 2^l texels a side, (kSize >> l)^2 of them.
    static constexpr uint32_t kFirstLevel = 2, kLevels = 9;
    std::vector<uint8_t> m_Low, m_High;
    uint32_t m_Offsets[kLevels] = {};
    std::vector<uint8_t> m_WindowLow, m_WindowHigh;
    uint32_t m_uWindowWidth = 0, m_uWindowHeight = 0;
};
